#pragma once
// The material types of one material family of a physics plugin: type name
// to type index and creation function. A plugin fills it once and checks
// it with checkTypeMap.

#include <QMap>
#include <QPair>
#include <QString>

class OvLogCategory;
class OvSimulationData;
class OvpFemPhysicsCommonMaterial;

class OvpFemPhysicsCommonMaterialFactory
{
public:
    typedef OvpFemPhysicsCommonMaterial* (*CreateFunction)(OvSimulationData* simData, int typeIndex,
                                                          const QString& typeName, const OvLogCategory& logger);

    // A name registered again replaces the earlier entry; the last default wins.
    void registerMaterial(int index, const QString& name, CreateFunction create, bool isDefault);
    int typeIndex(const QString& name) const;
    // A new material the caller owns; null for a name not registered.
    OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, const QString& name,
                                          const OvLogCategory& logger) const;
    int numMaterialTypes() const { return _types.size(); }
    QString defaultMaterialType() const { return _defaultType; }
    // The indices are exactly 0 .. n - 1, each once.
    bool checkTypeMap() const;

private:
    QMap<QString, QPair<int, CreateFunction>> _types;
    QString _defaultType;
};
