#pragma once
// What the fem functions of the nonlinear and transient solvers share: the
// solver handle type, translation, and the common solver arguments.

#include "dump/OvGroupDumpItem.h"
#include "luakit/LuaSimplePtrProxy.h"
#include "process/OvpFemRun.h"
#include "solver/OvpFemSolverOptions.h"

#include <QCoreApplication>
#include <QList>

extern const char OvpFemRunSolverHandleType[];
typedef LuaSimpleTypedPtrProxy<OvGroupDumpItem, OvpFemRunSolverHandleType> OvpFemRunSolverHandle;

inline QString ovpFemRunTr(const char* text)
{
    return QCoreApplication::translate("OvpFemRun", text);
}

// The step value at argument 2 of callName: a finite number, and not below
// 0 when it is a time increment; raises the Lua error otherwise.
double ovpFemRunStepArgument(lua_State* L, const char* callName, bool timeIncrement);

// Physics (argument 1), numerical solver (2) and options (3) of a call;
// raises the Lua error of a bad argument.
struct OvpFemRunSolverArguments
{
    OvpFemRunSolverArguments(lua_State* L, OvSimulationData* simulationData, const char* callName)
    {
        OvpFemRun::parseSolverParameters(L, simulationData, QString::fromLatin1(callName), mesh, physics, numSolver,
                                         &options);
    }
    OvpFemSolverOptions options;
    OvElementMesh* mesh = nullptr;
    QList<OvpFemPhysics*> physics;
    OvNumSolver* numSolver = nullptr;
};
