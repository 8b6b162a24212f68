#include "plugin/OvpHeatFemPhysicsFactory.h"

#include "plugin/OvpHeatFemPhysicsVersion.h"

#include "heat/OvpHeatFemPhysics.h"
#include "heat/OvpThermalFlow.h"
#include "log/OvLogCategory.h"

namespace {

const char* const kPluginName = "HeatFemPhysics";

typedef OvPluginObject* (*PhysicsCreator)(const char*, OvSimulationData*, const QString&, const QString&,
                                          const OvLogCategory&);

template <class P>
OvPluginObject* create(const char* type, OvSimulationData* sim, const QString& id, const QString& description,
                       const OvLogCategory& logger)
{
    return new P(type, sim, id, description, logger);
}

struct PhysicsType {
    const char* name;
    PhysicsCreator create;
};

// Null: not built yet.
const PhysicsType kPhysicsTypes[] = {
    {"heat", &create<OvpThermalFlow<OvpHeatFemPhysics>>},
    {"AxHeat", &create<OvpThermalAxFlow<OvpHeatFemPhysics>>},
    {"Interface", nullptr},
    {"AxInterface", nullptr},
};

}  // namespace

OvpHeatFemPhysicsFactory::OvpHeatFemPhysicsFactory() : OvPluginObjectFactory(QString::fromLatin1(kPluginName)) {}

OvPluginObject* OvpHeatFemPhysicsFactory::create(const QString&, const QString& type, OvSimulationData* simulationData,
                                                 const QString& id, const QString& description)
{
    for (const PhysicsType& t : kPhysicsTypes) {
        if (type != QLatin1String(t.name))
            continue;
        if (!t.create) {
            logger().log(ErrorLevel, QStringLiteral("%1: physics type '%2' is not available in this build.")
                                         .arg(QString::fromLatin1(kPluginName), type));
            return nullptr;
        }
        return t.create(t.name, simulationData, id, description, logger());
    }
    return nullptr;
}

const QStringList& OvpHeatFemPhysicsFactory::versionInfo() { return OvpHeatFemPhysicsVersionInfo(); }

const QStringList& OvpHeatFemPhysicsFactory::revisionDependencies()
{
    return OvpHeatFemPhysicsRevisionDependencies();
}
