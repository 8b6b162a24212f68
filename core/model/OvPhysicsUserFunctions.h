#pragma once
// Base of the plugin objects that implement native user functions. One
// object exists per plugin and mesh; the evaluator creates it through the
// plugin's factory (category "Physics", type "userFunctions").

#include "model/OvUserFunctionCall.h"
#include "plugin/OvPluginObject.h"

#include <QStringList>

class OvMesh;

class OvPhysicsUserFunctions : public OvPluginObject
{
public:
    OvPhysicsUserFunctions(OvSimulationData* simulationData, const QString& id, const QString& description,
                           const OvLogCategory& logger);
    OvPhysicsUserFunctions(const OvPhysicsUserFunctions&) = default;

    const char* pluginCategory() const override { return "Physics"; }
    const char* pluginType() const override { return "userFunctions"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    // The base lines, then "  name" per implemented function.
    void printParameters(const OvLogCategory& logger) override;

    virtual QStringList functionList() = 0;
    // The callable of a function name; empty when it is not implemented.
    virtual OvUserFunctionCall findFunction(const QString& name) = 0;

    void setMesh(const OvMesh* mesh) { _mesh = mesh; }

protected:
    const OvMesh* mesh() const { return _mesh; }

private:
    const OvMesh* _mesh = nullptr;
};
