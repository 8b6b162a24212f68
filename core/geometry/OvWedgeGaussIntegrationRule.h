#pragma once

#include "geometry/OvIntegrationRule.h"
#include "geometry/OvIntegrationTableTypes.h"

// Gauss rule of the wedge: a triangle table of p points times a line table of
// q points; point i pairs triangle entry i mod p with line entry i div p and
// has the coordinates (L1, L2, zeta).
class OvWedgeGaussIntegrationRule : public OvIntegrationRule {
public:
  OvWedgeGaussIntegrationRule(int p, int q);
  // Uses p1 and p2.
  OvWedgeGaussIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);

  bool isValid() const override;
  int numPoints() const override;
  void integrationPoint(int i, arma::Col<double>& coord, double* weight) const override;
  int numNaturalCoord() const override;
  int degree() const override;
  OvIntegrationRuleType ruleType() const override;
  QString ruleName() const override;
  int rulePar(int k) const override;
  int ruleParNumPoints(int k) const override;
  int cacheKey() const override;

private:
  int _triPar;
  int _linePar;
  int _degree = 0;
  const OvPointIntegrationTable* _triangleTable;
  const OvLineIntegrationTable* _lineGaussTable;
};
