#include "OvpBar.h"

#include "OvpMechanic.h"
#include "OvpMechanicalDescription.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "shape/OvShape.h"

#include <stdexcept>

namespace {

const int kArea = 5;

}  // namespace

OvpBar::OvpBar(const char* typeName, OvSimulationData* simulation, const QString& id, const QString& description,
               const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger)
    : OvpMechanicalPhysics(typeName, simulation, id, description, materialFactory, logger)
{
}

const QMap<QString, QVariant>* OvpBar::physicsMetaDataMap() const
{
    using namespace OvpMechanicalDescription;
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpMechanicalPhysics::physicsMetaDataMap();
        d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
        d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_BAR2, OV_BAR3, OV_BAR3D2, OV_BAR3D3}));
        Common::ValueList properties = Common::valueList(d.value("properties"));
        properties[PlaneWidth].required = never();
        properties << value(kArea, "A", "Cross section area", "m2", {shape(0)}, always());
        d.insert("properties", QVariant::fromValue(properties));
        return d;
    }();
    return &description;
}

bool OvpBar::checkLoadedData()
{
    if (!OvpMechanicalPhysics::checkLoadedData())
        return false;
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const auto* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        const auto* m = dynamic_cast<const OvpMechanicalMaterial*>(material(e));
        if (m && m->typeName() == QLatin1String("Plasticity1D") && !m->checkLoadedData(e)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Material '%2', Error verifying uploaded property data")
                                         .arg(QString::fromLatin1(pluginName()), m->typeName()));
            return false;
        }
    }
    return true;
}

bool OvpBar::addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group)
{
    if (!addPointStateItems(dump, fixedSize, group))
        return false;
    for (OvpFemPhysicsCommonMaterial* m : materialList())
        if (dynamic_cast<OvpMechanicalMaterial*>(m) && !m->addStateItemsToGroup(dump, mesh(), fixedSize, group))
            return false;
    return true;
}

bool OvpBar::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    if (!OvpFemPhysicsCommon::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes))
        return false;
    dep().set_size(1, 1);
    using P = OvpMechanicPoint;
    return bindMechanicPoint({{P::newState, GaussState},
                              {P::oldState, GaussOldState},
                              {P::newStress, GaussStress},
                              {P::oldStress, GaussOldStress},
                              {P::residualStress, GaussResidualStress},
                              {P::newStrain, GaussStrain},
                              {P::oldStrain, GaussOldStrain}});
}

void OvpBar::addNodeDisplacements(const OvElement* e, arma::mat& X, const arma::vec& u) const
{
    const int d = nodeDim();
    for (int i = 0; i < e->numNodes(); ++i)
        for (int j = 0; j < d; ++j)
            X(i, j) += u(i * d + j);
}

double OvpBar::fillBuMatrix(const OvElement*, const OvShape* shape, const arma::vec& natCoord, const arma::mat&,
                            const arma::vec&, const arma::mat& J, arma::mat& B)
{
    return OvpMechanicKinematics::fillAxialB(shape, natCoord, J, nodeDim(), B);
}

bool OvpBar::calcDerivedResults(bool final)
{
    // A nonlinear step's last iteration already left the stresses of its
    // displacements.
    if (final)
        return true;
    const OvCellGroupSet* groups = meshGroupSet();
    const int n = groups ? groups->numCells() : 0;
    OvpFemMatrixSet none;
    none.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 0);
    OvpFemVectorSet vectors;
    vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_INTERNAL_FORCE_VECTOR));
    for (int i = 0; i < n; ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        const int dofs = e->numNodes() * nodeDim();
        none.adjustSizes(0, dofs, false);
        vectors.adjustSizes(0, 0, dofs);
        vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true).zeros();
        if (fillElementData(e, none, vectors) != FemOk)
            return false;
    }
    return true;
}

OvpFemPhysics::FemResultType OvpBar::fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                                     OvpFemVectorSet& vectors)
{
    const QString plugin = QString::fromLatin1(pluginName());
    const auto* material = dynamic_cast<const OvpMechanicalMaterial*>(this->material(element));
    if (!material || (material->typeName() != QLatin1String("elastic") &&
                      material->typeName() != QLatin1String("Plasticity1D"))) {
        logger().log(ErrorLevel, QStringLiteral("OvpBar: Unsuported material."));
        return FemError;
    }
    const bool geometric = attribute(Geometric).toBool();
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    const OvShape* shape = element->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!shape || !rule)
        return FemError;
    // The axial kernel reads two nodes; a bar of more would be read out of
    // bounds. The assembly reports the exception per element.
    if (element->numNodes() != 2)
        throw std::invalid_argument(QStringLiteral("OvpBar: element %1 has %2 nodes; a bar has two.")
                                        .arg(element->id())
                                        .arg(element->numNodes())
                                        .toStdString());
    const int d = nodeDim();
    OvCellAccessor* areaAc = propertyAc(kArea);
    const bool constantArea = constantProperty(kArea);
    double A = constantArea ? areaAc->scalarValueAt(element, nullptr, -1) : 0.0;
    arma::mat X, J, B;
    arma::vec u, nat;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementDisplacements(element, u);
    if (geometric)
        addNodeDisplacements(element, X, u);
    OvpMechanicPoint* mp = mechanicPoint();
    const arma::vec times = timeSim();
    arma::vec strain(2 * d, arma::fill::zeros), stress(2 * d, arma::fill::zeros);
    double geometricStress = 0.0;
    for (int p = 0; p < rule->numPoints(); ++p) {
        mp->ip = p;
        double w = 0.0;
        rule->integrationPoint(p, nat, &w);
        if (!constantArea)
            A = areaAc->scalarValueAt(element, &nat, p);
        shape->jacobian(nat, X, J, true);
        const double f = shape->scaledJacobianDet(J) * w * A;
        if (!wantK && !wantFi)
            continue;
        fillBuMatrix(element, shape, nat, X, arma::vec(), J, B);
        strain(0) = arma::dot(B.row(0), u);
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(element, p, strain.memptr());
        if (!material->mechanicalConstitutiveModel(element, dep(), mp, &nat, times, 1, true)) {
            logger().log(WarningLevel,
                         QStringLiteral("%1: Error evaluating the mechanical constitutive model at e = %2 and ip = %3")
                             .arg(plugin)
                             .arg(element->id(), 0, 10)
                             .arg(p));
            return FemResultType(1);
        }
        const double sigma = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(element, p, &nat)[0];
        // One row: the scaled outer product, added in place.
        if (wantK)
            K += (dep()(0, 0) * f * B.t()) * B;
        if (wantFi)
            Fi += (sigma * f) * B.t();
        stress(0) = sigma;
        mp->savedAc(OvpMechanicPoint::newStress)->setValue(element, p, stress.memptr());
        // This call's stress at the second point, or at the only one.
        if (p == std::min(1, rule->numPoints() - 1))
            geometricStress = sigma;
    }
    if (wantK && geometric) {
        const arma::vec r = (X.row(1) - X.row(0)).t();
        double L = arma::norm(r);
        const arma::vec e = L > 0.0 ? arma::vec(r / L) : r;
        if (L == 0.0)
            L = 1.0;
        // [M -M; -M M] with M = I - e e^T, added block by block.
        const arma::mat M = (A * geometricStress / L) * (arma::eye(d, d) - e * e.t());
        K.submat(0, 0, d - 1, d - 1) += M;
        K.submat(d, d, 2 * d - 1, 2 * d - 1) += M;
        K.submat(0, d, d - 1, 2 * d - 1) -= M;
        K.submat(d, 0, 2 * d - 1, d - 1) -= M;
    }
    return FemOk;
}
