#include "OvpCreepSupport.h"

#include "materials/OvpFemPhysicsCommonMaterial.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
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

bool requireElasticConstants(const OvpFemPhysicsCommonMaterial* m)
{
    if (m->propertyAc(0) && m->propertyAc(1))
        return true;
    m->logger().log(ErrorLevel,
                    QStringLiteral("%1: Error creep materials need the properties 'E' and 'nu'.").arg(m->typeName()));
    return false;
}

}  // namespace OvpCreepSupport
