#pragma once
// What the transient and nonlinear solver tests and benchmarks share: a
// simulation with a bar of bar2 elements and its state variable T, and the
// fem functions in a Lua state.

#include "OvpFemTestSupport.h"

#include "dump/OvGroupDumpItem.h"
#include "dump/OvStateDump.h"
#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"
#include "model/OvSolutionData.h"
#include "process/OvpFemRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <initializer_list>
#include <memory>

class BarRig
{
public:
    BarRig() : _app(_argc, _argv), _sim(nullptr, nullptr, _constants, _options) { _sim.init(); }
    ~BarRig()
    {
        _physicsObject.reset();
        delete _sim.threadManager();
    }

    // n bar2 elements over [0, L] with state variable T; the T base dof.
    int makeBarMesh(int n, double L)
    {
        _n = n;
        _L = L;
        _mesh = new SimMesh(1, &_sim);
        _sim.modelData()->addMesh(_mesh);
        for (int i = 0; i <= n; ++i)
            _mesh->addNode(L * i / n, 0.0);
        for (int i = 0; i < n; ++i)
            _mesh->addCell(OV_BAR2, {i, i + 1});
        auto info = [] { return new OvValueInfo("T", "T", Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1); };
        _sim.modelData()->addStateVar(new OvStateVar(info()));
        _mesh->addNodeValueSet(info(), -1, -1);
        return _sim.modelData()->stateVars().value("T")->baseDof();
    }
    template <class P>
    P* setPhysics(P* p)
    {
        _physicsObject.reset(p);
        _list = {p};
        return p;
    }
    void clearModel()
    {
        _physicsObject.reset();
        _sim.modelData()->clear();
    }
    // A memory dump of item, saved once.
    std::unique_ptr<OvStateDump> savedDump(OvGroupDumpItem* item)
    {
        std::unique_ptr<OvStateDump> dump(new OvStateDump(&_sim));
        dump->setMode(OvDumpMemory);
        const bool ok = dump->addGroupItem(item, -1) >= 0 && dump->init() && dump->save();
        return ok ? std::move(dump) : nullptr;
    }
    OvSimulationData* sim() { return &_sim; }
    SimMesh* mesh() const { return _mesh; }
    const QList<OvpFemPhysics*>& list() const { return _list; }
    double nodeT(int node) const
    {
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        return *acc->value(node);
    }

protected:
    int _argc = 1;
    char _arg0[16] = "orvaSolverTest";
    char* _argv[2] = {_arg0, nullptr};
    QCoreApplication _app;
    QVariantMap _constants;
    QVariantMap _options;
    OvSimulationData _sim;
    SimMesh* _mesh = nullptr;
    std::unique_ptr<OvpDiffusionTestPhysics> _physicsObject;
    QList<OvpFemPhysics*> _list;
    int _n = 0;
    double _L = 1.0;
};

// A Lua state whose global fem is the table of a process object over the
// solution data of sim, with the physics given and a dense solver "dense".
class FemScript
{
public:
    struct Refusal
    {
        const char* script;
        const char* message;
    };

    FemScript(OvSimulationData* sim, OvPhysics* physics) : _fem(sim, "fem", QString(), solverLogger())
    {
        sim->solutionData()->addPhysics(physics);
        sim->solutionData()->addNumSolver(new DenseTestSolver(sim));
        LuaTable table(&_env);
        _fem.loadFunctions(table);
        lua_setglobal(_env.state(), "fem");
    }
    bool run(const char* script) { return _env.runScriptStr(QString::fromLatin1(script), QString(), error); }
    // Each script fails with an error ending in its message.
    void expectRefused(std::initializer_list<Refusal> refusals)
    {
        for (const Refusal& r : refusals) {
            EXPECT_FALSE(run(r.script)) << r.script;
            EXPECT_TRUE(error.endsWith(QString::fromLatin1(r.message))) << error.toStdString();
        }
    }

    QString error;

private:
    OvpFemRun _fem;
    AutoLuaEnv _env;
};
