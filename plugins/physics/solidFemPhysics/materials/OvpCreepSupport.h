#pragma once
// What the creep and viscoelastic materials share besides a base class: the
// simulation's times in a material's own time unit, the temperature at a
// point from the vertex nodes, the elastic matrix, the refusal of a property
// value, and the WD law of "WDCreep" and "WDTCreep".

#include <QMap>
#include <QString>
#include <QVariant>

namespace arma {
template <typename eT>
class Col;
template <typename eT>
class Mat;
}  // namespace arma

class OvElement;
class OvSimulationData;
class OvpFemPhysicsCommonMaterial;
class OvpMechanicPoint;
class OvpMechanicalMaterialElastic;

namespace OvpCreepSupport {

// t and tPrev of times (current, previous) converted from the simulation's
// time unit to unit; unchanged without a simulation or its time unit.
// False, logged, when the units do not convert.
bool convertTimes(const OvpFemPhysicsCommonMaterial* m, const OvSimulationData* sim, const arma::Col<double>& times,
                  const QString& unit, double& t, double& tPrev);
// Node attribute 0 interpolated with the linear shape over the vertex nodes
// (also of quadratic cells); coords null: the natural centre.
double nodalTemperature(const OvpFemPhysicsCommonMaterial* m, const OvElement* e, const arma::Col<double>* coords);
// The isotropic elastic matrix of m's E and nu at a point (the plane-stress
// form under ps).
void elasticMatrix(const OvpMechanicalMaterialElastic* m, const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                   const arma::Col<double>* coords, bool ps, int ip);
// Logs "invalid value" for property id; false.
bool refuse(const OvpFemPhysicsCommonMaterial* m, int id, double v);
// Each bound scalar property among ids at the element must be finite.
bool finiteProperties(const OvpFemPhysicsCommonMaterial* m, const OvElement* e, int first, int last);
// "%1: creep rupture reached at element %2."; false.
bool rupture(const OvpFemPhysicsCommonMaterial* m, const OvElement* e);
// "%1: Error the creep step at element %2 gives a stress that is not a
// number."; false.
bool notFinite(const OvpFemPhysicsCommonMaterial* m, const OvElement* e);
// "%1: Error creep materials need the properties 'E' and 'nu'." unless both
// are bound; false then.
bool requireElasticConstants(const OvpFemPhysicsCommonMaterial* m);

// The description of "WDCreep" (temperature false) or "WDTCreep" on the
// elastic base's.
QMap<QString, QVariant> damagedCreepDescription(const QMap<QString, QVariant>& base, bool temperature);

// The constants of the WD creep law at a point; cT the temperature factor
// (1 for "WDCreep"), F already divided by it.
struct DamagedCreepLaw {
    double A, B, C1, C2, N, F, R, nu, G, cT;
};
// The law from the getters of either WD material.
template <class Material>
DamagedCreepLaw damagedCreepLaw(const Material* m, const OvElement* e, const arma::Col<double>* coords, int ip,
                                double cT)
{
    return {m->firstprimarycreepConstant(e, coords, ip),
            m->secondprimarycreepConstant(e, coords, ip),
            m->secondarycreepConstant(e, coords, ip),
            m->tertiarycreepConstant(e, coords, ip),
            m->stressExponential(e, coords, ip),
            m->firstdamageConstant(e, coords, ip) / cT,
            m->seconddamageConstant(e, coords, ip),
            m->poissonRatio(e, coords, ip),
            m->shearModulus(e, coords, ip),
            cT};
}
// One explicit step of the WD law from the start-of-step stress: the damage
// "Sdv" (Gauss attribute 2) from its last accepted value (3), the creep
// increment "Ec" (0), the damaged stress and tangent (1 - w) D, D arriving
// elastic. False, nothing written, past rupture or when the damage grows
// by more than 0.001.
bool damagedCreepStep(const OvpFemPhysicsCommonMaterial* m, const OvElement* e, arma::Mat<double>& D,
                      const OvpMechanicPoint* mp, const arma::Col<double>* coords, double t, double tPrev,
                      unsigned int mask, bool ps, const DamagedCreepLaw& law);

}  // namespace OvpCreepSupport
