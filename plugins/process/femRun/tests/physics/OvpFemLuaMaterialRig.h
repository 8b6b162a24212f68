/*
 * Sets up a Lua material on a row of cells and runs it at four points per cell from several
 * threads. The Rig constructor works in a fixed order, as each stage uses the one before: mesh and
 * cell attributes, Lua states, plugin data, then the physics that creates the material. The plugin
 * data reaches the creation function through currentData(), which must be set before the physics
 * loads. After that run() splits the cells among tasks that share one failure counter, and the
 * stored s can be compared with expected().
 */
#pragma once
// A Lua user material on a row of quad4 cells, set up for worker threads:
// a thread manager, one Lua state and function copy per worker, and a
// physics whose single material wraps the plugin data. Shared by the
// threaded test and the benchmark.

#include "materials/OvpFemPhysicsCommonLuaMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "physics/OvpFemPhysicsCommon.h"

#include "OvTestMesh.h"

#include "log/OvLogCategory.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvPluginData.h"
#include "model/OvSimulationData.h"
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaFunction.h"
#include "luakit/LuaTable.h"

#include <qtaux/QtHardwareInfo.h>

#include <atomic>
#include <memory>
#include <vector>

namespace OvpFemLuaMaterialRig {

using LuaMaterial = OvpFemPhysicsCommonLuaMaterial<OvpFemPhysicsCommonMaterial>;

inline const OvLogCategory& rigLogger()
{
    static OvLogCategory logger(QStringLiteral("plugin.FemRig"));
    return logger;
}

// s = E (1 - nu) / ((1 + nu) (1 - 2 nu)) (ip + 1): the constrained modulus,
// scaled by the point so that each point's value is its own.
const char* const kMaterial = R"(
return {
  metadataMap = { properties = { { id = 'E' }, { id = 'nu' } }, gaussAttributes = { { id = 's' } } },
  f = function(input, output)
    local p = input.properties
    output.gaussAttributes.s = p.E * (1 - p.nu) / ((1 + p.nu) * (1 - 2 * p.nu)) * (input.geometry.ip + 1)
  end,
}
)";

// The same formula as in kMaterial, so the two must change together. For E = 2, nu = 0.25 and ip =
// 1 it gives 2 * 0.75 / (1.25 * 0.5) * 2 = 4.8.
inline double expected(double E, double nu, int ip) { return E * (1 - nu) / ((1 + nu) * (1 - 2 * nu)) * (ip + 1); }

// Carries the plugin data to createUser(), whose signature has no parameter for it. It holds a
// plain pointer and owns nothing; a second Rig overwrites it, so it refers to the last one built.
inline OvPluginData*& currentData()
{
    static OvPluginData* data = nullptr;
    return data;
}

inline OvpFemPhysicsCommonMaterial* createUser(OvSimulationData*, int index, const QString& name,
                                                const OvLogCategory& logger)
{
    return new LuaMaterial(currentData(), index, name, logger);
}

class RigPhysics : public OvpFemPhysicsCommon
{
public:
    RigPhysics(OvSimulationData* sim, const OvpFemPhysicsCommonMaterialFactory* factory)
        : OvpFemPhysicsCommon(sim, "rig", "", factory, rigLogger())
    {
        // Filled in the body because _description does not exist yet while the base constructor
        // runs. physicsMetaDataMap() hands out its address, so the map lives as long as the
        // physics.
        _description.insert("dimension", 2);
        _description.insert("cellTypes", int(OV_QUAD4));
        _description.insert("materialTable", "materials");
    }
    const char* pluginName() const override { return "FemRig"; }
    const char* pluginType() const override { return "rig"; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override { return &_description; }
    // Adds nothing to the matrices or vectors: the rig calls the material directly and never
    // assembles.
    FemResultType fillElementData(const OvElement*, OvpFemMatrixSet&, OvpFemVectorSet&) override { return FemOk; }

private:
    QMap<QString, QVariant> _description;
};

// The material at every integration point of a range of cells.
class PointsTask : public OvThreadTask
{
public:
    // The range is half open, first to last - 1. The pointers are borrowed, and failures points to
    // a local of Rig::run(), so the tasks must finish before run() returns.
    PointsTask(const LuaMaterial* material, const OvCellMesh* mesh, int first, int last, std::atomic<int>* failures)
        : _material(material), _mesh(mesh), _first(first), _last(last), _failures(failures)
    {
    }
    OvThreadTaskResult run(const OvThread*) override
    {
        for (int c = _first; c < _last; ++c) {
            const auto* e = static_cast<const OvElement*>(_mesh->cell(c));
            for (int ip = 0; ip < 4; ++ip) {
                auto* d = _material->prepareUserMethodCall("f", e, ip, nullptr);
                // A failed point is counted and the loop goes on. The task itself still reports
                // success, so the counter is the one place where a Lua failure shows.
                if (!d || !d->call())
                    ++*_failures;
                // Also needed after a failed call; just a null result has nothing to clean up.
                if (d)
                    d->cleanup();
            }
        }
        return OvTaskSuccess;
    }

private:
    const LuaMaterial* _material;
    const OvCellMesh* _mesh;
    int _first;
    int _last;
    std::atomic<int>* _failures;
};

// Reports as many processors as threads, whatever the host has.
inline QtHardwareInfo hardware(int threads)
{
    QtHardwareInfo hw;
    hw.numLogicalProcessors = threads;
    hw.numPhysicalProcessors = threads;
    hw.cacheLineSize = 64;
    return hw;
}

struct Rig {
    // cells quad4 cells in a row; E = cell + 1, nu = 0.25.
    Rig(int threads, int cells)
        : hw(hardware(threads)), manager(&hw, QVariant(threads)), sim(nullptr, nullptr, constants, options)
    {
        mesh = new OvTestMesh(2);
        // Column i adds node 2i at the bottom and 2i + 1 at the top. Cell c therefore runs
        // counter-clockwise through 2c, 2c + 2, 2c + 3, 2c + 1; cell 0 is 0, 2, 3, 1.
        for (int i = 0; i <= cells; ++i) {
            mesh->addNode(i, 0);
            mesh->addNode(i, 1);
        }
        for (int c = 0; c < cells; ++c)
            mesh->addCell(OV_QUAD4, {2 * c, 2 * c + 2, 2 * c + 3, 2 * c + 1});
        sim.modelData()->addMesh(mesh);
        for (const char* id : {"E", "nu"})
            mesh->addCellAttributeSet(new OvValueInfo(id, id, Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1));
        std::unique_ptr<OvCellAccessor> E(mesh->cellAttributeAccessor("E", Unit(), rigLogger()));
        std::unique_ptr<OvCellAccessor> nu(mesh->cellAttributeAccessor("nu", Unit(), rigLogger()));
        for (int c = 0; c < cells; ++c) {
            E->accessor()->setScalarValue(c, c + 1.0);
            nu->accessor()->setScalarValue(c, 0.25);
        }

        QString error;
        // An early return here or in the worker loop leaves loaded false and material null.
        if (!main.runScriptStr(QString(kMaterial), QString(), "material", error))
            return;
        QVariant def = main.toVariant(LuaEnv::KeepOnStack, 1);
        LuaEnv::clearReferences(def, true, false, true);
        // Function copies are numbered from 1, while the workers vector counts from 0, hence t - 1
        // below.
        for (int t = 1; t <= threads; ++t) {
            workers.emplace_back(new AutoLuaEnv);
            LuaEnv& lua = *workers.back();
            if (!lua.runScriptStr(QString(kMaterial), QString(), "material", error))
                return;
        }
        data.reset(new OvPluginData(def.toMap()));
        for (int t = 1; t <= threads; ++t) {
            LuaTable table(workers[size_t(t - 1)].get(), 1);
            auto* copy = new LuaFunction(table.getField("f").value<LuaFunction>());
            copy->makeRef();
            data->setLuaFunction("f", t, copy);
        }
        currentData() = data.get();
        // Registered as the default type, because the table loaded below names a mesh and no
        // materials.
        factory.registerMaterial(0, "user", createUser, true);
        physics.reset(new RigPhysics(&sim, &factory));
        // Drops the material table from the stack, so that the table returned next lands at index
        // 1, where LuaTable looks for it.
        main.setTop(0);
        main.runScriptStr(QStringLiteral("return { mesh = 'testMesh' }"), QString(), "table", error);
        LuaTable table(&main, 1);
        loaded = physics->loadPrivateData(table);
        material = loaded ? static_cast<const LuaMaterial*>(physics->materialList().value(0)) : nullptr;
    }

    // Every point of every cell, split into one task per thread; false when
    // a call failed.
    bool run(int threads)
    {
        std::atomic<int> failures{0};
        const int cells = mesh->numCells();
        const int tasks = std::max(threads, 1);
        // Integer division leaves no gap and no overlap: 10 cells in 4 tasks give 0-2, 2-5, 5-7
        // and 7-10, ends excluded. With threads = 0 there is one task for the whole row.
        for (int t = 0; t < tasks; ++t)
            manager.addTask(new PointsTask(material, mesh, t * cells / tasks, (t + 1) * cells / tasks, &failures), 0);
        return manager.runTasks(threads) == OvTaskSuccess && failures.load() == 0;
    }

    // Declaration order matters: manager takes the address of hw, and sim takes constants and
    // options, so those three come first.
    QVariantMap constants;
    QVariantMap options;
    QtHardwareInfo hw;
    OvThreadManager manager;
    OvSimulationData sim;
    OvTestMesh* mesh = nullptr;
    AutoLuaEnv main;
    // The states outlive the plugin data that refers to them.
    std::vector<std::unique_ptr<AutoLuaEnv>> workers;
    std::unique_ptr<OvPluginData> data;
    OvpFemPhysicsCommonMaterialFactory factory;
    std::unique_ptr<RigPhysics> physics;
    const LuaMaterial* material = nullptr;
    // Check this before run(), which passes material to the tasks without a test for null.
    bool loaded = false;
};

}  // namespace OvpFemLuaMaterialRig
