// The members of the geometry layer that evaluate the cells' shape functions.
// Until the shape registry is part of the library they answer as for a type
// without a shape: no translation, no measure, no closest points.
#include "geometry/OvCellGeometryInfo.h"
#include "geometry/OvProxyBorderIntegrationRule.h"

#include <limits>

const OvShape* OvProxyBorderIntegrationRule::parentShape(OvCellType) {
  return nullptr;
}

bool OvProxyBorderIntegrationRule::translatePoint(int, const arma::Col<double>&,
                                                  arma::Col<double>&) const {
  return false;
}

double OvCellGeometryInfo::dimensionByIntegration(const arma::Mat<double>&,
                                                  const OvIntegrationRule*) const {
  return std::numeric_limits<double>::quiet_NaN();
}

void OvCellGeometryInfo::centroidByIntegration(const arma::Mat<double>& X, arma::Col<double>& c,
                                               const OvIntegrationRule*) const {
  c.set_size(X.n_rows);
  c.fill(std::numeric_limits<double>::quiet_NaN());
}
