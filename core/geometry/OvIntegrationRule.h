#pragma once

#include "geometry/OvCellType.h"

#include <QString>
#include <QVector>
#include <armadillo>

enum OvIntegrationRuleType : int32_t {
  GaussRule = 0,
  LobattoRule = 1,
  ClosedNewtonRule = 2,
  OpenNewtonRule = 3,
  // Accepted by the rule factories only: the cell type's default rule type.
  AutoRule = 5
};

// Added to the order parameters to form a rule's cache key.
enum OvIntegrationRuleCacheKeyBase : int32_t {
  LineGaussKey = 10000000,
  QuadGaussKey = 20000000,
  TriGaussKey = 30000000,
  HexGaussKey = 40000000,
  TetGaussKey = 50000000,
  WedgeGaussKey = 60000000,
  PyraGaussKey = 70000000,
  IntGaussKey = 80000000,
  LineNewtonKey = 90000000,
  QuadNewtonKey = 100000000,
  TriNewtonKey = 110000000,
  HexNewtonKey = 120000000,
  TetNewtonKey = 130000000,
  IntNewtonKey = 140000000,
  LineLobattoKey = 150000000,
  QuadLobattoKey = 160000000,
  HexLobattoKey = 170000000
};

// An ordered list of integration points over a cell's natural coordinates.
// The point order is the Gauss-point numbering of every value set that uses
// the rule. Rules are immutable and may be shared by threads.
class OvIntegrationRule {
public:
  OvIntegrationRule() = default;
  OvIntegrationRule(const OvIntegrationRule&) = default;
  OvIntegrationRule& operator=(const OvIntegrationRule&) = default;
  virtual ~OvIntegrationRule();

  virtual bool isValid() const = 0;
  virtual int numPoints() const = 0;
  // i must lie in 0 .. numPoints() - 1; coord is resized to numNaturalCoord()
  // entries (no allocation when it already has that size).
  virtual void integrationPoint(int i, arma::Col<double>& coord, double* weight) const = 0;
  virtual int numNaturalCoord() const = 0;
  virtual int degree() const = 0;
  virtual OvIntegrationRuleType ruleType() const = 0;
  virtual QString ruleName() const = 0;
  // k counts from 1; -1 for a parameter the rule does not have.
  virtual int rulePar(int k) const = 0;
  virtual int ruleParNumPoints(int k) const = 0;
  virtual int cacheKey() const = 0;
  // The indices of the points nearest to a node of a cell of the given type.
  virtual const QVector<int>& closestIntegrationIndex(OvCellType type, int p, int q, int node) const;

  // A new rule of a cell type that the caller owns, or null when the type
  // (outside 0..37 included) has no such rule.
  static OvIntegrationRule* instance(OvCellType type, int p, int q, OvIntegrationRuleType ruleType,
                                     int par1, int par2, int par3);

protected:
  int makeCacheKey(OvIntegrationRuleCacheKeyBase base, bool closedNewton, int par1, int par2,
                   int par3) const;
  static QString makeRuleName(OvIntegrationRuleType type, int par1, int par2, int par3);
};
