#pragma once
// The material registry a physics plugin shares between all its physics:
// built on first use from the plugin's material table, each type under its
// id in the plugin information file (constants.materialModels).

#include "materials/OvpFemPhysicsCommonMaterialFactory.h"

#include <QString>
#include <QVector>

#include <memory>
#include <mutex>

class OvLogCategory;
class OvSimulationData;

class OvpFemMaterialRegistry
{
public:
    struct Entry {
        QString name;
        OvpFemPhysicsCommonMaterialFactory::CreateFunction create;
    };

    // The registry of plugin, its default type defaultName (none if empty).
    // Null, logged, while the information record is missing, an entry has no
    // id or the ids are not 0 .. n - 1, each once; a later call tries again.
    const OvpFemPhysicsCommonMaterialFactory* factory(OvSimulationData* sim, const QString& plugin,
                                                      const QVector<Entry>& entries, const QString& defaultName,
                                                      const OvLogCategory& logger);

private:
    std::mutex _mutex;
    std::unique_ptr<OvpFemPhysicsCommonMaterialFactory> _factory;
};
