#include "plugin/OvpTmCoupledFemPhysicsFactory.h"

#include "plugin/OvpTmCoupledFemPhysicsVersion.h"

#include "coupling/OvpTmCoupledFemPhysics.h"
#include "log/OvLogCategory.h"

namespace {

const char* const kPluginName = "TmCoupledFemPhysics";

// The one-way couplings; the monolithic types need the coupled materials.
const char* const kOneWayTypes[] = {"PlaneStress", "PlaneStrain"};
const char* const kMonolithicTypes[] = {"TMPlaneStress", "TMPlaneStrain", "TM3D", "TMAxisymmetric"};

}  // namespace

OvpTmCoupledFemPhysicsFactory::OvpTmCoupledFemPhysicsFactory()
    : OvPluginObjectFactory(QString::fromLatin1(kPluginName))
{
}

OvPluginObject* OvpTmCoupledFemPhysicsFactory::create(const QString&, const QString& type,
                                                      OvSimulationData* simulationData, const QString& id,
                                                      const QString& description)
{
    for (const char* name : kOneWayTypes)
        if (type == QLatin1String(name))
            return new OvpTmCoupledFemPhysics(name, simulationData, id, description, logger());
    for (const char* name : kMonolithicTypes)
        if (type == QLatin1String(name))
            logger().log(ErrorLevel, QStringLiteral("%1: physics type '%2' is not available in this build.")
                                         .arg(QString::fromLatin1(kPluginName), type));
    return nullptr;
}

const QStringList& OvpTmCoupledFemPhysicsFactory::versionInfo() { return OvpTmCoupledFemPhysicsVersionInfo(); }

const QStringList& OvpTmCoupledFemPhysicsFactory::revisionDependencies()
{
    return OvpTmCoupledFemPhysicsRevisionDependencies();
}
