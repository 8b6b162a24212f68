/*
 * Checks small numeric helpers and the conversions between Lua tables, matrices, vectors and text.
 * The Lua tests run a chunk that returns a table and pass it to a fill or update function. The
 * matrix readers differ in who decides the size: the lenient fill follows the table, the strict
 * fill must also agree with the given rows and columns, and the update keeps the size of its
 * target.
 */
#include "utils/OvMathUtils.h"
#include "utils/OvMatrixUtils.h"
#include "utils/OvVectorUtils.h"

#include "log/OvLog.h"

#include <luakit/LuaEnv.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OvMathUtils;

TEST(OvMathUtilsTest, Sign)
{
    EXPECT_EQ(sign(0.0), 1);
    EXPECT_EQ(sign(-0.0), 1);
    EXPECT_EQ(sign(2.5), 1);
    EXPECT_EQ(sign(-1e-300), -1);
    // NaN fails every ordered comparison and ends up on the negative side, while -0.0 compares
    // equal to zero and gives 1.
    EXPECT_EQ(sign(std::numeric_limits<double>::quiet_NaN()), -1);
}

TEST(OvMathUtilsTest, BitEnumPositions)
{
    // The result is the number of set bits below the flag. 0b101101 has bits 0, 2, 3 and 5; flag 8
    // is bit 3, with bits 0 and 2 below it, so 2.
    EXPECT_EQ(bit_enum_find(0b101101u, 8u), 2);
    EXPECT_EQ(bit_enum_count(0b101101u, 8u), 2);
    EXPECT_EQ(bit_enum_count(0b1111u, 1u), 0);
    EXPECT_EQ(bit_enum_count(0b1111u, 0u), 0);
    EXPECT_EQ(bit_enum_count(0xFFFFFFFFu, 0x80000000u), 31);
    char position = 7;
    EXPECT_TRUE(bit_enum_find(0b101101u, 8u, position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(bit_enum_find(0b1010u, 2u, position));
    EXPECT_EQ(position, 0);
    position = 7;
    // Bit 2 is not set in 0b1010, so there is no position and the variable keeps its 7.
    EXPECT_FALSE(bit_enum_find(0b1010u, 4u, position));
    EXPECT_EQ(position, 7);
}

namespace {

// Runs a chunk returning one table and hands it to the test.
class LuaTableTest : public ::testing::Test
{
protected:
    LuaTable table(const char* chunk)
    {
        // Emptying the stack puts the new table at index 1. A LuaTable from an earlier call refers
        // to the same index and must not be used any more.
        env.setTop(0);
        QString error;
        EXPECT_TRUE(env.runScriptStr(QString("return ") + chunk, QString(), error)) << error.toStdString();
        return LuaTable(&env, 1);
    }
    AutoLuaEnv env;
};

arma::mat rows(std::initializer_list<std::initializer_list<double>> values)
{
    return arma::mat(values);
}

bool same(const arma::mat& a, const arma::mat& b)
{
    return a.n_rows == b.n_rows && a.n_cols == b.n_cols && arma::approx_equal(a, b, "absdiff", 0.0);
}

}  // namespace

TEST_F(LuaTableTest, LenientMatrixFill)
{
    // A flat list becomes one column. In a nested one the first row sets the number of columns: a
    // longer row is cut, and an entry that is no table leaves a row of zeros. Booleans and strings
    // that read as numbers are converted.
    const QList<QPair<const char*, arma::mat>> cases{
        {"{1, 2, 3}", rows({{1}, {2}, {3}})},
        {"{'1', true, 3}", rows({{1}, {1}, {3}})},
        {"{{1, 2}, {3, 4}, {5, 6}}", rows({{1, 2}, {3, 4}, {5, 6}})},
        {"{{1, 2}, 7, {5, 6}}", rows({{1, 2}, {0, 0}, {5, 6}})},
        {"{{1, 2}, {3, 4, 5}}", rows({{1, 2}, {3, 4}})},
    };
    for (const auto& c : cases) {
        arma::mat m;
        LuaTable t = table(c.first);
        OvMatrixUtils::fillFromLuaTable(m, t);
        EXPECT_TRUE(same(m, c.second)) << c.first << "\n" << m;
    }
    // A row shorter than the first, a non-number, an empty table: 0 x 0.
    for (const char* chunk : {"{{1, 2}, {3}}", "{{1, 2, 9}, {3, 4}}", "{1, 'x', 3}", "{}", "{'a'}"}) {
        arma::mat m(2, 2, arma::fill::ones);
        LuaTable t = table(chunk);
        OvMatrixUtils::fillFromLuaTable(m, t);
        EXPECT_EQ(m.n_elem, 0u) << chunk;
    }
}

TEST_F(LuaTableTest, StrictMatrixFill)
{
    struct Case {
        const char* chunk;
        int rows, columns;
        bool ok;
        arma::mat expected;
    };
    const arma::mat flat23 = rows({{1, 3, 5}, {2, 4, 6}});
    const arma::mat nested = rows({{1, 2}, {3, 4}});
    // A size of -1 is open and follows from the table: 6 values in 2 rows give 3 columns, filled
    // column by column, while 4 rows do not divide 6. For the flat list 0 x 0 gives a single
    // column; for a nested one a given 0 is a mismatch.
    const QList<Case> cases{
        {"{1, 2, 3, 4, 5, 6}", 2, -1, true, flat23},
        {"{1, 2, 3, 4, 5, 6}", 2, 3, true, flat23},
        {"{1, 2, 3, 4, 5, 6}", -1, 3, true, flat23},
        {"{1, 2, 3, 4, 5, 6}", 0, 0, true, rows({{1}, {2}, {3}, {4}, {5}, {6}})},
        {"{1, 2, 3, 4, 5, 6}", 4, -1, false, {}},
        {"{1, 2, 3, 4, 5, 6}", -1, 4, false, {}},
        {"{1, 2, 3, 4, 5, 6}", 2, 2, false, {}},
        {"{{1, 2}, {3, 4}}", -1, -1, true, nested},
        {"{{1, 2}, {3, 4}}", 2, 2, true, nested},
        {"{{1, 2}, {3, 4}}", 2, -1, true, nested},
        {"{{1, 2}, {3, 4}}", 0, -1, false, {}},
        {"{{1, 2}, {3, 4}}", -1, 0, false, {}},
        {"{{1, 2}, {3}}", -1, -1, false, {}},
        {"{{1, 2}, 5}", -1, -1, false, {}},
        {"{}", -1, -1, false, {}},
        {"{'a'}", -1, -1, false, {}},
    };
    for (const Case& c : cases) {
        arma::mat m;
        LuaTable t = table(c.chunk);
        EXPECT_EQ(OvMatrixUtils::fillFromLuaTable(m, t, c.rows, c.columns), c.ok)
            << c.chunk << " " << c.rows << " " << c.columns;
        if (c.ok) {
            EXPECT_TRUE(same(m, c.expected)) << c.chunk << "\n" << m;
        }
    }
    arma::mat untouched(1, 1, arma::fill::ones);
    LuaTable empty = table("{}");
    EXPECT_FALSE(OvMatrixUtils::fillFromLuaTable(untouched, empty, -1, -1));
    EXPECT_EQ(untouched.n_elem, 1u);
}

TEST_F(LuaTableTest, MatrixUpdate)
{
    arma::mat m(2, 2, arma::fill::ones);
    LuaTable t = table("{{1, 2}, {3}}");
    EXPECT_TRUE(OvMatrixUtils::updateFromLuaTable(m, t));
    EXPECT_TRUE(same(m, rows({{1, 2}, {3, 0}})));
    t = table("{{5, 6}, 'x'}");
    EXPECT_TRUE(OvMatrixUtils::updateFromLuaTable(m, t));
    EXPECT_TRUE(same(m, rows({{5, 6}, {0, 0}})));
    // A flat list is read column by column: 1 and 'x' fill the first column, 3 and 4 the second,
    // with 0 for what is no number.
    t = table("{1, 'x', 3, 4}");
    EXPECT_TRUE(OvMatrixUtils::updateFromLuaTable(m, t));
    EXPECT_TRUE(same(m, rows({{1, 3}, {0, 4}})));
    // None of these fits 2 x 2 or holds numbers; the comparison after the loop shows that a
    // rejected table leaves m as it was.
    for (const char* chunk : {"{1, 2, 3}", "{{1, 2, 3}, {4, 5, 6}}", "{{1, 2}}", "{}", "{'a'}"}) {
        t = table(chunk);
        EXPECT_FALSE(OvMatrixUtils::updateFromLuaTable(m, t)) << chunk;
    }
    EXPECT_TRUE(same(m, rows({{1, 3}, {0, 4}})));
}

TEST_F(LuaTableTest, VectorFill)
{
    arma::vec v;
    LuaTable t = table("{1, 'x', '2.5', true}");
    OvVectorUtils::fillFromLuaTable(v, t);
    ASSERT_EQ(v.n_elem, 4u);
    EXPECT_EQ(v(0), 1.0);
    EXPECT_EQ(v(1), 0.0);
    EXPECT_EQ(v(2), 2.5);
    EXPECT_EQ(v(3), 1.0);
    t = table("{7, 8}");
    EXPECT_FALSE(OvVectorUtils::fillFromLuaTable(v, t, 3));
    EXPECT_EQ(v.n_elem, 4u);
    EXPECT_TRUE(OvVectorUtils::fillFromLuaTable(v, t, 2));
    EXPECT_EQ(v.n_elem, 2u);
    t = table("{}");
    EXPECT_TRUE(OvVectorUtils::fillFromLuaTable(v, t, 0));
    EXPECT_EQ(v.n_elem, 0u);
    // The fills must leave the Lua stack as they found it, with only the table on it.
    EXPECT_EQ(env.top(), 1);
}

TEST(OvMatrixUtilsTest, Texts)
{
    EXPECT_EQ(OvMatrixUtils::toString(arma::eye(2, 2), 0, 'g', -1), "[1, 0], [0, 1]");
    EXPECT_EQ(OvMatrixUtils::toString(arma::mat(), 0, 'g', -1), "");
    EXPECT_EQ(OvMatrixUtils::toColMajorString(rows({{1, 2}, {3, 4}}), 0, 'g', -1), "1, 3, 2, 4");
    EXPECT_EQ(OvMatrixUtils::toString(rows({{1.5, -2}}), 6, 'f', 2), "[  1.50,  -2.00]");
    EXPECT_EQ(OvMatrixUtils::toString(rows({{1.5}}), -6, 'e', 1), "[1.5e+00]");
    const arma::vec v{1, 2};
    EXPECT_EQ(OvVectorUtils::toString(v, 0, 'f', 1, false), "[1.0, 2.0]");
    EXPECT_EQ(OvVectorUtils::toString(v, 0, 'f', 1, true), "1.0, 2.0");
    // An empty vector still gives its brackets, an empty matrix no text at all.
    EXPECT_EQ(OvVectorUtils::toString(arma::vec(), 0, 'g', -1, false), "[]");
}

TEST(OvMatrixUtilsTest, PrintedLines)
{
    OvLogInit();
    OvSetConsoleLogging(false);
    QStringList lines;
    OvSetStringListLogging(true, &lines);
    OvLogCategory logger("orva.matrix");
    OvMatrixUtils::print(rows({{1, 2}, {3, 4}}), logger, InfoLevel, 4, 'f', 1);
    OvMatrixUtils::print(arma::mat(), logger, InfoLevel, 4, 'f', 1);
    OvVectorUtils::print(arma::vec{1, 2}, logger, InfoLevel, 0, 'g', -1);
    OvVectorUtils::print(arma::vec(), logger, InfoLevel, 0, 'g', -1);
    // The log points to the local list and must let go of it before the test ends.
    OvSetStringListLogging(false, nullptr);
    OvSetConsoleLogging(true);
    // The empty matrix has no rows and adds no line; the empty vector adds an empty one.
    EXPECT_EQ(lines, QStringList({" 1.0  2.0\n", " 3.0  4.0\n", "1 2\n", "\n"}));
}
