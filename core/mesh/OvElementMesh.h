#pragma once

#include "mesh/OvCellMesh.h"

#include <QMutex>

#include <atomic>
#include <memory>
#include <vector>

class OvBorderIntegrationRule;
class OvIntegrationRule;

// A cell mesh whose cells are finite elements: integration rule sets, each
// with the element, edge and face rules of every cell type. Rules are made
// on first request from the type's default and read without locking.
class OvElementMesh : public OvCellMesh
{
  Q_OBJECT

public:
  OvElementMesh(OvSimulationData* simData, const QString& id, const QString& description,
                const OvLogCategory& logger);
  ~OvElementMesh() override;

  virtual int hPOrder() const;
  virtual int hQOrder() const;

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
  // Largest point count of the element rules of the types present; 0 without cells.
  int maxNumIntPoints(int ruleSet) const;

  // Also lists the rules of every used cell type, creating the defaults.
  void printParameters(const OvLogCategory& logger) override;

private:
  struct RuleSet {
    std::atomic<OvIntegrationRule*> element[OV_NUM_CELL_TYPES] = {};
    std::atomic<OvBorderIntegrationRule*> face[2 * OV_NUM_CELL_TYPES] = {};
    std::atomic<OvBorderIntegrationRule*> edge[OV_NUM_CELL_TYPES] = {};
    ~RuleSet();
  };
  bool acceptsRule(OvCellType type, int numNaturalCoord) const;
  const OvBorderIntegrationRule* faceRuleOfType(OvCellType type, int ruleSet, int faceType) const;

  std::vector<std::unique_ptr<RuleSet>> _ruleSets;
  mutable QMutex _elementMutex;
  mutable QMutex _faceMutex;
  mutable QMutex _edgeMutex;
};
