#pragma once
// Base of property sets: named properties (value definitions) and a number
// of property-value sets, one per material, each with an id and one value
// per property. Queries run concurrently on worker threads once built.

#include "plugin/OvPluginObject.h"

#include <QString>
#include <QStringList>

class OvMesh;
class OvValueAccessor;
class OvValueInfo;
class Unit;

class OvPropertySet : public OvPluginObject
{
public:
    OvPropertySet(OvSimulationData* simulationData, const QString& id, const QString& description,
                  const OvLogCategory& logger);
    OvPropertySet(const OvPropertySet&) = default;

    const char* pluginCategory() const override { return "PropertySet"; }
    // The base lines, the property and value counts and every property's
    // definition.
    void printParameters(const OvLogCategory& logger) override;

    virtual int numProperties() = 0;
    virtual int numValues() = 0;
    virtual QStringList propertyIds() = 0;
    // In index order.
    virtual QStringList valueIds() = 0;
    // Null for an unknown id.
    virtual const OvValueInfo* propertyInfo(const QString& id) = 0;
    // A new accessor (owned by the caller) of the property's values by
    // value-set index in unit, or null.
    virtual OvValueAccessor* propertyAccessor(const QString& id, const Unit& unit, const OvLogCategory& logger,
                                              const OvMesh* mesh) = 0;
    // -1 for an unknown id.
    virtual int valueIndex(const QString& id) = 0;
    // Appends count value sets and returns the index of the first; -1 when
    // the set cannot grow (the default).
    virtual int addValues(int count, const QStringList& ids);
    // One table row per value set, one column per property.
    virtual void printValues(const OvLogCategory& logger);
};
