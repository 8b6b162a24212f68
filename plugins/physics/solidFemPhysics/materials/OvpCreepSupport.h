#pragma once
// What the creep and viscoelastic materials share besides a base class: the
// simulation's times in a material's own time unit, the temperature at a
// point from the vertex nodes, and the refusal of a property value.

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
class QString;

namespace OvpCreepSupport {

// t and tPrev of times (current, previous) converted from the simulation's
// time unit to unit; unchanged without a simulation or its time unit.
// False, logged, when the units do not convert.
bool convertTimes(const OvpFemPhysicsCommonMaterial* m, const OvSimulationData* sim, const arma::Col<double>& times,
                  const QString& unit, double& t, double& tPrev);
// Node attribute 0 interpolated with the linear shape over the vertex nodes
// (also of quadratic cells); coords null: the natural centre.
double nodalTemperature(const OvpFemPhysicsCommonMaterial* m, const OvElement* e, const arma::Col<double>* coords);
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

// The constants of the WD creep law at a point; cT the temperature factor
// (1 for "WDCreep"), F already divided by it.
struct DamagedCreepLaw {
    double A, B, C1, C2, N, F, R, nu, G, cT;
};
// One explicit step of the WD law from the start-of-step stress: the damage
// "Sdv" (Gauss attribute 2) from its last accepted value (3), the creep
// increment "Ec" (0), the damaged stress and tangent (1 - w) D, D arriving
// elastic. False, nothing written, past rupture or when the damage grows
// by more than 0.001.
bool damagedCreepStep(const OvpFemPhysicsCommonMaterial* m, const OvElement* e, arma::Mat<double>& D,
                      const OvpMechanicPoint* mp, const arma::Col<double>* coords, double t, double tPrev,
                      unsigned int mask, bool ps, const DamagedCreepLaw& law);

}  // namespace OvpCreepSupport
