#include "OvpMechanicalEmbeddedFracture.h"

#include "OvpEmbeddedFractureGeometry.h"
#include "OvpMechanicalDescription.h"

#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "luakit/LuaTable.h"
#include "materials/OvpInterfaceMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"

namespace {

using Common = OvpFemPhysicsCommon;

const OvElement* cellElement(const OvElementMesh* mesh, int cell)
{
    return cell >= 0 && cell < mesh->numCells() ? static_cast<const OvElement*>(mesh->cell(cell)) : nullptr;
}

}  // namespace

OvpMechanicalEmbeddedFracture::OvpMechanicalEmbeddedFracture(const char* typeName, OvSimulationData* simulation,
                                                             const QString& id, const QString& description,
                                                             const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                                             const OvLogCategory& logger)
    : OvpMechanicalSolid(typeName, simulation, id, description, materialFactory, logger)
{
}

OvpMechanicalEmbeddedFracture::~OvpMechanicalEmbeddedFracture()
{
    for (auto& map : _displacementMaps)
        delete map.load();
}

const QMap<QString, QVariant>* OvpMechanicalEmbeddedFracture::physicsMetaDataMap() const
{
    using namespace OvpMechanicalDescription;
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpMechanicalSolid::physicsMetaDataMap();
        // Not checked for concurrent elements yet: assembled on the calling thread.
        d.remove("parallel");
        d.insert("cellTypes",
                 QVariant::fromValue(Common::IntList{OV_TRI3, OV_TRI6, OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_TET4, OV_TET10,
                                                     OV_HEX8, OV_HEX20, OV_WEDGE6, OV_WEDGE15}));
        d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
        d.insert("stateVars", QVariant::fromValue(Common::ValueList{
                                  value(0, "u", "Displacement", "m", {shape(1, -2)}, always()),
                                  value(1, "w", "Jump displacemente", "m", {shape(1, -2)}, always())}));
        Common::AttributeList attributes = d.value("attributes").value<Common::AttributeList>();
        Common::Attribute condensation;
        condensation.id = StaticCondensation;
        condensation.name = QStringLiteral("staticCondensation");
        condensation.type = 1;
        condensation.defaultValue = true;
        attributes << condensation;
        d.insert("attributes", QVariant::fromValue(attributes));
        d.insert("dsMode", 1u);
        d.insert("dsElements", true);
        d.insert("dsProperties", d.value("properties"));
        return d;
    }();
    return &description;
}

bool OvpMechanicalEmbeddedFracture::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpMechanicalSolid::checkAndLoadPrivateData(table))
        return false;
    // Without the enhanced strain a cut element has no stiffness for its
    // jumps: better refused than solved as if uncut.
    const QVariant embedded = table.getField("embeddedElementData");
    if ((embedded.isValid() && !embedded.isNull()) || !attribute(StaticCondensation).toBool()) {
        logger().log(ErrorLevel, QStringLiteral("%1: embedded fractures are not available: the enhanced strain "
                                                "operator of the enriched element is not defined.")
                                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    return true;
}

const OvElementDof* OvpMechanicalEmbeddedFracture::dofMapping(OvCellType type) const
{
    const OvElementDof* all = OvpMechanicalSolid::dofMapping(type);
    if (!all || svCount() < 2 || !svAc(1))
        return all;
    std::atomic<OvElementDof*>& slot = _displacementMaps[type];
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    // The solid's map without the jump dofs.
    QList<int> jumps;
    for (int k = 0; k < svAc(1)->info()->size(); ++k)
        jumps << baseDof(1) + k;
    auto* map = new OvElementDof(*all);
    for (int node = 0; node < map->numNodes(); ++node) {
        QList<int> dofs = map->nodeDofList(node);
        for (int j : jumps)
            dofs.removeAll(j);
        map->setNodeDof(node, dofs);
    }
    OvElementDof* expected = nullptr;
    // A thread that lost the race uses the winner's map.
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        delete map;
        return expected;
    }
    return map;
}

OvpFemPhysics::FemResultType OvpMechanicalEmbeddedFracture::fillElementData(const OvElement* element,
                                                                            OvpFemMatrixSet& matrices,
                                                                            OvpFemVectorSet& vectors)
{
    const FemResultType result = OvpMechanicalSolid::fillElementData(element, matrices, vectors);
    if (result == FemError)
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading fillElementdata of continuum elements().")
                                     .arg(QString::fromLatin1(pluginName())));
    // A failed material point stops the assembly as the solid's does.
    return result;
}

bool OvpMechanicalEmbeddedFracture::numberEnhancedDofs(const QList<int>& fractureCells, int& count) const
{
    for (int cell : fractureCells) {
        const OvElement* e = cellElement(mesh(), cell);
        if (!e || e->type() != OV_INT2DL4) {
            logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the number of enhanced degrees of "
                                                      "freedom. Unsupported interface element")
                                           .arg(QString::fromLatin1(pluginName())));
            return false;
        }
        count += nodeDim() * (e->numNodes() / 2);
    }
    return true;
}

const OvpInterfaceMaterial* OvpMechanicalEmbeddedFracture::fractureMaterial(const OvElement* fracture) const
{
    if (fracture->type() != OV_INT2DL4 || nodeDim() != 2) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Element %2 is not a four-node fracture of a two-dimensional physics.")
                         .arg(QString::fromLatin1(pluginName()))
                         .arg(fracture->id() + 1));
        return nullptr;
    }
    const auto* m = dynamic_cast<const OvpInterfaceMaterial*>(material(fracture));
    if (!m)
        logger().log(ErrorLevel, QStringLiteral("OvpMechanicalInterface: Undefined interface material for element: %1.")
                                     .arg(fracture->id(), 0, 10));
    return m;
}

void OvpMechanicalEmbeddedFracture::fractureAxes(const OvElement* fracture, arma::mat& mid, arma::mat& R) const
{
    arma::mat X;
    fracture->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // Lower face 0 -> 1, upper face 3 over 0 and 2 over 1.
    mid = arma::join_cols(0.5 * (X.row(0) + X.row(3)), 0.5 * (X.row(1) + X.row(2)));
    R.set_size(4, 4);
    OvpEmbeddedFractureGeometry::rotationMtrx(X, R);
}

template <class F>
bool OvpMechanicalEmbeddedFracture::forEachFracturePoint(const OvElement* fracture,
                                                         const OvpInterfaceMaterial* material, const arma::vec& w,
                                                         arma::mat& R, F f)
{
    const OvShape* shape = fracture->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(fracture->type());
    if (!shape || !rule)
        return false;
    arma::mat mid, J, N(2, 4);
    fractureAxes(fracture, mid, R);
    OvpMechanicPoint* mp = mechanicPoint();
    arma::vec nat, phi, e(4);
    for (int i = 0; i < rule->numPoints(); ++i) {
        mp->ip = i;
        double weight = 0.0;
        rule->integrationPoint(i, nat, &weight);
        shape->jacobian(nat, mid, J, true);
        shape->shapeValues(nat, phi);
        OvpEmbeddedFractureGeometry::constructShapeFncMtrx(N, phi);
        arma::vec delta = N * R * w;
        material->splitJoinTensorToInterface(fracture, e, delta, false);
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(fracture, i, e.memptr());
        const double c = axisymmetricFactor(fracture, mid, phi) * shape->scaledJacobianDet(J) * weight *
                         planeWidth(fracture, &nat, i);
        if (!f(mp, nat, c, N))
            return false;
    }
    return true;
}

bool OvpMechanicalEmbeddedFracture::fillFractureElementData(const OvElement* fracture, const arma::vec& w, arma::mat& K,
                                                            arma::vec& f)
{
    const OvpInterfaceMaterial* material = fractureMaterial(fracture);
    if (!material)
        return false;
    arma::mat Kl(4, 4, arma::fill::zeros), D(2, 2), R;
    arma::vec fl(4, arma::fill::zeros), tau(2);
    const unsigned int mask = stress_state();
    const bool ok = forEachFracturePoint(
        fracture, material, w, R, [&](OvpMechanicPoint* mp, const arma::vec& nat, double c, const arma::mat& N) {
            if (!material->mechanicalConstitutiveModel(fracture, D, mp, &nat, mask)) {
                logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                               .arg(QString::fromLatin1(pluginName())));
                return false;
            }
            arma::vec stress(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(fracture, mp->ip, &nat), 4);
            material->splitJoinTensorToInterface(fracture, stress, tau, true);
            Kl += N.t() * D * N * c;
            fl += N.t() * tau * c;
            return true;
        });
    if (!ok)
        return false;
    K = R.t() * (K + Kl) * R;
    f = R.t() * (f + fl);
    return true;
}

bool OvpMechanicalEmbeddedFracture::updateFractureDisplacementJumps(const OvElement* fracture, const arma::vec& w)
{
    const OvpInterfaceMaterial* material = fractureMaterial(fracture);
    arma::mat R;
    return material && forEachFracturePoint(fracture, material, w, R, [](auto&&...) { return true; });
}

bool OvpMechanicalEmbeddedFracture::getNodalDisplacementJumps(const OvElement* fracture, arma::vec& out) const
{
    const OvpInterfaceMaterial* material = fractureMaterial(fracture);
    const OvIntegrationRule* rule = elementIntegrationRule(fracture->type());
    if (!material || !rule)
        return false;
    OvGaussAccessor* strain = mechanicPoint()->savedAc(OvpMechanicPoint::newStrain);
    arma::vec local(2);
    for (int i = 0; i < rule->numPoints(); ++i) {
        // The local jump sits in the shear and normal slots, not first.
        arma::vec full(strain->valueAt(fracture, i, nullptr), 4);
        material->splitJoinTensorToInterface(fracture, full, local, true);
        out.subvec(2 * i, 2 * i + 1) = local;
    }
    return true;
}
