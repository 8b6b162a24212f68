#include "mesh/EfemSubElement.h"

#include "mesh/OvCell.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"

#include <algorithm>
#include <cmath>

namespace {

bool sameNumber(double a, double b)
{
    const double d = std::fabs(a - b);
    return d < 1e-12 || d <= 1e-8 * std::max(std::fabs(a), std::fabs(b));
}

bool samePoint(const arma::vec& a, const double* b, arma::uword n)
{
    if (a.n_elem != n)
        return false;
    for (arma::uword i = 0; i < n; ++i)
        if (!sameNumber(a[i], b[i]))
            return false;
    return true;
}

}  // namespace

int EfemSubElement::nodeIndex(const OvCell* parent, int vertex, const OvValueAccessor* coordinates,
                              bool* found) const
{
    *found = true;
    const arma::vec x = nodeCoordinates.col(arma::uword(vertex));
    const OvShape* shape = OvShape::shapeFromElementType(parent->type(), 0, 0);
    const int n = parent->numNodes();
    arma::vec corner;
    for (int i = 0; i < n; ++i) {
        shape->nodeNaturalCoord(i, corner);
        if (samePoint(x, corner.memptr(), corner.n_elem))
            return parent->nodeIndex(i);
    }
    const int total = parent->totalNumNodes();
    if (total > n && coordinates) {
        const arma::uword dim = arma::uword(coordinates->info()->size());
        arma::mat X(dim, arma::uword(n));
        for (int i = 0; i < n; ++i)
            X.col(arma::uword(i)) = arma::vec(coordinates->valueAt(parent->nodeIndex(i), nullptr), dim);
        arma::vec point;
        shape->naturalToCartesian(x, X, point);
        for (int j = n; j < total; ++j) {
            const int ghost = parent->nodeIndex(j);
            if (samePoint(point, coordinates->valueAt(ghost, nullptr), dim))
                return ghost;
        }
    }
    *found = false;
    return 0;
}

arma::mat EfemSubElement::pieceJacobian(const OvShape* shape, const arma::vec& xi, const arma::mat& Y)
{
    arma::mat dN;
    shape->shapePartials(xi, dN);
    if (dN.n_cols != Y.n_rows)
        dN = dN.t();
    arma::mat J = dN * Y;
    if (shape->elemType() == OV_TRI3 && J.n_rows == 3)
        J = arma::join_cols(J.row(0) - J.row(2), J.row(1) - J.row(2));
    return J;
}
