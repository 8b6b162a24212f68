/*
 * Checks how text and Lua values become data source settings, interpolator codes, dimensions,
 * print formats and default values. Text cases call the parsers directly, while the fixture runs a
 * small Lua chunk and passes its return value to the same kind of call. Output variables start
 * with marker values, so a test can tell a target that was written from one that was left alone.
 * Dimensions are written counting from 1 and come back counting from 0, with -1 when none is
 * given.
 */
#include "utils/OvParseUtils.h"

#include <luakit/LuaEnv.h>

#include <gtest/gtest.h>

using namespace OvParseUtils;

TEST(OvParseUtilsTest, DataSourceText)
{
    // A part of the text needs a target only when it is present, so a null pointer is an error in
    // some calls and fine in others.
    QString id, unit, alias;
    int dim = 7;
    EXPECT_TRUE(parseDataSrcString("  stress[2](kPa) as s2 ", id, &unit, &dim, &alias));
    EXPECT_EQ(id, "stress");
    // The text counts from 1 and the result from 0, so [2] gives 1.
    EXPECT_EQ(dim, 1);
    EXPECT_EQ(unit, "kPa");
    EXPECT_EQ(alias, "s2");
    // Each of these three calls withholds the target for one part that the text does contain: the
    // unit, the dimension, then the alias. The parser refuses instead of dropping that part.
    EXPECT_FALSE(parseDataSrcString("stress[2](kPa) as s2", id, nullptr, &dim, &alias));
    EXPECT_FALSE(parseDataSrcString("stress[2]", id, &unit, nullptr, &alias));
    EXPECT_FALSE(parseDataSrcString("stress as s", id, &unit, &dim, nullptr));

    // With a bare id nothing is lost, so all optional targets may be null. The dot belongs to the
    // id.
    EXPECT_TRUE(parseDataSrcString("node.disp", id, nullptr, nullptr, nullptr));
    EXPECT_EQ(id, "node.disp");
    // A blank inside the id is refused, although blanks around the whole text were accepted above.
    EXPECT_FALSE(parseDataSrcString("node disp", id, &unit, &dim, &alias));
    EXPECT_FALSE(parseDataSrcString("", id, &unit, &dim, &alias));

    // Empty brackets mean no chosen dimension and give -1. The blank before degC is dropped.
    EXPECT_TRUE(parseDataSrcString("T[]( degC )", id, &unit, &dim, &alias));
    EXPECT_EQ(dim, -1);
    EXPECT_EQ(unit, "degC ");  // trailing blanks stay part of the unit
    EXPECT_TRUE(alias.isEmpty());
    // An empty unit needs no target.
    EXPECT_TRUE(parseDataSrcString("T()", id, nullptr, nullptr, nullptr));
}

namespace {

// The starting values differ from the defaults the parser writes, so the checks for history 0, dim
// -1 and an invalid param prove that absent fields are reset.
struct Source {
    QString id, unit, alias;
    int dim = 99, history = 99;
    OvInterpolatorType type = OV_INTERP_NN;
    QVariant param{42};
    QString error;
};

// One Lua environment serves all the parse calls of a test, which is why parse has to clean up
// what the previous call left behind.
class DataSourceTable : public ::testing::Test
{
protected:
    // Parses the value returned by chunk, with every target given.
    bool parse(const char* chunk, Source& s, bool acceptNo = false)
    {
        // Empties the stack so that the value returned by the chunk lands at index 1, where it is
        // read below. Otherwise a second call would read the first call's value again.
        env.setTop(0);
        QString error;
        EXPECT_TRUE(env.runScriptStr(QString("return ") + chunk, QString(), error)) << error.toStdString();
        const QVariant value = env.toVariant(LuaEnv::KeepReferencesOnStack, 1);
        return parseDataSrc(value, s.id, &s.unit, &s.dim, &s.alias, &s.history, acceptNo, &s.type, &s.param,
                            s.error);
    }
    AutoLuaEnv env;
};

}  // namespace

TEST_F(DataSourceTable, MergesFieldsWithTheText)
{
    Source s;
    // The alias appears in the text and as a field, which is accepted because both say 's'. The
    // negative history -5 is raised to 0.
    ASSERT_TRUE(parse("{'S as s', alias = 's', history = -5}", s)) << s.error.toStdString();
    EXPECT_EQ(s.id, "S");
    EXPECT_EQ(s.alias, "s");
    EXPECT_EQ(s.history, 0);
    EXPECT_EQ(s.dim, -1);
    EXPECT_EQ(s.type, OV_INTERP_DEFAULT);
    EXPECT_FALSE(s.param.isValid());

    // A dim field of 0 counts as not given, so the [2] in the text decides and the result is 1. A
    // field of 3 next to [2] would be a conflict, as Failures shows.
    ASSERT_TRUE(parse("{'S[2]', dim = 0, unit = 'kPa', history = 3, interpType = 'IDW', interpParam = 3}", s));
    EXPECT_EQ(s.dim, 1);
    EXPECT_EQ(s.unit, "kPa");
    EXPECT_EQ(s.history, 3);
    EXPECT_EQ(s.type, OV_INTERP_IDW);
    EXPECT_EQ(s.param.toInt(), 3);

    // The field counts from 1 like the text, so 3 becomes 2.
    ASSERT_TRUE(parse("{'S', dim = 3}", s));
    EXPECT_EQ(s.dim, 2);
    // The source may also be named by src. There it has to be a bare id: Failures shows that 'S as
    // s' is refused in that place.
    ASSERT_TRUE(parse("{src = 'S', alias = 't'}", s));
    EXPECT_EQ(s.alias, "t");
}

TEST_F(DataSourceTable, Failures)
{
    // Each table is paired with its exact message. A conflict needs two different values for one
    // setting; equal values pass in the test above.
    const QList<QPair<const char*, QString>> cases{
        {"{'S as s', alias = 't'}", "Error parsing data source alias. Conflicting values."},
        {"{'S[2]', dim = 3}", "Error parsing data source dim. Conflicting values."},
        {"{'S(kPa)', unit = 'MPa'}", "Error parsing data source unit. Conflicting values."},
        {"{src = 'S as s'}", "Error parsing data source. Invalid source format."},
        {"{'a b'}", "Error parsing data source. Invalid source format."},
        {"{}", "Invalid entry. Missing or empty data source."},
        {"''", "Invalid entry. Missing or empty data source."},
        {"5", "Invalid entry type. Expected a string or a table."},
        {"{'S', interpType = 'no'}", "Error parsing data source interpolation type. Unknown value."},
        {"{'S', interpType = 'cubic'}", "Error parsing data source interpolation type. Unknown value."},
    };
    for (const auto& c : cases) {
        // A new Source for each case keeps the message of an earlier case from satisfying the
        // check.
        Source s;
        EXPECT_FALSE(parse(c.first, s)) << c.first;
        EXPECT_EQ(s.error, c.second) << c.first;
    }
    Source s;
    // The same table fails in the list above; only the acceptNo argument makes 'no' a valid
    // interpolation type.
    EXPECT_TRUE(parse("{'S', interpType = 'no'}", s, true)) << s.error.toStdString();
    EXPECT_EQ(s.type, OV_INTERP_NO);
}

TEST(OvParseUtilsTest, DataSourceStringNeedsNoLua)
{
    QString id, error;
    int dim = 0;
    // No Lua environment exists here, so a plain string has to be parsed without one. Null targets
    // are fine because the text holds only an id and a dimension.
    EXPECT_TRUE(parseDataSrc(QString("disp[3]"), id, nullptr, &dim, nullptr, nullptr, false, nullptr, nullptr, error));
    EXPECT_EQ(id, "disp");
    EXPECT_EQ(dim, 2);
    // An invalid variant is neither a string nor a table, so it gets the type error, not the one
    // for an empty source.
    EXPECT_FALSE(parseDataSrc(QVariant(), id, nullptr, nullptr, nullptr, nullptr, false, nullptr, nullptr, error));
    EXPECT_EQ(error, "Invalid entry type. Expected a string or a table.");
}

TEST(OvParseUtilsTest, InterpolatorNames)
{
    // The numbers are spelled out to pin the codes behind the names. Case is ignored, empty text
    // means the default, 7, and unknown names give -1.
    const QList<QPair<QString, int>> cases{{"", 7},    {"default", 7}, {"DEFAULT", 7}, {"nn", 0},   {"IDW", 1},
                                           {"mls", 2}, {"Shape", 3},   {"lshape", 4},  {"no", -1},  {"x", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(OvInterpolator::strToInterpolatorType(c.first, false), c.second) << c.first.toStdString();
    // With the flag set, 'No' becomes a type of its own, 6; without it the same name is unknown.
    EXPECT_EQ(OvInterpolator::strToInterpolatorType("No", true), 6);
}

TEST(OvParseUtilsTest, Dimension)
{
    // The fields a, b and c are the expected outputs, where -1 means left untouched. When third is
    // false, no third target is passed.
    struct Case {
        QVariant value;
        bool third;
        int result, a, b, c;
    };
    // The result is the number of dimensions found. A numeric 3 sets only the first, but the text
    // "5" sets both and returns 2. Without a third target, "2x3x4" returns 2 and its second value
    // is 0.
    const QList<Case> cases{
        {QVariant(), true, 0, -1, -1, -1},
        {QVariant(3), true, 1, 3, -1, -1},
        {QVariant(3.0), true, 1, 3, -1, -1},  // Lua numbers arrive as doubles
        {QVariant("5"), true, 2, 5, 5, -1},
        {QVariant("3x2"), false, 2, 3, 2, -1},
        {QVariant("2X3X4"), true, 3, 2, 3, 4},
        {QVariant("2x3x4"), false, 2, 2, 0, -1},
        {QVariant("3x"), true, 2, 3, 0, -1},
        {QVariant("ax2"), false, 2, 0, 2, -1},
    };
    for (const Case& c : cases) {
        int a = -1, b = -1, t = -1;
        EXPECT_EQ(parseDimension(c.value, &a, &b, c.third ? &t : nullptr), c.result) << c.value.toString().toStdString();
        EXPECT_EQ(a, c.a) << c.value.toString().toStdString();
        EXPECT_EQ(b, c.b) << c.value.toString().toStdString();
        EXPECT_EQ(t, c.c) << c.value.toString().toStdString();
    }
}

TEST(OvParseUtilsTest, Format)
{
    struct Case {
        const char* text;
        bool ok;
        int width;
        char format;
        int precision;
    };
    // Missing parts get defaults: ".3" has width 0 and letter 'f', and "8" has precision 0. A
    // letter alone is not enough, and a failure leaves all three outputs as they were.
    const QList<Case> cases{
        {"10.4e", true, 10, 'e', 4}, {".3", true, 0, 'f', 3},   {"8", true, 8, 'f', 0},
        {" 12.6G ", true, 12, 'G', 6}, {"-8.2f", true, -8, 'f', 2}, {"g", false, 1, '?', 1},
        {"", false, 1, '?', 1},        {"a.b", false, 1, '?', 1},   {"5.x", false, 1, '?', 1},
    };
    for (const Case& c : cases) {
        int width = 1, precision = 1;
        char format = '?';
        EXPECT_EQ(parseFormat(c.text, &width, &format, &precision), c.ok) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(format, c.format) << c.text;
        EXPECT_EQ(precision, c.precision) << c.text;
    }
}

TEST(OvParseUtilsTest, Default)
{
    AutoLuaEnv env;
    double values[4] = {9, 9, 9, 9};
    QString function;
    // One number fills the whole shape, here 2 x 2 = 4 values.
    parseDefault(QVariant(2.5), 2, 2, function, values);
    for (double v : values)
        EXPECT_EQ(v, 2.5);
    // Text is taken as a function name and leaves the values alone, so 2.5 is still there.
    parseDefault(QVariant("userFunction"), 2, 2, function, values);
    EXPECT_EQ(function, "userFunction");
    EXPECT_EQ(values[0], 2.5);

    QString error;
    // The chunk returns two tables, which are then read from stack indices 1 and 2.
    ASSERT_TRUE(env.runScriptStr(QString("return {{1, 2}, {3, 4}}, {1, 2, 3}"), QString(), error));
    // Cleared so that the last check can prove that neither table set a function name.
    function.clear();
    parseDefault(env.toVariant(LuaEnv::KeepReferencesOnStack, 1), 2, 2, function, values);
    EXPECT_EQ(QList<double>(values, values + 4), QList<double>({1, 3, 2, 4}));  // column-major
    // A table that does not fit the shape: its number, 0.
    parseDefault(env.toVariant(LuaEnv::KeepReferencesOnStack, 2), 2, 2, function, values);
    EXPECT_EQ(QList<double>(values, values + 4), QList<double>({0, 0, 0, 0}));
    EXPECT_TRUE(function.isEmpty());
}
