#include "hydraulics/OvpHydraulicEnhancedDualFlow.h"

#include "log/OvLogCategory.h"
#include "mesh/OvElementMesh.h"
#include "shape/OvShape.h"

#include <algorithm>
#include <cmath>

OvpHydraulicEnhancedDualFlow::~OvpHydraulicEnhancedDualFlow() = default;

bool OvpHydraulicEnhancedDualFlow::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpHydraulicDualFlow::checkAndLoadPrivateData(table))
        return false;
    const int cells = mesh() ? mesh()->numCells() : 0;
    for (int e = 0; e < cells; ++e) {
        if (fractureData().elementData(e).isEmpty())
            continue;
        logger().log(ErrorLevel, QStringLiteral("%1: EnhancedDualFlow cannot use embedded fracture cells: the "
                                                "placement of their terms is not defined.")
                                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    return true;
}

bool OvpHydraulicEnhancedDualFlow::fillCondensationMatrix(arma::Mat<double>& Cm, const arma::Mat<double>& X,
                                                          const arma::Mat<double>& P, const OvShape* shape, int n,
                                                          int m)
{
    if (int(X.n_rows) != n || int(P.n_rows) != m)
        return false;
    if (m < 1)
        return true;
    if (!shape || int(Cm.n_rows) < m || int(Cm.n_cols) < n)
        return false;
    // The shape takes one column per node.
    const arma::mat Xt = X.t();
    arma::vec x, xi, N;
    for (int i = 0; i < m; ++i) {
        x = P.row(i).t();
        bool inside = false;
        if (!shape->cartesianToNatural(x, Xt, xi, &inside) || !inside) {
            logger().log(ErrorLevel, QStringLiteral("OvpHydraulicEnhancedDualFlow: Error evaluating "
                                                    "fillCondensationMatrix in CartesianToNatural."));
            return false;
        }
        shape->shapeValues(xi, N);
        for (int k = 0; k < n; ++k)
            Cm(i, k) = N(k);
    }
    return true;
}

bool OvpHydraulicEnhancedDualFlow::fillFractureNodeCoordinates(arma::Mat<double>& out, const arma::Col<double>& v)
{
    const int count = v.n_elem > 2 ? int((v.n_elem - 2) / 2) : 0;
    const int d = nodeDim();
    for (int k = 0; k < count; ++k) {
        const double number = v(3 + 2 * k);
        // Model numbers are one-based and must name a node of the data.
        if (!(number >= 1.0 && number <= double(fractureData().numNodes())) || number != std::floor(number))
            return false;
        const arma::vec x = fractureData().nodeCoordinates(int(number) - 1);
        for (int c = 0; c < d && c < int(x.n_elem); ++c)
            out(k, c) = x(c);
    }
    return true;
}

bool OvpHydraulicEnhancedDualFlow::addMatrixAtPositions(arma::Mat<double>& out, const arma::Mat<double>& M,
                                                        const arma::Col<double>& q)
{
    // Positions are truncated; one outside out is refused before any is added.
    for (arma::uword i = 0; i < q.n_elem; ++i)
        if (!(q(i) >= 0.0 && q(i) < double(std::min(out.n_rows, out.n_cols))))
            return false;
    for (arma::uword i = 0; i < q.n_elem; ++i)
        for (arma::uword j = 0; j < q.n_elem; ++j)
            out(arma::uword(q(i)), arma::uword(q(j))) += M(i, j);
    return true;
}

bool OvpHydraulicEnhancedDualFlow::NormalFractureVector(arma::Col<double>& n, arma::Mat<double> J)
{
    const arma::vec r0{J(0, 0), J(0, 1), J(0, 2)}, r1{J(1, 0), J(1, 1), J(1, 2)};
    const arma::vec c = arma::cross(r0, r1);
    const double length = arma::norm(c);
    for (int k = 0; k < 3; ++k)
        n(k) = c(k) / length;
    return true;
}
