/*
 * Gathers simulation state as items of one OvMemoryDump and saves or loads them whole, by active
 * group or one at a time. Settings come from the simulation options, then optionally from a Lua
 * table, and are handed over when memoryDump() first builds the dump, so they have to be settled
 * before the first item is added. The addStateItem() variants wrap their data in an item and
 * return its index. A value accessor can take up to three neighbouring items, and transferItem()
 * relies on their order. Full and active-group transfers are framed by callbacks to the registered
 * group objects.
 */
#include "dump/OvStateDump.h"

#include "dump/OvGroupDumpItem.h"
#include "dump/OvStateDumpBufferDataItem.h"
#include "dump/OvStateDumpFileItem.h"
#include "dump/OvStateDumpFunctionMapDataItem.h"
#include "dump/OvStateDumpLuaDataItem.h"
#include "dump/OvStateDumpMatrixDataItem.h"
#include "dump/OvStateDumpValueSetDataItem.h"
#include "dump/OvStateDumpVariantMapDataItem.h"
#include "dump/OvStateDumpVectorDataItem.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvBoundaryConditionStateDumpItem.h"
#include "mesh/OvGhostNodeAccessor.h"
#include "mesh/OvMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvTrackedValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvSimulationData.h"
#include "utils/OvPath.h"

#include <luakit/LuaTable.h>

#include <QDir>
#include <QTemporaryFile>

#include <climits>

OvStateDump::OvStateDump(OvSimulationData* simulationData)
    : _simulationData(simulationData), _logger(new OvLogCategory("orva.dump"))
{
    // Without simulation data an option reads as an invalid QVariant, which converts to an empty
    // string, false or 0, so the fallbacks below also cover that case.
    auto option = [this](const char* key) {
        return _simulationData ? _simulationData->optionValue(QString::fromLatin1(key)) : QVariant();
    };
    const qint32 mode = OvMemoryDump::strToMode(option("defDumpStateMode").toString());
    setMode(mode < 0 ? OvDumpMemory : OvMemoryDumpMode(mode));
    const QString file = option("defDumpStateFile").toString();
    setDumpFile(file.isEmpty() ? QStringLiteral("$SIMULATIONDIR/$SIMULATIONNAME.dmp") : file);
    // Holds in file mode only, so the mode has to be set before this line.
    _saveAndRestore = _mode == OvDumpFile && option("defDumpStateSaveAndRestore").toBool();
    const int level = option("defDumpStateCompression").toInt();
    // Accepts -1 to 9. An unset option, or a level outside the range such as 12, gives 0.
    _compressionLevel = level >= -1 && level <= 9 ? level : 0;
    const uint minSize = option("defDumpStateCompressionMinSize").toUInt();
    // 0 or unset means 4096. The cap is there because the field is a signed 32-bit integer:
    // 3000000000 becomes INT_MAX instead of turning negative.
    _compressionMinSize = minSize == 0 ? 4096 : qint32(qMin<uint>(minSize, INT_MAX));
    const double a = option("defDumpStateGrowFactorA").toDouble();
    // An unset option reads as 0.0 and so gets 1.2, like any other factor below 1.0.
    _growFactorA = a >= 1.0 ? a : 1.2;
    _growFactorB = option("defDumpStateGrowFactorB").toUInt();
}

OvStateDump::~OvStateDump()
{
    // The items read the accessors and wrappers until they are gone.
    _memoryDump.reset();
}

// Path variables are resolved here, once, so _dumpFile holds the translated name that init() uses.
// Without a path object the text is kept as given.
void OvStateDump::setDumpFile(const QString& file)
{
    const OvPath* paths = _simulationData ? _simulationData->paths() : nullptr;
    _dumpFile = paths ? paths->translatePath(file) : file;
}

// Takes the values unchecked, unlike loadUserDefinitions(). A dump that memoryDump() has already
// built keeps the values it was constructed with.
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

// Overrides the current settings with the fields present in the table. A rejected field leaves its
// setting as it was, adds one line to errorText and does not stop the reading, so the valid fields
// still take effect when the result is false.
bool OvStateDump::loadUserDefinitions(LuaTable& table, QString& errorText)
{
    errorText.clear();
    // The mode is read first because saveAndRestore below is accepted only when the resulting mode
    // is OvDumpFile.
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
        // The comparison with the truncated value rejects fractions: 6 passes, 6.5 does not. The
        // range test comes first, so the cast only sees small numbers.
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
        // Fractions are allowed here and cut off: 4096.7 is stored as 4096, while 0.5 fails the
        // lower bound.
        if (ok && minSize >= 1 && minSize <= INT_MAX)
            _compressionMinSize = qint32(minSize);
        else
            errorText += "Invalid value for the 'compressionMinSize' field. Must be > 0. The "
                         "default minimum size will be used.\n";
    }
    v = table.getField("growFactorA");
    // Zero, or text that is not a number, counts as not given and raises no error; 0.8 is reported
    // and 1.0 is accepted.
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
    // Each message ends in a newline to separate it from the next; the last one is dropped so that
    // the caller gets text without a trailing break.
    if (errorText.endsWith('\n'))
        errorText.chop(1);
    return errorText.isEmpty();
}

// Builds the dump on first use, from the settings of that moment. Adding an item already triggers
// this, because the group number has to be resolved by the dump.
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

// Resolves the group number, lets the object add its own items to that group and registers it only
// when that succeeds. A group can have one object at most. Returns the resolved group number,
// which the caller needs when it passed -1 or -2, or -1 on refusal.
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
    // From here on the object gets the callbacks of notifyGroupObjects(). It starts as active.
    // Only the pointer is kept, so the object has to outlive its use here.
    _groupObjects.insert(g, {object, true});
    return g;
}

qint32 OvStateDump::addGroupItem(OvBoundaryCondition* bc, qint32 group)
{
    // The wrapper is stored before it is registered because _groupObjects does not own its
    // objects. A wrapper whose group is refused stays in this list as well.
    _ownedGroupObjects.emplace_back(new OvBoundaryConditionStateDumpItem(bc));
    return addGroup(_ownedGroupObjects.back().get(), group, "Boundary condition");
}

qint32 OvStateDump::addGroupItem(OvContactBoundaryCondition*, qint32)
{
    return -1;
}

// Numbers the items within their group, starting at 1. The increment happens on each call, so an
// id is used up even if no item follows.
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
    // The group is resolved once and the result used for both the id and the item. This matters
    // for -1, which opens a new group, and for -2, which depends on the last one. The other
    // variants below do the same.
    const qint32 g = memoryDump()->adjustGroupId(group);
    // The item starts with no data and collects the blocks one by one, so several separate buffers
    // end up as one dump item with one index. buffers and sizes must both have count elements.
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

// The vector must not be null, since the item is built from the dereferenced pointer. The matrix
// and map variants have the same precondition.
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

// The mesh id becomes part of the key that detects repeated accessors; without a mesh the prefix
// is just "m_". The mesh also goes to the value items, where transferItem() reads its node count.
int OvStateDump::addStateItem(OvValueAccessor* accessor, const OvMesh* mesh, bool fixedSize,
                              bool takeOwnership, qint32 group, const QString& name)
{
    bool created = false;
    const int index = addAccessorItems(accessor, QString("m_%1").arg(mesh ? mesh->id() : QString()), mesh, fixedSize,
                                       group, name, created);
    // With takeOwnership the accessor is used up whatever the outcome. It is kept if items were
    // created, since they read from it, and deleted if it was refused or its values were already
    // registered. The caller must not touch it after a call that returned -1 or an earlier index.
    if (takeOwnership) {
        if (created)
            _ownedAccessors.emplace_back(accessor);
        else
            delete accessor;
    }
    return index;
}

// Here the mesh only serves the key. The value items are created without one, because the proxy
// route passes a null mesh on.
int OvStateDump::addStateItem(OvCellAccessor* accessor, const OvMesh* mesh, bool fixedSize,
                              bool takeOwnership, qint32 group, const QString& name)
{
    return addProxyItems(accessor, QString("m_%1").arg(mesh ? mesh->id() : QString()), fixedSize, takeOwnership,
                         group, name);
}

int OvStateDump::addStateItem(OvGaussAccessor* accessor, const OvMesh* mesh, bool fixedSize,
                              bool takeOwnership, qint32 group, const QString& name)
{
    return addProxyItems(accessor, QString("m_%1").arg(mesh ? mesh->id() : QString()), fixedSize, takeOwnership,
                         group, name);
}

// The boundary condition must not be null, unlike the mesh of the variants above. Its "bc_" prefix
// keeps these keys apart from the "m_" keys of mesh values.
int OvStateDump::addStateItem(OvBoundaryConditionAccessor* accessor, const OvBoundaryCondition* bc,
                              bool fixedSize, bool takeOwnership, qint32 group,
                              const QString& name)
{
    return addProxyItems(accessor, QString("bc_%1").arg(bc->id()), fixedSize, takeOwnership, group,
                         name);
}

// Registers the accessor inside the proxy but owns or deletes the proxy itself, under the same
// rule as for plain accessors.
int OvStateDump::addProxyItems(OvAccessorProxy* proxy, const QString& prefix, bool fixedSize,
                               bool takeOwnership, qint32 group, const QString& name)
{
    bool created = false;
    const int index =
        addAccessorItems(proxy->accessor(), prefix, nullptr, fixedSize, group, name, created);
    if (takeOwnership) {
        if (created)
            _ownedWrappers.emplace_back(proxy);
        else
            delete proxy;
    }
    return index;
}

// Turns an accessor into neighbouring items in a fixed order: the function map if there is one,
// then either the plain values or the ghost part followed by the node part. Returns the index of
// the first, which stands for the whole set in saveItem() and loadItem(). created tells the caller
// whether the new items now depend on the accessor.
int OvStateDump::addAccessorItems(OvValueAccessor* accessor, const QString& prefix,
                                  const OvMesh* mesh, bool fixedSize, qint32 group,
                                  const QString& name, bool& created)
{
    created = false;
    const OvValueInfo* info = accessor->info();
    auto* tracked = dynamic_cast<OvTrackedValueAccessor*>(accessor);
    OvTrackedValueAccessor* ghostPart = nullptr;
    OvTrackedValueAccessor* nodePart = nullptr;
    if (!tracked) {
        auto* ghost = dynamic_cast<OvGhostNodeAccessor*>(accessor);
        if (!ghost) {
            OV_LOG(*_logger, WarningLevel,
                   QString("State dump: unable to dump '%1' values. Invalid accessor object type.")
                       .arg(info->id()));
            return -1;
        }
        ghostPart = dynamic_cast<OvTrackedValueAccessor*>(ghost->ghostAccessor());
        nodePart = dynamic_cast<OvTrackedValueAccessor*>(ghost->nodeAccessor());
        // The ghost part is required, the node part may be absent. A node part that exists but is
        // not tracked is refused, as its values would otherwise be left out unnoticed.
        if (!ghostPart || (ghost->nodeAccessor() && !nodePart)) {
            OV_LOG(*_logger, WarningLevel,
                   QString("State dump: unable to dump '%1' values. Invalid (ghost) accessor "
                           "object type.")
                       .arg(info->id()));
            return -1;
        }
    }

    // Identifies the values by owner, kind, id and track index, not by accessor object. With
    // prefix "m_A", kind 2, id "T" and track index 0 the key is "m_A_2_T_0", so two accessors for
    // the same data share one set of items.
    const QString key = QString("%1_%2_%3_%4")
                            .arg(prefix)
                            .arg(int(info->kind()))
                            .arg(info->id())
                            .arg((tracked ? tracked : ghostPart)->trackIndex());
    auto seen = _accessorKeys.constFind(key);
    // A repeated request gets the first index again and ignores the group asked for. created stays
    // false, which makes the caller drop its duplicate accessor.
    if (seen != _accessorKeys.cend())
        return seen.value();

    // Resolved once for the whole set: passing -1 on for each item would open a new group each
    // time and scatter the parts.
    const qint32 g = memoryDump()->adjustGroupId(group);
    int first = -1;
    OvStateDumpFunctionMapDataItem* functionMap = nullptr;
    if (_saveAndRestore && info->canStoreFunctions()) {
        // The node part is the main accessor when there is one and the ghost part comes second.
        // For plain accessors and for ghost parts alone there is no second one.
        OvValueAccessor* main = tracked ? tracked : (nodePart ? nodePart : ghostPart);
        OvValueAccessor* second = tracked || !nodePart ? nullptr : ghostPart;
        functionMap =
            new OvStateDumpFunctionMapDataItem(nextIdInGroup(g), main, second, *_logger);
        first = addStateItem(functionMap, g);
        // The list of indices lets saveOrLoad() refresh the function lists and lets transferItem()
        // recognise an index that stands for a function map.
        _functionMapItems.append(first);
    }
    auto addValueSet = [&](OvTrackedValueAccessor* a, qint32 acType) {
        const int index = addStateItem(new OvStateDumpValueSetDataItem(nextIdInGroup(g), a,
                                                                       functionMap, acType, *_logger,
                                                                       fixedSize, mesh, name),
                                       g);
        // Keeps the lowest index of the set: the function map's if one was added, otherwise that
        // of the first value item.
        if (first < 0)
            first = index;
    };
    if (tracked) {
        addValueSet(tracked, OvStateDumpValueSetDataItem::PlainAccessor);
    } else {
        addValueSet(ghostPart, OvStateDumpValueSetDataItem::GhostPart);
        if (nodePart)
            addValueSet(nodePart, OvStateDumpValueSetDataItem::NodePart);
    }
    created = true;
    _accessorKeys.insert(key, first);
    return first;
}

// ---- saving and loading ----

bool OvStateDump::init()
{
    OvMemoryDump* dump = memoryDump();
    _initialized = false;
    _accessorKeys.clear();
    bool ok;
    // Restoring opens the configured file without truncating it and keeps it afterwards.
    if (_mode == OvDumpRestore) {
        ok = dump->init(_dumpFile, false, true);
    } else if (_mode == OvDumpFile && !_saveAndRestore) {
        // A scratch dump gets a unique name of its own: the configured
        // name is the restart dump's, which must survive this run.
        QTemporaryFile scratch(_dumpFile + "_XXXXXX");
        // Without this the QTemporaryFile destructor would delete the file at the end of this
        // block, while the dump is to go on using it under that name.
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
        // In file mode this is reached only with _saveAndRestore set, so the configured file is
        // neither truncated nor discarded.
        ok = dump->init(_dumpFile, !_saveAndRestore, _saveAndRestore);
    }
    _initialized = ok;
    return ok;
}

// Calls one of four callbacks on the group objects, chosen by direction and by whether the
// transfer is still to come. The first object that returns false ends the round, so later ones are
// not called.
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

// Runs the callbacks before the transfer, the transfer, then the callbacks after it. A refusal at
// the start means no data is moved, and a failed transfer means that stateSaved() or stateLoaded()
// is not called.
bool OvStateDump::saveOrLoad(bool load, bool activeOnly)
{
    OvMemoryDump* dump = memoryDump();
    if (!notifyGroupObjects(load, false, activeOnly))
        return false;
    // Refreshed after the first callbacks, so that changes the group objects make there are
    // included, and before the dump asks the items for their data. With activeOnly, inactive
    // function maps are left alone.
    if (!load)
        for (qint32 index : qAsConst(_functionMapItems))
            if (!activeOnly || dump->isItemActive(index))
                static_cast<OvStateDumpFunctionMapDataItem*>(stateItem(index))->updateFunctionList();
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

// size and offset count entries, not bytes, and size 0 means everything. index may be that of a
// function map, in which case the values behind it are meant.
bool OvStateDump::transferItem(bool load, int index, qint64 size, qint64 offset)
{
    OvMemoryDump* dump = memoryDump();
    if (index < 0 || index >= dump->numItems()) {
        OV_LOG(*_logger, ErrorLevel, QString("State dump: invalid state item %1.").arg(index));
        return false;
    }
    if (_functionMapItems.contains(index)) {
        // The function table goes whole, ahead of the values it explains.
        auto* functionMap = static_cast<OvStateDumpFunctionMapDataItem*>(stateItem(index));
        // A load always reads the table. A save writes it only if updateFunctionList() returns
        // true; a false result is no error and the values are still saved.
        if (load ? !dump->loadItem(index)
                 : functionMap->updateFunctionList() && !dump->saveItem(index))
            return false;
        // Moves on to the value item, which addAccessorItems() placed directly behind the function
        // map.
        if (++index >= dump->numItems())
            return true;
    }
    auto* valueSet = dynamic_cast<OvStateDumpValueSetDataItem*>(stateItem(index));
    if (!valueSet || valueSet->acType() == OvStateDumpValueSetDataItem::PlainAccessor)
        return transferEntries(load, index, size, offset);

    // A ghost-node accessor: its ghost part first, its node part next; the
    // combined numbering puts the ghost nodes after the mesh's nodes.
    auto* nodeItem = index + 1 < dump->numItems()
                         ? dynamic_cast<OvStateDumpValueSetDataItem*>(stateItem(index + 1))
                         : nullptr;
    // The next item may belong to something else, for example when the accessor has only a ghost
    // part; it counts only if it is marked as a node part.
    if (nodeItem && nodeItem->acType() != OvStateDumpValueSetDataItem::NodePart)
        nodeItem = nullptr;
    // The number of entries ahead of the first ghost node: the mesh's node count, or else the size
    // of the node part. With neither it is 0 and offsets apply to the ghost part directly.
    const qint64 n = valueSet->mesh() ? valueSet->mesh()->numNodes()
                                      : (nodeItem ? nodeItem->accessor()->size() : 0);
    if (size == 0)
        return transferEntries(load, index, 0, 0) &&
               (!nodeItem || transferEntries(load, index + 1, 0, 0));
    // The start of the range relative to the first ghost node, negative if it begins among the
    // mesh nodes. With n = 100, offset = 90 and size = 30, d is -10: the ghost part gets 20
    // entries from 0.
    const qint64 d = offset - n;
    if (d + size > 0 && !transferEntries(load, index, size + qMin<qint64>(d, 0), qMax<qint64>(d, 0)))
        return false;
    // The rest of the range lies below n. In the same example that is min(120, 100) - 90 = 10
    // entries from 90. A range starting at 110 skips this step, and one from 10 to 30 skips the
    // ghost part.
    if (nodeItem && offset < n)
        return transferEntries(load, index + 1, qMin(offset + size, n) - offset, offset);
    return true;
}

// Converts entries to the bytes that the dump expects: 10 entries from entry 5, at 8 bytes each,
// become 80 bytes at offset 40. Size 0 stays 0 and so still means the whole item, which is allowed
// even for items without partial operations.
bool OvStateDump::transferEntries(bool load, int index, qint64 size, qint64 offset)
{
    OvStateDumpBaseDataItem* item = stateItem(index);
    if (size != 0 && !item->partialOp()) {
        OV_LOG(*_logger, ErrorLevel,
               QString(load ? "Partial load operation is not supported by state item %1"
                            : "Partial save operation is not supported by state item %1")
                   .arg(index));
        return false;
    }
    const qint64 entry = item->itemSize();
    return load ? _memoryDump->loadItem(index, size * entry, offset * entry)
                : _memoryDump->saveItem(index, size * entry, offset * entry);
}

// Sets the state in two places, since active-group transfers look at the dump's items for the data
// and at _groupObjects for the callbacks. Group -1 reaches all group objects; otherwise the number
// returned when the group was added is needed.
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
    // Asking for the count does not build the dump, so the settings can still be changed
    // afterwards.
    return _memoryDump ? _memoryDump->numItems() : 0;
}

OvStateDumpBaseDataItem* OvStateDump::stateItem(int index) const
{
    // The unchecked cast relies on items entering the dump through addStateItem(), which accepts
    // only this type. The dump must already exist, as nothing here creates it.
    return static_cast<OvStateDumpBaseDataItem*>(_memoryDump->item(index));
}

qint32 OvStateDump::stateItemGroup(int index) const
{
    return _memoryDump->itemGroup(index);
}

qint32 OvStateDump::findStateItem(const QString& pattern, qint32 typeMask, qint32 typeValue,
                                  qint32 group, qint32 firstIndex) const
{
    // With no dump yet the answer is -1, the same as for no match.
    return _memoryDump ? _memoryDump->findItem(pattern, typeMask, typeValue, group, firstIndex) : -1;
}
