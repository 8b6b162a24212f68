#pragma once
// The property set of model files: one value set per property (column), one
// entry per line (material), every line named by a unique id. Lines can be
// added at run time; columns are fixed at load.

#include "model/OvPropertySet.h"

#include <QList>
#include <QMap>

class OvValueSet;

class OvpOrvaPropertySet : public OvPropertySet
{
public:
    OvpOrvaPropertySet(OvSimulationData* simulationData, const QString& id, const QString& description,
                       const OvLogCategory& logger);
    ~OvpOrvaPropertySet() override;
    OvpOrvaPropertySet(const OvpOrvaPropertySet&) = delete;
    OvpOrvaPropertySet& operator=(const OvpOrvaPropertySet&) = delete;

    const char* pluginName() const override { return "OrvaPropertySet"; }
    const char* pluginType() const override { return "ps"; }
    bool loadPrivateData(LuaTable& table) override;

    int numProperties() override { return _propertyIndex.size(); }
    int numValues() override { return _lineIndex.size(); }
    // Ascending by id, not in definition order.
    QStringList propertyIds() override { return _propertyIndex.keys(); }
    QStringList valueIds() override;
    const OvValueInfo* propertyInfo(const QString& id) override;
    OvValueAccessor* propertyAccessor(const QString& id, const Unit& unit, const OvLogCategory& logger,
                                      const OvMesh* mesh) override;
    int valueIndex(const QString& id) override { return _lineIndex.value(id, -1); }
    // Empty ids name the new lines by their 1-based numbers. -1 leaves the
    // set as it was.
    int addValues(int count, const QStringList& ids) override;

private:
    bool loadLines(LuaTable& values, int n);

    QMap<QString, int> _propertyIndex;
    QMap<QString, int> _lineIndex;
    QList<OvValueSet*> _valueSets;
};
