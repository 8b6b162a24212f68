/*
 * Adds the effect of single fracture cells embedded in an element to the fracture permeability and
 * transfer coefficient of the base class. setFractureData and setMeshAccessor supply the cell
 * lists and the cells; until both are set, addEmbedded succeeds and contributes nothing. For each
 * cell addEmbedded compares its size with the host element, builds local axes on it and adds its
 * share to whichever output was requested. The remaining methods compute 2D shape factors for one
 * fracture described by a numeric record of node ids and element edges.
 */
#include "materials/OvpHydraulicMaterialEnhancedDualPorosity.h"

#include "hydraulics/OvpHydraulicDescription.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "physics/OvpFemPhysicsData.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> hydraulicMaterialEnhancedDualPorosityDescription(const QMap<QString, QVariant>& base)
{
    Common::ValueList list = Common::valueList(base.value(QStringLiteral("properties")));
    list << value(24, "Gap", "Initial normal aperture", "m", {shape(0)}, always());
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"), QVariant::fromValue(list));
    return d;
}

// Record entries are doubles even where they hold an id. A position past the end or a non-finite
// entry throws; otherwise the fraction is cut off, so 3.9 gives 3.
int recordIndex(const arma::Col<double>& f, arma::uword k)
{
    if (k >= f.n_elem || !std::isfinite(f(k)))
        throw std::out_of_range("Fracture record: entry " + std::to_string(k) + " is missing.");
    return int(f(k));
}

}  // namespace

OvpHydraulicMaterialEnhancedDualPorosity::OvpHydraulicMaterialEnhancedDualPorosity(int typeIndex,
                                                                                   const QString& typeName,
                                                                                   const OvLogCategory& logger)
    : OvpHydraulicMaterialGeneralizedDualPorosity(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpHydraulicMaterialEnhancedDualPorosity::instance(OvSimulationData*, int typeIndex,
                                                                                const QString& typeName,
                                                                                const OvLogCategory& logger)
{
    return new OvpHydraulicMaterialEnhancedDualPorosity(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpHydraulicMaterialEnhancedDualPorosity::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        hydraulicMaterialEnhancedDualPorosityDescription(
            *OvpHydraulicMaterialGeneralizedDualPorosity::materialMetaDataMap());
    return &description;
}

bool OvpHydraulicMaterialEnhancedDualPorosity::checkLoadedData(const OvElement* e) const
{
    return OvpHydraulicMaterialGeneralizedDualPorosity::checkLoadedData(e) &&
           checkRanges(e, {{EmbeddedAperture, 0.0, false, std::numeric_limits<double>::infinity()}});
}

bool OvpHydraulicMaterialEnhancedDualPorosity::setFractureData(const OvpFemPhysicsData* data)
{
    // Only the pointer is kept, so the data has to stay alive while the fill methods are used. The
    // same holds for the mesh pointer.
    _data = data;
    return true;
}

void OvpHydraulicMaterialEnhancedDualPorosity::setMeshAccessor(const OvElementMesh* mesh) { _mesh = mesh; }

double OvpHydraulicMaterialEnhancedDualPorosity::fractureAperture(const OvElement* e, const arma::Col<double>* coords,
                                                                  int ip) const
{
    return requiredProperty(EmbeddedAperture, e, coords, ip);
}

bool OvpHydraulicMaterialEnhancedDualPorosity::acceptedFracture(int type, int d)
{
    return d == 2 ? type == OV_BAR2 : d == 3 && (type == OV_TRI3D3 || type == OV_QUAD3D4);
}

// Length of a line or area of a face, with one node per column of X. Types must have passed
// acceptedFracture, because whatever is not a line or triangle is treated as a quadrilateral. A
// unit square with its corners in order has a diagonal cross product of length 2, hence the area
// 1.
double OvpHydraulicMaterialEnhancedDualPorosity::fractureMeasure(int type, const arma::Mat<double>& X)
{
    if (type == OV_BAR2)
        return arma::norm(X.col(1) - X.col(0));
    const arma::vec3 a = X.col(1) - X.col(0);
    if (type == OV_TRI3D3)
        return 0.5 * arma::norm(arma::cross(a, arma::vec3(X.col(2) - X.col(0))));
    // A plane quadrilateral: half the cross product of its diagonals.
    return 0.5 * arma::norm(arma::cross(arma::vec3(X.col(2) - X.col(0)), arma::vec3(X.col(3) - X.col(1))));
}

// The rows of R are the local axes in global coordinates, with the fracture normal last;
// addEmbedded relies on that order. R * v gives local components, and an unexpected shape of X
// leaves R zero.
arma::Mat<double> OvpHydraulicMaterialEnhancedDualPorosity::fillRotationMatrix(const arma::Mat<double>& X) const
{
    const int d = int(X.n_rows);
    arma::mat R(d, d, arma::fill::zeros);
    if (d == 2 && X.n_cols >= 2) {
        const double dx = X(0, 0) - X(0, X.n_cols - 1), dy = X(1, 0) - X(1, X.n_cols - 1);
        const double l = std::sqrt(dy * dy + dx * dx);
        // Nodes (0, 0) and (3, 4) give the axis (-0.6, -0.8) and the normal (0.8, -0.6). The signs
        // do not matter to addEmbedded, where R enters each product twice.
        R = {{dx / l, dy / l}, {-dy / l, dx / l}};
    } else if (d == 3 && X.n_cols >= 3) {
        const arma::vec3 e1 = arma::normalise(arma::vec3(X.col(1) - X.col(0)));
        const arma::vec3 u = arma::normalise(arma::vec3(X.col(2) - X.col(0)));
        // The normal of unit length, whatever the angle at the first node.
        const arma::vec3 n = arma::normalise(arma::cross(e1, u));
        const arma::vec3 e2 = arma::cross(n, e1);
        R.row(0) = e1.t();
        R.row(1) = e2.t();
        R.row(2) = n.t();
    }
    return R;
}

bool OvpHydraulicMaterialEnhancedDualPorosity::addEmbedded(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                           arma::Mat<double>* K, double* sigma,
                                                           const arma::Mat<double>& Km) const
{
    if (!_data || !_mesh)
        return true;
    const QList<int> fractures = _data->elementData(e->id());
    if (fractures.isEmpty())
        return true;
    const int d = nodeDim();
    arma::mat Xe, Xf;
    e->fillNodeMatrix(nodeAc(), Xe, true, FILL_NODES);
    const double host = d == 2 ? e->area(Xe, -1, GEOMETRY_DEFAULT) : e->volume(Xe, GEOMETRY_DEFAULT);
    // Written as a negation so that a NaN is refused as well; the ratio below divides by host.
    if (!(host > 0.0))
        return false;
    for (int c : fractures) {
        const OvCell* cell = c >= 0 && c < _mesh->numCells() ? _mesh->cell(c) : nullptr;
        // Contributions of earlier cells may already be in the output, so it must not be used
        // after false.
        if (!cell || !acceptedFracture(cell->type(), d))
            return false;
        cell->fillNodeMatrix(nodeAc(), Xf, true, FILL_NODES);
        // Fracture length per area or area per volume, in 1/m; it plays the part that 1 / spacing
        // plays for a fracture set.
        const double ratio = fractureMeasure(cell->type(), Xf) / host;
        const arma::mat R = fillRotationMatrix(Xf);
        if (K) {
            const double b = fractureAperture(e, coords, ip);
            arma::mat Kl(d, d, arma::fill::zeros);
            // The loop stops before the last axis, so nothing conducts along the normal. With
            // ratio 1 and b = 0.001 each in-plane entry is 1e-9 / 12 = 8.33e-11.
            for (int i = 0; i < d - 1; ++i)
                Kl(i, i) = ratio * b * (b * b / 12.0);
            *K += R.t() * Kl * R;
        }
        if (sigma) {
            // In local axes the last diagonal entry is the conductivity across the fracture. A
            // ratio of 0.5 and an entry of 2 add 4 * 0.25 * 2 = 2.
            const arma::mat Kr = R * Km * R.t();
            *sigma += 4.0 * ratio * ratio * Kr(d - 1, d - 1);
        }
    }
    return true;
}

bool OvpHydraulicMaterialEnhancedDualPorosity::fillFracturePermeability(const OvElement* e, arma::Mat<double>& K,
                                                                        const arma::Col<double>* coords,
                                                                        int ip) const
{
    // Needed because the base call is skipped when no set spacing is given, and addEmbedded only
    // adds.
    K.zeros();
    if (propertyAc(SetSpacing) && !OvpHydraulicMaterialGeneralizedDualPorosity::fillFracturePermeability(e, K, coords, ip))
        return false;
    return addEmbedded(e, coords, ip, &K, nullptr, arma::mat()) && K.is_finite();
}

bool OvpHydraulicMaterialEnhancedDualPorosity::fillShapeFactor(const OvElement* e, double& sigma,
                                                               arma::Mat<double> Km,
                                                               const arma::Col<double>* coords, int ip) const
{
    // Unlike K above, sigma is not reset: without set spacings the sum starts from the caller's
    // value.
    if (propertyAc(SetSpacing) &&
        !OvpHydraulicMaterialGeneralizedDualPorosity::fillShapeFactor(e, sigma, Km, coords, ip))
        return false;
    return addEmbedded(e, coords, ip, nullptr, &sigma, Km) && std::isfinite(sigma);
}

double OvpHydraulicMaterialEnhancedDualPorosity::distance(arma::Col<double>& a, arma::Col<double>& b) const
{
    double s = 0.0;
    // Coordinates beyond the model dimension or the shorter vector are ignored.
    const arma::uword n = std::min<arma::uword>(arma::uword(nodeDim()), std::min(a.n_elem, b.n_elem));
    for (arma::uword i = 0; i < n; ++i)
        s += (b(i) - a(i)) * (b(i) - a(i));
    return std::sqrt(s);
}

double OvpHydraulicMaterialEnhancedDualPorosity::meanDistance(double a, double b) const
{
    // Mean distance of a right triangle with legs a and b from its hypotenuse, a third of its
    // height: legs 3 and 4 give 12 / 15 = 0.8. Two zero legs give 0 instead of 0 / 0.
    const double t = 3.0 * std::sqrt(a * a + b * b);
    return t == 0.0 ? 0.0 : a * b / t;
}

bool OvpHydraulicMaterialEnhancedDualPorosity::planeModel(int dim) const
{
    if (dim != 2 && dim != 3)
        logger().log(TraceLevel, QStringLiteral("MaterialEnhancedDualPorosity:checkFracture orientation  "
                                                "Unexpected dimension."));
    return dim == 2;
}

arma::Col<double> OvpHydraulicMaterialEnhancedDualPorosity::recordPoint(const arma::Col<double>& f, int k) const
{
    // Ids in the record start at 1, while nodeCoordinates is called with an index from 0.
    const int id = recordIndex(f, arma::uword(k));
    if (!_data || id < 1 || id > _data->numNodes())
        throw std::out_of_range("Fracture record: node " + std::to_string(id) + " does not exist.");
    return _data->nodeCoordinates(id - 1);
}

// Returns 1 for a vertical fracture, 0 for a horizontal one and 2 for an inclined one, but also 0
// when the model is not 2D. Coordinates are compared exactly, so (0, 1) to (2, 1.001) already
// counts as inclined.
int OvpHydraulicMaterialEnhancedDualPorosity::checkFractureOrientation(arma::Col<double>& f, int dim) const
{
    if (!planeModel(dim))
        return 0;
    const arma::vec A = recordPoint(f, 3), B = recordPoint(f, 5);
    if (A(0) == B(0))
        return 1;
    return A(1) == B(1) ? 0 : 2;
}

double OvpHydraulicMaterialEnhancedDualPorosity::fillShapeFactorOrtogonalFracture(arma::Mat<double>& X,
                                                                                  arma::Col<double>& f) const
{
    if (!planeModel(nodeDim()))
        return 0.0;
    arma::vec A = recordPoint(f, 3), B = recordPoint(f, 5);
    const int k = recordIndex(f, 2);
    if (k < 1 || k > 4 || X.n_rows < 4)
        throw std::out_of_range("Fracture record: edge " + std::to_string(k) + " is not one of 1 .. 4.");
    // Edge k runs from corner k to the next, and edge 4 back to corner 1. Here X holds one node
    // per row, unlike in fillRotationMatrix.
    arma::vec P1 = X.row(k - 1).t(), P2 = X.row(k % 4).t();
    const double Lf = distance(A, B), d1 = distance(P1, A), d2 = distance(A, P2);
    // Fracture length over the mean distance of the element from it: d1 = 1 and d2 = 3 give a mean
    // of 10 / 8 = 1.25, so a length of 2 gives 1.6.
    return Lf / ((d2 * d2 + d1 * d1) / (2.0 * (d2 + d1)));
}

double OvpHydraulicMaterialEnhancedDualPorosity::fillShapeFactorOrientedFracture(arma::Mat<double>& X,
                                                                                 arma::Col<double>& f) const
{
    if (!planeModel(nodeDim()))
        return 0.0;
    arma::vec A = recordPoint(f, 3), B = recordPoint(f, 5);
    const int in = recordIndex(f, 2), out = recordIndex(f, 4);
    if (in < 1 || in > 4 || out < 1 || out > 4 || X.n_rows < 4)
        throw std::out_of_range("Fracture record: an edge is not one of 1 .. 4.");
    auto corner = [&X](int i) { return arma::vec{X(i - 1, 0), X(i - 1, 1)}; };
    for (int i = 1; i <= 4; ++i) {
        // Corners i and o face each other. For a fracture along the diagonal of a unit square,
        // sqrt(2) over meanDistance(1, 1) = 1 / (3 sqrt(2)) is 6.
        const arma::vec c = corner(i), o = corner(i <= 2 ? i + 2 : i - 2);
        if (A(0) == c(0) && A(1) == c(1) && B(0) == o(0) && B(1) == o(1))
            return 6.0;
    }
    const double Lf = distance(A, B);
    struct Row {
        int in, out, a, b, c, d;
        bool P, Q;
    };
    // Each row holds the entry and exit edge, two pairs of corners whose lines are cut with the
    // fracture, and the signs for the side lengths below. An exit of 0 accepts any exit edge.
    static const Row table[] = {{1, 2, 1, 4, 3, 4, true, true},   {1, 3, 1, 4, 2, 3, true, false},
                                {1, 4, 3, 2, 3, 4, true, true},   {2, 3, 2, 1, 4, 1, false, false},
                                {2, 4, 4, 3, 1, 2, false, true},  {3, 0, 3, 2, 1, 2, true, true}};
    const Row* row = nullptr;
    for (const Row& r : table)
        if (r.in == in && (r.out == out || r.out == 0))
            row = &r;
    // A crossing the table does not hold: no factor.
    if (!row)
        return 0.0;
    const double a1 = B(1) - A(1), b1 = A(0) - B(0), c1 = a1 * A(0) + b1 * A(1);
    // Solves two line equations a x + b y = c by Cramer's rule. D is 0 for a fracture parallel to
    // the corner line, so this method expects an inclined one.
    auto intersect = [&](int p, int q, int cx, int cy) {
        const arma::vec P = corner(p), Q = corner(q);
        const double a2 = P(1) - Q(1), b2 = Q(0) - P(0), c2 = a2 * corner(cx)(0) + b2 * corner(cy)(1);
        const double D = a2 * b1 - b2 * a1;
        return arma::vec{(c2 * b1 - c1 * b2) / D, (c1 * a2 - c2 * a1) / D};
    };
    const arma::vec I1 = intersect(row->a, row->b, row->b, row->b);
    const arma::vec I2 = intersect(row->d, row->c, row->d, row->c);
    arma::vec c1v = corner(1), c2v = corner(2);
    // The length of the first edge serves in both directions below, so the sums describe a square
    // element.
    const double h = distance(c1v, c2v);
    double V1, V2, W1, W2;
    // W is measured along the first edge and V across it, so x and y swap when that edge is
    // vertical.
    if (c1v(0) == c2v(0)) {
        V1 = std::abs(A(0) - I1(0)), V2 = std::abs(B(0) - I2(0));
        W1 = std::abs(A(1) - I1(1)), W2 = std::abs(B(1) - I2(1));
    } else {
        W1 = std::abs(A(0) - I1(0)), W2 = std::abs(B(0) - I2(0));
        V1 = std::abs(A(1) - I1(1)), V2 = std::abs(B(1) - I2(1));
    }
    const double area3 = W1 * 0.5 * V1, area4 = W2 * 0.5 * V2;
    const double D3 = meanDistance(W1, V1), D4 = meanDistance(W2, V2);
    // The extended fracture line bounds two large triangles, with legs s1, s3 and s2, s4, which
    // reach past the element by the two small ones.
    const double s1 = row->P ? h + V1 : h - V1, s2 = row->P ? h - W1 : h + W1;
    const double s3 = row->Q ? h + W2 : h - W2, s4 = row->Q ? h - V2 : h + V2;
    const double area1 = s3 * 0.5 * s1, area2 = s2 * 0.5 * s4;
    const double D1 = meanDistance(s3, s1), D2 = meanDistance(s2, s4);
    // In a unit square, a fracture from the middle of edge 1 to the middle of edge 2 gives 1.125 +
    // 0.125 - 0.125 - 0.125 = 1, the element area. The mean is about 0.383, and the length 0.707
    // over it gives 1.85.
    const double mean = (area2 * D2 + area1 * D1 - area3 * D3 - area4 * D4) / (area1 + area2 - area3 - area4);
    return Lf / mean;
}
