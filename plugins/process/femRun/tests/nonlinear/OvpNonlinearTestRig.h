#pragma once
// What the transient and nonlinear solver tests and benchmarks share: a
// simulation with a bar of bar2 elements and its state variable T, and the
// fem functions in a Lua state.

#include "OvpFemTestSupport.h"
#include "OvpNonlinearTestPhysics.h"

#include "dump/OvGroupDumpItem.h"
#include "dump/OvStateDump.h"
#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"
#include "model/OvSolutionData.h"
#include "process/OvpFemRun.h"
#include "solver/OvpFemSolverOptions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

// A bar mesh whose elements keep a stress and a strain: the values the
// last evaluation wrote and those of the state that saveState accepted.
class HistoryBarMesh : public SimMesh
{
public:
    using SimMesh::SimMesh;
    bool saveState(OvValueSet::SaveStateMode mode, const OvLogCategory& logger) override
    {
        old = current;
        return SimMesh::saveState(mode, logger);
    }
    struct State
    {
        std::vector<double> stress, strain;
    };
    State current, old;
};

class BarRig
{
public:
    BarRig() : _app(_argc, _argv), _sim(nullptr, nullptr, _constants, _options) { _sim.init(); }
    ~BarRig()
    {
        _physicsObject.reset();
        delete _sim.threadManager();
    }

    // n bar2 elements over [0, L] with state variable T, in mesh when given
    // (owned by the model), the history of a HistoryBarMesh zero; the T base dof.
    int makeBarMesh(int n, double L, SimMesh* mesh = nullptr)
    {
        _n = n;
        _L = L;
        _mesh = mesh ? mesh : new SimMesh(1, &_sim);
        if (auto* history = dynamic_cast<HistoryBarMesh*>(_mesh)) {
            history->current.stress.assign(n, 0.0);
            history->current.strain.assign(n, 0.0);
            history->old = history->current;
        }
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
        _list.clear();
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
    void setSine(int mode)
    {
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        for (int i = 0; i <= _n; ++i) {
            const double v = i == 0 || i == _n ? 0.0 : std::sin(mode * M_PI * i / _n);
            acc->setValue(i, &v);
        }
    }
    // The discrete eigenvalue of the sine mode p: (6a/h^2)(1 - cos q)/(2 + cos q), q = p pi h / L.
    double lambdaH(double alpha, int mode) const
    {
        const double h = _L / _n, q = mode * M_PI / _n;
        return 6.0 * alpha / (h * h) * (1.0 - std::cos(q)) / (2.0 + std::cos(q));
    }
    // Largest deviation of the nodes from amplitude * sin(mode pi x / L).
    double sineError(double amplitude, int mode)
    {
        double e = 0.0;
        for (int i = 0; i <= _n; ++i)
            e = std::max(e, std::abs(nodeT(i) - amplitude * std::sin(mode * M_PI * i / _n)));
        return e;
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

// The nonlinear test physics on a bar, and the options of its static steps.
class NonlinearRig : public BarRig
{
public:
    void makeBar(int n, double L, OvpNonlinearTestPhysics::Law law, double k, double parameter, double s)
    {
        const int base = makeBarMesh(n, L);
        _physics = setPhysics(new OvpNonlinearTestPhysics(&_sim, "heat", _mesh, base, law, k, parameter, s));
    }
    // The spring between a fixed node 0 and node 1 under the force P.
    void makeSpring(double k, double a, double P)
    {
        makeBar(1, 1.0, OvpNonlinearTestPhysics::Spring, k, a, 0.0);
        _physics->fixed = {{0, 0.0}};
        _physics->forces = {{1, P}};
    }
    static OvpFemSolverOptions options(int increments, int iterations, int mode = 0)
    {
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.incrementsStrategy = increments;
        o.iterationsStrategy = iterations;
        o.newtonRaphsonMode = mode;
        o.tolerance = {1e-10};
        o.iterationsMax = 30;
        return o;
    }

protected:
    DenseTestSolver _numSolver{&_sim};
    OvpNonlinearTestPhysics* _physics = nullptr;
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
