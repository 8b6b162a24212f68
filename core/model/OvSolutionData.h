#pragma once
// The registry of what the solution needs: numerical solvers and physics by
// id (owned), the process sets with the plugin that provides each, and the
// model's main script function.

#include "luakit/LuaFunction.h"

#include <QMap>
#include <QString>

class OvLogCategory;
class OvNumSolver;
class OvPhysics;

class OvSolutionData
{
public:
    OvSolutionData() = default;
    ~OvSolutionData();
    OvSolutionData(const OvSolutionData&) = delete;
    OvSolutionData& operator=(const OvSolutionData&) = delete;

    // Registration by id: false for a taken id, and the object stays the
    // caller's; otherwise the registry owns it.
    bool addNumSolver(OvNumSolver* solver);
    bool addPhysics(OvPhysics* physics);
    // False, with the first registration kept, for a taken type name.
    bool addProcessSet(const QString& typeName, const QString& pluginName);

    void setMainScript(const LuaFunction& script) { _mainScript = script; }
    LuaFunction& mainScript() { return _mainScript; }

    const QMap<QString, QString>& processSetMap() const { return _processSets; }
    const QMap<QString, OvPhysics*>& physics() const { return _physics; }
    const QMap<QString, OvNumSolver*>& numSolvers() const { return _numSolvers; }

    void clear();
    void printInfo(const OvLogCategory& logger) const;

private:
    void destroyAll();

    LuaFunction _mainScript;
    QMap<QString, QString> _processSets;
    QMap<QString, OvPhysics*> _physics;
    QMap<QString, OvNumSolver*> _numSolvers;
};
