/*
 * Three class templates, each extending the one before, answer requests for integration rules from
 * rule sets and defaults given as template arguments. The line level returns cell rules and null
 * for edges and faces, the surface level replaces the null for edges, and the solid level the null
 * for faces. Requests go to OvCellGeometryRuleMaker together with the matching defaults, and the
 * order arguments are ignored throughout. Shapes, dimension and centroid stay pure virtual, so a
 * concrete cell type still has to supply them.
 */
#pragma once

#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometryInfo.h"
#include "geometry/OvCellGeometryIntegrationRuleSet.h"

#include <utility>

// Descriptions of line cells: cell rules from CellRules with CellDefaults;
// no edge or face rules.
template <class CellRules, class CellDefaults>
class OvCellGeometryInfoLineElement : public OvCellGeometryInfo {
public:
  explicit OvCellGeometryInfoLineElement(OvCellGeometryMetadata&& metadata)
      : OvCellGeometryInfo(std::move(metadata)) {}
  OvCellGeometryInfoLineElement(const OvCellGeometryInfoLineElement&) = default;

  // The -1 given to get() stands where the solid level passes a face type: a cell rule has no face
  // to choose its defaults by.
  OvIntegrationRule* integrationRule(OvIntegrationRuleType ruleType, int par1, int par2, int par3,
                                     int, int) const override {
    return OvCellGeometryRuleMaker::cellRule<CellRules>(CellDefaults::get(-1), ruleType, par1,
                                                        par2, par3);
  }
  OvBorderIntegrationRule* edgeIntegrationRule(OvIntegrationRuleType, int, int,
                                               int) const override {
    return nullptr;
  }
  OvBorderIntegrationRule* faceIntegrationRule(int, OvIntegrationRuleType, int, int, int,
                                               int) const override {
    return nullptr;
  }
};

// Descriptions of surface cells: adds the edge rules.
template <class CellRules, class CellDefaults, class EdgeRules, class EdgeDefaults>
class OvCellGeometryInfoSurfaceElement
    : public OvCellGeometryInfoLineElement<CellRules, CellDefaults> {
public:
  explicit OvCellGeometryInfoSurfaceElement(OvCellGeometryMetadata&& metadata)
      : OvCellGeometryInfoLineElement<CellRules, CellDefaults>(std::move(metadata)) {}
  OvCellGeometryInfoSurfaceElement(const OvCellGeometryInfoSurfaceElement&) = default;

  OvBorderIntegrationRule* edgeIntegrationRule(OvIntegrationRuleType ruleType, int par1, int,
                                               int) const override {
    // The this-> is needed because the base class depends on the template arguments, so a bare
    // "type" would not be looked up in it.
    return OvCellGeometryRuleMaker::edgeRule<EdgeRules>(EdgeDefaults::get(-1), this->type,
                                                        ruleType, par1);
  }
};

// Descriptions of solid cells: adds the face rules, whose defaults may depend
// on the face type.
template <class CellRules, class CellDefaults, class EdgeRules, class EdgeDefaults,
          class FaceRules, class FaceDefaults>
class OvCellGeometryInfoSolidElement
    : public OvCellGeometryInfoSurfaceElement<CellRules, CellDefaults, EdgeRules, EdgeDefaults> {
public:
  explicit OvCellGeometryInfoSolidElement(OvCellGeometryMetadata&& metadata)
      : OvCellGeometryInfoSurfaceElement<CellRules, CellDefaults, EdgeRules, EdgeDefaults>(
            std::move(metadata)) {}
  OvCellGeometryInfoSolidElement(const OvCellGeometryInfoSolidElement&) = default;

  OvBorderIntegrationRule* faceIntegrationRule(int faceType, OvIntegrationRuleType ruleType,
                                               int par1, int par2, int,
                                               int) const override {
    // Resolved before the defaults are fetched: a faceType of -1 becomes the type of face 0, so
    // defaults and rule are chosen for the same actual face type.
    const OvCellFaceType face = this->resolveFaceType(faceType);
    return OvCellGeometryRuleMaker::faceRule<FaceRules>(FaceDefaults::get(face), this->type, face,
                                                        ruleType, par1, par2);
  }
};
