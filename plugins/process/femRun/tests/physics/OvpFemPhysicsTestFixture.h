/*
 * Builds a small model in memory and loads a physics on it from a Lua table, so that a test can
 * vary the physics description and the loaded keys separately. The order of calls matters:
 * makeMesh comes before addStateVar, which adds node values to that mesh, and newPhysics comes
 * before describe and load, which use the physics it creates. The free functions build entries for
 * the description map. Messages of the category plugin.TestFem are captured and read back with
 * logged().
 */
#pragma once
// A test physics whose description each case sets, loaded from Lua tables
// on the core's in-memory test mesh.

#include "OvpFemTestCommandLine.h"

#include "physics/OvpFemMetaTypes.h"
#include "physics/OvpFemPhysicsCommon.h"

#include "OvLogCapture.h"
#include "OvTestMesh.h"

#include "log/OvLogCategory.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueInfo.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>


using Common = OvpFemPhysicsCommon;

inline const OvLogCategory& physicsLogger()
{
    // The name has to equal the one given to _log in FemPhysicsTest, or logged() would miss the
    // messages of the physics.
    static OvLogCategory logger(QStringLiteral("plugin.TestFem"));
    return logger;
}

class TestPhysics : public OvpFemPhysicsCommon
{
public:
    explicit TestPhysics(OvSimulationData* sim, const OvpFemPhysicsCommonMaterialFactory* factory = nullptr)
        : OvpFemPhysicsCommon(sim, "phys", "Test", factory, physicsLogger())
    {
    }
    const char* pluginName() const override { return "TestFem"; }
    const char* pluginType() const override { return "test"; }
    // Returns the live member, so entries inserted after construction count at the next load. The
    // map does not exist yet while the base constructor runs.
    const QMap<QString, QVariant>* physicsMetaDataMap() const override { return &description; }
    FemResultType fillElementData(const OvElement*, OvpFemMatrixSet&, OvpFemVectorSet&) override { return FemOk; }

    using OvpFemPhysicsCommon::getUnit;
    using OvpFemPhysicsCommon::loadAdditionalPrivateData;
    using OvpFemPhysicsCommon::loadNeuralNetworkData;
    using OvpFemPhysicsCommon::loadNodeData;

    QMap<QString, QVariant> description;
};

// Coordinates in "s" cannot be given.
class UnitMesh : public OvTestMesh
{
public:
    using OvTestMesh::OvTestMesh;
    OvValueAccessor* nodeCoordAccessor(const Unit& unit, const OvLogCategory& logger) const override
    {
        return unit.name() == "s" ? nullptr : OvTestMesh::nodeCoordAccessor(unit, logger);
    }
};

inline Common::ValueType shape(int dimType, int dim1 = -1, int dim2 = -1)
{
    Common::ValueType t;
    t.dimType = dimType;
    t.dim1 = dim1;
    t.dim2 = dim2;
    return t;
}

inline Common::Value value(int id, const QString& name, QList<Common::ValueType> types,
                    Common::RequiredIf required = Common::RequiredIf(Common::RequiredIf::Always))
{
    Common::Value v;
    v.id = id;
    v.name = name;
    // The description is the name in capitals, so a message shows which of the two it prints: 'u'
    // against 'U'.
    v.description = name.toUpper();
    v.unit = QStringLiteral("m");
    v.types = types;
    v.required = required;
    return v;
}

inline Common::Attribute attribute(int id, const QString& name, int type, int dim1 = -1, const QString& unit = QString())
{
    Common::Attribute a;
    a.id = id;
    a.name = name;
    a.type = type;
    a.dim1 = dim1;
    a.unit = unit;
    return a;
}

class FemPhysicsTest : public ::testing::Test
{
protected:
    FemPhysicsTest() : _app(testArgc, argv), _sim(nullptr, nullptr, _constants, _options) {}

    // A 2-D mesh of one tri6 and n - 1 tri3 cells.
    void makeMesh(int cells = 1)
    {
        _mesh = new UnitMesh(2);
        // Node i lies at (i, i % 2), so the nodes zigzag between y = 0 and y = 1.
        for (int i = 0; i < 6; ++i)
            _mesh->addNode(i, i % 2);
        _mesh->addCell(OV_TRI6, {0, 1, 2, 3, 4, 5});
        for (int i = 1; i < cells; ++i)
            _mesh->addCell(OV_TRI3, {0, 1, 2});
        _mesh->addGroup(QStringLiteral("a"), {0});
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(_sim.modelData()->addMesh(_mesh));
    }
    // A model state variable of n components, with its node values on the mesh.
    void addStateVar(const QString& id, int n, const QString& unit = QStringLiteral("m"))
    {
        const OvDimType type = n == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR;
        ASSERT_TRUE(_sim.modelData()->addStateVar(
            new OvStateVar(new OvValueInfo(id, id, Unit(unit), OV_VK_NODE_STATE_VARIABLE, type, n, 1))));
        ASSERT_TRUE(_mesh->addNodeValueSet(new OvValueInfo(id, id, Unit(unit), OV_VK_NODE_STATE_VARIABLE, type, n, 1),
                                           -1, -1));
    }
    void describe(const QString& key, const QVariant& v) { _physics->description.insert(key, v); }
    void newPhysics(const OvpFemPhysicsCommonMaterialFactory* factory = nullptr)
    {
        // Replaces any earlier physics together with its description, so describe calls must
        // follow. Describing a default key again overwrites it.
        _physics.reset(new TestPhysics(&_sim, factory));
        describe("dimension", 2);
        describe("cellTypes", QVariant::fromValue(Common::IntList{OV_TRI3, OV_TRI6, OV_QUAD4}));
    }
    // Loads from a Lua table constructor; the mesh key defaults to the test
    // mesh, the physics to the fixture's.
    bool load(const QString& fields = QString(), OvpFemPhysics* physics = nullptr)
    {
        QString error;
        // Empties the Lua stack so that the table returned by the script lands at index 1, where
        // LuaTable reads it below.
        _env.setTop(0);
        // The given fields are copied over the default, so mesh = 'x' replaces testMesh. Writing
        // mesh = nil does not remove it, because pairs skips nil entries.
        const QString code = QStringLiteral("local t = { mesh = 'testMesh' } for k, v in pairs({%1}) do t[k] = v end "
                                            "return t")
                                 .arg(fields);
        EXPECT_TRUE(_env.runScriptStr(code, QString(), "table", error)) << error.toStdString();
        LuaTable table(&_env, 1);
        return (physics ? physics : _physics.get())->loadPrivateData(table);
    }
    QStringList logged() const { return _log.texts(); }

    // QCoreApplication keeps using argc and argv, so argv is declared before _app and outlives it.
    // _constants and _options likewise precede _sim, whose constructor takes them.
    char* argv[2] = {testArg0, nullptr};
    QCoreApplication _app;
    QVariantMap _constants;
    QVariantMap _options;
    OvSimulationData _sim;
    UnitMesh* _mesh = nullptr;
    AutoLuaEnv _env;
    // Declared after _sim and _env, so it is destroyed before the model and the Lua state it was
    // loaded from.
    std::unique_ptr<TestPhysics> _physics;
    OvLogCapture _log{"plugin.TestFem"};
};

