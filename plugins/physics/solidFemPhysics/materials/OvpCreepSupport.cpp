#include "OvpCreepSupport.h"

#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "materials/OvpGaussVector.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalUtils.h"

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
    t = times(0);
    tPrev = times(1);
    if (!sim || sim->timeUnit().isEmpty())
        return true;
    const Unit to(unit);
    bool okT = false, okPrev = false;
    t = sim->timeUnit().convertTo(times(0), to, &okT);
    tPrev = sim->timeUnit().convertTo(times(1), to, &okPrev);
    if (okT && okPrev)
        return true;
    m->logger().log(ErrorLevel, QStringLiteral("%1: Error the simulation time unit cannot be converted to '%2'.")
                                    .arg(m->typeName(), unit));
    return false;
}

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

bool requireElasticConstants(const OvpFemPhysicsCommonMaterial* m)
{
    if (m->propertyAc(0) && m->propertyAc(1))
        return true;
    m->logger().log(ErrorLevel,
                    QStringLiteral("%1: Error creep materials need the properties 'E' and 'nu'.").arg(m->typeName()));
    return false;
}

bool damagedCreepStep(const OvpFemPhysicsCommonMaterial* m, const OvElement* e, arma::mat& D,
                      const OvpMechanicPoint* mp, const arma::vec* coords, double t, double tPrev, unsigned int mask,
                      bool ps, const DamagedCreepLaw& law)
{
    const int ip = mp->ip;
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    auto read = [&](int code) { return arma::vec(mp->savedAc(code)->valueAt(e, ip, coords), n); };
    const arma::vec epsOld = read(OvpMechanicPoint::oldStrain), epsNew = read(OvpMechanicPoint::newStrain);
    const arma::vec sigOld = read(OvpMechanicPoint::oldStress);
    const double dt = t - tPrev;
    const double q = std::sqrt(3.0 * OvpMechanicalUtils::secondDeviatoricInvariant(sigOld, mask));
    const double p = OvpMechanicalUtils::firstInvariant(sigOld, mask) / 3.0;
    const double wOld = m->gaussAttrAc(3)->scalarValueAt(e, ip, coords);
    const double primary = law.cT * (q / law.A) * (std::exp(-law.G * tPrev / law.B) - std::exp(-law.G * t / law.B));
    // Not a number at q = 0, where the damage then stays.
    const double pq = p / q;
    const double sigmaEq = q * std::sqrt(3.0 * (1.0 - 2.0 * law.nu) * pq * pq + 2.0 / 3.0 * (1.0 + law.nu));
    const double intact = 1.0 - (law.R + 1.0) * t * std::pow(sigmaEq / law.F, law.R);
    if (q > 0.0 && !(intact > 0.0))
        return rupture(m, e);
    double w = wOld + dt * std::pow(sigmaEq / (std::pow(intact, 1.0 / (law.R + 1.0)) * law.F), law.R);
    if (std::isnan(w))
        w = wOld;
    if (w - wOld > 0.001)
        return false;
    arma::vec creep(n, arma::fill::zeros);
    if (q > 0.0) {
        const double dE = law.cT * q * dt / law.C1 + primary +
                          law.cT * dt *
                              (law.C2 * law.N * t * std::pow(q, law.N) * std::pow(sigmaEq, law.R) /
                                   (std::pow(1.0 - w, law.R + law.N + 1.0) * std::pow(law.F, law.R)) +
                               law.C2 * std::pow(q / (1.0 - w), law.N));
        for (arma::uword i = 0; i < n; ++i)
            creep(i) = (i < 3 ? 1.5 * (sigOld(i) - p) : 3.0 * sigOld(i)) * dE / q;
    }
    arma::vec elastic = epsNew - epsOld - creep;
    // Under plane stress the zz row of D is the identity: sigma_zz stays 0.
    if (ps)
        elastic(2) = epsNew(2) - epsOld(2);
    D *= 1.0 - w;
    const arma::vec sigma = sigOld + D * elastic;
    if (!sigma.is_finite())
        return notFinite(m, e);
    OvpGaussVector::writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, sigma);
    m->gaussAttrAc(2)->setScalarValue(e, ip, w);
    OvpGaussVector::writeVector(m->gaussAttrAc(0), e, ip, creep);
    return true;
}

}  // namespace OvpCreepSupport
