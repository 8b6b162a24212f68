#pragma once

#include "dump/OvGroupDumpItem.h"
#include "model/OvValueSet.h"
#include "plugin/OvPluginObject.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

class OvLogCategory;
class OvNodeSet;
class OvPhysicsUserFunctions;
class OvStateVar;
class OvValueAccessor;
class OvValueInfo;
class Unit;
struct lua_State;

// Base of every mesh: node counts and the two ghost-node numberings, node
// sets, and the node values (attributes and state variables) it stores.
// A flagged index marks a ghost node by bit 31; a linear index numbers the
// ordinary nodes first and the ghost nodes after them.
class OvMesh : public QObject, public OvPluginObject, public OvGroupDumpItem
{
  Q_OBJECT

public:
  OvMesh(OvSimulationData* simData, const QString& id, const QString& description, const OvLogCategory& logger);
  ~OvMesh() override;

  static int setGhostFlag(int i) { return int(unsigned(i) | 0x80000000u); }
  static int clearGhostFlag(int i) { return int(unsigned(i) & 0x7FFFFFFFu); }
  static bool isGhostNode(int i) { return (unsigned(i) & 0x80000000u) != 0; }
  int toLinearGhostIndex(int i) const { return isGhostNode(i) ? numNodes() + clearGhostFlag(i) : i; }
  int toLocalGhostIndex(int i) const { return i - numNodes(); }
  int totalNumNodes() const { return numNodes() + numGhostNodes(); }

  virtual bool hasCapability(const QString& name) const = 0;
  virtual void pushProxy(lua_State* L, const OvLogCategory& logger) = 0;
  virtual OvValueInfo* nodeCoordInfo() const = 0;
  virtual OvValueAccessor* nodeCoordAccessor(const Unit& unit, const OvLogCategory& logger) const = 0;
  virtual int numNodes() const = 0;
  virtual int numGhostNodes() const;
  virtual const QMap<QString, OvNodeSet*>& nodeSets() const = 0;
  virtual QStringList nodeAttributeIds();
  virtual QStringList nodeStateVarIds();
  // Kind -1 accepts any kind.
  virtual OvValueInfo* nodeValueInfo(const QString& id, int kind) const;
  virtual OvValueAccessor* nodeValueAccessor(const QString& id, int state, bool followState, const Unit& unit,
                                             const OvLogCategory& logger) const;
  virtual OvValueAccessor* nodeValueAccessor(const QString& id, const Unit& unit, const OvLogCategory& logger) const;
  virtual OvValueAccessor* stateVarAccessorFromDof(int dof, const Unit& unit, OvStateVar** stateVar) const;
  // Takes info on success; -1 counts stand for the mesh's current counts.
  virtual bool addNodeValueSet(OvValueInfo* info, int numNodes, int numGhostNodes);
  virtual void removeNodeValueSet(const QString& id);
  virtual void clearNodeValueSets();
  virtual void clearNodeValueSetsData();
  virtual bool saveState(OvValueSet::SaveStateMode mode, const OvLogCategory& logger);
  virtual bool saveNodeValueState(const QString& id, OvValueSet::SaveStateMode mode, const OvLogCategory& logger);
  virtual int numNodeValueStates(const QString& id) const;
  virtual QString nodeValueStateTag(const QString& id, int state);
  virtual double nodeValueStateTime(const QString& id, int state) const;
  virtual void setNodeValueStateTag(const QString& id, int state, const QString& tag);
  virtual void setNodeValueStateTime(const QString& id, int state, double time);
  virtual int addNodes(int n);
  virtual int addGhostNodes(int n);
  virtual void clear();
  // The node value table, then every node set (1-based, ghosts as -1, -2, ...).
  virtual void printValues(const OvLogCategory& logger, int options);
  virtual quint64 nodeMemory() const = 0;
  virtual quint64 nodeSetsMemory() const = 0;
  virtual void emitMeshChanged();

  const char* pluginCategory() const override { return "Mesh"; }
  void printParameters(const OvLogCategory& logger) override;
  // The control map, the implementation's geometry items, then one item
  // per state of every node, cell and Gauss value.
  bool addStateItemsToGroup(OvStateDump* dump, int group) override;

  const QList<OvValueSet*>& nodeValueSets() const { return _nodeValueSets; }
  const QList<OvValueSet*>& ghostNodeValueSets() const { return _ghostNodeValueSets; }
  QMap<QString, OvPhysicsUserFunctions*>& userFunctionsObjMap() const { return _userFunctionsObjMap; }

signals:
  void meshChanged();

protected:
  virtual int controlMapStateItemType() const { return 0x9000000; }
  virtual bool addStateGeometryData(OvStateDump*, int) { return true; }
  virtual bool addStateAccessorData(OvStateDump* dump, int group);
  // The dump control map: filled before a save, checked after a load.
  virtual bool fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger);
  virtual bool dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger);
  void printValueInfo(const OvLogCategory& logger, const QString& title, const QStringList& ids);
  // One dump item per history state of each value: info(id) its definition,
  // add(id, state) hands that state's accessor to the dump. what names the
  // values in the unlimited-history message.
  bool addValueStates(OvStateDump* dump, const QStringList& ids, const char* what,
                      const std::function<const OvValueInfo*(const QString&)>& info,
                      const std::function<int(const QString&, int)>& add);

  // The time a saved state is stamped with; false, with a message, on a mesh
  // made without simulation data.
  bool currentStateTime(double* t, const OvLogCategory& logger) const;

  int controlMapItemId = -1;
  QMap<QString, QVariant> controlMap;

private:
  class ControlMapItem;

  // The definition of the value at a position (node set's, else ghost set's).
  OvValueInfo* positionInfo(int pos) const;
  QStringList idsOfKind(int kind) const;
  bool saveAt(int pos, OvValueSet::SaveStateMode mode, const OvLogCategory& logger);

  QMap<QString, int> _valueIndex;
  QList<OvValueSet*> _nodeValueSets;
  QList<OvValueSet*> _ghostNodeValueSets;
  mutable QMap<QString, OvPhysicsUserFunctions*> _userFunctionsObjMap;
};
