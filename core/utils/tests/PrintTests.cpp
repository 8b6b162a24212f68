/*
 * Checks the parsers that read print options from Lua arguments, and the layout helpers for titles
 * and progress lines. The fixture puts a value on a Lua stack, calls a parser with its index and
 * compares the outputs. Wrong argument types raise a Lua error, so those calls run inside
 * protectedCall, which turns the error into text. Cases that share a test clear the stack in
 * between, because the parsers address their argument by position. The progress test collects log
 * lines in a list.
 */
#include "utils/OvPrintUtils.h"

#include "log/OvLog.h"

#include <luakit/LuaEnv.h>
#include <unit/Unit.h>

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <string>

namespace {

// The collected log lines without their line ends.
QStringList chopped(QStringList lines)
{
    // The list was passed by value, so cutting the line ends leaves the caller's lines unchanged.
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
    return lines;
}

// Lines as one text, so that a failure shows them readably.
std::string joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Each test gets its own Lua state, opened in SetUp and closed in TearDown. L is only a shortcut
// to the state that env manages.
class PrintParsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(env.newState());
        L = env.state();
    }
    void TearDown() override { env.closeState(); }
    // Leaves the value of a Lua expression on the stack.
    void push(const char* expression)
    {
        // The chunk needs the leading return, as otherwise the value would not stay on the stack.
        ASSERT_EQ(luaL_dostring(L, (QByteArray("return ") + expression).constData()), LUA_OK);
    }
    // Runs f inside lua_pcall; returns the error text, empty on success.
    template <class F>
    QString protectedCall(F f)
    {
        // Lua takes a plain C function, so the lambda below cannot capture f and reaches it
        // through this static pointer. It is set again on every call.
        static F* fn;
        fn = &f;
        lua_pushcfunction(L, [](lua_State* S) {
            (*fn)(S);
            return 0;
        });
        // Moves the function below the values already pushed, so they become its arguments in the
        // same order. With 5 and true on the stack, lua_gettop is then 3, two arguments are
        // passed, and true is again at index 2 inside the call.
        lua_insert(L, 1);
        const int rc = lua_pcall(L, lua_gettop(L) - 1, 0, 0);
        // The text is copied before the stack is cleared, since Lua owns the original.
        const QString error = rc == LUA_OK ? QString() : QString::fromUtf8(lua_tostring(L, -1));
        lua_settop(L, 0);
        return error;
    }

    LuaEnv env;
    lua_State* L = nullptr;
};

}  // namespace

TEST_F(PrintParsers, OptionTable)
{
    // The extra bit 0x40000 belongs to none of the fields used here and has to survive each call.
    int options = PrintLineNumbers | PrintUnitLine | PrintNodeGhost | 0x40000;
    int state = 7;
    push("{units = true, unit_line = false, node_ghost = false}");
    OvPrintUtils::parsePrintOptions(L, 1, QStringLiteral("printMesh"), options, &state);
    // Fields set to true or false switch their bits; line_numbers is absent, so its bit stays.
    // State goes from 7 to 0 because a table without that field resets it.
    EXPECT_EQ(options, PrintLineNumbers | PrintUnits | 0x40000);
    EXPECT_EQ(state, 0);
    lua_settop(L, 0);

    struct Case {
        const char* table;
        int state;
    };
    // A negative state and one that is no number both end as 0.
    for (const Case& c : {Case{"{state = -3}", 0}, Case{"{state = 4}", 4}, Case{"{state = 'x'}", 0}}) {
        push(c.table);
        OvPrintUtils::parsePrintOptions(L, 1, QStringLiteral("printMesh"), options, &state);
        EXPECT_EQ(state, c.state) << c.table;
        lua_settop(L, 0);
    }
    EXPECT_EQ(options, PrintLineNumbers | PrintUnits | 0x40000);

    // Present fields convert like variants: a number is true unless 0.
    push("{trailler = 1, line_numbers = 0, mark_ghost = 'yes'}");
    OvPrintUtils::parsePrintOptions(L, 1, QStringLiteral("printMesh"), options, &state);
    EXPECT_EQ(options, PrintUnits | PrintTrailler | PrintMarkGhost | 0x40000);
    lua_settop(L, 0);

    state = 9;
    // A nil at index 1 and no value at all at index 2 are treated alike: options and state keep
    // what they had.
    lua_pushnil(L);
    OvPrintUtils::parsePrintOptions(L, 1, QStringLiteral("printMesh"), options, &state);
    OvPrintUtils::parsePrintOptions(L, 2, QStringLiteral("printMesh"), options, &state);
    EXPECT_EQ(options, PrintUnits | PrintTrailler | PrintMarkGhost | 0x40000);
    EXPECT_EQ(state, 9);
    lua_settop(L, 0);

    // The 5 only fills the first position, so that the message has to name parameter 2.
    lua_pushinteger(L, 5);
    lua_pushboolean(L, 1);
    EXPECT_EQ(protectedCall([&](lua_State* S) {
                  OvPrintUtils::parsePrintOptions(S, 2, QStringLiteral("printMesh"), options, &state);
              }),
              QStringLiteral("Parameter 2 in call to printMesh should be a table or nil."));
}

TEST_F(PrintParsers, ColumnWidths)
{
    push("{12, nil, 8}");
    // The list has one width per requested column. The nil in the middle and the missing fourth
    // entry both become 0.
    EXPECT_EQ(OvPrintUtils::parseColumnWidths(L, 1, QStringLiteral("printValues"), 4), QList<int>({12, 0, 8, 0}));
    lua_settop(L, 0);
    push("{'a', 5}");
    // An index counted from the top of the stack works too. Text that is no number gives 0.
    EXPECT_EQ(OvPrintUtils::parseColumnWidths(L, -1, QStringLiteral("printValues"), 2), QList<int>({0, 5}));
    lua_settop(L, 0);
    // With no argument the list is empty rather than filled with zeros, so a caller can tell the
    // two apart.
    EXPECT_TRUE(OvPrintUtils::parseColumnWidths(L, 3, QStringLiteral("printValues"), 2).isEmpty());
    lua_pushstring(L, "wide");
    EXPECT_EQ(protectedCall([](lua_State* S) { OvPrintUtils::parseColumnWidths(S, 1, QStringLiteral("printValues"), 2); }),
              QStringLiteral("Parameter 1 in call to printValues should be a table or nil."));
}

TEST_F(PrintParsers, ValueIdsWithUnits)
{
    struct Case {
        const char* value;
        QStringList ids;
        QStringList units;
    };
    // A trailing bracket becomes the unit and the blank before it is dropped. Ids and units stay
    // parallel, with an empty unit where none was given. 'a b(c)' is kept whole as an id.
    const Case cases[] = {
        {"'stress(MPa)'", {"stress"}, {"MPa"}},
        {"'displ (mm)'", {"displ"}, {"mm"}},
        {"'(MPa)'", {""}, {"MPa"}},
        {"'temp'", {"temp"}, {""}},
        {"12", {"12"}, {""}},
        {"{'temp', 'sxx (kPa)', 'a b(c)'}", {"temp", "sxx", "a b(c)"}, {"", "kPa", ""}},
    };
    for (const Case& c : cases) {
        push(c.value);
        QStringList ids;
        QList<Unit> units;
        EXPECT_TRUE(OvPrintUtils::parseValueIds(L, 1, QStringLiteral("printValues"), ids, units)) << c.value;
        EXPECT_EQ(ids, c.ids) << c.value;
        QStringList names;
        for (const Unit& u : units)
            names.append(u.name());
        EXPECT_EQ(names, c.units) << c.value;
        lua_settop(L, 0);
    }

    QStringList ids{QStringLiteral("kept")};
    QList<Unit> units;
    // The stack is empty here. A missing argument returns false and leaves both lists alone,
    // unlike a wrong type, which raises an error.
    EXPECT_FALSE(OvPrintUtils::parseValueIds(L, 1, QStringLiteral("printValues"), ids, units));
    EXPECT_EQ(ids, QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(units.isEmpty());

    lua_pushboolean(L, 1);
    EXPECT_EQ(protectedCall([&](lua_State* S) {
                  OvPrintUtils::parseValueIds(S, 1, QStringLiteral("printValues"), ids, units);
              }),
              QStringLiteral("Parameter 1 in call to printValues should be a string, a table or nil."));
}

TEST(PrintLayout, Center)
{
    OvPrintUtils plain(OvPanicLogger(), InfoLevel, 0);
    OvPrintUtils clip(OvPanicLogger(), InfoLevel, PrintClipTitle);
    // Of the 3 spare places 1 goes to the left and 2 to the right; an odd place falls to the
    // right.
    EXPECT_EQ(plain.center(QStringLiteral("abc"), 6), QStringLiteral(" abc  "));
    EXPECT_EQ(plain.center(QStringLiteral("abc"), 7), QStringLiteral("  abc  "));
    EXPECT_EQ(clip.center(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    // Without the clip option, text that is too long is returned whole.
    EXPECT_EQ(plain.center(QStringLiteral("abc"), 2), QStringLiteral("abc"));
    EXPECT_EQ(clip.center(QStringLiteral("abc"), 3), QStringLiteral("abc"));

    // Changing the option on an existing object has to affect later calls, so the same call now
    // cuts.
    plain.setOption(PrintClipTitle, true);
    EXPECT_EQ(plain.options(), int(PrintClipTitle));
    EXPECT_EQ(plain.center(QStringLiteral("abc"), 1), QStringLiteral("a"));
}

TEST(PrintLayout, ProgressBar)
{
    OvLogInit();
    // The previous console setting is kept and put back at the end, so other tests are not
    // affected.
    const bool console = OvSetConsoleLogging(false);
    QStringList lines;
    OvSetStringListLogging(true, &lines);
    OvLogCategory logger(QStringLiteral("orva.test.progress"));
    logger.setEnabled(InfoLevel, true);

    int next = 0;
    // Index 4 is the last of 5 and counts as 100%. The calls log 0, 25, 50, 75 and 100, and each
    // raises the threshold by 25, from 0 to 125.
    for (int i = 0; i < 5; ++i)
        OvPrintUtils::progressBar(i, 5, next, logger, 25);
    EXPECT_EQ(next, 125);
    // A jump over several thresholds moves on by one step per call.
    next = 0;
    // The first call logs 0% and moves the threshold to 10. The next logs 100% but moves it only
    // to 20. The single-item call logs nothing and leaves it there.
    OvPrintUtils::progressBar(0, 3, next, logger, 10);
    OvPrintUtils::progressBar(2, 3, next, logger, 10);
    OvPrintUtils::progressBar(1, 1, next, logger, 10);
    OvSetStringListLogging(false, nullptr);
    OvSetConsoleLogging(console);
    EXPECT_EQ(joined(chopped(lines)), joined({"  0%", "  25%", "  50%", "  75%", "  100%", "  0%", "  100%"}));
    EXPECT_EQ(next, 20);
}
