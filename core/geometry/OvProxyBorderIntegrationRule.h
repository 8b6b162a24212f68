#pragma once

#include "geometry/OvBorderIntegrationRule.h"

#include <memory>

class OvShape;

// A border rule that wraps an ordinary rule of the border's own shape and
// places its points in the parent cell through the parent's shape.
// Not copyable: the wrapped rule is owned.
class OvProxyBorderIntegrationRule : public OvBorderIntegrationRule {
public:
  ~OvProxyBorderIntegrationRule() override;
  OvProxyBorderIntegrationRule(const OvProxyBorderIntegrationRule&) = delete;
  OvProxyBorderIntegrationRule& operator=(const OvProxyBorderIntegrationRule&) = delete;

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

  bool translatePoint(int border, const arma::Col<double>& borderPoint,
                      arma::Col<double>& cellPoint) const override;
  int numBorderCoord() const override;

protected:
  // Takes ownership of rule. The reported natural-coordinate count is that of
  // the parent type's family; numNaturalCoord serves an unregistered type.
  OvProxyBorderIntegrationRule(OvCellType cellType, int numNaturalCoord, OvIntegrationRule* rule,
                               bool isFace);

private:
  std::unique_ptr<OvIntegrationRule> _rule;
  // The shared shape of the parent type, orders 1 and 1; not owned. Null when
  // the shape registry was not yet initialised: translatePoint then fails.
  const OvShape* _shape;
  int _numNaturalCoord;
  bool _isFace;
};
