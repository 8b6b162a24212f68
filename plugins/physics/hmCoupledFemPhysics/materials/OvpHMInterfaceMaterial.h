#pragma once
// The coupled material of the hydro-mechanical interfaces ("elasticInterface",
// "cohesiveLinearSoftening", "poroInterfaceMC"): a joint material of the
// solid and the "interfaceFlow" material of the flow. It ties the fracture
// flow to the joint's mechanical state: which points start open, the
// aperture that follows the normal jump and whether a point conducts.
// Every branch goes by the joint material's name.

#include "materials/OvpCoupledHMMaterial.h"

namespace arma {
template <typename eT>
class Col;
}  // namespace arma

class OvCellAccessor;
class OvElement;
class OvSimulationData;
class OvpInterfaceMaterial;
class OvpMaterialInterfaceFlow;
class OvpMechanicPoint;

class OvpHMInterfaceMaterial : public OvpCoupledHMMaterial
{
public:
    OvpHMInterfaceMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const OvpInterfaceMaterial* joint() const;
    const OvpMaterialInterfaceFlow* interfaceFlow() const;

    // Points with "Iopen" above 0 (every point of an elastic joint) start
    // separated: state 6, full damage or a yield ratio of 1.
    void setInitialOpenState(const OvElement* element, OvpMechanicPoint* point, OvCellAccessor* initiallyOpen,
                             const arma::Col<double>* coords, int index) const;
    // The aperture one state back plus the increment of the normal jump.
    void updateNormalAperture(const OvElement* element, OvpMechanicPoint* point, int components,
                              const arma::Col<double>* coords, int index) const;
    // c = (conductance along the joint, leak-off top, bottom) of the joint's
    // state. False when an accessor it needs is missing or the joint
    // material is of a kind it does not know (c zero).
    bool fillInterfaceFlowCoefficients(const OvElement* element, arma::Col<double>& c, OvpMechanicPoint* point,
                                       int dim, const arma::Col<double>* coords, int index) const;
};
