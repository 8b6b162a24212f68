#pragma once
// Base of process objects: a process set ("fem", "mm", ...) whose Lua
// functions the solution script calls.

#include "plugin/OvPluginObject.h"

#include <QStringList>

class OvProcess : public OvPluginObject
{
public:
    OvProcess(OvSimulationData* simulationData, const QString& id, const QString& description,
              const OvLogCategory& logger);
    OvProcess(const OvProcess&) = default;

    const char* pluginCategory() const override { return "Process"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    // The base lines, then one line per function name.
    void printParameters(const OvLogCategory& logger) override;

    // Fills table with the process's Lua functions.
    virtual void loadFunctions(LuaTable& table) = 0;
    virtual QStringList functionList() = 0;
};
