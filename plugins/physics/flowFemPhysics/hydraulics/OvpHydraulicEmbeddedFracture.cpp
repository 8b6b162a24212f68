/*
 * Adds the conductance of thin fracture cells to the host elements around them. Loading reads the
 * list of cells per host, and checkLoadedData verifies each cell and caches its interpolation
 * matrix Mc, on which the later steps rely. fillElementData lets the base assemble the host first,
 * then takes the host pressures to the fracture with Mc, integrates the cell and brings the result
 * back with the transpose of Mc. calcDerivedResults uses the same cached matrices to write
 * pressures at the fracture nodes.
 */
#include "hydraulics/OvpHydraulicEmbeddedFracture.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterial.h"
#include "materials/OvpHydraulicMaterialEnhancedDualPorosity.h"
#include "materials/OvpMaterialInterfaceFlow.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> hydraulicEmbeddedFractureDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    // The list is wider than linearHost: quad8, quad9, tri6 and hex27 elements may be used, but
    // not as hosts of fractures.
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_TRI3, OV_TRI6, OV_HEX8,
                                                              OV_HEX27, OV_TET4}));
    return d;
}

// In these types every node is a vertex, which fillCondensationMatrix needs: a quad8 has eight
// coordinate rows but four vertices and would be refused there.
bool linearHost(int type) { return type == OV_QUAD4 || type == OV_TRI3 || type == OV_HEX8 || type == OV_TET4; }

}  // namespace

OvpHydraulicEmbeddedFracture::~OvpHydraulicEmbeddedFracture() = default;

const QMap<QString, QVariant>* OvpHydraulicEmbeddedFracture::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        hydraulicEmbeddedFractureDescription(*OvpHydraulic::physicsMetaDataMap());
    return &description;
}

bool OvpHydraulicEmbeddedFracture::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpHydraulic::checkAndLoadPrivateData(table))
        return false;
    // The list is only read at this stage; its cells are verified in checkLoadedData, which also
    // needs coordinates and materials.
    if (!loadAdditionalPrivateData(table, _embedded)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading additional data in checkAndLoadPrivateData().")
                                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    return true;
}

const OvElement* OvpHydraulicEmbeddedFracture::fractureCell(int index) const
{
    // The cast does not test the cell, so a caller has to check its type before relying on it as a
    // fracture.
    return index >= 0 && index < mesh()->numCells() ? static_cast<const OvElement*>(mesh()->cell(index)) : nullptr;
}

bool OvpHydraulicEmbeddedFracture::checkLoadedData()
{
    if (!OvpHydraulic::checkLoadedData())
        return false;
    // Maps of an earlier load have to go, because calcDerivedResults walks every key in the hash,
    // including hosts that no longer list a fracture.
    _condensation.clear();
    const QString plugin = QString::fromLatin1(pluginName());
    const int cells = mesh()->numCells();
    arma::mat X, Xf, Mc;
    for (int e = 0; e < cells; ++e) {
        const QList<int> list = _embedded.elementData(e);
        if (list.isEmpty())
            continue;
        const OvElement* host = static_cast<const OvElement*>(mesh()->cell(e));
        QVector<arma::mat> maps;
        for (int c : list) {
            const OvElement* f = fractureCell(c);
            // The order matters: the null tests of host and f come before their types are read.
            bool ok = host && linearHost(host->type()) && f &&
                      OvpHydraulicMaterialEnhancedDualPorosity::acceptedFracture(f->type(), nodeDim());
            // Each stage runs only while ok holds, so a cell of a wrong type gets no material
            // lookup and one with a wrong material no geometry work.
            if (ok) {
                const auto* m = dynamic_cast<const OvpMaterialInterfaceFlow*>(material(f));
                ok = m && m->typeName() == QLatin1String("interfaceFlow");
                // Its values in range too: the base check sees the hosts only.
                if (ok && !m->checkLoadedData(f))
                    return false;
            }
            if (ok) {
                host->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
                f->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
                ok = fillCondensationMatrix(Mc, X, Xf, host->shape(), host->geometry().numVertices(),
                                            f->numNodes());
            }
            if (!ok) {
                logger().log(ErrorLevel, QStringLiteral("%1: Invalid embedded fracture %2 in element %3.")
                                             .arg(plugin)
                                             .arg(c + 1)
                                             .arg(e + 1));
                return false;
            }
            // Maps are appended in list order because fillFractureData pairs map k with list entry
            // k. A cell listed twice gets two maps and counts twice.
            maps << Mc;
        }
        // Only hosts with fractures get an entry, so a missing key stands for a host without any.
        _condensation.insert(e, maps);
    }
    return true;
}

// Row j holds the host's shape values at fracture node j, so Mc * p interpolates the host pressure
// there. A node at the centre of a quad4 has the row 0.25, 0.25, 0.25, 0.25, and host pressures 1,
// 2, 3, 4 give 2.5.
bool OvpHydraulicEmbeddedFracture::fillCondensationMatrix(arma::Mat<double>& Mc, arma::Mat<double>& X,
                                                          arma::Mat<double>& Xf, const OvShape* shape, int nv, int nf)
{
    if (!shape || int(X.n_rows) != nv || int(Xf.n_rows) != nf)
        return false;
    Mc.zeros(nf, nv);
    const arma::mat Xt = X.t();
    arma::vec nat, N;
    for (int j = 0; j < nf; ++j) {
        bool inside = false;
        const arma::vec x = Xf.row(j).t();
        // A fracture node outside the host is refused, not extrapolated, so a fracture crossing
        // several hosts has to be divided into cells that each lie in one.
        if (!shape->cartesianToNatural(x, Xt, nat, &inside) || !inside) {
            logger().log(ErrorLevel, QStringLiteral("OvpHydraulicEmbeddedFracture: Error evaluating "
                                                    "fillCondensationMatrix in CartesianToNatural."));
            return false;
        }
        shape->shapeValues(nat, N);
        Mc.row(j) = N.head(nv).t();
    }
    return true;
}

// Kf and Ff are added to, not set: the caller has to size and zero them. pf is read only when
// wantF is set.
bool OvpHydraulicEmbeddedFracture::fillFractureElementData(const OvElement* fracture, arma::Mat<double>& Kf,
                                                           arma::Col<double>& Ff, arma::Col<double>& pf, bool wantK,
                                                           bool wantF) const
{
    const auto* m = dynamic_cast<const OvpMaterialInterfaceFlow*>(material(fracture));
    if (!m || m->typeName() != QLatin1String("interfaceFlow")) {
        logger().log(ErrorLevel, QStringLiteral("OvpHydraulicEmbeddedFracture: Unsuported fracture material."));
        return false;
    }
    const OvIntegrationRule* rule = elementIntegrationRule(fracture->type());
    const OvShape* SP = isoParametric() ? fracture->shape() : fracture->linearShape();
    if (!rule || !SP)
        return false;
    ElementWidth width(*this, fracture);
    arma::mat X, J, B;
    arma::vec xi;
    fracture->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    for (int i = 0; i < rule->numPoints(); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        const double t = width.at(xi, i);
        SP->jacobian(xi, X, J, true);
        const double mu = SP->scaledJacobianDet(J);
        if (!wantK && !wantF)
            continue;
        SP->shapeCartesianPartialsFromJacobian(xi, J, B, true);
        const double a = m->fractureOpening(fracture, &xi, i), eta = m->fluidViscosity(fracture, &xi, i);
        // The conductance grows with the cube of the opening: a = 0.1 and eta = 1 give 0.001 / 12
        // = 8.33e-5, and half the opening gives an eighth of that. Matrix and flux share Kp, so Ff
        // stays equal to Kf * pf.
        const arma::mat Kp = B.t() * B * (a * a * a / (12.0 * eta) * mu * w * t);
        if (wantK)
            Kf += Kp;
        if (wantF)
            Ff += Kp * pf;
    }
    // Both arrays are tested even if only one was requested, which passes because the caller
    // zeroed the other.
    return Kf.is_finite() && Ff.is_finite();
}

OvpFemPhysics::FemResultType OvpHydraulicEmbeddedFracture::fillFractureData(const OvElement* element,
                                                                           arma::Mat<double>& K, arma::Col<double>& F,
                                                                           bool wantK, bool wantF)
{
    const QList<int> list = _embedded.elementData(element->id());
    if (list.isEmpty())
        return FemOk;
    const auto maps = _condensation.constFind(element->id());
    // Listed fractures without a matching set of maps are an error, as happens when
    // checkLoadedData has not run for this list.
    if (maps == _condensation.constEnd() || maps->size() != list.size())
        return FemError;
    arma::vec p, pf, Ff;
    arma::mat Kf;
    fillElementPorePressure(element, p);
    for (int k = 0; k < list.size(); ++k) {
        const OvElement* f = fractureCell(list[k]);
        const arma::mat& Mc = (*maps)[k];
        // The maps have one column per host vertex, so the host must have as many pressure values
        // as vertices.
        if (!f || Mc.n_cols != p.n_elem)
            return FemError;
        pf = Mc * p;
        Kf.zeros(Mc.n_rows, Mc.n_rows);
        Ff.zeros(Mc.n_rows);
        if (!fillFractureElementData(f, Kf, Ff, pf, wantK, wantF))
            return FemError;
        // The products have the size of the host: for a bar2 in a quad4, 4x2 times 2x2 times 2x4
        // gives 4x4.
        if (wantK)
            K += Mc.t() * Kf * Mc;
        if (wantF)
            F += Mc.t() * Ff;
    }
    return FemOk;
}

OvpFemPhysics::FemResultType OvpHydraulicEmbeddedFracture::fillElementData(const OvElement* element,
                                                                          OvpFemMatrixSet& matrices,
                                                                          OvpFemVectorSet& vectors)
{
    // The base has to run first, since it zeroes and fills the arrays that the fractures add to.
    // Its result r is returned unchanged unless the fracture part fails.
    const FemResultType r = OvpHydraulic::fillElementData(element, matrices, vectors);
    if (r == FemError)
        return r;
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    if (!wantK && !wantF)
        return r;
    // The base filled them: taken again without zeroing.
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX);
    arma::vec& F = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const FemResultType f = fillFractureData(element, K, F, wantK, wantF);
    return f == FemOk ? r : f;
}

bool OvpHydraulicEmbeddedFracture::fillFractureNodalValues(const OvElement* element, OvValueAccessor* accessor)
{
    const QList<int> list = _embedded.elementData(element->id());
    const auto maps = _condensation.constFind(element->id());
    // A missing map means nothing to write here, while fillFractureData treats it as an error.
    if (list.isEmpty() || maps == _condensation.constEnd())
        return true;
    arma::vec p;
    fillElementPorePressure(element, p);
    for (int k = 0; k < list.size() && k < maps->size(); ++k) {
        const OvElement* f = fractureCell(list[k]);
        if (!f)
            continue;
        // Values are set, not summed: a node shared by several cells is written once for each, and
        // the last value stays.
        const arma::vec pf = (*maps)[k] * p;
        for (int j = 0; j < f->numNodes(); ++j)
            accessor->setScalarValue(f->nodeIndex(j), pf(j));
    }
    return true;
}

bool OvpHydraulicEmbeddedFracture::calcDerivedResults(bool final)
{
    if (!OvpHydraulic::calcDerivedResults(final))
        return false;
    // The hash has no fixed order, so hosts sharing a fracture node write it in any sequence.
    // Inactive hosts are passed over.
    for (auto it = _condensation.constBegin(); it != _condensation.constEnd(); ++it) {
        const OvElement* e = static_cast<const OvElement*>(mesh()->cell(it.key()));
        if (e && e->isActive() && !fillFractureNodalValues(e, svAc(0)))
            return false;
    }
    return true;
}
