#pragma once
// A map serialised with QDataStream (Qt_5_15) into a byte array that lives
// only for one transfer. Derived items fill the map before a save
// (fillMapData) and check it after a load (mapDataLoaded).

#include "dump/OvStateDumpBaseDataItem.h"

#include <QByteArray>
#include <QMap>
#include <QVariant>

template <typename K, typename V>
class OvStateDumpMapDataItem : public OvStateDumpBaseDataItem
{
public:
    OvStateDumpMapDataItem(qint32 id, QMap<K, V>& map, bool fixedSize, const OvLogCategory& logger,
                           const QString& name = QString());

    qint32 itemType() const override { return 0x06000000; }
    bool canCompress() const override { return true; }
    bool partialOp() const override { return false; }
    bool fixedSize() const override { return _fixedSize; }
    bool opStart(int op) override;
    bool opEnd(int op) override;
    qint64 size() const override { return _bytes.size(); }
    void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) override;
    bool setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 size,
                       qint64 offset) override;
    void bufferReleased(int op, bool ok) override;

    virtual bool fillMapData(QMap<K, V>& map);
    virtual bool mapDataLoaded(QMap<K, V>& map);

private:
    QMap<K, V>& _map;
    bool _fixedSize;
    QByteArray _bytes;
};

extern template class OvStateDumpMapDataItem<QString, QVariant>;
extern template class OvStateDumpMapDataItem<quint64, QString>;
