/*
 * Combines up to three borrowed line tables into one rule and computes its points on demand
 * instead of storing the product. The constructor settles validity, point count and degree once,
 * and the queries read those results. integrationPoint splits a point number into one table entry
 * per direction, multiplying the weights.
 */
#include "geometry/OvLinearMultiTableIntegrationRule.h"

#include <algorithm>

template <int D>
OvLinearMultiTableIntegrationRule<D>::OvLinearMultiTableIntegrationRule(
    OvIntegrationRuleType ruleType, OvIntegrationRuleCacheKeyBase keyBase, int par1,
    const OvLineIntegrationTable* table1, int degree1, int par2,
    const OvLineIntegrationTable* table2, int degree2, int par3,
    const OvLineIntegrationTable* table3, int degree3)
    : _ruleType(ruleType), _par{par1, par2, par3}, _table{table1, table2, table3},
      _cacheKeyBase(keyBase) {
  const int degrees[3] = {degree1, degree2, degree3};
  // Looks at the first D tables alone, so the null pointers passed for unused directions do not
  // invalidate the rule.
  if (std::all_of(_table, _table + D, [](const OvLineIntegrationTable* t) { return t; })) {
    _numPoints = 1;
    _degree = degrees[0];
    for (int k = 0; k < D; ++k) {
      _numPoints *= _table[k]->size();
      // The weakest direction limits the product: degrees 5 and 3 give 3.
      _degree = std::min(_degree, degrees[k]);
    }
  } else {
    // Clearing the whole array lets isValid test the first entry alone, even if just the second
    // table was missing. Point count and degree keep their initial 0.
    std::fill(_table, _table + 3, nullptr);
  }
}

template <int D>
bool OvLinearMultiTableIntegrationRule<D>::isValid() const {
  return _table[0] != nullptr;
}

template <int D>
int OvLinearMultiTableIntegrationRule<D>::numPoints() const {
  return _numPoints;
}

// Needs a valid rule and i from 0 to numPoints() - 1; neither is checked here.
template <int D>
void OvLinearMultiTableIntegrationRule<D>::integrationPoint(int i, arma::Col<double>& coord,
                                                            double* weight) const {
  OvSizeCoord(coord, D);
  double* x = coord.memptr();
  double w = 1.0;
  for (int k = 0; k < D; ++k) {
    const OvLineIntegrationTable& t = *_table[k];
    int entry = i;
    // Peels i like a mixed-radix number. With sizes 3 and 2, i = 4 takes entry 4 % 3 = 1 in
    // direction 1 and leaves 4 / 3 = 1 for direction 2. The last direction uses the remainder
    // without dividing.
    if (k + 1 < D) {
      const int size = t.size();
      entry = i % size;
      i /= size;
    }
    const QPair<double, double>& e = t.constData()[entry];
    x[k] = e.first;
    w *= e.second;
  }
  *weight = w;
}

template <int D>
int OvLinearMultiTableIntegrationRule<D>::numNaturalCoord() const {
  return D;
}

template <int D>
int OvLinearMultiTableIntegrationRule<D>::degree() const {
  return _degree;
}

template <int D>
OvIntegrationRuleType OvLinearMultiTableIntegrationRule<D>::ruleType() const {
  return _ruleType;
}

template <int D>
QString OvLinearMultiTableIntegrationRule<D>::ruleName() const {
  return makeRuleName(_ruleType, _par[0], _par[1], _par[2]);
}

template <int D>
int OvLinearMultiTableIntegrationRule<D>::rulePar(int k) const {
  return k >= 1 && k <= 3 ? _par[k - 1] : -1;
}

template <int D>
int OvLinearMultiTableIntegrationRule<D>::ruleParNumPoints(int k) const {
  return k >= 1 && k <= 3 && _table[k - 1] ? _table[k - 1]->size() : -1;
}

// Closed and open Newton rules share a key base, so the closed flag must enter the key separately.
template <int D>
int OvLinearMultiTableIntegrationRule<D>::cacheKey() const {
  return makeCacheKey(_cacheKeyBase, _ruleType == ClosedNewtonRule, _par[0], _par[1], _par[2]);
}

template class OvLinearMultiTableIntegrationRule<1>;
template class OvLinearMultiTableIntegrationRule<2>;
template class OvLinearMultiTableIntegrationRule<3>;
