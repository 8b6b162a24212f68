/*
 * Supplies the shared steps of creep materials: time conversion, a nodal temperature, the elastic
 * matrix, property checks with their log lines, and one explicit step of a damaged creep law. No
 * state is kept here; everything is read from and written to the accessors of the material and of
 * the point. damagedCreepStep expects times already in the law's unit and D already elastic, since
 * it scales D in place. It takes old stress, both strains and the last accepted damage, and writes
 * new stress, damage and creep increment at its end. The checks answer false on failure, so a
 * caller can return their result directly.
 */
#include "OvpCreepSupport.h"

#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "materials/OvpGaussVector.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "materials/OvpMechanicalUtils.h"

#include "mechanics/OvpMechanicalDescription.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "unit/Unit.h"

#include <armadillo>

#include <cmath>

namespace OvpCreepSupport {

bool convertTimes(const OvpFemPhysicsCommonMaterial* m, const OvSimulationData* sim, const arma::vec& times,
                  const QString& unit, double& t, double& tPrev)
{
    // The raw times are set first, so the early return without a time unit still leaves both
    // outputs defined.
    t = times(0);
    tPrev = times(1);
    if (!sim || sim->timeUnit().isEmpty())
        return true;
    const Unit to(unit);
    bool okT = false, okPrev = false;
    // Both times go through the same conversion because the law uses their difference as well as
    // their values. With a simulation in hours and a law in seconds, 2 and 1 become 7200 and 3600,
    // a step of 3600.
    t = sim->timeUnit().convertTo(times(0), to, &okT);
    tPrev = sim->timeUnit().convertTo(times(1), to, &okPrev);
    if (okT && okPrev)
        return true;
    m->logger().log(ErrorLevel, QStringLiteral("%1: Error the simulation time unit cannot be converted to '%2'.")
                                    .arg(m->typeName(), unit));
    return false;
}

// Weights the nodal values with the linear shape functions at the point; at the centre of a linear
// triangle each weight is 1/3, so 300, 310 and 320 give 310. Function i is paired with node i of
// the element, which needs the vertex nodes to come first in its node list.
double nodalTemperature(const OvpFemPhysicsCommonMaterial* m, const OvElement* e, const arma::vec* coords)
{
    const OvShape* linear = e->linearShape();
    arma::vec nat, N;
    if (coords)
        nat = *coords;
    else
        linear->naturalCenter(nat);
    linear->shapeValues(nat, N);
    const OvValueAccessor* T = m->nodeAttrAc(0);
    double sum = 0.0;
    for (int i = 0; i < linear->numFunctions(); ++i)
        sum += N(i) * T->scalarValue(e->nodeIndex(i));
    return sum;
}

// E and nu are read at the given point on each call and turned into Lame's constants, so
// properties that vary over the element are followed.
void elasticMatrix(const OvpMechanicalMaterialElastic* m, const OvElement* e, unsigned int mask, arma::mat& D,
                   const arma::vec* coords, bool ps, int ip)
{
    const double E = m->elasticModulus(e, coords, ip), nu = m->poissonRatio(e, coords, ip);
    OvpMechanicalUtils::elasticMatrixFromLame(D, OvpMechanicalUtils::lameLambda(E, nu),
                                              OvpMechanicalUtils::shearModulus(E, nu), mask, ps);
}

// The property must be bound, since its accessor is used for the name in the message;
// finiteProperties skips unbound ids before it calls this.
bool refuse(const OvpFemPhysicsCommonMaterial* m, int id, double v)
{
    m->logger().log(ErrorLevel, QStringLiteral("%1: Error invalid value %2 of property '%3'.")
                                    .arg(m->typeName())
                                    .arg(v)
                                    .arg(m->propertyAc(id)->info()->id()));
    return false;
}

bool finiteProperties(const OvpFemPhysicsCommonMaterial* m, const OvElement* e, int first, int last)
{
    // Both ends of the range are included, and it is cut at the number of accessors, so a material
    // with fewer properties may pass a larger last id. The first bad value ends the loop, so one
    // property is reported per call.
    for (int id = first; id <= last && id < m->numPropertyAc(); ++id) {
        OvCellAccessor* ac = m->propertyAc(id);
        if (!ac || !ac->info()->isScalar())
            continue;
        const double v = ac->scalarValueAt(e, nullptr, 0);
        if (!std::isfinite(v))
            return refuse(m, id, v);
    }
    return true;
}

bool rupture(const OvpFemPhysicsCommonMaterial* m, const OvElement* e)
{
    m->logger().log(ErrorLevel, QStringLiteral("%1: creep rupture reached at element %2.").arg(m->typeName()).arg(e->id()));
    return false;
}

bool notFinite(const OvpFemPhysicsCommonMaterial* m, const OvElement* e)
{
    m->logger().log(ErrorLevel, QStringLiteral("%1: Error the creep step at element %2 gives a stress that is not a "
                                               "number.")
                                    .arg(m->typeName())
                                    .arg(e->id()));
    return false;
}

// Tests only that accessors 0 and 1 are bound; their values are not looked at here.
bool requireElasticConstants(const OvpFemPhysicsCommonMaterial* m)
{
    if (m->propertyAc(0) && m->propertyAc(1))
        return true;
    m->logger().log(ErrorLevel,
                    QStringLiteral("%1: Error creep materials need the properties 'E' and 'nu'.").arg(m->typeName()));
    return false;
}

QMap<QString, QVariant> damagedCreepDescription(const QMap<QString, QVariant>& base, bool temperature)
{
    using namespace OvpMechanicalDescription;
    // A copy of the base description: its properties are kept and extended, while the Gauss
    // attribute entries inserted below replace those of the base.
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(4, "A", "first parameter of primary creep", "kPa", {shape(0)}, always())
               << value(5, "B", "second parameter of primary creep", "(kPa*s)", {shape(0)}, always())
               << value(6, "C1", "secondary creep parameter", "(kPa*s)", {shape(0)}, always())
               << value(7, "C2", "tertiary creep parameter", "(kPa*s)", {shape(0)}, always())
               << value(9, "F", "first damage parameter", "(kPa*s)", {shape(0)}, always())
               << value(10, "R", "second damage parameter", "", {shape(0)}, always())
               << value(8, "N", "stress exponential", "", {shape(0)}, always());
    if (temperature)
        properties << value(11, "M", "temperature exponential", "", {shape(0)}, always())
                   << value(12, "Tref", "reference temperature", "K", {shape(0)}, always())
                   << value(13, "T", "Temperature", "K", {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
    // The ids are the ones damagedCreepStep uses: it writes 0 and 2 and reads 3, which refers to 2
    // as its old state. Changing an id here means changing it there too.
    Common::ValueList attributes{
        value(0, "Ec", "Creep strain", "", {Common::named(shape(1, -3, -1, false, 2, "12.4f"), strainComponents())},
              always()),
        stateReference(1, 0),
        value(2, "Sdv", "scalar damage variable", "", {shape(0, -1, -1, false, 2)}, always()), stateReference(3, 2)};
    if (temperature) {
        attributes << value(4, "Sdv2", "EP3", "", {shape(0, -1, -1, false, 2)}, always());
        d.insert("nodeAttributes",
                 QVariant::fromValue(Common::ValueList{
                     value(0, "T", "Temperature", "K", {shape(0, -1, -1, true, -1, "12.6f")}, never())}));
    } else {
        // Declared only: they keep their initial values.
        static const char* const unused[] = {"MISES",  "F",    "R",         "N",         "C2",        "C1",
                                             "SIGMAEQ", "D",   "DELTAD",    "MEAN",      "exp_aux5c", "exp_aux4a",
                                             "exp_aux4b", "exp_aux4c"};
        // Numbering goes on after the four state attributes, so the 14 names take ids 4 to 17.
        int id = 4;
        for (const char* name : unused)
            attributes << value(id++, name, name, "", {shape(0, -1, -1, false)}, always());
    }
    d.insert("gaussAttributes", QVariant::fromValue(attributes));
    // A restart goes on from the damage reached.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{3}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

bool damagedCreepStep(const OvpFemPhysicsCommonMaterial* m, const OvElement* e, arma::mat& D,
                      const OvpMechanicPoint* mp, const arma::vec* coords, double t, double tPrev, unsigned int mask,
                      bool ps, const DamagedCreepLaw& law)
{
    const int ip = mp->ip;
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    // Copies the n components out of the accessor's storage, so the vectors stay valid while later
    // reads and writes go through the accessors.
    auto read = [&](int code) { return arma::vec(mp->savedAc(code)->valueAt(e, ip, coords), n); };
    const arma::vec epsOld = read(OvpMechanicPoint::oldStrain), epsNew = read(OvpMechanicPoint::newStrain);
    const arma::vec sigOld = read(OvpMechanicPoint::oldStress);
    const double dt = t - tPrev;
    const double q = std::sqrt(3.0 * OvpMechanicalUtils::secondDeviatoricInvariant(sigOld, mask));
    const double p = OvpMechanicalUtils::firstInvariant(sigOld, mask) / 3.0;
    const double wOld = m->gaussAttrAc(3)->scalarValueAt(e, ip, coords);
    // Primary creep is the difference of the exponential at both ends of the step, so it needs the
    // absolute times and fades as they grow; a step of zero length adds nothing.
    const double primary = law.cT * (q / law.A) * (std::exp(-law.G * tPrev / law.B) - std::exp(-law.G * t / law.B));
    // Not a number at q = 0, where the damage then stays.
    const double pq = p / q;
    // Weights the deviatoric stress by the mean stress. In uniaxial stress p / q is 1/3 in size,
    // the root becomes (1 - 2 nu) / 3 + (2 + 2 nu) / 3 = 1, and sigmaEq equals q for any nu.
    const double sigmaEq = q * std::sqrt(3.0 * (1.0 - 2.0 * law.nu) * pq * pq + 2.0 / 3.0 * (1.0 + law.nu));
    const double intact = 1.0 - (law.R + 1.0) * t * std::pow(sigmaEq / law.F, law.R);
    // The negated test also stops on NaN. With R = 1 and sigmaEq / F = 0.1, intact is 1 - 0.2 t
    // and reaches 0 at t = 5; beyond that the root taken of it in the damage rate has no real
    // value.
    if (q > 0.0 && !(intact > 0.0))
        return rupture(m, e);
    double w = wOld + dt * std::pow(sigmaEq / (std::pow(intact, 1.0 / (law.R + 1.0)) * law.F), law.R);
    if (std::isnan(w))
        w = wOld;
    // Limits the explicit step, without a log line and before anything is written. With R = 1,
    // sigmaEq / F = 0.1 and intact = 0.5 the rate is about 0.141, so dt = 0.005 adds 0.0007 and
    // passes, while dt = 0.01 adds 0.0014 and is turned down.
    if (w - wOld > 0.001)
        return false;
    arma::vec creep(n, arma::fill::zeros);
    if (q > 0.0) {
        // The scalar creep increment: a part linear in q, the primary part, and a part in q^N that
        // grows with the damage. It uses the damage just updated, so w has to be found first.
        const double dE = law.cT * q * dt / law.C1 + primary +
                          law.cT * dt *
                              (law.C2 * law.N * t * std::pow(q, law.N) * std::pow(sigmaEq, law.R) /
                                   (std::pow(1.0 - w, law.R + law.N + 1.0) * std::pow(law.F, law.R)) +
                               law.C2 * std::pow(q / (1.0 - w), law.N));
        // Spreads dE along the deviatoric stress; shears take 3 instead of 1.5 because they are
        // engineering strains. For uniaxial 100, p is 33.3 and q is 100: the axial increment is dE
        // and the lateral ones are -dE / 2, so the volume is kept.
        for (arma::uword i = 0; i < n; ++i)
            creep(i) = (i < 3 ? 1.5 * (sigOld(i) - p) : 3.0 * sigOld(i)) * dE / q;
    }
    arma::vec elastic = epsNew - epsOld - creep;
    // Under plane stress the zz row of D is the identity: sigma_zz stays 0.
    if (ps)
        elastic(2) = epsNew(2) - epsOld(2);
    // The damaged matrix acts on the strain increment alone; the old stress enters unscaled. The
    // scaled D is also what the caller gets back as tangent.
    D *= 1.0 - w;
    const arma::vec sigma = sigOld + D * elastic;
    // Checked ahead of the three writes, so a failed step leaves stress, damage and creep at the
    // point as they were.
    if (!sigma.is_finite())
        return notFinite(m, e);
    OvpGaussVector::writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, sigma);
    // Only the current damage is written. The step starts from attribute 3, so repeating it with
    // other strains or times does not add damage twice.
    m->gaussAttrAc(2)->setScalarValue(e, ip, w);
    OvpGaussVector::writeVector(m->gaussAttrAc(0), e, ip, creep);
    return true;
}

}  // namespace OvpCreepSupport
