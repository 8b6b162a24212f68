#include "dump/OvStateDump.h"

#include "dump/OvGroupDumpItem.h"
#include "dump/OvStateDumpBufferDataItem.h"
#include "dump/OvStateDumpFileItem.h"
#include "dump/OvStateDumpLuaDataItem.h"
#include "dump/OvStateDumpMatrixDataItem.h"
#include "dump/OvStateDumpVariantMapDataItem.h"
#include "dump/OvStateDumpVectorDataItem.h"
#include "log/OvLogCategory.h"
#include "model/OvSimulationData.h"
#include "utils/OvPath.h"

#include <luakit/LuaTable.h>

#include <QDir>
#include <QTemporaryFile>

#include <climits>

OvStateDump::OvStateDump(OvSimulationData* simulationData)
    : _simulationData(simulationData), _logger(new OvLogCategory("orva.dump"))
{
    auto option = [this](const char* key) {
        return _simulationData ? _simulationData->optionValue(QString::fromLatin1(key)) : QVariant();
    };
    const qint32 mode = OvMemoryDump::strToMode(option("defDumpStateMode").toString());
    setMode(mode < 0 ? OvDumpMemory : OvMemoryDumpMode(mode));
    const QString file = option("defDumpStateFile").toString();
    setDumpFile(file.isEmpty() ? QStringLiteral("$SIMULATIONDIR/$SIMULATIONNAME.dmp") : file);
    _saveAndRestore = _mode == OvDumpFile && option("defDumpStateSaveAndRestore").toBool();
    const int level = option("defDumpStateCompression").toInt();
    _compressionLevel = level >= -1 && level <= 9 ? level : 0;
    const uint minSize = option("defDumpStateCompressionMinSize").toUInt();
    _compressionMinSize = minSize == 0 ? 4096 : qint32(qMin<uint>(minSize, INT_MAX));
    const double a = option("defDumpStateGrowFactorA").toDouble();
    _growFactorA = a >= 1.0 ? a : 1.2;
    _growFactorB = option("defDumpStateGrowFactorB").toUInt();
}

OvStateDump::~OvStateDump() = default;

void OvStateDump::setDumpFile(const QString& file)
{
    const OvPath* paths = _simulationData ? _simulationData->paths() : nullptr;
    _dumpFile = paths ? paths->translatePath(file) : file;
}

void OvStateDump::setCompression(qint32 level, qint32 minSize)
{
    _compressionLevel = level;
    _compressionMinSize = minSize;
}

void OvStateDump::setGrowFactors(double a, quint32 b)
{
    _growFactorA = a;
    _growFactorB = b;
}

bool OvStateDump::loadUserDefinitions(LuaTable& table, QString& errorText)
{
    errorText.clear();
    QVariant v = table.getField("mode");
    if (v.isValid()) {
        const qint32 mode = OvMemoryDump::strToMode(v.toString());
        if (mode < 0)
            errorText += "Unknown value for the 'mode' field. The default dump mode will be used.\n";
        else
            setMode(OvMemoryDumpMode(mode));
    }
    const QString file = table.getField("file").toString();
    if (!file.isEmpty())
        setDumpFile(file);
    v = table.getField("saveAndRestore");
    if (v.isValid() && _mode == OvDumpFile)
        _saveAndRestore = v.toBool();
    v = table.getField("compression");
    if (v.isValid()) {
        bool ok = false;
        const double level = v.toDouble(&ok);
        if (ok && level >= -1 && level <= 9 && level == qint32(level))
            _compressionLevel = qint32(level);
        else
            errorText += "Invalid value for the 'compression' field. The default dump compression "
                         "factor will be used.\n";
    }
    v = table.getField("compressionMinSize");
    if (v.isValid()) {
        bool ok = false;
        const double minSize = v.toDouble(&ok);
        if (ok && minSize >= 1 && minSize <= INT_MAX)
            _compressionMinSize = qint32(minSize);
        else
            errorText += "Invalid value for the 'compressionMinSize' field. Must be > 0. The "
                         "default minimum size will be used.\n";
    }
    v = table.getField("growFactorA");
    if (v.isValid() && v.toDouble() != 0.0) {
        if (v.toDouble() >= 1.0)
            _growFactorA = v.toDouble();
        else
            errorText += "Invalid value for the 'growFactorA' field. The default dump grow factor "
                         "will be used.\n";
    }
    v = table.getField("growFactorB");
    if (v.isValid())
        _growFactorB = v.toUInt();
    v = table.getField("printStructure");
    if (v.isValid())
        _printStructure = v.toBool();
    if (errorText.endsWith('\n'))
        errorText.chop(1);
    return errorText.isEmpty();
}

OvMemoryDump* OvStateDump::memoryDump()
{
    if (!_memoryDump) {
        _memoryDump.reset(new OvMemoryDump(_mode, *_logger, _compressionLevel, _compressionMinSize,
                                           _growFactorA, _growFactorB));
        _memoryDump->setPrintStructure(_printStructure);
    }
    return _memoryDump.get();
}

// ---- groups and items ----

qint32 OvStateDump::addGroupItem(OvGroupDumpItem* groupObject, qint32 group)
{
    return addGroup(groupObject, group, "group");
}

qint32 OvStateDump::addGroup(OvGroupDumpItem* object, qint32 group, const char* kind)
{
    const qint32 g = memoryDump()->adjustGroupId(group);
    if (_groupObjects.contains(g)) {
        OV_LOG(*_logger, WarningLevel,
               QString("State dump: unable to dump %1 object to group %2. This group is already "
                       "associated with another object.")
                   .arg(QLatin1String(kind))
                   .arg(g));
        return -1;
    }
    if (!object->addStateItemsToGroup(this, g))
        return -1;
    _groupObjects.insert(g, {object, true});
    return g;
}

qint32 OvStateDump::nextIdInGroup(qint32 group)
{
    return ++_groupItemCounters[memoryDump()->adjustGroupId(group)];
}

int OvStateDump::addStateItem(OvStateDumpBaseDataItem* item, qint32 group)
{
    return memoryDump()->addDumpItem(item, group);
}

int OvStateDump::addStateItem(char** buffers, qint32* sizes, qint32 count, bool fixedSize,
                              qint32 group, const QString& name)
{
    const qint32 g = memoryDump()->adjustGroupId(group);
    auto* item = new OvStateDumpBufferDataItem(nextIdInGroup(g), static_cast<char*>(nullptr), 0,
                                               true, *_logger, fixedSize, name);
    for (qint32 i = 0; i < count; ++i)
        item->addBuffer(buffers[i], sizes[i]);
    return addStateItem(item, g);
}

int OvStateDump::addStateItem(FILE* stream, const QString& baseName, const QString& fileName,
                              qint32 group, const QString& name)
{
    const qint32 g = memoryDump()->adjustGroupId(group);
    return addStateItem(
        new OvStateDumpFileItem(nextIdInGroup(g), stream, baseName, fileName, *_logger, name), g);
}

int OvStateDump::addStateItem(lua_State* lua, const QStringList& globals,
                              const QStringList& locals, const QString& localTableName,
                              qint32 group, const QString& name)
{
    const qint32 g = memoryDump()->adjustGroupId(group);
    return addStateItem(new OvStateDumpLuaDataItem(nextIdInGroup(g), lua, globals, locals,
                                                   localTableName, *_logger, name),
                        g);
}

int OvStateDump::addStateItem(arma::vec* vector, bool fixedSize, qint32 group, const QString& name)
{
    const qint32 g = memoryDump()->adjustGroupId(group);
    return addStateItem(
        new OvStateDumpVectorDataItem(nextIdInGroup(g), *vector, *_logger, fixedSize, name), g);
}

int OvStateDump::addStateItem(arma::mat* matrix, bool fixedSize, qint32 group, const QString& name)
{
    const qint32 g = memoryDump()->adjustGroupId(group);
    return addStateItem(
        new OvStateDumpMatrixDataItem(nextIdInGroup(g), *matrix, *_logger, fixedSize, name), g);
}

int OvStateDump::addStateItem(QVariantMap* map, bool fixedSize, qint32 group, const QString& name)
{
    const qint32 g = memoryDump()->adjustGroupId(group);
    return addStateItem(
        new OvStateDumpVariantMapDataItem(nextIdInGroup(g), *map, fixedSize, *_logger, name), g);
}

// ---- saving and loading ----

bool OvStateDump::init()
{
    OvMemoryDump* dump = memoryDump();
    _initialized = false;
    bool ok;
    if (_mode == OvDumpRestore) {
        ok = dump->init(_dumpFile, false, true);
    } else if (_mode == OvDumpFile && !_saveAndRestore) {
        // A scratch dump gets a unique name of its own: the configured
        // name is the restart dump's, which must survive this run.
        QTemporaryFile scratch(_dumpFile + "_XXXXXX");
        scratch.setAutoRemove(false);
        if (!scratch.open()) {
            OV_LOG(*_logger, ErrorLevel,
                   QString("Error opening/creating dump file [%1]: %2")
                       .arg(QDir::toNativeSeparators(scratch.fileTemplate()), scratch.errorString()));
            return false;
        }
        _scratchFile = scratch.fileName();
        scratch.close();
        ok = dump->init(_scratchFile, true, false);
    } else {
        ok = dump->init(_dumpFile, !_saveAndRestore, _saveAndRestore);
    }
    _initialized = ok;
    return ok;
}

bool OvStateDump::notifyGroupObjects(bool load, bool after, bool activeOnly)
{
    for (auto it = _groupObjects.cbegin(); it != _groupObjects.cend(); ++it) {
        if (activeOnly && !it->second)
            continue;
        OvGroupDumpItem* object = it->first;
        const bool ok = load ? (after ? object->stateLoaded(this) : object->stateAboutToBeLoaded(this))
                             : (after ? object->stateSaved(this) : object->stateAboutToBeSaved(this));
        if (!ok)
            return false;
    }
    return true;
}

bool OvStateDump::saveOrLoad(bool load, bool activeOnly)
{
    OvMemoryDump* dump = memoryDump();
    if (!notifyGroupObjects(load, false, activeOnly))
        return false;
    const bool ok = load ? (activeOnly ? dump->loadActiveItems() : dump->load())
                         : (activeOnly ? dump->saveActiveItems() : dump->save());
    return ok && notifyGroupObjects(load, true, activeOnly);
}

bool OvStateDump::save()
{
    return saveOrLoad(false, false);
}

bool OvStateDump::load()
{
    return saveOrLoad(true, false);
}

bool OvStateDump::saveActiveGroups()
{
    return saveOrLoad(false, true);
}

bool OvStateDump::loadActiveGroups()
{
    return saveOrLoad(true, true);
}

bool OvStateDump::saveItem(int index, qint64 size, qint64 offset)
{
    return transferItem(false, index, size, offset);
}

bool OvStateDump::loadItem(int index, qint64 size, qint64 offset)
{
    return transferItem(true, index, size, offset);
}

bool OvStateDump::transferItem(bool load, int index, qint64 size, qint64 offset)
{
    OvMemoryDump* dump = memoryDump();
    if (index < 0 || index >= dump->numItems()) {
        OV_LOG(*_logger, ErrorLevel, QString("State dump: invalid state item %1.").arg(index));
        return false;
    }
    OvStateDumpBaseDataItem* item = stateItem(index);
    if (size != 0 && !item->partialOp()) {
        OV_LOG(*_logger, ErrorLevel,
               QString(load ? "Partial load operation is not supported by state item %1"
                            : "Partial save operation is not supported by state item %1")
                   .arg(index));
        return false;
    }
    const qint64 entry = item->itemSize();
    return load ? dump->loadItem(index, size * entry, offset * entry)
                : dump->saveItem(index, size * entry, offset * entry);
}

void OvStateDump::setGroupActive(qint32 group, bool active)
{
    memoryDump()->setGroupActive(group, active);
    for (auto it = _groupObjects.begin(); it != _groupObjects.end(); ++it)
        if (group == -1 || it.key() == group)
            it->second = active;
}

void OvStateDump::flush()
{
    memoryDump()->flush();
}

void OvStateDump::clear()
{
    memoryDump()->clear();
}

// ---- queries ----

int OvStateDump::numStateItems() const
{
    return _memoryDump ? _memoryDump->numItems() : 0;
}

OvStateDumpBaseDataItem* OvStateDump::stateItem(int index) const
{
    return static_cast<OvStateDumpBaseDataItem*>(_memoryDump->item(index));
}

qint32 OvStateDump::stateItemGroup(int index) const
{
    return _memoryDump->itemGroup(index);
}

qint32 OvStateDump::findStateItem(const QString& pattern, qint32 typeMask, qint32 typeValue,
                                  qint32 group, qint32 firstIndex) const
{
    return _memoryDump ? _memoryDump->findItem(pattern, typeMask, typeValue, group, firstIndex) : -1;
}
