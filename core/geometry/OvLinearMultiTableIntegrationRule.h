/*
 * Declares the common base of rules formed from one to three line tables. Derived constructors
 * pass in the tables with their orders and degrees, and the overrides answer from what was stored
 * then. The tables are borrowed, so they must outlive the rule.
 */
#pragma once

#include "geometry/OvIntegrationRule.h"
#include "geometry/OvIntegrationTableTypes.h"

// Tensor product of D line tables (D = 1, 2, 3); direction 1 varies fastest.
// A rule any of whose D tables is missing is invalid: no points, degree 0.
template <int D>
class OvLinearMultiTableIntegrationRule : public OvIntegrationRule {
public:
  bool isValid() const override;
  int numPoints() const override;
  void integrationPoint(int i, arma::Col<double>& coord, double* weight) const override;
  int numNaturalCoord() const override;
  int degree() const override;
  OvIntegrationRuleType ruleType() const override;
  QString ruleName() const override;
  // k from 1 to 3.
  int rulePar(int k) const override;
  // Table size in direction k, or -1 if k is out of range or that direction has no table.
  int ruleParNumPoints(int k) const override;
  int cacheKey() const override;

protected:
  OvLinearMultiTableIntegrationRule(OvIntegrationRuleType ruleType,
                                    OvIntegrationRuleCacheKeyBase keyBase, int par1,
                                    const OvLineIntegrationTable* table1, int degree1, int par2,
                                    const OvLineIntegrationTable* table2, int degree2, int par3,
                                    const OvLineIntegrationTable* table3, int degree3);

private:
  OvIntegrationRuleType _ruleType;
  int _degree = 0;
  int _numPoints = 0;
  // Kept as passed even when the rule is invalid, so name and cache key still reflect the request.
  int _par[3];
  const OvLineIntegrationTable* _table[3];
  OvIntegrationRuleCacheKeyBase _cacheKeyBase;
};

// The member definitions sit in the .cpp file, so a further D would need its own instantiation
// there.
extern template class OvLinearMultiTableIntegrationRule<1>;
extern template class OvLinearMultiTableIntegrationRule<2>;
extern template class OvLinearMultiTableIntegrationRule<3>;
