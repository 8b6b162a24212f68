#pragma once

#include "mesh/OvCellMesh.h"

#include <QList>
#include <QMap>
#include <QMutex>

#include <atomic>
#include <memory>
#include <vector>

class OvBorderIntegrationRule;
class OvGaussAccessor;
class OvGaussValueSet;
class OvIntegrationRule;
class OvMeshGaussIndex;

// A cell mesh whose cells are finite elements: integration rule sets, each
// with the element, edge and face rules of every cell type, and Gauss-point
// attributes numbered through one Gauss index per rule set. Rules and
// indices are made on first request and read without locking.
class OvElementMesh : public OvCellMesh
{
  Q_OBJECT

public:
  OvElementMesh(OvSimulationData* simData, const QString& id, const QString& description,
                const OvLogCategory& logger);
  ~OvElementMesh() override;

  virtual QStringList gaussAttributeIds() const;
  virtual OvValueInfo* gaussAttributeInfo(const QString& id) const;
  // Accessors belong to the caller; null for an unknown id.
  virtual OvGaussAccessor* gaussAttributeAccessor(const QString& id, int state, bool followState, const Unit& unit,
                                                  const OvLogCategory& logger) const;
  virtual OvGaussAccessor* gaussAttributeAccessor(const QString& id, const Unit& unit,
                                                  const OvLogCategory& logger) const;
  // Takes info on success.
  virtual bool addGaussAttributeSet(OvValueInfo* info);
  virtual void removeGaussAttributeSet(const QString& id);
  virtual void clearGaussAttributeSets();
  virtual void clearGaussAttributeSetsData();
  virtual bool saveGaussAttributeState(const QString& id, OvValueSet::SaveStateMode mode,
                                       const OvLogCategory& logger);
  virtual int numGaussAttributeStates(const QString& id) const;
  virtual QString gaussAttributeStateTag(const QString& id, int state);
  virtual double gaussAttributeStateTime(const QString& id, int state) const;
  virtual void setGaussAttributeStateTag(const QString& id, int state, const QString& tag);
  virtual void setGaussAttributeStateTime(const QString& id, int state, double time);
  virtual int hPOrder() const;
  virtual int hQOrder() const;
  // Bytes of the per-cell offset tables of the built Gauss indices.
  virtual quint64 gaussIndicesMemory() const;

  // Set-up phase only: takes no lock.
  void addIntegrationRuleSet();
  int numIntegrationRuleSets() const { return int(_ruleSets.size()); }
  const OvIntegrationRule* elementIntegrationRule(OvCellType type, int ruleSet) const;
  // Null for line cells.
  const OvBorderIntegrationRule* edgeIntegrationRule(OvCellType type, int ruleSet) const;
  // Null unless the type is a solid.
  const OvBorderIntegrationRule* faceIntegrationRule(OvCellType type, int ruleSet, int face) const;
  // The edge rule of a surface cell, the face rule of a solid's face, null for lines.
  const OvBorderIntegrationRule* borderIntegrationRule(OvCellType type, int ruleSet, int border) const;
  // Accepted (and owned) when the rule's natural coordinates match the type's
  // shape; false leaves the rule with the caller and the old rule in place.
  // Set-up phase only. A faceType of -1 is the face type of face 0.
  bool setElementIntegrationRule(OvCellType type, OvIntegrationRule* rule, int ruleSet);
  bool setEdgeIntegrationRule(OvCellType type, OvBorderIntegrationRule* rule, int ruleSet);
  bool setFaceIntegrationRule(OvCellType type, OvBorderIntegrationRule* rule, int ruleSet, int faceType);
  // Built on first use; null for an unknown rule set or when it cannot be
  // built (a later call tries again).
  OvMeshGaussIndex* gaussIndex(int ruleSet) const;
  bool usesGaussIndex(int ruleSet) const;
  const QList<OvGaussValueSet*>& gaussValueSets() const { return _gaussValueSets; }
  // Largest point count of the element rules of the types present; 0 without cells.
  int maxNumIntPoints(int ruleSet) const;

  bool saveState(OvValueSet::SaveStateMode mode, const OvLogCategory& logger) override;
  // The cell mesh's tables, then one row per integration point.
  void printValues(const OvLogCategory& logger, int options) override;
  // Also lists the rules of every used cell type, creating the defaults.
  void printParameters(const OvLogCategory& logger) override;

protected:
  virtual OvGaussValueSet* createGaussValueSet(OvValueInfo* info);
  // For implementations that add cells: extends every built Gauss index by
  // the mesh cells from firstNewCell on and grows the Gauss value sets of
  // its rule set; on failure everything is back at the old size.
  bool gaussCellsAdded(int firstNewCell);

  bool addStateAccessorData(OvStateDump* dump, int group) override;
  bool fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;
  bool dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;

private:
  struct RuleSet {
    std::atomic<OvIntegrationRule*> element[OV_NUM_CELL_TYPES] = {};
    std::atomic<OvBorderIntegrationRule*> face[2 * OV_NUM_CELL_TYPES] = {};
    std::atomic<OvBorderIntegrationRule*> edge[OV_NUM_CELL_TYPES] = {};
    std::atomic<OvMeshGaussIndex*> gaussIndex{nullptr};
    ~RuleSet();
  };
  bool acceptsRule(OvCellType type, int numNaturalCoord) const;
  const OvBorderIntegrationRule* faceRuleOfType(OvCellType type, int ruleSet, int faceType) const;
  OvGaussValueSet* gaussSet(const QString& id) const;

  QMap<QString, int> _valueIndex;
  QList<OvGaussValueSet*> _gaussValueSets;

  std::vector<std::unique_ptr<RuleSet>> _ruleSets;
  mutable QMutex _elementMutex;
  mutable QMutex _faceMutex;
  mutable QMutex _edgeMutex;
  mutable QMutex _gaussIndexMutex;
};
