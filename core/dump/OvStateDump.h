#pragma once
// A simulation's saved state: items in groups, one group per contributing
// object, kept by one memory dump. Adds the simulation defaults, the Lua
// option table, item creation for the common data kinds, per-group item
// numbers, group notification and partial operations counted in entries.

#include "dump/OvMemoryDump.h"

#include <armadillo>

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <memory>
#include <vector>

struct lua_State;
class LuaTable;
class OvAccessorProxy;
class OvBoundaryCondition;
class OvBoundaryConditionAccessor;
class OvCellAccessor;
class OvContactBoundaryCondition;
class OvGaussAccessor;
class OvGroupDumpItem;
class OvLogCategory;
class OvMesh;
class OvSimulationData;
class OvStateDumpBaseDataItem;
class OvValueAccessor;

class OvStateDump
{
public:
    explicit OvStateDump(OvSimulationData* simulationData);
    virtual ~OvStateDump();
    OvStateDump(const OvStateDump&) = delete;
    OvStateDump& operator=(const OvStateDump&) = delete;

    // Every key optional; false with the messages of rejected values.
    bool loadUserDefinitions(LuaTable& table, QString& errorText);
    void setDumpFile(const QString& file);
    const OvLogCategory& logger() const { return *_logger; }
    // Settings take effect when the first item or group is added.
    void setMode(OvMemoryDumpMode mode) { _mode = mode == OvDumpAuto ? OvDumpMemory : mode; }
    void setSaveAndRestoreSupport(bool on) { _saveAndRestore = on; }
    void setCompression(qint32 level, qint32 minSize);
    void setGrowFactors(double a, quint32 b);
    void setPrintStructure(bool on) { _printStructure = on; }

    OvMemoryDumpMode mode() const { return _mode; }
    bool saveAndRestore() const { return _saveAndRestore; }
    const QString& dumpFile() const { return _dumpFile; }
    qint32 compressionLevel() const { return _compressionLevel; }
    qint32 compressionMinSize() const { return _compressionMinSize; }
    double growFactorA() const { return _growFactorA; }
    quint32 growFactorB() const { return _growFactorB; }

    // The resolved group or -1; the object is not owned.
    qint32 addGroupItem(OvGroupDumpItem* groupObject, qint32 group);
    // Through a group object the dump owns from here on, also on failure.
    qint32 addGroupItem(OvBoundaryCondition* bc, qint32 group);
    // A contact b.c. cannot join a dump: always -1.
    qint32 addGroupItem(OvContactBoundaryCondition* bc, qint32 group);
    qint32 nextIdInGroup(qint32 group);
    // The dump owns the item.
    int addStateItem(OvStateDumpBaseDataItem* item, qint32 group);
    int addStateItem(char** buffers, qint32* sizes, qint32 count, bool fixedSize, qint32 group,
                     const QString& name = QString());
    int addStateItem(FILE* stream, const QString& baseName, const QString& fileName, qint32 group,
                     const QString& name = QString());
    int addStateItem(lua_State* lua, const QStringList& globals, const QStringList& locals,
                     const QString& localTableName, qint32 group, const QString& name = QString());
    int addStateItem(arma::vec* vector, bool fixedSize, qint32 group, const QString& name = QString());
    int addStateItem(arma::mat* matrix, bool fixedSize, qint32 group, const QString& name = QString());
    int addStateItem(QVariantMap* map, bool fixedSize, qint32 group, const QString& name = QString());
    // Value-set items of a tracked or ghost-node accessor (and a function-map
    // item first when functions must survive a restart). The same accessor
    // added again since the last init gives the first index and no items.
    // With takeOwnership the dump deletes the accessor (or wrapper); -1 when
    // it cannot be dumped. An empty name gives "Ac".
    int addStateItem(OvValueAccessor* accessor, const OvMesh* mesh, bool fixedSize,
                     bool takeOwnership, qint32 group, const QString& name = QString());
    int addStateItem(OvCellAccessor* accessor, const OvMesh* mesh, bool fixedSize,
                     bool takeOwnership, qint32 group, const QString& name = QString());
    int addStateItem(OvGaussAccessor* accessor, const OvMesh* mesh, bool fixedSize,
                     bool takeOwnership, qint32 group, const QString& name = QString());
    int addStateItem(OvBoundaryConditionAccessor* accessor, const OvBoundaryCondition* bc,
                     bool fixedSize, bool takeOwnership, qint32 group,
                     const QString& name = QString());

    bool init();
    bool save();
    bool load();
    bool saveActiveGroups();
    bool loadActiveGroups();
    // size and offset in entries; size 0 = the whole item.
    bool saveItem(int index, qint64 size = 0, qint64 offset = 0);
    bool loadItem(int index, qint64 size = 0, qint64 offset = 0);
    void setGroupActive(qint32 group, bool active);
    void flush();
    void clear();

    int numStateItems() const;
    OvStateDumpBaseDataItem* stateItem(int index) const;
    qint32 stateItemGroup(int index) const;
    qint32 findStateItem(const QString& pattern, qint32 typeMask, qint32 typeValue, qint32 group,
                         qint32 firstIndex) const;
    bool isInitialized() const { return _initialized; }

private:
    OvMemoryDump* memoryDump();
    qint32 addGroup(OvGroupDumpItem* object, qint32 group, const char* kind);
    bool saveOrLoad(bool load, bool activeOnly);
    bool notifyGroupObjects(bool load, bool after, bool activeOnly);
    bool transferItem(bool load, int index, qint64 size, qint64 offset);
    bool transferEntries(bool load, int index, qint64 size, qint64 offset);
    // created tells whether items now refer to the accessor.
    int addAccessorItems(OvValueAccessor* accessor, const QString& prefix, const OvMesh* mesh,
                         bool fixedSize, qint32 group, const QString& name, bool& created);
    int addProxyItems(OvAccessorProxy* proxy, const QString& prefix, bool fixedSize,
                      bool takeOwnership, qint32 group, const QString& name);

    OvMemoryDumpMode _mode = OvDumpMemory;
    bool _saveAndRestore = false;
    QString _dumpFile;
    QString _scratchFile;
    qint32 _compressionLevel = 0;
    qint32 _compressionMinSize = 4096;
    double _growFactorA = 1.2;
    quint32 _growFactorB = 0;
    bool _printStructure = false;
    OvSimulationData* _simulationData;
    std::unique_ptr<OvLogCategory> _logger;
    std::unique_ptr<OvMemoryDump> _memoryDump;
    bool _initialized = false;
    QMap<qint32, qint32> _groupItemCounters;
    QList<qint32> _functionMapItems;
    QMap<QString, int> _accessorKeys;
    std::vector<std::unique_ptr<OvValueAccessor>> _ownedAccessors;
    std::vector<std::unique_ptr<OvAccessorProxy>> _ownedWrappers;
    std::vector<std::unique_ptr<OvGroupDumpItem>> _ownedGroupObjects;
    QMap<qint32, QPair<OvGroupDumpItem*, bool>> _groupObjects;
};
