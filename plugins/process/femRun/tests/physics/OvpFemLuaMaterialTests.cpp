// Lua user materials: the description read from a metadataMap, and calls
// of the material's Lua function with its input tables filled on demand.

#include "OvpFemPhysicsTestFixture.h"

#include "materials/OvpFemPhysicsCommonLuaMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"

#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvPluginData.h"

#include "OvLuaMatrix.h"

namespace {

using LuaMaterial = OvpFemPhysicsCommonLuaMaterial<OvpFemPhysicsCommonMaterial>;
using Imp = OvpFemPhysicsCommonLuaMaterialImp;

// The plugin data the factory's creation function wraps.
OvPluginData*& currentData()
{
    // Not an owner: SetUp() points it at the new test's plugin data before the physics loads and
    // createUser() reads it.
    static OvPluginData* data = nullptr;
    return data;
}

OvpFemPhysicsCommonMaterial* createUser(OvSimulationData*, int index, const QString& name, const OvLogCategory& logger)
{
    return new LuaMaterial(currentData(), index, name, logger);
}

// f reads E and extra.x twice, so a repeated read must give the same value, and the test can count
// how often the getter ran. prefilled uses rawget, which bypasses metamethods: it sees x only if x
// is already stored in the table before the function starts. The remaining functions each provoke
// one error or warning, apart from shapes, which returns the shape values.
const char* const kMaterial = R"(
return {
  metadataMap = {
    properties = { { id = 'E', dim = 's' }, { id = 'v', dim = 2, required = false } },
    gaussAttributes = { { id = 's', history = 2 }, { id = 'm', dim = '2x2' },
                        { id = 'old', refid = 's', state = 1 } },
  },
  f = function(input, output)
    local E = input.properties.E
    local again = input.properties.E
    output.gaussAttributes.s = E * (input.geometry.ip + 1)
    output.result = { E = again, id = input.geometry.elemId, type = input.geometry.type }
    if input.extra then output.result.x = input.extra.x + input.extra.x end
  end,
  prefilled = function(input, output) output.result = { had = rawget(input.extra, 'x') ~= nil } end,
  unknown = function(input, output) local z = input.properties.zz end,
  broken = function(input, output) error('no good') end,
  shapes = function(input, output) output.result = { N = input.geometry.N } end,
  stray = function(input, output) output.gaussAttributes.nope = 1 end,
  wrong = function(input, output) output.gaussAttributes.m = 3 end,
}
)";

// Loads one Lua material on three cells, two from makeMesh() and a quad4 added as cell 2. The mesh
// has an attribute for E but none for the optional property v.
class LuaMaterialTest : public FemPhysicsTest
{
protected:
    void SetUp() override
    {
        makeMesh(2);
        _mesh->addCell(OV_QUAD4, {0, 1, 4, 3});
        _mesh->addCellAttributeSet(new OvValueInfo("E", "E", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1));
        {
            std::unique_ptr<OvCellAccessor> e(_mesh->cellAttributeAccessor("E", Unit(), physicsLogger()));
            // Cells 0, 1 and 2 get E = 10, 20 and 30, so a value read from the wrong cell shows
            // up.
            for (int c = 0; c < 3; ++c)
                ASSERT_TRUE(e->accessor()->setScalarValue(c, 10.0 * (c + 1)));
        }
        QString error;
        // With an empty stack the table that the script returns is at index 1, where toVariant()
        // reads it.
        _lua.setTop(0);
        ASSERT_TRUE(_lua.runScriptStr(QString(kMaterial), QString(), "material", error)) << error.toStdString();
        QVariant def = _lua.toVariant(LuaEnv::KeepOnStack, 1);
        LuaEnv::clearReferences(def, true, false, true);
        _data.reset(new OvPluginData(def.toMap()));
        currentData() = _data.get();
        // Registered as the default, so load() needs no material name.
        _factory.registerMaterial(0, "user", createUser, true);
        newPhysics(&_factory);
        describe("materialTable", "materials");
        ASSERT_TRUE(load()) << logged().join('\n').toStdString();
        _material = static_cast<LuaMaterial*>(_physics->materialList().value(0));
        ASSERT_NE(_material, nullptr);
    }

    // Calls method on element cell at ip; the output table's "result" fields.
    QVariantMap call(const char* method, int cell, int ip, bool* ok, const char* extra = nullptr,
                     const arma::Col<double>* coord = nullptr)
    {
        // The fixture itself goes along as the getter's context, and countingGetter() casts it
        // back. Without extra both the name and the getter are null.
        Imp::CallData* d = _material->prepareUserMethodCall(method, _mesh->testCell(cell), ip, coord, extra,
                                                            extra ? &countingGetter : nullptr, nullptr, this);
        EXPECT_NE(d, nullptr);
        // EXPECT_NE does not stop the function, so null needs its own exit. *ok keeps its old
        // value in that case.
        if (!d)
            return {};
        *ok = d->call();
        QVariant result = d->outputTable().getField("result");
        LuaEnv::clearReferences(result, false, true, false);
        QVariantMap out = result.toMap();
        if (out.contains("N")) {
            // Lua matrices stay objects: read them before the tables go.
            QString err;
            arma::Mat<double> N;
            // Fetched again from the output table, not taken from result, whose references were
            // cleared above.
            const QVariant raw = d->outputTable().getField("result").value<LuaTable>().getField("N");
            // If the conversion fails, N holds the error text instead of a matrix.
            out["N"] = Imp::fillMatrixFromVariant(N, 4, 1, raw, err) ? QVariant::fromValue(N) : QVariant(err);
        }
        // Comes after the last read of the output table.
        d->cleanup();
        return out;
    }
    // Knows the single name x and gives an invalid QVariant for others. Its 21 makes f's x + x
    // equal 42.
    static QVariant countingGetter(const QString& name, const void* context, const OvElement*, int,
                                   const arma::Col<double>*, const OvLogCategory&)
    {
        auto* self = static_cast<LuaMaterialTest*>(const_cast<void*>(context));
        if (name != QLatin1String("x"))
            return QVariant();
        ++self->_getterCalls;
        return 21.0;
    }

    // Declared before _data, so that the Lua state is destroyed after the plugin data made from
    // it.
    AutoLuaEnv _lua;
    std::unique_ptr<OvPluginData> _data;
    OvpFemPhysicsCommonMaterialFactory _factory;
    LuaMaterial* _material = nullptr;
    int _getterCalls = 0;
};

TEST_F(LuaMaterialTest, DescriptionFromTheMetadataMap)
{
    // Built from Lua tables, as a model's PluginData section gives them.
    QString error;
    _lua.setTop(0);
    ASSERT_TRUE(_lua.runScriptStr(
        QStringLiteral("return { metadataMap = { properties = {"
                       "{ id = 'a' }, { id = 'b', dim = 3 }, { id = 'c', dim = '3' }, { id = 'd', dim = 'd2xd' },"
                       "{ id = 'e', dim = { 's', 3 } }, { id = 'f', dim = 1, required = false },"
                       "{ id = 'g', required = { 'attributes', 'plasticity', 'eq', 1 } },"
                       "{ id = 'h', required = { { 'dimension', 'eq', 2 }, 'OR', { 'stateVars', 'u', 'exists' } } },"
                       "{ id = 'i', refid = 'b', state = 1 } } } }"),
        QString(), "map", error));
    QVariant def = _lua.toVariant(LuaEnv::KeepOnStack, 1);
    LuaEnv::clearReferences(def, true, false, true);
    // The material is built straight on this data, without factory or physics, as just its
    // description is tested. data is declared first and so outlives m.
    OvPluginData data(def.toMap());
    LuaMaterial m(&data, 0, "user", physicsLogger());
    const Common::ValueList list = Common::valueList(m.materialMetaDataMap()->value("properties"));
    ASSERT_EQ(list.size(), 9);
    // Writes each allowed shape as dimType:dim1:dim2, joined by commas; -1 marks a size that does
    // not apply. A number 3 and the string '3' both give 1:3:-1.
    auto dims = [](const Common::Value& v) {
        QStringList out;
        for (const Common::ValueType& t : v.types)
            out << QStringLiteral("%1:%2:%3").arg(t.dimType).arg(t.dim1).arg(t.dim2);
        return out.join(',').toStdString();
    };
    EXPECT_EQ(dims(list[0]), "0:-1:-1");
    EXPECT_EQ(dims(list[1]), "1:3:-1");
    EXPECT_EQ(dims(list[2]), "1:3:-1");
    // Symbolic sizes are stored as negative codes, here -3 for 'd2' and -2 for 'd', which cannot
    // clash with a literal size.
    EXPECT_EQ(dims(list[3]), "2:-3:-2");
    EXPECT_EQ(dims(list[4]), "0:-1:-1,1:3:-1");
    EXPECT_EQ(dims(list[5]), "1:1:-1");
    // The kinds by example: 1 when required is left out, 0 for false, 2 for a single condition and
    // 3 for two conditions joined by a word such as 'OR'.
    EXPECT_EQ(list[0].required.kind, 1);
    EXPECT_TRUE(list[0].types[0].functions);
    EXPECT_EQ(list[5].required.kind, 0);
    EXPECT_EQ(list[6].required.kind, 2);
    EXPECT_EQ(list[6].required.name, "plasticity");
    EXPECT_EQ(list[6].required.op, 0);
    EXPECT_EQ(list[6].required.value.toInt(), 1);
    // Must be an ASSERT, because left and right are dereferenced below.
    ASSERT_EQ(list[7].required.kind, 3);
    EXPECT_EQ(list[7].required.op, 8);
    EXPECT_EQ(list[7].required.left->source, "dimension");
    EXPECT_EQ(list[7].required.right->op, 6);
    // An entry with refid has no name or shape of its own. refId is the position of the entry it
    // names: 'b' is second, so 1.
    EXPECT_TRUE(list[8].name.isEmpty());
    EXPECT_TRUE(list[8].types.isEmpty());
    EXPECT_EQ(list[8].refId, 1);
    EXPECT_EQ(list[8].state, 1);
}

TEST_F(LuaMaterialTest, CallsReadInputsAndStoreOutputs)
{
    ASSERT_NE(_material->propertyAc(0), nullptr);
    // v is optional and the mesh has no such attribute: loading succeeds and the accessor is null.
    EXPECT_EQ(_material->propertyAc(1), nullptr);
    OvGaussAccessor* s = _material->gaussAttrAc(0);
    ASSERT_NE(s, nullptr);
    bool ok = false;
    const QVariantMap out = call("f", 1, 1, &ok, "extra");
    ASSERT_TRUE(ok) << logged().join('\n').toStdString();
    // Cell 1 has E = 20, and at ip 1 f stores s = 20 * (1 + 1) = 40. elemId counts from 1, so cell
    // 1 reports 2.
    EXPECT_EQ(out.value("E").toDouble(), 20.0);
    EXPECT_EQ(out.value("id").toInt(), 2);
    EXPECT_EQ(out.value("type").toString(), "tri3");
    EXPECT_EQ(out.value("x").toDouble(), 42.0);
    // x was read twice in Lua but fetched once; the second read found it in the input table.
    EXPECT_EQ(_getterCalls, 1);
    EXPECT_EQ(s->scalarValueAt(_mesh->testCell(1), 1, nullptr), 40.0);
    // The name read before is there before the next call runs.
    const QVariantMap next = call("prefilled", 0, 0, &ok, "extra");
    EXPECT_TRUE(next.value("had").toBool());
    // The second fetch was made ahead of the function, since rawget cannot trigger one.
    EXPECT_EQ(_getterCalls, 2);
    EXPECT_EQ(call("f", 0, 0, &ok).value("id").toInt(), 1);
}

TEST_F(LuaMaterialTest, ErrorsAndWarnings)
{
    // Starts as true, so a false below must come from the call. The log is emptied before each
    // call, which makes entry 0 that call's first message.
    bool ok = true;
    _log.messages.clear();
    call("unknown", 0, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(logged().value(0).contains("Error: Unknown field 'properties.zz' for user material method 'unknown' "
                                           "input data."))
        << logged().join('\n').toStdString();
    _log.messages.clear();
    call("broken", 0, 0, &ok);
    EXPECT_FALSE(ok);
    // Lua's error() puts the script position in front of the text, so the start of the message and
    // 'no good' are checked apart.
    EXPECT_TRUE(logged().value(0).startsWith("Error executing Lua material function 'broken': "));
    EXPECT_TRUE(logged().value(0).contains("no good"));
    _log.messages.clear();
    call("stray", 0, 0, &ok);
    // A bad output is logged as a warning and the call still succeeds, unlike the errors above.
    EXPECT_TRUE(ok);
    EXPECT_EQ(logged().value(0).toStdString(),
              "Lua material function 'stray' saved a value to an unkonown field: 'gaussAttributes.nope'.");
    // A number for a 2 x 2 attribute is not stored.
    _log.messages.clear();
    call("wrong", 0, 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(logged().value(0).toStdString(),
              "Lua material function 'wrong' saved a value of the wrong type or size to 'gaussAttributes.m'.");
    // A method the plugin data lacks gives null, so callers must test the pointer before call().
    EXPECT_EQ(_material->prepareUserMethodCall("none", _mesh->testCell(0), 0, nullptr), nullptr);
}

TEST_F(LuaMaterialTest, ShapeValuesAtThePoint)
{
    bool ok = false;
    // At the centre of a quad4 each shape function is (1 ± 0)(1 ± 0) / 4 = 0.25. The given
    // coordinates decide the point here, not ip 0.
    const arma::Col<double> centre{0.0, 0.0};
    const QVariantMap out = call("shapes", 2, 0, &ok, nullptr, &centre);
    ASSERT_TRUE(ok) << logged().join('\n').toStdString();
    const arma::Mat<double> N = out.value("N").value<arma::Mat<double>>();
    // Stops on an empty matrix, for which the loop below would pass without checking a value.
    ASSERT_EQ(N.n_elem, 4u);
    for (double n : N)
        EXPECT_NEAR(n, 0.25, 2.5e-13);
}

TEST(OvpFemLuaMaterialConversions, MatrixFromVariant)
{
    AutoLuaEnv lua;
    OvLuaMatrix::push(lua.state(), arma::Mat<double>(6, 6, arma::fill::zeros), physicsLogger());
    const QVariant six = lua.toVariant(LuaEnv::KeepOnStack, 1);
    arma::Mat<double> m;
    QString error;
    // The size must match exactly: a 6 x 6 matrix is refused for 3 x 3 and not cut down.
    EXPECT_FALSE(Imp::fillMatrixFromVariant(m, 3, 3, six, error));
    EXPECT_EQ(error, "Invalid dimension");
    EXPECT_TRUE(Imp::fillMatrixFromVariant(m, 6, 6, six, error));
    EXPECT_EQ(m.n_rows, 6u);
    // A plain number is no matrix and is reported as an empty value, not as a wrong size.
    EXPECT_FALSE(Imp::fillMatrixFromVariant(m, 3, 3, 2.0, error));
    EXPECT_EQ(error, "Empty value");
}

}  // namespace
