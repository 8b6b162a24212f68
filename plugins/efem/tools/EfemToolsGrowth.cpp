// The toolbox operations of crack growth.

#include "tools/EfemTools.h"

#include "mesh/EfemMesh.h"

#include <QList>

#include <cmath>

// Sends a straight probe from the tip along dir and stores the point where it first meets one of
// the m edges of N. A true result with empty points means that neither dir nor the path direction
// met an edge; false means a helper failed, and points is then left as it was.
bool EfemTools::findTipExitPoint(EfemMesh*, EfemFracture*, int m, arma::mat N, arma::vec tip, arma::vec dir,
                                 QList<arma::vec>& points, bool endTip, arma::vec tipPath)
{
    const double tol = _options.geometricTol;
    double L = 0.0;
    if (!polygonRootArea2D(N, L))
        return false;
    const arma::vec Q = tip.head(2);
    const auto firstCrossing = [&](const arma::vec& d, arma::vec& R, QList<double>& params) {
        // Parameters are fractions of this probe, so R and params must come from the same call.
        // With a unit d, 0.25 lies one L from the tip.
        R = Q + 4.0 * L * d.head(2);
        // The edge through the tip itself meets the probe at its start.
        return edgeCrossings2D(Q, R, N, m, tol, params) && sortParameters(params);
    };
    arma::vec R;
    QList<double> params;
    if (!firstCrossing(dir, R, params))
        return false;
    if (params.isEmpty()) {
        // Straight on along the tip segment.
        arma::mat M = ghostPoints(tipPath);
        // Reversed rows make pathDirection read the path from its other end.
        if (!endTip)
            M = arma::flipud(M);
        arma::vec t(2);
        if (!pathDirection(M, t) || !firstCrossing(t, R, params))
            return false;
    }
    points.clear();
    if (!params.isEmpty())
        points.append(arma::vec(Q + params.first() * (R - Q)));
    return true;
}

// Appends to params without clearing it, so the caller passes an empty list. The edge after the
// last vertex closes the polygon.
bool EfemTools::edgeCrossings2D(const arma::vec& a, const arma::vec& b, const arma::mat& N, int m, double tol,
                                QList<double>& params)
{
    for (int c = 0; c < m; ++c) {
        int next = 0;
        nextCyclicIndex(c, m, next);
        double t = 0.0;
        bool found = false;
        if (!intersectSegments2D(a, b, N.row(arma::uword(c)).t(), N.row(arma::uword(next)).t(), tol, t, found))
            return false;
        if (found && std::fabs(t) >= tol)
            params.append(t);
    }
    return true;
}

namespace {

// The pieces of every row of the enriched-element table, then their values.
template <class Valid, class Pieces>
bool createForTable(EfemTools* tools, EfemMesh* mesh, const Valid& valid, const Pieces& pieces)
{
    // Stops at the first row that fails, and rows already handled keep their new sub-elements. The
    // index is checked as a double before the cast to int.
    for (int r = 0; r < mesh->numFracturedElements(); ++r) {
        const double e = mesh->fracturedElement(r)[0];
        if (!valid(e))
            return false;
        EfemElement* element = mesh->element(int(e));
        QList<arma::mat> vertices;
        if (!pieces(element, vertices) || !tools->createSubElements(mesh, element, vertices) ||
            !tools->transferGaussValues(mesh, element))
            return false;
    }
    return true;
}

}  // namespace

bool EfemTools::createSubElements2D(EfemMesh* mesh)
{
    return createForTable(
        this, mesh, [&](double e) { return hasElement(mesh, e); },
        [&](EfemElement* element, QList<arma::mat>& out) {
            return splitElement2D(mesh, element, out, _options.geometricTol);
        });
}

bool EfemTools::createSubElements3D(EfemMesh* mesh)
{
    return createForTable(
        this, mesh, [&](double e) { return hasElement(mesh, e); },
        [&](EfemElement* element, QList<arma::mat>& out) { return tetrahedralizeElement(mesh, element, out); });
}
