/*
 * Couples the flow in a joint to the joint's mechanical state, with the joint material's type name
 * choosing the rule. Opening a point at the start writes the state, damage or yield ratio that the
 * flow coefficients later compare with their thresholds, so the values written and the limits
 * tested belong together. The aperture update adds the change of the normal jump to the old
 * aperture. The methods are const because results go into the accessors of the mechanic point and
 * of the two linked materials, not into this object.
 */
#include "materials/OvpHMInterfaceMaterial.h"

#include "materials/OvpCohesiveLinearSoftening.h"
#include "materials/OvpInterfaceMaterial.h"
#include "materials/OvpInterfaceMohrCoulomb.h"
#include "materials/OvpMaterialInterfaceFlow.h"
#include "materials/OvpMechanicPoint.h"
#include "model/OvCellAccessor.h"
#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

namespace {

// The separated state of a joint point.
const double kOpenState = 6.0;

// Both softening laws are then read with the attribute indices of OvpCohesiveLinearSoftening, so
// the exponential joint has to keep its damage values at the same positions.
bool cohesive(const QString& name)
{
    return name == QLatin1String("cohesiveLinearSoftening") || name == QLatin1String("cohesiveExponentialSoftening");
}

// Null for an attribute the material does not hold.
OvGaussAccessor* gauss(const OvpFemPhysicsCommonMaterial* m, int i)
{
    return i >= 0 && i < m->numGaussAttrAc() ? m->gaussAttrAc(i) : nullptr;
}

}  // namespace

OvpHMInterfaceMaterial::OvpHMInterfaceMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpCoupledHMMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpHMInterfaceMaterial::instance(OvSimulationData*, int typeIndex,
                                                              const QString& typeName, const OvLogCategory& logger)
{
    return new OvpHMInterfaceMaterial(typeIndex, typeName, logger);
}

// Null when the mechanical link is unset or is no interface material; the methods below test for
// this and do nothing or return false.
const OvpInterfaceMaterial* OvpHMInterfaceMaterial::joint() const
{
    return dynamic_cast<const OvpInterfaceMaterial*>(mechanicalLink());
}

const OvpMaterialInterfaceFlow* OvpHMInterfaceMaterial::interfaceFlow() const
{
    return dynamic_cast<const OvpMaterialInterfaceFlow*>(flowLink());
}

void OvpHMInterfaceMaterial::setInitialOpenState(const OvElement* element, OvpMechanicPoint* point,
                                                 OvCellAccessor* initiallyOpen, const arma::Col<double>* coords,
                                                 int index) const
{
    const OvpInterfaceMaterial* m = joint();
    if (!m || !point)
        return;
    const QString& name = m->typeName();
    // A missing accessor counts as closed, and so does a value of 0 or below.
    const bool open = initiallyOpen && initiallyOpen->scalarValueAt(element, coords, index) > 0.0;
    // An elastic joint has no damage or yield measure to tell open from closed, so it is opened
    // whatever the flag says.
    const bool elastic = name == QLatin1String("elasticInterface");
    if (!elastic && !open)
        return;
    // Leaves before the first write, so a joint of an unknown kind is not left with an open state
    // but no matching damage or yield ratio.
    if (!elastic && !cohesive(name) && name != QLatin1String("interfaceMohrCoulomb"))
        return;
    for (int s : {int(OvpMechanicPoint::newState), int(OvpMechanicPoint::oldState)})
        if (OvGaussAccessor* ac = point->savedAc(s))
            ac->setScalarValue(element, index, kOpenState);
    // The damage of 1 written here lies above the 0.98 limit in fillInterfaceFlowCoefficients(),
    // so the point conducts from the start.
    if (cohesive(name)) {
        // Both damage states: the next step starts from the old one.
        for (int a : {int(OvpCohesiveLinearSoftening::Damage), int(OvpCohesiveLinearSoftening::OldDamage)})
            if (OvGaussAccessor* ac = gauss(m, a))
                ac->setScalarValue(element, index, 1.0);
    } else if (!elastic) {
        // A yield ratio of 1 passes the 0.99 limit of the Mohr-Coulomb branch in
        // fillInterfaceFlowCoefficients(). Elastic joints need no such mark, as that method lets
        // them conduct by name alone.
        for (int s : {int(OvpMechanicPoint::newYSR), int(OvpMechanicPoint::oldYSR)})
            if (OvGaussAccessor* ac = point->savedAc(s))
                ac->setScalarValue(element, index, 1.0);
    }
}

// Needs the new strain of the point to be stored first. The result is built from the old aperture,
// not from the current one, so calling it again in the same step replaces the value instead of
// adding the increment twice.
void OvpHMInterfaceMaterial::updateNormalAperture(const OvElement* element, OvpMechanicPoint* point, int components,
                                                  const arma::Col<double>* coords, int index) const
{
    const OvpInterfaceMaterial* m = joint();
    const OvpMaterialInterfaceFlow* flow = interfaceFlow();
    OvGaussAccessor* newStrain = point ? point->savedAc(OvpMechanicPoint::newStrain) : nullptr;
    OvGaussAccessor* oldStrain = point ? point->savedAc(OvpMechanicPoint::oldStrain) : nullptr;
    if (!m || !flow || !newStrain || !oldStrain)
        return;
    OvGaussAccessor* aperture = gauss(flow, OvpMaterialInterfaceFlow::Aperture);
    OvGaussAccessor* previous = gauss(flow, OvpMaterialInterfaceFlow::OldAperture);
    if (!aperture || !previous)
        return;
    // The stored joint vector has twice as many values as the local jump, whose last entry is the
    // normal one. With 4 components n is 2, 4 values are read and a(1) is the normal jump; with 6
    // components it is a(2).
    const int n = components / 2;
    arma::vec eNew(newStrain->valueAt(element, index, coords), 2 * n);
    arma::vec eOld(oldStrain->valueAt(element, index, coords), 2 * n);
    arma::vec a(n, arma::fill::zeros), b(n, arma::fill::zeros);
    m->splitJoinTensorToInterface(element, eNew, a, true);
    m->splitJoinTensorToInterface(element, eOld, b, true);
    // For example, an old aperture of 0.001 with a normal jump going from 0.0002 to 0.0005 gives
    // 0.0013.
    aperture->setScalarValue(element, index,
                             previous->scalarValueAt(element, index, coords) + a(n - 1) - b(n - 1));
}

bool OvpHMInterfaceMaterial::fillInterfaceFlowCoefficients(const OvElement* element, arma::Col<double>& c,
                                                           OvpMechanicPoint* point, int dim,
                                                           const arma::Col<double>* coords, int index) const
{
    // Zeroed first, so a branch has to set only the coefficients that are not 0.
    c.zeros(3);
    const OvpMaterialInterfaceFlow* flow = interfaceFlow();
    const OvpInterfaceMaterial* m = joint();
    if (!flow || !m || !gauss(flow, OvpMaterialInterfaceFlow::Aperture))
        return false;
    // The full set, shared by the three kinds of joint: flow along the joint by the cubic law and
    // leak-off through both faces.
    auto conducting = [&] {
        c(0) = flow->cubicLaw(element, coords, index);
        c(1) = flow->leakoffTop(element, coords, index);
        c(2) = flow->leakoffBottom(element, coords, index);
    };
    const QString& name = m->typeName();
    if (name == QLatin1String("elasticInterface")) {
        conducting();
    } else if (cohesive(name)) {
        OvGaussAccessor* damage = gauss(m, OvpCohesiveLinearSoftening::Damage);
        if (!damage)
            return false;
        const double D = damage->scalarValueAt(element, index, coords);
        // Three ranges of damage: 0.99 gives flow along the joint and leak-off, 0.5 gives leak-off
        // only with c(0) left at 0, and 0.0005 gives (0, 1, 1). The limits themselves fall to
        // conducting at 0.98 and to intact at 0.001.
        if (D >= 0.98) {
            conducting();
        } else if (D > 0.001) {
            c(1) = flow->leakoffTop(element, coords, index);
            c(2) = flow->leakoffBottom(element, coords, index);
        } else {
            // Intact: no flow along it, unit leak-off.
            c(1) = c(2) = 1.0;
        }
    } else if (name == QLatin1String("interfaceMohrCoulomb")) {
        OvGaussAccessor* ysr = point ? point->savedAc(OvpMechanicPoint::newYSR) : nullptr;
        if (!ysr)
            return false;
        // This branch reads at the point's own ip while the others use index, so the caller has to
        // pass the same integration point in both.
        const int ip = point->ip;
        bool opening = false;
        // The plastic jump is optional: without it the yield ratio decides alone. With it, a joint
        // that has opened plastically keeps conducting after unloading, for instance at a yield
        // ratio of 0.6 with a normal plastic jump of 0.00002.
        if (OvGaussAccessor* plastic = gauss(m, OvpInterfaceMohrCoulomb::PlasticJump)) {
            arma::vec full(plastic->valueAt(element, ip, coords), 2 * dim), local(dim, arma::fill::zeros);
            opening = m->splitJoinTensorToInterface(element, full, local, true) && local(dim - 1) > 0.0;
        }
        // When neither holds, c stays zero and the result is still true: such a joint has no
        // leak-off either, unlike the intact cohesive one with its unit values.
        if (ysr->scalarValueAt(element, ip, coords) >= 0.99 || opening)
            conducting();
    } else {
        // A joint this material cannot judge.
        return false;
    }
    // A NaN or infinite coefficient from the flow material ends as false, but c still holds it, so
    // the caller has to go by the return value.
    return c.is_finite();
}
