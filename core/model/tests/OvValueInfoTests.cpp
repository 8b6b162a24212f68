/*
 * Tests how value definitions are read from Lua tables, which defaults and limits apply, and how
 * definitions are copied and printed. load() runs a table literal in the fixture's Lua environment
 * and passes the result to loadFromTable() with a chosen kind, since the kind decides which keys
 * count. printed() captures the one-line summary of a definition, which shows at once what was
 * kept from the table. Enumeration texts are checked separately, without Lua.
 */
#include "model/OvValueInfo.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include "OvLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class ValueInfoTest : public ::testing::Test
{
protected:
    std::unique_ptr<OvValueInfo> load(const char* table, OvValueSetKind kind = OV_VK_NODE_ATTRIBUTE)
    {
        QString error;
        EXPECT_TRUE(lua.runScriptStr(QStringLiteral("t = ") + QString::fromLatin1(table), QString(), error))
            << qPrintable(error);
        LuaTable t = lua.getGlobal("t").value<LuaTable>();
        // Takes ownership of the new definition. An exception from loadFromTable() passes through
        // to the caller, which the tests of refused sizes depend on.
        return std::unique_ptr<OvValueInfo>(OvValueInfo::loadFromTable(t, kind));
    }

    QString printed(const OvValueInfo& info)
    {
        // The capture has to exist before print() and name the same log category as logger.
        // value(0) gives an empty string if nothing was logged, so the comparison fails instead of
        // reading past the list.
        OvLogCapture capture("test.info");
        info.print(logger, InfoLevel);
        return capture.texts().value(0);
    }

    AutoLuaEnv lua;
    OvLogCategory logger{QStringLiteral("test.info")};
};

}  // namespace

TEST_F(ValueInfoTest, MinimalTableTakesTheDefaults)
{
    auto info = load("{ id = 'temp' }");
    EXPECT_EQ(info->id(), QStringLiteral("temp"));
    EXPECT_TRUE(info->isScalar());
    EXPECT_EQ(info->storageType(), OV_STORAGE_DOUBLE);
    EXPECT_EQ(info->allocMode(), OV_ALLOC_AUTO);
    // -1 means no history.
    EXPECT_EQ(info->history(), -1);
    EXPECT_EQ(info->formatStr(), QStringLiteral("12.2f"));
    EXPECT_EQ(info->defScalarValue(), 0.0);
    EXPECT_EQ(info->tagInfo(), nullptr);
    // The summary ends in a blank even when no bracketed options follow.
    EXPECT_EQ(printed(*info), QStringLiteral("temp() [] - scalar "));
}

// A size no mesh could ever hold fails before its defaults are made.
TEST_F(ValueInfoTest, SizeBeyondTheMachineIsRefused)
{
    try {
        // 100000 x 100000 is 10^10 components; at 16 bytes each that is 1.6 * 10^11 bytes, or
        // 152588 MB of 2^20 bytes.
        load("{ id = 'm', dim = '100000x100000' }");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to allocate 152588 MB for the values of 'm'.");
    }
    EXPECT_EQ(load("{ id = 'v', dim = '300x300' }")->size(), 90000);
}

// A state variable beyond the dofs of a node fails at once, whatever the
// machine's memory: 10^9 components would take 8 GB for its defaults alone.
TEST_F(ValueInfoTest, StateVariableBeyondTheNodeDofsIsRefused)
{
    try {
        load("{ id = 'big', dim = 1e9 }", OV_VK_NODE_STATE_VARIABLE);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "State variable 'big' has 1000000000 components: a node holds at most 64 degrees of freedom.");
    }
    // 64 is the largest size accepted, so the limit itself is still valid.
    EXPECT_EQ(load("{ id = 'u', dim = 64 }", OV_VK_NODE_STATE_VARIABLE)->size(), 64);
    // In a list, the definitions made before it go too (the leak checker
    // of the sanitizer tree sees any left behind).
    QString error;
    ASSERT_TRUE(lua.runScriptStr("l = {{ id = 'a' }, { id = 'big', dim = 1e9 }}", QString(), error)) << qPrintable(error);
    LuaTable list = lua.getGlobal("l").value<LuaTable>();
    EXPECT_THROW(OvValueInfo::loadFromTableList(list, OV_VK_NODE_STATE_VARIABLE), std::runtime_error);
}

TEST_F(ValueInfoTest, KeysOfTheModelFile)
{
    auto v = load("{ id = 'u', unit = 'm', description = 'displ', dim = 3, type = 'int16', history = true, "
                  "format = '10.3e', defVal = 5, allocMode = 'full', affectedNodes = 'both', functions = true }");
    EXPECT_EQ(v->dimTypeStr(), QStringLiteral("vector(3)"));
    EXPECT_EQ(v->storageType(), OV_STORAGE_INT16);
    // The key takes a boolean or a number: true is stored as 0, 3 stays 3, and the number 0 means
    // no history and is stored as -1.
    EXPECT_EQ(v->history(), 0);
    // The format '10.3e' is split into width 10, precision 3 and the letter e.
    EXPECT_EQ(v->fieldWidth(), 10);
    EXPECT_EQ(v->precision(), 3);
    EXPECT_EQ(v->format(), 'e');
    // A single number as default is spread over all components.
    EXPECT_EQ(std::vector<double>(v->defValue(), v->defValue() + 3), (std::vector<double>{5, 5, 5}));
    EXPECT_EQ(printed(*v), QStringLiteral("u(m) [displ] - vector(3) [functions=true, type='int16', allocMode='full', "
                                          "history=true, affectedNodes='both']"));

    // 'g' alone is not an accepted format, so the definition keeps the default 12.2f.
    auto m = load("{ id = 'k', dim = '2x3', history = 3, format = 'g' }");
    EXPECT_EQ(m->dimTypeStr(), QStringLiteral("matrix(2,3)"));
    EXPECT_EQ(m->history(), 3);
    EXPECT_EQ(m->formatStr(), QStringLiteral("12.2f"));
    EXPECT_EQ(load("{ id = 'h', history = 0 }")->history(), -1);

    // Rule sets count from 1 in the table and in print, but from 0 in the object: 2 is stored as 1
    // and printed as 2 again. Without the key it is 0.
    auto g = load("{ id = 'g', ruleSet = 2 }", OV_VK_GAUSS_ATTRIBUTE);
    EXPECT_EQ(g->ruleSet(), 1);
    EXPECT_TRUE(printed(*g).endsWith(QStringLiteral("[ruleSet=2]")));
    EXPECT_EQ(load("{ id = 'g' }", OV_VK_GAUSS_ATTRIBUTE)->ruleSet(), 0);
    // Only node-based kinds keep affectedNodes.
    EXPECT_EQ(load("{ id = 'c', affectedNodes = 'ghost' }", OV_VK_CELL_ATTRIBUTE)->affectedNodes(), OV_AFFECTED_GEOMETRY);
}

TEST_F(ValueInfoTest, ConstantsNameScalarDefaultsOnly)
{
    // For a scalar, a string default is first looked up among the constants: 'wet' becomes 1 and
    // is not taken for a function name.
    auto s = load("{ id = 's', defVal = 'wet', constMap = { dry = 0, wet = 1 } }");
    EXPECT_EQ(s->defScalarValue(), 1.0);
    EXPECT_FALSE(s->defIsFunction());
    EXPECT_EQ(s->constantMap().size(), 2);

    // For a vector, the same string is taken as a function name. The constants are dropped and the
    // numeric default stays 0.
    auto v = load("{ id = 'v', dim = 2, defVal = 'wet', constMap = { dry = 0, wet = 1 } }");
    EXPECT_EQ(v->defFunction(), QStringLiteral("wet"));
    EXPECT_EQ(v->defValue()[0], 0.0);
    EXPECT_TRUE(v->constantMap().isEmpty());
}

// One name per component, kept by copies; other lengths and a change of
// shape leave none.
TEST_F(ValueInfoTest, ComponentNames)
{
    auto s = load("{ id = 'S', dim = 4, components = { 'xx', 'yy', 'zz', 'xy' } }");
    EXPECT_EQ(s->components(), (QStringList{"xx", "yy", "zz", "xy"}));
    EXPECT_EQ(OvValueInfo(*s).components(), s->components());
    s->setDimType(OV_DIM_VECTOR, 6, 1);
    EXPECT_TRUE(s->components().isEmpty());
    // One name for two components does not match, so none is kept.
    EXPECT_TRUE(load("{ id = 'u', dim = 2, components = { 'x' } }")->components().isEmpty());
    EXPECT_TRUE(load("{ id = 'u', dim = 2 }")->components().isEmpty());
}

TEST_F(ValueInfoTest, BoundaryTags)
{
    auto plain = load("{ id = 'p', dim = 2 }", OV_VK_BC_NODE_PROPERTY);
    EXPECT_EQ(plain->tagInfo(), nullptr);
    // Only a table creates tag info; a plain number is ignored.
    EXPECT_EQ(load("{ id = 'p', tag = 3 }", OV_VK_BC_NODE_PROPERTY)->tagInfo(), nullptr);

    // Without a defVal there is no default to ignore, and both flags start as false.
    auto noDef = load("{ id = 'p', tag = { 1 } }", OV_VK_BC_NODE_PROPERTY);
    ASSERT_NE(noDef->tagInfo(), nullptr);
    EXPECT_FALSE(noDef->tagInfo()->ignoreDef);
    EXPECT_FALSE(noDef->tagInfo()->ignoreZero);

    // The default is itself zero, so ignoring it would contradict ignoreZero = false. The explicit
    // ignoreZero wins and ignoreDef ends up false although the table asks for it.
    auto zero = load("{ id = 'p', dim = 2, defVal = 0, tag = { 1, 2, ignoreDef = true, ignoreZero = false } }",
                     OV_VK_BC_NODE_PROPERTY);
    EXPECT_FALSE(zero->tagInfo()->ignoreDef);

    // With a nonzero default and no flags in the table, both flags turn on. Tag n sets bit n - 1,
    // so tag 2 has the value 2, while tag 0 sets no bit and has the value 0.
    auto wide = load("{ id = 'p', dim = 3, defVal = 1, tag = { 2, 65, 0 } }", OV_VK_BC_NODE_PROPERTY);
    EXPECT_TRUE(wide->tagInfo()->ignoreDef);
    EXPECT_TRUE(wide->tagInfo()->ignoreZero);
    // Tag 65 wraps to bit 0, as the masks do.
    EXPECT_TRUE(printed(*wide).endsWith(
        QStringLiteral("[tag={2,65,0,ignoreDef=true,ignoreZero=true}, tagValue={2,1,0}]")));
    // Tag 64 is the last one with a bit of its own, the top bit of the 64-bit mask; wrapping
    // starts at 65.
    EXPECT_EQ(OvBcTagInfo::tagMask(64), quint64(1) << 63);

    // Tag 4 sets bit 3, value 8. For this kind the summary leaves out the ignore flags.
    auto bound = load("{ id = 'b', tag = { 4 } }", OV_VK_BC_BOUNDARY_PROPERTY);
    EXPECT_TRUE(printed(*bound).endsWith(QStringLiteral("[tag={4}, tagValue={8}]")));
}

TEST_F(ValueInfoTest, CopiesAreDeep)
{
    auto original = load("{ id = 'p', dim = 2, defVal = {3, 4}, tag = { 1, 2 } }", OV_VK_BC_NODE_PROPERTY);
    OvValueInfo copy(*original);
    // The original is destroyed before the copy is read, so a copy that merely shared its pointers
    // would now read freed memory.
    original.reset();
    EXPECT_EQ(copy.defValue()[1], 4.0);
    EXPECT_EQ(copy.tagInfo()->tags[1], 2);
}

TEST_F(ValueInfoTest, ListsTurnNonTablesIntoDefaults)
{
    QString error;
    ASSERT_TRUE(lua.runScriptStr(QStringLiteral("l = { { id = 'a' }, 7, { id = 'c' } }"), QString(), error));
    LuaTable list = lua.getGlobal("l").value<LuaTable>();
    // The 7 is not skipped but becomes a definition with an empty id, which keeps the later
    // entries at their positions in the Lua list.
    const QList<OvValueInfo*> infos = OvValueInfo::loadFromTableList(list, OV_VK_CELL_ATTRIBUTE);
    ASSERT_EQ(infos.size(), 3);
    EXPECT_TRUE(infos[1]->id().isEmpty());
    EXPECT_EQ(infos[2]->id(), QStringLiteral("c"));
    // The caller owns the definitions in the returned list.
    qDeleteAll(infos);
}

TEST(ValueInfoTexts, EnumerationTexts)
{
    EXPECT_EQ(OvValueInfo::dataKindToStr(7), QStringLiteral("b.c. bound. property"));
    // Numbers outside the enumeration give an empty text, not an error.
    EXPECT_TRUE(OvValueInfo::dataKindToStr(10).isEmpty());
    EXPECT_EQ(OvValueInfo::storageTypeToStr(7), QStringLiteral("ubyte"));
    // A size of -1 means unknown, and then the text carries no sizes. For a matrix, one unknown
    // dimension is enough to drop both.
    EXPECT_EQ(OvValueInfo::dimTypeToStr(1, -1, 1), QStringLiteral("vector"));
    EXPECT_EQ(OvValueInfo::dimTypeToStr(2, 2, -1), QStringLiteral("matrix"));
    EXPECT_EQ(OvValueInfo::allocStrategyToStr(3), QStringLiteral("rle"));
    EXPECT_TRUE(OvValueInfo::affectedNodesToStr(3).isEmpty());
}
