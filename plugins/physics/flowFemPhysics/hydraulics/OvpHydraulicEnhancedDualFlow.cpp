/*
 * Adds individually listed fracture cells to elements with two pressure fields, on top of the
 * terms the dual flow assembles. Each cell brings a conductance along itself, acting on the
 * fracture pressure, and an exchange between fracture and matrix pressure. addFractureCells is the
 * common path: fractureCell validates a cell, condense finds its interpolation matrix Cm and
 * length L, fillFractureElementData integrates A and E, and the inherited assemble methods scatter
 * the condensed blocks. Cm is computed anew on each use, not cached. calcDerivedResults validates
 * and condenses the cells again to average their fluxes at the fracture nodes.
 */
#include "hydraulics/OvpHydraulicEnhancedDualFlow.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialDualPorosity.h"
#include "materials/OvpHydraulicMaterialEnhancedDualPorosity.h"
#include "materials/OvpMaterialInterfaceFlow.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace OvpHydraulicDescription;

// The base map here is that of the dual flow, so its second pressure and its added values are
// kept.
QMap<QString, QVariant> hydraulicEnhancedDualFlowDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    // The quadratic types may be used as plain elements; checkAndLoadPrivateData refuses them once
    // they list fractures.
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_TRI3, OV_TRI6, OV_QUAD4, OV_QUAD8, OV_HEX8, OV_HEX20,
                                                              OV_TET4, OV_TET10}));
    Common::ValueList nodeAttributes = Common::valueList(base.value("nodeAttributes"));
    // The id comes from the enum because calcDerivedResults fetches the accessor by the same
    // number.
    nodeAttributes << value(OvpHydraulicEnhancedDualFlow::NodeFractureCellFlux, "qfc", "fracture cell flux", "m2/s",
                            {Common::named(shape(1, -2, -1, false, -1, "12.4e"), Common::spaceComponents())},
                            equalsEither("flowMode", "node", "both"));
    d.insert("nodeAttributes", QVariant::fromValue(nodeAttributes));
    return d;
}

// Condensation needs one coordinate row and one pressure per vertex. A tet10 has ten nodes and
// four vertices and cannot meet that.
bool linearHost(int type) { return type == OV_QUAD4 || type == OV_TRI3 || type == OV_HEX8 || type == OV_TET4; }

}  // namespace

OvpHydraulicEnhancedDualFlow::~OvpHydraulicEnhancedDualFlow() = default;

const QMap<QString, QVariant>* OvpHydraulicEnhancedDualFlow::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        hydraulicEnhancedDualFlowDescription(*OvpHydraulicDualFlow::physicsMetaDataMap());
    return &description;
}

bool OvpHydraulicEnhancedDualFlow::checkAndLoadPrivateData(LuaTable& table)
{
    // The base call gives the enhanced materials the fracture data and the mesh, so the reset
    // below has to come after it.
    if (!OvpHydraulicDualFlow::checkAndLoadPrivateData(table))
        return false;
    // The listed cells are this physics' discrete terms: a material given
    // them too would add their smeared form on top.
    for (OvpFemPhysicsCommonMaterial* m : materialList())
        if (auto* enhanced = dynamic_cast<OvpHydraulicMaterialEnhancedDualPorosity*>(m)) {
            enhanced->setFractureData(nullptr);
            enhanced->setMeshAccessor(nullptr);
        }
    const int cells = mesh() ? mesh()->numCells() : 0;
    for (int e = 0; e < cells; ++e) {
        const OvCell* host = mesh()->cell(e);
        // A null host that lists fractures is not skipped and ends in the error below.
        if (fractureData().elementData(e).isEmpty() || (host && linearHost(host->type())))
            continue;
        logger().log(ErrorLevel, QStringLiteral("%1: Element %2 lists embedded fractures: only tri3, quad4, hex8 and "
                                                "tet4 hosts condense them.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(e + 1));
        return false;
    }
    return true;
}

// Each element is judged once, its verdict is passed to its nodes, prescribed nodes are added, and
// what remains is counted. The finding is only a warning, so the load still succeeds.
bool OvpHydraulicEnhancedDualFlow::checkLoadedData()
{
    if (!OvpHydraulicDualFlow::checkLoadedData())
        return false;
    const OvCellGroupSet* elements = meshGroupSet();
    if (!elements || !mesh())
        return true;
    // A node whose elements' sets neither conduct nor exchange has no
    // fracture pressure of its own: the fracture cells fix only its mean
    // across them. A steady solve then stops at a singular system, far from
    // the cause.
    std::vector<char> determined(size_t(mesh()->numNodes()), 0), used(determined.size(), 0);
    arma::vec centre;
    for (int i = 0; i < elements->numCells(); ++i) {
        const auto* e = dynamic_cast<const OvElement*>(elements->cell(i));
        const auto* mat = e ? dynamic_cast<const OvpHydraulicMaterialDualPorosity*>(material(e)) : nullptr;
        if (!mat)
            continue;
        // One evaluation at the centre speaks for the whole element; a property that varies inside
        // it is not seen elsewhere.
        e->naturalCenter(centre);
        arma::mat Km(nodeDim(), nodeDim(), arma::fill::zeros), Kf = Km;
        // Km is filled first because the shape factor takes it as input.
        mat->permeabilityStiffness(e, &centre, -1, Km);
        double sigma = 0.0;
        // A material that cannot answer is not judged here.
        const bool flows = !mat->fillFracturePermeability(e, Kf, &centre, -1) || !Kf.is_zero() ||
                           !mat->fillShapeFactor(e, sigma, Km, &centre, -1) || sigma != 0.0;
        for (int k = 0; k < e->numNodes(); ++k) {
            // Marks the nodes of this physics' elements, so mesh nodes outside them are left out
            // of the count.
            used[size_t(e->nodeIndex(k))] = 1;
            // One element that conducts or exchanges is enough: a node shared with an idle element
            // stays determined, in whatever order the two are visited.
            determined[size_t(e->nodeIndex(k))] |= char(flows);
        }
    }
    // The dual-flow conditions: 3 is the fracture pore pressure.
    if (const OvBoundaryCondition* fixed = boundaryCondition(3))
        for (int i = 0; i < fixed->numValues(); ++i)
            for (int j = 0; j < fixed->numNodes(i); ++j)
                if (fixed->node(i, j) >= 0 && size_t(fixed->node(i, j)) < determined.size())
                    determined[size_t(fixed->node(i, j))] = 1;
    // The scan runs upward and first is set only while count is still 0, so it holds the lowest
    // such node. The message prints it one-based.
    int count = 0, first = -1;
    for (size_t n = 0; n < used.size(); ++n)
        if (used[n] && !determined[n] && count++ == 0)
            first = int(n);
    if (count > 0)
        logger().log(WarningLevel, QStringLiteral("%1: Physics '%2': at %3 nodes (the first: node %4) the fracture "
                                                  "sets give the fracture continuum no conductivity and no transfer, "
                                                  "and its pressure is not prescribed: the fracture cells leave it "
                                                  "undetermined there, and a steady solve meets a singular system. "
                                                  "Give the sets a spacing, or prescribe the fracture pressure.")
                                       .arg(QString::fromLatin1(pluginName()), id())
                                       .arg(count)
                                       .arg(first + 1));
    return true;
}

OvpFemPhysics::FemResultType OvpHydraulicEnhancedDualFlow::fillElementData(const OvElement* element,
                                                                          OvpFemMatrixSet& matrices,
                                                                          OvpFemVectorSet& vectors)
{
    const OvpFemPhysicsCommonMaterial* m = material(element);
    const QString type = m ? m->typeName() : QString();
    // This is narrower than dualMaterial, which the base uses: a dual-porosity material reporting
    // another type name is refused before anything is assembled.
    if (type != QLatin1String("enhancedDualPorosity") && type != QLatin1String("generalizedDualPorosity")) {
        logger().log(ErrorLevel, QStringLiteral("OvpHydraulicDualFlow: Unsuported material."));
        return FemError;
    }
    // The base zeroes and fills the arrays, so the fracture cells can be added only after it. Its
    // result r is returned unless the cells fail.
    const FemResultType r = OvpHydraulicDualFlow::fillElementData(element, matrices, vectors);
    if (r == FemError)
        return r;
    const bool needK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool needF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    if (!needK && !needF)
        return r;
    // The dual flow filled them: taken again without zeroing.
    arma::mat noK;
    // Empty targets for the references below, so that an array nobody requested is not fetched.
    // addFractureCells does not touch them when the matching flag is off.
    arma::vec noF;
    arma::mat& K = needK ? matrices.useMatrix(OVP_FEM_K_MATRIX) : noK;
    arma::vec& F = needF ? vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR) : noF;
    const FemResultType f = fillFractureData(element, K, F, needK, needF);
    return f == FemOk ? r : f;
}

OvpFemPhysics::FemResultType OvpHydraulicEnhancedDualFlow::fillFractureData(const OvElement* element,
                                                                           arma::Mat<double>& K,
                                                                           arma::Col<double>& F, bool needK,
                                                                           bool needF)
{
    if (fractureData().elementData(element->id()).isEmpty())
        return FemOk;
    QList<int> pa, pb;
    FillDofIndexPosition(element, pa, pb);
    // The positions are those of the plain dual flow, and the final false admits every accepted
    // cell type.
    return addFractureCells(element, K, F, needK, needF, pa, pb, false);
}

// The positions come from the caller, so an element with further unknowns per node can pass its
// own pa and pb. Only bar2 cells are admitted.
OvpFemPhysics::FemResultType OvpHydraulicEnhancedDualFlow::fillBarFractureData(const OvElement* element,
                                                                              arma::Mat<double>& K,
                                                                              arma::Col<double>& F, bool needK,
                                                                              bool needF, QList<int> pa, QList<int> pb)
{
    return addFractureCells(element, K, F, needK, needF, pa, pb, true);
}

const OvElement* OvpHydraulicEnhancedDualFlow::fractureCell(const OvElement* host, int c, bool barsOnly) const
{
    const OvCell* cell = c >= 0 && c < mesh()->numCells() ? mesh()->cell(c) : nullptr;
    // With barsOnly set, a listed cell of another type is an error, not a cell to skip. Each
    // refusal is logged here, so callers only have to test for null.
    if (cell && OvpHydraulicMaterialEnhancedDualPorosity::acceptedFracture(cell->type(), nodeDim()) &&
        (!barsOnly || cell->type() == OV_BAR2))
        return static_cast<const OvElement*>(cell);
    logger().log(ErrorLevel, QStringLiteral("%1: Invalid embedded fracture %2 in element %3.")
                                 .arg(QString::fromLatin1(pluginName()))
                                 .arg(c + 1)
                                 .arg(host->id() + 1));
    return nullptr;
}

// Gives the two things a cell needs from its host: Cm, which interpolates host values at the
// fracture nodes, and the length L used in the exchange term.
bool OvpHydraulicEnhancedDualFlow::condense(const OvElement* host, const OvElement* f, const arma::mat& X,
                                            arma::mat& Cm, double& L)
{
    const int nv = host->geometry().numVertices(), nf = f->numNodes();
    arma::mat Xf;
    f->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
    // Cm has to be sized here, because the fillCondensationMatrix called below writes into an
    // existing matrix and refuses one that is too small.
    Cm.zeros(nf, nv);
    if (!fillCondensationMatrix(Cm, X, Xf, host->shape(), nv, nf))
        return false;
    const arma::mat Xt = X.t();
    const double volume = nodeDim() == 2 ? host->area(Xt, -1, GEOMETRY_DEFAULT) : host->volume(Xt, GEOMETRY_DEFAULT);
    // Host area over bar length in 2D, host volume over cell area in 3D. A host of area 6 with a
    // bar of length 3 gives L = 2.
    L = volume / OvpHydraulicMaterialEnhancedDualPorosity::fractureMeasure(f->type(), Xf.t());
    // A cell without extent would make L infinite or NaN; it is refused because the exchange term
    // divides by L squared.
    return std::isfinite(L) && L > 0.0;
}

OvpFemPhysics::FemResultType OvpHydraulicEnhancedDualFlow::addFractureCells(const OvElement* element,
                                                                           arma::Mat<double>& K,
                                                                           arma::Col<double>& F, bool needK,
                                                                           bool needF, const QList<int>& pa,
                                                                           const QList<int>& pb, bool barsOnly)
{
    const QList<int> list = fractureData().elementData(element->id());
    if (list.isEmpty() || (!needK && !needF))
        return FemOk;
    const OvpHydraulicMaterialDualPorosity* mat = dualMaterial(element);
    if (!mat)
        return FemError;
    const int d = nodeDim(), nv = element->geometry().numVertices();
    arma::mat X;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // The cell terms are condensed to the vertices, so coordinates and both position lists must
    // have exactly one entry per vertex.
    if (int(X.n_rows) != nv || pa.size() != nv || pb.size() != nv) {
        logger().log(ErrorLevel, QStringLiteral("%1: Element %2 lists embedded fractures: only tri3, quad4, hex8 and "
                                                "tet4 hosts condense them.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(element->id() + 1));
        return FemError;
    }
    arma::mat Km(d, d, arma::fill::zeros);
    // The matrix permeability and the unit weight are taken once per element, so all its cells
    // share the same values.
    mat->permeabilityStiffness(element, nullptr, 0, Km);
    const double gw = mat->gammaWater(element, nullptr, 0);
    arma::vec pm, pf;
    fillElementPorePressure(element, pm);
    fillElementFracturePorePressure(element, pf);
    // Stands in the place of the matrix conductivity: a fracture cell adds nothing to the matrix's
    // own flow, only to the fracture flow and the exchange.
    const arma::mat none(nv, nv, arma::fill::zeros);
    arma::mat Cm, A, E;
    arma::vec c;
    for (int index : list) {
        const OvElement* f = fractureCell(element, index, barsOnly);
        double L = 0.0;
        if (!f || !condense(element, f, X, Cm, L))
            return FemError;
        const int nf = f->numNodes();
        // fillFractureElementData adds to its arrays and tests all three for finite values, so
        // they restart from zero for each cell, including c, which is not requested here.
        A.zeros(nf, nf);
        E.zeros(nf, nf);
        c.zeros(nf);
        const arma::vec pF = Cm * pf;
        // A and E give both K and the flux K p: always both.
        if (!fillFractureElementData(f, A, E, Km, c, pF, gw, L, true, false))
            return FemError;
        // Both products are nv x nv. Ec then takes the place of the transfer matrix, so what
        // leaves the matrix enters the fractures and equal pressures exchange nothing.
        const arma::mat Af = Cm.t() * A * Cm, Ec = Cm.t() * E * Cm;
        if (needK)
            assembleConductivityBlocks(element, K, none, Af, Ec, pa, pb);
        // Uses the same Af and Ec as the stiffness, so the flux stays equal to K times the
        // pressures.
        if (needF)
            assembleFluxVector(element, F, none, Af, Ec, pm, pf, pa, pb);
    }
    return FemOk;
}

bool OvpHydraulicEnhancedDualFlow::calcDerivedResults(bool final)
{
    if (!OvpHydraulicDualFlow::calcDerivedResults(final))
        return false;
    // Without an accessor for this output there is nothing to write, and the whole pass is skipped
    // as a success.
    OvValueAccessor* out = nodeAttrAc(NodeFractureCellFlux);
    if (!out)
        return true;
    // Per fracture node the sum of its cells' fluxes and their count.
    QHash<int, QPair<arma::vec, int>> sums;
    const int d = nodeDim(), cells = mesh()->numCells();
    arma::mat X, Xf, Cm;
    arma::vec pf, xi;
    for (int e = 0; e < cells; ++e) {
        const QList<int> list = fractureData().elementData(e);
        const auto* host = static_cast<const OvElement*>(mesh()->cell(e));
        // Inactive hosts are left out, so they do not enter the average at a node shared with
        // active ones.
        if (list.isEmpty() || !host || !host->isActive())
            continue;
        host->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
        fillElementFracturePorePressure(host, pf);
        for (int index : list) {
            const OvElement* f = fractureCell(host, index, false);
            double L = 0.0;
            if (!f || !condense(host, f, X, Cm, L))
                return false;
            const auto* fmat = dynamic_cast<const OvpMaterialInterfaceFlow*>(material(f));
            const OvIntegrationRule* rule = elementIntegrationRule(f->type());
            if (!fmat || !rule || pf.n_elem != Cm.n_cols)
                return false;
            // The gradient of pF in the cell's line or plane: the least
            // squares one along its edges from node 0.
            f->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
            const arma::vec pF = Cm * pf;
            // One row per node after the first, holding its offset from node 0; a bar has a single
            // row.
            const arma::mat edges = Xf.rows(1, Xf.n_rows - 1).each_row() - Xf.row(0);
            // The pseudo-inverse gives the smallest gradient that fits, so nothing appears across
            // the cell. A bar from (0, 0) to (2, 0) with pressures 5 and 1 has edges [2 0] and
            // difference -4, hence the gradient (-2, 0).
            const arma::vec grad = arma::pinv(edges) * (pF.tail(pF.n_elem - 1) - pF(0));
            double kf = 0.0;
            for (int i = 0; i < rule->numPoints(); ++i) {
                double w = 0.0;
                rule->integrationPoint(i, xi, &w);
                const double a = fmat->fractureOpening(f, &xi, i);
                // A plain mean of the cubes over the points, not the cube of the mean opening:
                // openings 1 and 3 average to 14 before the division by 12 times the viscosity,
                // not to 8.
                kf += a * a * a / (12.0 * fmat->fluidViscosity(f, &xi, i)) / rule->numPoints();
            }
            for (int j = 0; j < f->numNodes(); ++j) {
                // The lookup creates a missing entry with an empty vector and a zero count; the
                // vector gets its d zeros at the first visit.
                auto& sum = sums[f->nodeIndex(j)];
                if (sum.first.n_elem == 0)
                    sum.first.zeros(d);
                // The minus sign makes the flux point towards the lower pressure. The cell has one
                // flux, which goes to all its nodes.
                sum.first -= kf * grad;
                ++sum.second;
            }
        }
    }
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
        // The count is at least one for every entry. A node where cells with fluxes (2, 0) and (0,
        // 2) meet gets (1, 1).
        const arma::vec q = it->first / double(it->second);
        out->setValue(it.key(), q.memptr());
    }
    return true;
}

// The result has three entries in 2D as well, the last staying zero. Its sign does not matter to
// the exchange term, where the normal enters twice.
bool OvpHydraulicEnhancedDualFlow::fractureNormal(const arma::mat& J, const arma::mat& Xf, arma::vec& n)
{
    n.zeros(3);
    if (nodeDim() == 2) {
        // A line in the plane: its tangent turned by a right angle.
        const double length = std::hypot(J(0, 0), J(0, 1));
        // Written as a negation so that a NaN length is refused along with zero. For the tangent
        // (3, 4) the length is 5 and the normal (-0.8, 0.6).
        if (!(length > 0.0))
            return false;
        n(0) = -J(0, 1) / length;
        n(1) = J(0, 0) / length;
        return true;
    }
    // A Jacobian with three columns already holds two tangents in its first two rows; otherwise
    // the node coordinates have to supply them below.
    if (J.n_cols >= 3)
        return NormalFractureVector(n, J);
    if (Xf.n_rows < 3 || Xf.n_cols < 3)
        return false;
    // Two tangents of the plane: the diagonals of a quadrilateral, two sides of a triangle.
    const arma::rowvec a = Xf.n_rows > 3 ? arma::rowvec(Xf.row(2) - Xf.row(0)) : arma::rowvec(Xf.row(1) - Xf.row(0));
    // The cross product of the diagonals uses all four corners, so it also gives a mean normal for
    // a quadrilateral that is not quite flat.
    const arma::rowvec b = Xf.n_rows > 3 ? arma::rowvec(Xf.row(3) - Xf.row(1)) : arma::rowvec(Xf.row(2) - Xf.row(0));
    return NormalFractureVector(n, arma::join_cols(a.head(3), b.head(3)));
}

// M1 and M2 are overwritten with the terms of one point, and the caller sums them. Both the cell
// loop and the triangle loop come through here, so a change to the law reaches both.
void OvpHydraulicEnhancedDualFlow::fracturePointTerms(const OvShape* shape, const arma::vec& xi, const arma::mat& J,
                                                      const arma::vec& n, double W, double kf, double L, double gw,
                                                      const arma::Mat<double>& Km, arma::mat& M1,
                                                      arma::mat& M2) const
{
    // The matrix conductivity across the fracture.
    const arma::vec nd = n.head(Km.n_rows);
    // For Km = diag(2, 8) and the normal (0.6, 0.8) this is 0.36 * 2 + 0.64 * 8 = 5.84.
    const double knn = arma::dot(nd, Km * nd);
    arma::mat B;
    arma::vec N;
    shape->shapeCartesianPartialsFromJacobian(xi, J, B, true);
    shape->shapeValues(xi, N);
    // Flow along the cell, driven by the pressure gradient within it.
    M1 = B.t() * B * (kf * W);
    // With W = 1, gw = 10, knn = 5 and L = 2 the factor is 8 * 5 / 4 / 10 = 1. Doubling L cuts the
    // exchange to a quarter.
    M2 = N * N.t() * (W / gw * 8.0 * knn / (L * L));
}

// Adds the terms of one cell to A, E and c, which the caller has to size and zero. A and E are of
// the cell's own size, before condensation.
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
    // Km must be d x d, because the normal is cut to its row count and multiplied with it.
    if (!OvpHydraulicMaterialEnhancedDualPorosity::acceptedFracture(fracture->type(), d) || int(Km.n_rows) != d ||
        int(Km.n_cols) != d)
        return false;
    // With nothing requested the call succeeds and leaves the arrays as they are.
    if (!needK && !needF)
        return true;
    // Only the sizes of requested arrays are checked, so c and pF may have any size when needF is
    // off.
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
        // The integration weight combines the Jacobian determinant, the rule's weight and the
        // width at the point; the next argument is the cubic-law conductance.
        fracturePointTerms(shape, xi, J, n, shape->scaledJacobianDet(J) * w * t, a * a * a / (12.0 * mu), L, gw, Km,
                           M1, M2);
        if (needK) {
            A += M1;
            E += M2;
        }
        // c receives only the flow along the cell; the exchange is left to E, which needs both
        // pressure fields.
        if (needF)
            c += M1 * pF;
    }
    // All three arrays are tested whatever was requested, so an unused one must not hold
    // infinities or NaN.
    return A.is_finite() && E.is_finite() && c.is_finite();
}

// Does for a polygon given by its corner coordinates what fillFractureElementData does for a mesh
// cell, in 3D only. The rows of P have to follow the outline, since the polygon is divided into
// triangles that all start at corner 0.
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
    // Aperture and viscosity are constant over the polygon, so one conductance serves all points.
    const double kf = aperture * aperture * aperture / (12.0 * viscosity);
    arma::mat T3(3, 3), J, M1, M2, MA, ME;
    arma::vec xi, n(3);
    // The bound is written as k + 2 < n_rows because the index is unsigned. A triangle takes one
    // round, n corners take n - 2.
    for (arma::uword k = 0; k + 2 < P.n_rows; ++k) {
        // The corners of triangle k, which also serve as its rows and columns in A and E. Five
        // corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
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
            // The determinant is tested first, so an empty triangle is passed over before its
            // normal could fail the whole call.
            if (!NormalFractureVector(n, J))
                return false;
            fracturePointTerms(shape, xi, J, n, det * w, kf, L, gw, Km, M1, M2);
            MA += M1;
            ME += M2;
        }
        // A and E need at least as many rows and columns as there are corners. The two are added
        // in turn, so A may already hold this triangle when E is refused.
        if (!addMatrixAtPositions(A, MA, q) || !addMatrixAtPositions(E, ME, q))
            return false;
    }
    return A.is_finite() && E.is_finite();
}

// Row i receives the shape values of the host at point i. Cm is neither resized nor zeroed: it may
// be larger than m x n, and entries beyond that block keep their values.
bool OvpHydraulicEnhancedDualFlow::fillCondensationMatrix(arma::Mat<double>& Cm, const arma::Mat<double>& X,
                                                          const arma::Mat<double>& P, const OvShape* shape, int n,
                                                          int m)
{
    if (int(X.n_rows) != n || int(P.n_rows) != m)
        return false;
    // No points is a success, decided before the shape and the size of Cm are looked at.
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
        // A point outside the host fails the call; the rows written before it stay in Cm.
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
    // Node numbers sit at entries 3, 5, 7 and so on; the other entries are not read. A vector of
    // eight entries has (8 - 2) / 2 = 3 of them, and one with two or fewer has none.
    const int count = v.n_elem > 2 ? int((v.n_elem - 2) / 2) : 0;
    const int d = nodeDim();
    for (int k = 0; k < count; ++k) {
        const double number = v(3 + 2 * k);
        // Model numbers are one-based and must name a node of the data.
        if (!(number >= 1.0 && number <= double(fractureData().numNodes())) || number != std::floor(number))
            return false;
        // The number 5 reads the coordinates at index 4. They go to row k of out, which the caller
        // must have sized for all the nodes.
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
    // With q = (0, 2, 3) the entry M(1, 2) is added to out(2, 3). A position that occurs twice
    // collects both contributions. M needs at least as many rows and columns as q has entries.
    for (arma::uword i = 0; i < q.n_elem; ++i)
        for (arma::uword j = 0; j < q.n_elem; ++j)
            out(arma::uword(q(i)), arma::uword(q(j))) += M(i, j);
    return true;
}

// The first two rows of J are tangents of the surface and their normalised cross product is the
// normal: (2, 0, 0) and (0, 3, 0) give (0, 0, 6) and then (0, 0, 1).
bool OvpHydraulicEnhancedDualFlow::NormalFractureVector(arma::Col<double>& n, arma::Mat<double> J)
{
    // n is written in place and not resized, so it must already have three entries.
    if (J.n_rows < 2 || J.n_cols < 3 || n.n_elem < 3)
        return false;
    const arma::vec r0{J(0, 0), J(0, 1), J(0, 2)}, r1{J(1, 0), J(1, 1), J(1, 2)};
    const arma::vec c = arma::cross(r0, r1);
    const double length = arma::norm(c);
    // Parallel or zero tangents have no normal, and NaN fails the same test; n is then left
    // unchanged.
    if (!(length > 0.0))
        return false;
    for (int k = 0; k < 3; ++k)
        n(k) = c(k) / length;
    return true;
}
