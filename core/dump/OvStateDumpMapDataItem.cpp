#include "dump/OvStateDumpMapDataItem.h"

#include "dump/OvMemoryBufferList.h"

#include <QDataStream>

#include <limits>

template <typename K, typename V>
OvStateDumpMapDataItem<K, V>::OvStateDumpMapDataItem(qint32 id, QMap<K, V>& map, bool fixedSize,
                                                     const OvLogCategory& logger,
                                                     const QString& name)
    : OvStateDumpBaseDataItem(id, name.isEmpty() ? QStringLiteral("Map") : name, logger),
      _map(map), _fixedSize(fixedSize)
{
}

template <typename K, typename V>
bool OvStateDumpMapDataItem<K, V>::opStart(int op)
{
    if (op != 0)
        return true;
    if (!fillMapData(_map))
        return false;
    _bytes.clear();
    QDataStream out(&_bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << _map;
    return out.status() == QDataStream::Ok;
}

template <typename K, typename V>
bool OvStateDumpMapDataItem<K, V>::opEnd(int op)
{
    return op == 1 ? mapDataLoaded(_map) : true;
}

template <typename K, typename V>
void OvStateDumpMapDataItem<K, V>::getDataBuffer(OvMemoryBufferList& list, qint64, qint64)
{
    list.addBuffer(_bytes.data(), _bytes.size());
}

template <typename K, typename V>
bool OvStateDumpMapDataItem<K, V>::setDataBuffer(OvMemoryBufferList& list, const char*,
                                                 qint64 size, qint64)
{
    if (size > std::numeric_limits<int>::max())
        return false;
    _bytes.resize(int(size));
    if (_bytes.size() != size)
        return false;
    list.addBuffer(_bytes.data(), size);
    return true;
}

template <typename K, typename V>
void OvStateDumpMapDataItem<K, V>::bufferReleased(int op, bool ok)
{
    if (op == 1 && ok) {
        _map.clear();
        QDataStream in(_bytes);
        in.setVersion(QDataStream::Qt_5_15);
        in >> _map;
        if (in.status() != QDataStream::Ok)
            _map.clear();
    }
    _bytes.clear();
}

template <typename K, typename V>
bool OvStateDumpMapDataItem<K, V>::fillMapData(QMap<K, V>&)
{
    return true;
}

template <typename K, typename V>
bool OvStateDumpMapDataItem<K, V>::mapDataLoaded(QMap<K, V>&)
{
    return true;
}

template class OvStateDumpMapDataItem<QString, QVariant>;
template class OvStateDumpMapDataItem<quint64, QString>;
