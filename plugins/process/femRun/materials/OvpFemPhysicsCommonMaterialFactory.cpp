/*
 * Keeps a map from material type name to index and create function, which lookup and creation read
 * and checkTypeMap tests as a whole.
 */
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"

#include <QVector>

void OvpFemPhysicsCommonMaterialFactory::registerMaterial(int index, const QString& name, CreateFunction create,
                                                          bool isDefault)
{
    // Registering a name again replaces its index and function.
    _types.insert(name, qMakePair(index, create));
    if (isDefault)
        _defaultType = name;
}

int OvpFemPhysicsCommonMaterialFactory::typeIndex(const QString& name) const
{
    const auto it = _types.constFind(name);
    return it == _types.constEnd() ? -1 : it.value().first;
}

OvpFemPhysicsCommonMaterial* OvpFemPhysicsCommonMaterialFactory::instance(OvSimulationData* simData,
                                                                         const QString& name,
                                                                         const OvLogCategory& logger) const
{
    const auto it = _types.constFind(name);
    if (it == _types.constEnd() || !it.value().second)
        return nullptr;
    return it.value().second(simData, it.value().first, name, logger);
}

bool OvpFemPhysicsCommonMaterialFactory::checkTypeMap() const
{
    const int n = _types.size();
    QVector<bool> seen(n, false);
    // In-range indices that are all different must cover 0 to n-1 without a gap: with three types,
    // 0, 1, 3 fails because 3 >= 3, and 0, 1, 1 fails on the repeat.
    for (const auto& entry : _types) {
        const int i = entry.first;
        if (i < 0 || i >= n || seen[i])
            return false;
        seen[i] = true;
    }
    return true;
}
