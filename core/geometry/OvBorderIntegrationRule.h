#pragma once

#include "geometry/OvIntegrationRule.h"

// A rule over an edge or a face of a cell: its points are given in the
// border's own coordinates, and translatePoint places them in the cell.
class OvBorderIntegrationRule : public OvIntegrationRule {
public:
  virtual bool translatePoint(int border, const arma::Col<double>& borderPoint,
                              arma::Col<double>& cellPoint) const = 0;
  virtual int numBorderCoord() const = 0;

  // New border rules that the caller owns, or null: edge rules exist for
  // surface and solid types, face rules for solid types. faceType -1 means the
  // shape of the type's first face.
  static OvBorderIntegrationRule* edgeInstance(OvCellType type, int p, int q,
                                               OvIntegrationRuleType ruleType, int par1);
  static OvBorderIntegrationRule* faceInstance(OvCellType type, int p, int q, int faceType,
                                               OvIntegrationRuleType ruleType, int par1, int par2);
};
