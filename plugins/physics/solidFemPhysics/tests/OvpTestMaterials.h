#pragma once
// Materials of the tests, registered in the test process under names of
// their own: a linear joint (normal and shear penalties Kn, Ks) for the
// interface physics.

#include "OvpSolidTestModel.h"

#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpInterfaceMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"

namespace solidtest {

// The name the test joint is registered under; no real material has it.
inline constexpr const char* kTestJoint = "testLinearJoint";

// tau = diag(Ks, ..., Kn) delta; fails when Kn <= 0; counts its
// initial-condition calls.
class LinearJoint : public OvpInterfaceMaterial
{
public:
    using OvpInterfaceMaterial::OvpInterfaceMaterial;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int index, const QString& name,
                                                 const OvLogCategory& logger)
    {
        return new LinearJoint(index, name, logger);
    }
    const QMap<QString, QVariant>* materialMetaDataMap() const override
    {
        using namespace OvpMechanicalDescription;
        static const QMap<QString, QVariant> d{
            {"properties", QVariant::fromValue(Common::ValueList{
                               value(0, "Kn", "normal stiffness", "kPa/m", {shape(0)}, always()),
                               value(1, "Ks", "shear stiffness", "kPa/m", {shape(0)}, always())})}};
        return &d;
    }
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, unsigned int) const override
    {
        const arma::uword d = D.n_rows;
        const double kn = propertyAc(0)->scalarValueAt(e, coords, mp->ip);
        if (kn <= 0.0)
            return false;
        D.zeros();
        D.diag().fill(propertyAc(1)->scalarValueAt(e, coords, mp->ip));
        D(d - 1, d - 1) = kn;
        OvGaussAccessor* strain = mp->savedAc(OvpMechanicPoint::newStrain);
        arma::vec full(strain->valueAt(e, mp->ip, coords), 2 * d), delta(d), tau;
        splitJoinTensorToInterface(e, full, delta, true);
        tau = D * delta;
        splitJoinTensorToInterface(e, full, tau, false);
        mp->savedAc(OvpMechanicPoint::newStress)->setValue(e, mp->ip, full.memptr());
        return true;
    }
    bool setInitialConditions(const OvElement*, OvpMechanicPoint*, const arma::Col<double>*,
                              unsigned int) const override
    {
        ++initialized;
        return true;
    }
    static inline int initialized = 0;
};

// From now on the material name creates the test's material in this
// process; its type index, -1 when the registry cannot be reached. A name the
// registry lacks gets the next free index, so that no real material is
// hidden from later tests.
inline int registerTestMaterial(const char* name, OvpFemPhysicsCommonMaterialFactory::CreateFunction create)
{
    Fixture f;
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    f.cells = {{0, 1, 2, 3}};
    Model model;
    if (!model.load(f.text()))
        return -1;
    auto* registry =
        const_cast<OvpFemPhysicsCommonMaterialFactory*>(OvpMechanicalPhysicsFactory::materialFactory(model.data()));
    if (!registry)
        return -1;
    int index = registry->typeIndex(name);
    if (index < 0)
        index = registry->numMaterialTypes();
    registry->registerMaterial(index, name, create, false);
    return index;
}

}  // namespace solidtest
