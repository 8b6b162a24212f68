/*
 * Puts the rule interface on top of a single point table. The constructors are protected, so
 * concrete rules derive from these classes and choose the table, the degree and the key base.
 * Every method is const, so queries can be repeated in any order. The reduced variant inherits all
 * of this and replaces just the point lookup.
 */
#pragma once

#include "geometry/OvIntegrationRule.h"
#include "geometry/OvIntegrationTableTypes.h"

// A rule over one table of (point, weight) pairs with N natural coordinates
// (N = 2, 3, 4); a null table makes the rule invalid.
template <int N>
class OvSingleTableIntegrationRule : public OvIntegrationRule {
public:
  bool isValid() const override;
  int numPoints() const override;
  // Writes through weight without a test, so it must not be null.
  void integrationPoint(int i, arma::Col<double>& coord, double* weight) const override;
  int numNaturalCoord() const override;
  int degree() const override;
  OvIntegrationRuleType ruleType() const override;
  QString ruleName() const override;
  int rulePar(int k) const override;
  int ruleParNumPoints(int k) const override;
  int cacheKey() const override;

protected:
  OvSingleTableIntegrationRule(OvIntegrationRuleType ruleType,
                               OvIntegrationRuleCacheKeyBase keyBase, int par,
                               const OvPointIntegrationTable* table, int degree);

  // Lets a derived rule read the entries in a layout of its own.
  const OvPointIntegrationTable* table() const { return _table; }

private:
  OvIntegrationRuleType _ruleType;
  int _degree;
  int _par;
  // Borrowed: the table must outlive the rule.
  const OvPointIntegrationTable* _table;
  OvIntegrationRuleCacheKeyBase _cacheKeyBase;
};

// Keeps including files from instantiating these three again.
extern template class OvSingleTableIntegrationRule<2>;
extern template class OvSingleTableIntegrationRule<3>;
extern template class OvSingleTableIntegrationRule<4>;

// A triangle table reported without its first barycentric coordinate:
// (L0, L1, L2) becomes (L1, L2).
template <int N>
class OvReducedBarycentricSingleTableIntegrationRule;

// Just N = 2 is defined; the primary template stays incomplete, so another N does not compile.
template <>
class OvReducedBarycentricSingleTableIntegrationRule<2> : public OvSingleTableIntegrationRule<2> {
public:
  void integrationPoint(int i, arma::Col<double>& coord, double* weight) const override;

protected:
  OvReducedBarycentricSingleTableIntegrationRule(OvIntegrationRuleType ruleType,
                                                 OvIntegrationRuleCacheKeyBase keyBase, int par,
                                                 const OvPointIntegrationTable* table, int degree);
};
