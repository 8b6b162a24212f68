// Argument conventions and option helpers.

#include <QString>

#include "LuaCoreTestFixture.h"
#include "OvLuakit.h"
#include "luakit/LuaTable.h"

namespace
{
// Makes checkInt callable from Lua. For a bad argument checkInt raises the Lua error itself, so
// the push is reached only with a valid integer.
int intGlobal(lua_State* L)
{
    lua_pushnumber(L, OvLuakit::checkInt(L, 1));
    return 1;
}

// The appended degree sign lies outside ASCII, so the way back to Lua is tested even when the
// argument is plain text.
int echoGlobal(lua_State* L)
{
    OvLuakit::pushText(L, OvLuakit::checkText(L, 1) + QStringLiteral("\u00b0"));
    return 1;
}

class LuakitTest : public LuaCoreTest
{
protected:
    void SetUp() override
    {
        // Lua quotes the global name in its argument errors, so the expected messages below depend
        // on these two names.
        lua_register(env.state(), "int", &intGlobal);
        lua_register(env.state(), "echo", &echoGlobal);
    }
};

TEST_F(LuakitTest, IntegersTruncateAndKeepTheLow32Bits)
{
    struct Case { const char* expr; double expected; };
    // Fractions are cut off towards zero. Values from 2^31 up to 2^32 - 1 are accepted too and
    // wrap to negative: 2^32 - 1 becomes -1. In the last pair, 2147483649 + 3 = 2147483652, and
    // taking off 2^32 gives -2147483644, the same as 3 - 2147483647.
    const Case cases[] = {
        {"int(2.7)", 2},           {"int(-2.7)", -2},           {"int('7')", 7},
        {"int(2^31)", -2147483648.0}, {"int(2^32 - 1)", -1}, {"int(-2^31)", -2147483648.0},
        // both forms of ghost node 3 name one index
        {"int(3 - 2147483647)", -2147483644.0}, {"int(2147483649 + 3)", -2147483644.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(number(c.expr), c.expected) << c.expr;

    // The first and last values lie one step outside the accepted range of -2^31 to 2^32 - 1; NaN
    // and the infinities have no integer form at all.
    const char* bad[] = {"int(2^32)", "int(0/0)", "int(1/0)", "int(-1/0)", "int(-2^31 - 1)"};
    // The chunk name in the message is the code itself, because the code is loaded from a string.
    for (const char* code : bad)
        EXPECT_EQ(run(code), "[string \"" + std::string(code) +
                                 "\"]:1: bad argument #1 to 'int' (number has no integer representation)");
    // Text that is not a number fails on its type, with another message than a number out of
    // range; '7' above is converted.
    EXPECT_EQ(run("int('x')"), "[string \"int('x')\"]:1: bad argument #1 to 'int' (number expected, got string)");
}

TEST_F(LuakitTest, TextsAreUtf8BothWays)
{
    // The bytes C3 A4 go in, and C2 B0 is added for the degree sign. With Latin-1 on both sides
    // the first letter would still come out right, but the sign would be the single byte B0.
    EXPECT_EQ(text("echo('\xc3\xa4')"), "\xc3\xa4\xc2\xb0");
}

class OptionTest : public LuaCoreTest
{
protected:
    // Runs fn on the table built by the Lua constructor code; the error text
    // or empty.
    template <class F>
    std::string withOptions(const char* table, F fn)
    {
        // The prefix turns a bare table constructor into a chunk that returns the table, which the
        // call below leaves on top of the stack.
        const std::string code = std::string("return ") + table;
        luaL_loadstring(env.state(), code.c_str());
        lua_pcall(env.state(), 0, 1, 0);
        LuaTable options(&env, -1);
        QString error;
        // Errors raised by the option readers end up as text in error instead of leaving the test.
        env.protectedCall([&] { fn(options); }, error);
        // Many calls share one state, so the table is dropped here, after its last use.
        lua_settop(env.state(), 0);
        return error.toStdString();
    }
};

TEST_F(OptionTest, NumericFields)
{
    // The three variables carry their values through the whole test: an absent field keeps the
    // caller's default, and a present one replaces it.
    int i = 5;
    unsigned u = 6;
    double d = 7;
    EXPECT_EQ(withOptions("{}", [&](LuaTable& t) {
        OvLuakit::checkAndLoadIntOption(t, "i", &i);
        OvLuakit::checkAndLoadUnsignedOption(t, "u", &u);
        OvLuakit::checkAndLoadDoubleOption(t, "d", &d);
    }), "");
    EXPECT_EQ(i, 5);
    EXPECT_EQ(u, 6u);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(withOptions("{i = '12', u = 3, d = 2.5}", [&](LuaTable& t) {
        OvLuakit::checkAndLoadIntOption(t, "i", &i);
        OvLuakit::checkAndLoadUnsignedOption(t, "u", &u);
        OvLuakit::checkAndLoadDoubleOption(t, "d", &d);
    }), "");
    EXPECT_EQ(i, 12);
    EXPECT_EQ(u, 3u);
    EXPECT_EQ(d, 2.5);

    EXPECT_EQ(withOptions("{i = 'x'}", [&](LuaTable& t) { OvLuakit::checkAndLoadIntOption(t, "i", &i); }),
              "Invalid value for option field i.  Expecting an integer.");
    // A refused value does not keep the earlier 12: the target is 0 afterwards, so a caller must
    // not go on using it after an error.
    EXPECT_EQ(i, 0);
    EXPECT_EQ(withOptions("{u = {}}", [&](LuaTable& t) { OvLuakit::checkAndLoadUnsignedOption(t, "u", &u); }),
              "Invalid value for option field u.  Expecting an integer (>= 0).");
    EXPECT_EQ(withOptions("{d = 'x'}", [&](LuaTable& t) { OvLuakit::checkAndLoadDoubleOption(t, "d", &d); }),
              "Invalid value for option field d.  Expecting a number");
}

// The bad values every numeric option must refuse, against each kind of
// reader: a count (target unsigned, here capped at the int range as the
// solvers' loops need), a signed integer, a finite number and a number above 0.
TEST_F(OptionTest, BadNumbersAreRefusedNamingTheField)
{
    const std::string count = "Invalid value for option field v.  Expecting an integer (>= 0).";
    const std::string integer = "Invalid value for option field v.  Expecting an integer.";
    const std::string number = "Invalid value for option field v.  Expecting a number";
    // For numbers that are finite but too large the message quotes the value and the interval,
    // unlike the fixed texts above.
    auto countRange = [](const char* v) {
        return std::string("Invalid value ") + v + " for option field v.  Expecting an integer in [0, 2147483647].";
    };
    auto intRange = [](const char* v) {
        return std::string("Invalid value ") + v +
               " for option field v.  Expecting an integer in [-2147483648, 2147483647].";
    };
    auto positive = [](const char* v) {
        return std::string("Invalid value ") + v + " for option field v.  Expecting a number in (0, inf).";
    };
    struct Case
    {
        const char* value;
        // An empty text means that the reader accepts the value. The comparisons at the end of the
        // loop depend on it.
        std::string countError, intError, numberError, positiveError;
        double read;  // what the readers that accept the value store
    };
    // NaN, the infinities and other types get the plain message of each reader, and so does a
    // negative value for a count. Only finite numbers outside the interval are quoted: 2^31 is one
    // above the upper end and refused by both integer readers, while -2^31 is still a valid signed
    // integer.
    const Case cases[] = {
        {"-1", count, "", "", positive("-1"), -1},
        {"0", "", "", "", positive("0"), 0},
        {"2.5", "", "", "", "", 2.5},  // the integer readers round to 3
        {"'7'", "", "", "", "", 7},
        {"0/0", count, integer, number, number, 0},
        {"1/0", count, integer, number, number, 0},
        {"-1/0", count, integer, number, number, 0},
        {"1e300", countRange("1e+300"), intRange("1e+300"), "", "", 1e300},
        {"2^31", countRange("2147483648"), intRange("2147483648"), "", "", 2147483648.0},
        {"2^32 + 1", countRange("4294967297"), intRange("4294967297"), "", "", 4294967297.0},
        {"-2^31", count, "", "", positive("-2147483648"), -2147483648.0},
        {"true", count, integer, number, number, 0},
        {"'x'", count, integer, number, number, 0},
        {"{}", count, integer, number, number, 0},
    };
    for (const Case& c : cases) {
        const std::string table = std::string("{v = ") + c.value + "}";
        // No row stores a 9, so a reader that accepts a value without storing it fails the
        // comparison below.
        unsigned u = 9;
        int i = 9;
        double d = 9, p = 9;
        EXPECT_EQ(withOptions(table.c_str(), [&](LuaTable& t) {
            // The cap is what refuses 2^31 here, since an unsigned of 32 bits could hold it.
            OvLuakit::checkAndLoadUnsignedOption(t, "v", &u, 2147483647u);
        }), c.countError) << c.value;
        EXPECT_EQ(withOptions(table.c_str(), [&](LuaTable& t) { OvLuakit::checkAndLoadIntOption(t, "v", &i); }),
                  c.intError) << c.value;
        EXPECT_EQ(withOptions(table.c_str(), [&](LuaTable& t) { OvLuakit::checkAndLoadDoubleOption(t, "v", &d); }),
                  c.numberError) << c.value;
        EXPECT_EQ(withOptions(table.c_str(), [&](LuaTable& t) {
            // A target of its own, so that d still holds what the unrestricted reader stored.
            OvLuakit::checkAndLoadDoubleOption(t, "v", &p, OvLuakit::positiveNumber);
        }), c.positiveError) << c.value;
        // Option fields round to the nearest integer, so 2.5 becomes 3, whereas checkInt in the
        // test above cuts 2.7 down to 2. The floating-point reader keeps 2.5.
        const double rounded = c.read == 2.5 ? 3.0 : c.read;
        // A target is compared only if its own reader accepted the value. For 1e300 that leaves
        // the double alone to be checked.
        if (c.countError.empty()) {
            EXPECT_EQ(u, rounded) << c.value;
        }
        if (c.intError.empty()) {
            EXPECT_EQ(i, rounded) << c.value;
        }
        if (c.numberError.empty()) {
            EXPECT_EQ(d, c.read) << c.value;
        }
    }
    // A closed interval names both ends; a negative count is never a range error.
    double f = 0;
    // The two true flags leave the ends out of the interval: the value 1 equals the upper end and
    // is refused, and the message shows round brackets.
    EXPECT_EQ(withOptions("{f = 1}", [&](LuaTable& t) {
        OvLuakit::checkAndLoadDoubleOption(t, "f", &f, OvLuakit::NumberRange{0.0, 1.0, true, true});
    }), "Invalid value 1 for option field f.  Expecting a number in (0, 1).");
}

TEST_F(OptionTest, TaskOptions)
{
    struct Case
    {
        const char* table;
        int presetThreads;
        const char* error;
        // The strategies are compared as the integers behind the enums: in these rows -1 is the
        // default partition and 0 the sequential one, for nodes and cells alike.
        int threads, tasks, node, cell;
    };
    // Strategy names match in any letter case. The thread limit applies to the final value, not
    // just to the field: an empty table with a preset of -2 is refused as well. A task count of -4
    // passes.
    const Case cases[] = {
        {"{}", 2, "", 2, 9, -1, 0},
        {"{numThreads = -1, numTasks = -4}", 2, "", -1, -4, -1, 0},
        {"{nodePartitionStrategy = 'Sequential', cellPartitionStrategy = 'DEFAULT'}", 2, "", 2, 9, 0, -1},
        {"{nodePartitionStrategy = ''}", 2, "", 2, 9, -1, 0},
        {"{numThreads = -2}", 2, "Invalid value for option field numThreads. The value should be >= -1.", -2, 9, -1, 0},
        {"{}", -2, "Invalid value for option field numThreads. The value should be >= -1.", -2, 9, -1, 0},
        {"{nodePartitionStrategy = 'blocks'}", 2,
         "Unknown value for option field nodePartitionStrategy. Available options are:\n [default, sequential]",
         2, 9, -1, 0},
        {"{cellPartitionStrategy = 1}", 2,
         "Unknown value for option field cellPartitionStrategy. Available options are:\n [default, sequential]",
         2, 9, -1, 0},
    };
    for (const Case& c : cases) {
        int threads = c.presetThreads, tasks = 9;
        // presets opposite to what the Sequential / DEFAULT case selects
        auto node = OvTaskManager::DefaultNodePartition;
        auto cell = OvTaskManager::SequentialCellPartition;
        EXPECT_EQ(withOptions(c.table, [&](LuaTable& t) {
            OvLuakit::checkAndLoadTaskOptions(t, &threads, &tasks, &node, &cell);
        }), c.error) << c.table;
        // The targets are checked after errors too: a refused numThreads of -2 is still stored,
        // and the other targets keep their presets.
        EXPECT_EQ(threads, c.threads) << c.table;
        EXPECT_EQ(tasks, c.tasks) << c.table;
        EXPECT_EQ(node, c.node) << c.table;
        EXPECT_EQ(cell, c.cell) << c.table;
    }
    // null targets skip their options, bad ones included
    EXPECT_EQ(withOptions("{numThreads = -5, nodePartitionStrategy = 'x'}", [&](LuaTable& t) {
        OvLuakit::checkAndLoadTaskOptions(t, nullptr, nullptr, nullptr, nullptr);
    }), "");
}
}  // namespace
