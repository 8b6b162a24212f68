/*
 * Holds the behaviour that cell types inherit: a default quality measure, a cached default
 * integration rule, and measure and centroid by numerical integration. The integrating methods
 * take the rule from the caller or from the cache, fetch the shape for the record's type, and sum
 * weight times scaled Jacobian determinant over the points. The cache is one table for the
 * process, indexed by cell type and filled on first use through the virtual integrationRule().
 * OvResolveRuleRequest() stands apart: it replaces the AutoRule and -1 placeholders of a request
 * with a type's defaults.
 */
#include "geometry/OvCellGeometryInfo.h"

#include "geometry/OvCellGeometryIntegrationRuleSet.h"
#include "shape/OvShape.h"

#include <QAtomicPointer>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <utility>

namespace {

// The default cell rule of each type, built once and kept until exit. The
// mutex is constant-initialised, so it is usable from any static initialiser.
QAtomicPointer<const OvIntegrationRule> _cellIntegrationRules[OV_NUM_CELL_TYPES];
QBasicMutex _cellIntegrationRulesMutex;

} // namespace

OvCellGeometryInfo::OvCellGeometryInfo(OvCellGeometryMetadata&& metadata)
    : OvCellGeometryMetadata(std::move(metadata)) {}

OvCellGeometryInfo::OvCellGeometryInfo(const OvCellGeometryInfo& other) = default;

bool OvCellGeometryInfo::isValid(const arma::Mat<double>&, double) const {
  return true;
}

double OvCellGeometryInfo::quality(const arma::Mat<double>& J, double tolerance) const {
  const double det = arma::det(J);
  // Written as a negation so that a NaN determinant also gives 0.
  if (!(det > tolerance))
    return 0.0;
  arma::Col<double> s;
  if (!arma::svd(s, J) || s.is_empty() || !(s.max() > 0.0))
    return 0.0;
  return s.min() / s.max();
}

bool OvCellGeometryInfo::contains(const arma::Mat<double>&, const arma::Col<double>&) const {
  return false;
}

const OvIntegrationRule* OvCellGeometryInfo::cellIntegrationRule() const {
  Q_ASSERT(type >= 0 && type < OV_NUM_CELL_TYPES);
  if (type < 0 || type >= OV_NUM_CELL_TYPES)
    return nullptr;
  QAtomicPointer<const OvIntegrationRule>& slot = _cellIntegrationRules[type];
  if (const OvIntegrationRule* rule = slot.loadAcquire())
    return rule;
  // The slot is looked at again under the lock, so threads that arrive together build one rule.
  // The mutex is not recursive, so an integrationRule() override must not call back into this
  // method. A null result leaves the slot empty, and the next call tries again.
  QMutexLocker lock(&_cellIntegrationRulesMutex);
  if (!slot.loadRelaxed())
    slot.storeRelease(integrationRule(AutoRule, -1, -1, -1, 0, 0));
  return slot.loadRelaxed();
}

double OvCellGeometryInfo::dimensionByIntegration(const arma::Mat<double>& X,
                                                  const OvIntegrationRule* rule) const {
  if (!rule)
    rule = cellIntegrationRule();
  const OvShape* shape = OvShape::shapeFromElementType(type, 0, 0);
  if (!rule || !shape)
    return 0.0;
  arma::vec xi;
  arma::mat J;
  double w = 0.0, sum = 0.0;
  for (int i = 0; i < rule->numPoints(); ++i) {
    rule->integrationPoint(i, xi, &w);
    shape->jacobian(xi, X, J);
    sum += w * shape->scaledJacobianDet(J);
  }
  return sum;
}

void OvCellGeometryInfo::centroidByIntegration(const arma::Mat<double>& X, arma::Col<double>& c,
                                               const OvIntegrationRule* rule) const {
  if (!rule)
    rule = cellIntegrationRule();
  const OvShape* shape = OvShape::shapeFromElementType(type, 0, 0);
  c.zeros(X.n_rows);
  double total = 0.0;
  if (rule && shape) {
    arma::vec xi, N;
    arma::mat J;
    double w = 0.0;
    for (int i = 0; i < rule->numPoints(); ++i) {
      rule->integrationPoint(i, xi, &w);
      shape->shapeValues(xi, N);
      shape->jacobian(xi, X, J);
      const double d = w * shape->scaledJacobianDet(J);
      c += (X * N) * d;
      total += d;
    }
  }
  if (total != 0.0 && std::isfinite(total)) {
    c /= total;
    return;
  }
  // A cell without measure has no mass centre: take its vertices' mean.
  const arma::uword vertices = std::min<arma::uword>(numVertices > 0 ? numVertices : X.n_cols, X.n_cols);
  // With 8 columns and 4 vertices only columns 0 to 3 are averaged, so the vertices must come
  // first in X.
  c = vertices ? arma::vec(arma::mean(X.head_cols(vertices), 1)) : arma::vec(X.n_rows, arma::fill::zeros);
}

OvCellFaceType OvCellGeometryInfo::resolveFaceType(int faceType) const {
  // A type without faces gets OV_QUAD_FACE here.
  if (faceType == -1)
    return !faceEdges.isEmpty() && faceEdges.first().size() == 3 ? OV_TRI_FACE : OV_QUAD_FACE;
  return faceType == OV_QUAD_FACE ? OV_QUAD_FACE : OV_TRI_FACE;
}

// Fills the placeholders in place; false means the rule type is out of range. The order matters,
// because par2 and par3 fall back on the par1 just resolved. With defaults {3, -1}, a request of
// -1, -1, -1 becomes 3, 3, 3, and 5, -1, -1 becomes 5, 5, 5.
bool OvResolveRuleRequest(const OvCellRuleDefaults& defaults, int& ruleType, int& par1, int& par2,
                          int& par3) {
  if (ruleType == AutoRule)
    ruleType = defaults.defaultType;
  if (ruleType < GaussRule || ruleType > OpenNewtonRule)
    return false;
  const int* def = defaults.par[ruleType];
  if (par1 == -1)
    par1 = def[0];
  if (par2 == -1)
    par2 = def[1] != -1 ? def[1] : par1;
  if (par3 == -1)
    par3 = par1;
  return true;
}
