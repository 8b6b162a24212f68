#include "hydraulics/OvpHydraulicEnhancedDualFlow.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialEnhancedDualPorosity.h"
#include "materials/OvpMaterialInterfaceFlow.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "shape/OvShape.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> hydraulicEnhancedDualFlowDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_TRI3, OV_TRI6, OV_QUAD4, OV_QUAD8, OV_HEX8, OV_HEX20,
                                                              OV_TET4, OV_TET10}));
    return d;
}

}  // namespace

OvpHydraulicEnhancedDualFlow::~OvpHydraulicEnhancedDualFlow() = default;

const QMap<QString, QVariant>* OvpHydraulicEnhancedDualFlow::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        hydraulicEnhancedDualFlowDescription(*OvpHydraulicDualFlow::physicsMetaDataMap());
    return &description;
}

void OvpHydraulicEnhancedDualFlow::logEmbeddedRefusal() const
{
    logger().log(ErrorLevel, QStringLiteral("%1: EnhancedDualFlow cannot use embedded fracture cells: the "
                                            "placement of their terms is not defined.")
                                 .arg(QString::fromLatin1(pluginName())));
}

bool OvpHydraulicEnhancedDualFlow::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpHydraulicDualFlow::checkAndLoadPrivateData(table))
        return false;
    const int cells = mesh() ? mesh()->numCells() : 0;
    for (int e = 0; e < cells; ++e) {
        if (fractureData().elementData(e).isEmpty())
            continue;
        logEmbeddedRefusal();
        return false;
    }
    return true;
}

OvpFemPhysics::FemResultType OvpHydraulicEnhancedDualFlow::fillElementData(const OvElement* element,
                                                                          OvpFemMatrixSet& matrices,
                                                                          OvpFemVectorSet& vectors)
{
    const OvpFemPhysicsCommonMaterial* m = material(element);
    const QString type = m ? m->typeName() : QString();
    if (type != QLatin1String("enhancedDualPorosity") && type != QLatin1String("generalizedDualPorosity")) {
        logger().log(ErrorLevel, QStringLiteral("OvpHydraulicDualFlow: Unsuported material."));
        return FemError;
    }
    const FemResultType r = OvpHydraulicDualFlow::fillElementData(element, matrices, vectors);
    if (r == FemError)
        return r;
    const bool needK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool needF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    if (!needK && !needF)
        return r;
    // The dual flow filled them: taken again without zeroing.
    arma::mat noK;
    arma::vec noF;
    arma::mat& K = needK ? matrices.useMatrix(OVP_FEM_K_MATRIX) : noK;
    arma::vec& F = needF ? vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR) : noF;
    const FemResultType f = fillFractureData(element, K, F, needK, needF);
    return f == FemOk ? r : f;
}

OvpFemPhysics::FemResultType OvpHydraulicEnhancedDualFlow::fillFractureData(const OvElement* element,
                                                                           arma::Mat<double>&, arma::Col<double>&,
                                                                           bool, bool)
{
    if (fractureData().elementData(element->id()).isEmpty())
        return FemOk;
    // Refused at load; a caller past it gets the same answer.
    logEmbeddedRefusal();
    return FemError;
}

OvpFemPhysics::FemResultType OvpHydraulicEnhancedDualFlow::fillBarFractureData(const OvElement* element,
                                                                              arma::Mat<double>& K,
                                                                              arma::Col<double>& F, bool needK,
                                                                              bool needF, QList<int>, QList<int>)
{
    return fillFractureData(element, K, F, needK, needF);
}

bool OvpHydraulicEnhancedDualFlow::fractureNormal(const arma::mat& J, const arma::mat& Xf, arma::vec& n)
{
    n.zeros(3);
    if (nodeDim() == 2) {
        // A line in the plane: its tangent turned by a right angle.
        const double length = std::hypot(J(0, 0), J(0, 1));
        if (!(length > 0.0))
            return false;
        n(0) = -J(0, 1) / length;
        n(1) = J(0, 0) / length;
        return true;
    }
    if (J.n_cols >= 3)
        return NormalFractureVector(n, J);
    if (Xf.n_rows < 3 || Xf.n_cols < 3)
        return false;
    // Two tangents of the plane: the diagonals of a quadrilateral, two sides of a triangle.
    const arma::rowvec a = Xf.n_rows > 3 ? arma::rowvec(Xf.row(2) - Xf.row(0)) : arma::rowvec(Xf.row(1) - Xf.row(0));
    const arma::rowvec b = Xf.n_rows > 3 ? arma::rowvec(Xf.row(3) - Xf.row(1)) : arma::rowvec(Xf.row(2) - Xf.row(0));
    return NormalFractureVector(n, arma::join_cols(a.head(3), b.head(3)));
}

void OvpHydraulicEnhancedDualFlow::fracturePointTerms(const OvShape* shape, const arma::vec& xi, const arma::mat& J,
                                                      const arma::vec& n, double W, double kf, double L, double gw,
                                                      const arma::Mat<double>& Km, arma::mat& M1,
                                                      arma::mat& M2) const
{
    // The matrix conductivity across the fracture.
    const arma::vec nd = n.head(Km.n_rows);
    const double knn = arma::dot(nd, Km * nd);
    arma::mat B;
    arma::vec N;
    shape->shapeCartesianPartialsFromJacobian(xi, J, B, true);
    shape->shapeValues(xi, N);
    M1 = B.t() * B * (kf * W);
    M2 = N * N.t() * (W / gw * 8.0 * knn / (L * L));
}

bool OvpHydraulicEnhancedDualFlow::fillFractureElementData(const OvElement* fracture, arma::Mat<double>& A,
                                                           arma::Mat<double>& E, const arma::Mat<double>& Km,
                                                           arma::Col<double>& c, const arma::Col<double>& pF,
                                                           double gw, double L, bool needK, bool needF)
{
    const auto* fmat = dynamic_cast<const OvpMaterialInterfaceFlow*>(material(fracture));
    if (!fmat || fmat->typeName() != QLatin1String("interfaceFlow")) {
        logger().log(ErrorLevel, QStringLiteral("OvpHydraulicEnhancedDualFlow: Unsuported fracture material."));
        return false;
    }
    const int d = nodeDim();
    const int nf = fracture->numNodes();
    if (!OvpHydraulicMaterialEnhancedDualPorosity::acceptedFracture(fracture->type(), d) || int(Km.n_rows) != d ||
        int(Km.n_cols) != d)
        return false;
    if (!needK && !needF)
        return true;
    if ((needK && (int(A.n_rows) != nf || int(A.n_cols) != nf || int(E.n_rows) != nf || int(E.n_cols) != nf)) ||
        (needF && (int(c.n_elem) != nf || int(pF.n_elem) != nf)))
        return false;
    const OvIntegrationRule* rule = elementIntegrationRule(fracture->type());
    const OvShape* shape = isoParametric() ? fracture->shape() : fracture->linearShape();
    if (!rule || !shape)
        return false;
    ElementWidth width(*this, fracture);
    arma::mat Xf, J, M1, M2;
    arma::vec xi, n;
    fracture->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
    for (int i = 0; i < rule->numPoints(); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        const double t = width.at(xi, i);
        shape->jacobian(xi, Xf, J, true);
        const double a = fmat->fractureOpening(fracture, &xi, i), mu = fmat->fluidViscosity(fracture, &xi, i);
        if (!fractureNormal(J, Xf, n))
            return false;
        fracturePointTerms(shape, xi, J, n, shape->scaledJacobianDet(J) * w * t, a * a * a / (12.0 * mu), L, gw, Km,
                           M1, M2);
        if (needK) {
            A += M1;
            E += M2;
        }
        if (needF)
            c += M1 * pF;
    }
    return A.is_finite() && E.is_finite() && c.is_finite();
}

bool OvpHydraulicEnhancedDualFlow::fillOrientedFractureData(const OvElement*, arma::Mat<double>& A,
                                                            arma::Mat<double>& E, const arma::Mat<double>& P,
                                                            double aperture, double viscosity, double L,
                                                            const arma::Mat<double>& Km, double gw)
{
    if (nodeDim() != 3 || P.n_rows < 3 || P.n_cols < 3 || Km.n_rows != 3 || Km.n_cols != 3)
        return false;
    // Each triangle as the mid-surface of a linear triangular interface cell.
    const OvShape* shape = OvShape::shapeFromElementType(OV_INT3DL6, 0, 0);
    const OvIntegrationRule* rule = elementIntegrationRule(OV_INT3DL6);
    if (!shape || !rule)
        return false;
    const double kf = aperture * aperture * aperture / (12.0 * viscosity);
    arma::mat T3(3, 3), J, M1, M2, MA, ME;
    arma::vec xi, n(3);
    for (arma::uword k = 0; k + 2 < P.n_rows; ++k) {
        const arma::vec q{0.0, double(k + 1), double(k + 2)};
        for (int r = 0; r < 3; ++r)
            T3.row(r) = P(arma::uword(q(r)), arma::span(0, 2));
        MA.zeros(3, 3);
        ME.zeros(3, 3);
        for (int i = 0; i < rule->numPoints(); ++i) {
            double w = 0.0;
            rule->integrationPoint(i, xi, &w);
            shape->jacobian(xi, T3, J, true);
            const double det = shape->scaledJacobianDet(J);
            // A degenerate triangle adds nothing.
            if (!(det > 0.0))
                continue;
            if (!NormalFractureVector(n, J))
                return false;
            fracturePointTerms(shape, xi, J, n, det * w, kf, L, gw, Km, M1, M2);
            MA += M1;
            ME += M2;
        }
        if (!addMatrixAtPositions(A, MA, q) || !addMatrixAtPositions(E, ME, q))
            return false;
    }
    return A.is_finite() && E.is_finite();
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
    if (J.n_rows < 2 || J.n_cols < 3 || n.n_elem < 3)
        return false;
    const arma::vec r0{J(0, 0), J(0, 1), J(0, 2)}, r1{J(1, 0), J(1, 1), J(1, 2)};
    const arma::vec c = arma::cross(r0, r1);
    const double length = arma::norm(c);
    if (!(length > 0.0))
        return false;
    for (int k = 0; k < 3; ++k)
        n(k) = c(k) / length;
    return true;
}
