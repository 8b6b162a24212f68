/*
 * Combines a triangle table and a line table into a tensor product rule for wedges without storing
 * the product. A point index is split into one index per table, so the triangle points vary
 * fastest, and the two weights are multiplied. The table pointers are either both set or both
 * null, which lets the validity test and the point count look at the triangle table alone.
 */
#include "geometry/OvWedgeGaussIntegrationRule.h"

#include "geometry/OvGaussIntegrationTables.h"

#include <algorithm>

OvWedgeGaussIntegrationRule::OvWedgeGaussIntegrationRule(int p, int q)
    : _triPar(p), _linePar(q), _triangleTable(OvGaussIntegrationTables::triRuleTable(p)),
      _lineGaussTable(OvGaussIntegrationTables::lineRuleTable(q)) {
  // One missing table makes the whole rule invalid: both pointers are cleared and the degree stays
  // 0.
  if (_triangleTable && _lineGaussTable) {
    // The product is only as exact as its weaker factor: degrees 4 and 5 give 4.
    _degree = std::min(OvGaussIntegrationTables::triRuleDegree(p),
                       OvGaussIntegrationTables::lineRuleDegree(q));
  } else {
    _triangleTable = nullptr;
    _lineGaussTable = nullptr;
  }
}

OvWedgeGaussIntegrationRule::OvWedgeGaussIntegrationRule(OvIntegrationRuleType, int p1, int p2,
                                                         int)
    : OvWedgeGaussIntegrationRule(p1, p2) {}

bool OvWedgeGaussIntegrationRule::isValid() const {
  return _triangleTable != nullptr;
}

int OvWedgeGaussIntegrationRule::numPoints() const {
  return _triangleTable ? _triPar * _linePar : 0;
}

void OvWedgeGaussIntegrationRule::integrationPoint(int i, arma::Col<double>& coord,
                                                   double* weight) const {
  // With 3 triangle and 2 line points, i = 4 takes triangle entry 1 and line entry 1. The rule
  // must be valid and i below numPoints(); neither is checked.
  const QPair<arma::Col<double>, double>& t = _triangleTable->constData()[i % _triPar];
  const QPair<double, double>& l = _lineGaussTable->constData()[i / _triPar];
  OvSizeCoord(coord, 3);
  coord[0] = t.first[1];
  coord[1] = t.first[2];
  coord[2] = l.first;
  *weight = t.second * l.second;
}

int OvWedgeGaussIntegrationRule::numNaturalCoord() const {
  return 3;
}

int OvWedgeGaussIntegrationRule::degree() const {
  return _degree;
}

OvIntegrationRuleType OvWedgeGaussIntegrationRule::ruleType() const {
  return GaussRule;
}

QString OvWedgeGaussIntegrationRule::ruleName() const {
  return makeRuleName(GaussRule, _triPar, _linePar, -1);
}

int OvWedgeGaussIntegrationRule::rulePar(int k) const {
  return k == 1 ? _triPar : k == 2 ? _linePar : -1;
}

int OvWedgeGaussIntegrationRule::ruleParNumPoints(int k) const {
  // Unlike rulePar, which repeats the requested order, this gives -1 for an invalid rule.
  if (k == 1 && _triangleTable)
    return _triangleTable->size();
  if (k == 2 && _lineGaussTable)
    return _lineGaussTable->size();
  return -1;
}

int OvWedgeGaussIntegrationRule::cacheKey() const {
  return makeCacheKey(WedgeGaussKey, false, _triPar, _linePar, -1);
}
