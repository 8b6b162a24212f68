/*
 * Serves integration points straight from one precomputed table of coordinates and weights, which
 * the rule points to but does not free. The constructor only stores its arguments. The point count
 * and the validity query accept a null table, while the point lookup dereferences it, so callers
 * loop up to numPoints() or check validity first. The name and the cache key are both built from
 * the rule type and the single order parameter.
 */
#include "geometry/OvSingleTableIntegrationRule.h"

template <int N>
OvSingleTableIntegrationRule<N>::OvSingleTableIntegrationRule(
    OvIntegrationRuleType ruleType, OvIntegrationRuleCacheKeyBase keyBase, int par,
    const OvPointIntegrationTable* table, int degree)
    : _ruleType(ruleType), _degree(degree), _par(par), _table(table), _cacheKeyBase(keyBase) {}

template <int N>
bool OvSingleTableIntegrationRule<N>::isValid() const {
  return _table != nullptr;
}

template <int N>
int OvSingleTableIntegrationRule<N>::numPoints() const {
  return _table ? _table->size() : 0;
}

template <int N>
void OvSingleTableIntegrationRule<N>::integrationPoint(int i, arma::Col<double>& coord,
                                                       double* weight) const {
  // The index is not checked: it must lie in 0 to numPoints() - 1, and the table must not be null.
  const QPair<arma::Col<double>, double>& e = _table->constData()[i];
  const arma::uword n = e.first.n_elem;
  OvSizeCoord(coord, n);
  const double* from = e.first.memptr();
  // Taken after OvSizeCoord, because resizing an arma::Col may move its memory.
  double* to = coord.memptr();
  for (arma::uword k = 0; k < n; ++k)
    to[k] = from[k];
  *weight = e.second;
}

template <int N>
int OvSingleTableIntegrationRule<N>::numNaturalCoord() const {
  return N;
}

template <int N>
int OvSingleTableIntegrationRule<N>::degree() const {
  return _degree;
}

template <int N>
OvIntegrationRuleType OvSingleTableIntegrationRule<N>::ruleType() const {
  return _ruleType;
}

template <int N>
QString OvSingleTableIntegrationRule<N>::ruleName() const {
  return makeRuleName(_ruleType, _par, -1, -1);
}

template <int N>
int OvSingleTableIntegrationRule<N>::rulePar(int k) const {
  // Parameters count from 1; this rule has one, and -1 answers for the others.
  return k == 1 ? _par : -1;
}

template <int N>
int OvSingleTableIntegrationRule<N>::ruleParNumPoints(int k) const {
  return k == 1 ? numPoints() : -1;
}

template <int N>
int OvSingleTableIntegrationRule<N>::cacheKey() const {
  // Closed and open Newton rules of a cell share key base and order, so the flag is what tells
  // them apart.
  return makeCacheKey(_cacheKeyBase, _ruleType == ClosedNewtonRule, _par, -1, -1);
}

// The member bodies live in this file, so another N needs its own line here to link.
template class OvSingleTableIntegrationRule<2>;
template class OvSingleTableIntegrationRule<3>;
template class OvSingleTableIntegrationRule<4>;

OvReducedBarycentricSingleTableIntegrationRule<2>::OvReducedBarycentricSingleTableIntegrationRule(
    OvIntegrationRuleType ruleType, OvIntegrationRuleCacheKeyBase keyBase, int par,
    const OvPointIntegrationTable* table, int degree)
    : OvSingleTableIntegrationRule<2>(ruleType, keyBase, par, table, degree) {}

void OvReducedBarycentricSingleTableIntegrationRule<2>::integrationPoint(
    int i, arma::Col<double>& coord, double* weight) const {
  const QPair<arma::Col<double>, double>& e = table()->constData()[i];
  OvSizeCoord(coord, 2);
  // Entry 0 is dropped without loss, since barycentric coordinates sum to 1: (0.2, 0.3, 0.5) gives
  // (0.3, 0.5), and L0 is 1 - 0.8.
  coord[0] = e.first[1];
  coord[1] = e.first[2];
  *weight = e.second;
}
