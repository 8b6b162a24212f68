/*
 * Builds the stiffness block and internal force of a two-node element in closed form, without a
 * loop over integration points. The metadata map declares the stiffness as property 0 and
 * fillElementData reads it back by that index, so the two have to change together. Force and
 * stiffness come from one matrix, which keeps the residual consistent with the tangent.
 */
#include "OvpSpring.h"

#include "OvpMechanicalDescription.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "materials/OvpMechanicPoint.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "shape/OvShape.h"

OvpSpring::OvpSpring(const char* typeName, OvSimulationData* simulation, const QString& id,
                     const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                     const OvLogCategory& logger)
    : OvpMechanicalPhysics(typeName, simulation, id, description, materialFactory, logger)
{
}

const QMap<QString, QVariant>* OvpSpring::physicsMetaDataMap() const
{
    using namespace OvpMechanicalDescription;
    // Built on the first call and shared by every instance afterwards. The base map is copied
    // first, so these inserts replace any base entry under the same key.
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpMechanicalPhysics::physicsMetaDataMap();
        d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
        d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_BAR2, OV_BAR3D2}));
        d.insert("properties", QVariant::fromValue(Common::ValueList{
                                   value(0, "Kas", "Axial elastic stiffness", "kN/m", {shape(0)}, always())}));
        return d;
    }();
    return &description;
}

bool OvpSpring::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    // The qualified call names OvpFemPhysicsCommon, so an override in OvpMechanicalPhysics would
    // not run here.
    if (!OvpFemPhysicsCommon::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes))
        return false;
    dep().set_size(1, 1);
    using P = OvpMechanicPoint;
    return bindMechanicPoint({{P::newState, GaussState},   {P::oldState, GaussOldState},
                              {P::newStress, GaussStress}, {P::oldStress, GaussOldStress},
                              {P::newStrain, GaussStrain}, {P::oldStrain, GaussOldStrain}});
}

OvpFemPhysics::FemResultType OvpSpring::fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                                        OvpFemVectorSet& vectors)
{
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    // With neither output requested, the property and displacements are not read.
    if (!wantK && !wantFi)
        return FemOk;
    const int d = nodeDim();
    const double k = propertyAc(0)->scalarValueAt(element, nullptr, -1);
    arma::mat Kl(2 * d, 2 * d, arma::fill::zeros);
    // Unknowns run node by node. With d = 2 and k = 5, row 0 is (5, 0, -5, 0); every row sums to
    // zero, so a rigid translation gives no force.
    for (int c = 0; c < d; ++c) {
        Kl(c, c) = Kl(c + d, c + d) = k;
        Kl(c, c + d) = Kl(c + d, c) = -k;
    }
    if (wantK)
        matrices.useMatrix(OVP_FEM_K_MATRIX, true, false) = Kl;
    if (wantFi) {
        arma::vec u;
        fillElementDisplacements(element, u);
        // For that matrix, u = (0, 0, 0.1, 0) gives (-0.5, 0, 0.5, 0): equal and opposite end
        // forces.
        vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true) = Kl * u;
    }
    return FemOk;
}

double OvpSpring::fillBuMatrix(const OvElement*, const OvShape* shape, const arma::vec& natCoord, const arma::mat&,
                               const arma::vec&, const arma::mat& J, arma::mat& B)
{
    arma::mat dNc;
    const double det = shape->shapeCartesianPartialsFromJacobian(natCoord, J, dNc, true);
    // zeros() keeps the size, so B must arrive with at least one row and two columns.
    B.zeros();
    B(0, 0) = -1.0;
    B(0, 1) = 1.0;
    return det;
}
