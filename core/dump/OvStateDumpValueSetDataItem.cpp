#include "dump/OvStateDumpValueSetDataItem.h"

#include "dump/OvMemoryBufferList.h"
#include "dump/OvStateDumpFunctionMapDataItem.h"
#include "log/OvLogCategory.h"
#include "model/OvDefValueValueSetData.h"
#include "model/OvTrackedValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSetData.h"

#include <QtEndian>

#include <vector>

OvStateDumpValueSetDataItem::OvStateDumpValueSetDataItem(qint32 id, OvTrackedValueAccessor* accessor,
                                                         OvStateDumpFunctionMapDataItem* functionMap,
                                                         qint32 acType, const OvLogCategory& logger,
                                                         bool fixedSize, const OvMesh* mesh,
                                                         const QString& name)
    : OvStateDumpBaseDataItem(id, name.isEmpty() ? QStringLiteral("Ac") : name, logger),
      _accessor(accessor), _functionMap(functionMap), _acType(acType), _mesh(mesh),
      _fixedSize(fixedSize)
{
    initDefBuffers();
}

void OvStateDumpValueSetDataItem::initDefBuffers()
{
    const OvValueInfo* info = _accessor->info();
    if (info->allocMode() != OV_ALLOC_AUTO)
        return;
    if (info->defIsFunction())
        _defBlock = info->defFunction().toLocal8Bit();
    else
        _defBlock = QByteArray(reinterpret_cast<const char*>(info->defValue()),
                               int(info->size() * sizeof(double)));
    _scratchBlock = QByteArray(_defBlock.size(), '\0');
}

qint32 OvStateDumpValueSetDataItem::itemType() const
{
    const OvValueInfo* info = _accessor->info();
    return 0x01000000 | (info->kind() & 15) << 16 | (info->storageType() & 15) << 12 |
           (info->dimType() & 15) << 8 | (info->affectedNodes() & 15) << 4 | (_acType & 15);
}

QString OvStateDumpValueSetDataItem::nameSuffix() const
{
    return _accessor->info()->id();
}

bool OvStateDumpValueSetDataItem::isDefValueSetData() const
{
    auto* d = dynamic_cast<const OvDefValueValueSetData*>(_accessor->valueSetData());
    return d && !d->detached();
}

qint32 OvStateDumpValueSetDataItem::defaultKind() const
{
    if (!isDefValueSetData())
        return 0;
    return _accessor->info()->defIsFunction() ? 2 : 1;
}

qint64 OvStateDumpValueSetDataItem::size() const
{
    if (isDefValueSetData())
        return _defBlock.size();
    return qint64(_accessor->valueSetData()->dumpBufferSize());
}

qint32 OvStateDumpValueSetDataItem::itemSize() const
{
    const int n = _accessor->size();
    if (isDefValueSetData() || n == 0)
        return 0;
    return qint32(_accessor->valueSetData()->dumpBufferSize() / quint64(n));
}

bool OvStateDumpValueSetDataItem::fillDataHeader(char* header)
{
    const OvValueInfo* info = _accessor->info();
    const qint32 functionMapId =
        !info->canStoreFunctions() ? 0 : (_functionMap ? _functionMap->id() : -1);
    qToLittleEndian(defaultKind(), header);
    qToLittleEndian(functionMapId, header + 4);
    qToLittleEndian(qint32(_accessor->size()), header + 8);
    qToLittleEndian(qint32(info->size()), header + 12);
    return true;
}

void OvStateDumpValueSetDataItem::getDataBuffer(OvMemoryBufferList& list, qint64 size,
                                                qint64 offset)
{
    if (isDefValueSetData()) {
        list.addBuffer(_defBlock.data(), _defBlock.size());
        return;
    }
    const OvValueSetData* data = _accessor->valueSetData();
    const qint64 total = qint64(data->dumpBufferSize());
    if (total == 0)
        return;
    char* block = const_cast<char*>(data->dumpBuffer());
    list.addBuffer(block + offset, size != 0 ? size : total - offset);
}

bool OvStateDumpValueSetDataItem::detach()
{
    if (_accessor->size() == 0)
        return true;
    // Any value other than the default makes the storage allocate itself.
    std::vector<double> other(size_t(_accessor->info()->size()), 0.0);
    if (!_accessor->info()->defIsFunction())
        std::copy(_accessor->defValue(), _accessor->defValue() + other.size(), other.begin());
    other[0] = other[0] == 1.0 ? 2.0 : 1.0;
    return _accessor->setValue(0, other.data()) && _accessor->setValueAsDef(0) &&
           !isDefValueSetData();
}

bool OvStateDumpValueSetDataItem::setDataBuffer(OvMemoryBufferList& list, const char* header,
                                                qint64 size, qint64 offset)
{
    const OvValueInfo* info = _accessor->info();
    const qint32 kind = qFromLittleEndian<qint32>(header);
    const qint32 functionMapId = qFromLittleEndian<qint32>(header + 4);
    const qint32 count = qFromLittleEndian<qint32>(header + 8);
    const qint32 valuesPerEntry = qFromLittleEndian<qint32>(header + 12);
    if (kind < 0 || kind > 2 || (functionMapId == 0) != !info->canStoreFunctions() ||
        count != _accessor->size() || valuesPerEntry != info->size()) {
        OV_LOG(logger(), ErrorLevel, "State Ac dump read: Inconsistent header and value set data.");
        return false;
    }
    if (!_savedInRun && functionMapId > 0 && (!_functionMap || _functionMap->id() != functionMapId)) {
        OV_LOG(logger(), ErrorLevel,
               "State Ac dump read: Can not read an unsaved item supporting functions without a "
               "mapping table or inconsistent table id.");
        return false;
    }
    if (kind != 0) {
        if (size != _defBlock.size() || offset != 0)
            return false;
        _loadedKind = kind;
        list.addBuffer(_scratchBlock.data(), size);
        return true;
    }
    if (isDefValueSetData() && !detach())
        return false;
    const OvValueSetData* data = _accessor->valueSetData();
    const qint64 total = qint64(data->dumpBufferSize());
    if (offset < 0 || size < 0 || offset + size > total)
        return false;
    _loadedKind = kind;
    if (size > 0)
        list.addBuffer(const_cast<char*>(data->dumpBuffer()) + offset, size);
    return true;
}

void OvStateDumpValueSetDataItem::bufferReleased(int op, bool ok)
{
    if (op == 0) {
        if (ok)
            _savedInRun = true;
        return;
    }
    if (ok && (_loadedKind == 1 || _loadedKind == 2)) {
        const qint32 currentKind = _accessor->info()->defIsFunction() ? 2 : 1;
        if (_loadedKind != currentKind || _scratchBlock != _defBlock)
            OV_LOG(logger(), WarningLevel, "State Ac dump read: Inconsistent default value");
        if (!isDefValueSetData())
            for (int i = 0, n = _accessor->size(); i < n; ++i)
                _accessor->setValueAsDef(i);
    } else if (ok && _loadedKind == 0 && !_savedInRun && _functionMap) {
        translateFunctions();
    }
    _loadedKind = -1;
}

void OvStateDumpValueSetDataItem::translateFunctions()
{
    const OvValueSetData* data = _accessor->valueSetData();
    for (int i = 0, n = _accessor->size(); i < n; ++i) {
        const OvValueSetData::StoredValueType type = data->storedValueType(i);
        if (type == OvValueSetData::PlainValue)
            continue;
        const quint64 address = quint64(quintptr(data->functionValue(i)));
        const QString id =
            _functionMap->translateFunction(address, type == OvValueSetData::EvaluatorRef);
        QString err;
        if (!id.isEmpty() && _accessor->setFunctionFromName(i, id, err))
            continue;
        if (!id.isEmpty())
            OV_LOG(logger(), WarningLevel,
                   QString("State Ac dump read: Error translating function %1").arg(err));
        // The entry still holds an address of the saving run: never leave
        // it where an evaluation would follow it.
        _accessor->setValueAsDef(i);
    }
}
