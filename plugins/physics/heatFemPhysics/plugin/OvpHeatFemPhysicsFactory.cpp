/*
 * Turns the type name of a physics into a new plugin object. A constant table pairs each name with
 * an instance of one creation template, so adding a type takes one more row and no new branch. The
 * rows combine a plain and an axisymmetric flow template with a bulk and an interface physics.
 */
#include "plugin/OvpHeatFemPhysicsFactory.h"

#include "plugin/OvpHeatFemPhysicsVersion.h"

#include "heat/OvpHeatFemPhysics.h"
#include "heat/OvpThermalFlow.h"
#include "heat/OvpThermoInterface.h"
#include "log/OvLogCategory.h"

namespace {

const char* const kPluginName = "HeatFemPhysics";

typedef OvPluginObject* (*PhysicsCreator)(const char*, OvSimulationData*, const QString&, const QString&,
                                          const OvLogCategory&);

// Each instance has exactly the PhysicsCreator signature, so its address fits the table; P must be
// constructible from these five arguments in this order.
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

// The interfaces' radius is the bottom face's: their first l nodes carry the
// l face shape values.
const PhysicsType kPhysicsTypes[] = {
    {"heat", &create<OvpThermalFlow<OvpHeatFemPhysics>>},
    {"AxHeat", &create<OvpThermalAxFlow<OvpHeatFemPhysics>>},
    {"Interface", &create<OvpThermalFlow<OvpThermoInterface>>},
    {"AxInterface", &create<OvpThermalAxFlow<OvpThermoInterface>>},
};

}  // namespace

OvpHeatFemPhysicsFactory::OvpHeatFemPhysicsFactory() : OvPluginObjectFactory(QString::fromLatin1(kPluginName)) {}

OvPluginObject* OvpHeatFemPhysicsFactory::create(const QString&, const QString& type, OvSimulationData* simulationData,
                                                 const QString& id, const QString& description)
{
    for (const PhysicsType& t : kPhysicsTypes) {
        // Case counts: "Interface" finds the third row, "interface" runs through to the null
        // return. The object is handed the table's literal, which has static lifetime, rather than
        // the caller's string.
        if (type == QLatin1String(t.name))
            return t.create(t.name, simulationData, id, description, logger());
    }
    return nullptr;
}

const QStringList& OvpHeatFemPhysicsFactory::versionInfo() { return OvpHeatFemPhysicsVersionInfo(); }

const QStringList& OvpHeatFemPhysicsFactory::revisionDependencies()
{
    return OvpHeatFemPhysicsRevisionDependencies();
}
