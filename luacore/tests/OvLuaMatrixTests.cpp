// The matrix object: constructors, methods, arithmetic, the loan, and the
// vector argument reader.

#include <armadillo>

#include <cmath>

#include "LuaCoreTestFixture.h"
#include "OvLuaEnvironment.h"
#include "OvLuaMatrix.h"
#include "OvLuaMatrixLoan.h"
#include "OvLuakit.h"
#include "log/OvLogCategory.h"

namespace
{
// Runs Lua snippets on matrix objects and compares what comes back with fixed strings or numbers.
// Tables of cases pair a snippet with its expected text; text() and number() read the value of an
// expression, while run() gives an empty string on success and the error message otherwise.
// Globals that run() assigns stay in the Lua state, so later expressions of the same test build on
// them. The loan and vector argument tests also work from the C++ side, on Armadillo objects that
// share memory with a Lua matrix.
OvLogCategory matrixLogger("luacoreMatrix");

class MatrixTest : public LuaCoreTest
{
protected:
    // GoogleTest calls this before each test body, so Matrix and Vector are known to Lua before
    // the first snippet runs.
    void SetUp() override { OvLuaPrepareMathEnvironment(&env, matrixLogger); }
};

// One row of a test table. The loop that reads the table decides how it is used: with text() the
// expected string is the value's text, with run() it is the whole error message.
struct MatrixCase
{
    // For text() this must be an expression that gives a value, so cases that need statements wrap
    // them in a function called on the spot.
    const char* expr;
    const char* expected;
};

}  // namespace

TEST_F(MatrixTest, ConstructorsAndShape)
{
    // A nested table gives rows and a flat one a single column, so {1, 2, 3} is 3x1. Sizes alone
    // give zeros, and a fractional size is cut down, 2.7 to 2. An empty table is a valid 0x0
    // matrix, although an explicit size of 0 is refused below.
    const MatrixCase cases[] = {
        {"Matrix(2, 3)", "matrix(2x3)"},
        {"Matrix(2, 3):toString()", "[0, 0, 0], [0, 0, 0]"},
        {"Matrix({{1, 2}, {3, 4}}):toString()", "[1, 2], [3, 4]"},
        {"Matrix({1, 2, 3}):toString()", "[1], [2], [3]"},
        {"Matrix({})", "matrix(0x0)"},
        {"Vector(3)", "matrix(3x1)"},
        {"Vector({5, 6}):toString()", "[5], [6]"},
        {"Matrix(2.7, 1):nlin()", "2"},
        {"Matrix(2, 3):size()", "6"},
    };
    for (const MatrixCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    const MatrixCase errors[] = {
        {"Matrix(0, 3)", "Invalid number of lines/columns while creating a matrix."},
        {"Vector({{1, 2}, {3, 4}})", "Invalid number of columns while creating a vector."},
        {"Vector(0)", "Invalid number of lines while creating a vector."},
    };
    for (const MatrixCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    // A size beyond the machine is refused before anything is allocated; the
    // state stays usable.
    const std::string huge = run("Matrix(2147483647, 2147483647)");
    // rfind() from position 0 can only match at the start, so this is a "starts with" test. The
    // number of megabytes between the two checked pieces is left open. The product needs about
    // 3.7e19 bytes at 8 bytes a value, more than an unsigned 64-bit integer holds, so a plain
    // integer byte count would wrap.
    EXPECT_EQ(huge.rfind("Unable to allocate ", 0), 0u) << huge;
    EXPECT_NE(huge.find(" MB for a 2147483647 x 2147483647 matrix."), std::string::npos) << huge;
    EXPECT_EQ(text("Matrix(1, 1)"), "matrix(1x1)");
}

TEST_F(MatrixTest, ElementAccess)
{
    // A column, a row and a square matrix: the number of indices a call needs depends on the
    // shape.
    ASSERT_EQ(run("v = Matrix({1, 2, 3}) r = Matrix({{1, 2, 3}}) m = Matrix({{1, 2}, {3, 4}})"), "");
    // One index is enough for a column, and calling the object reads like at(). toTable() runs
    // down the columns, so rows {1, 2} and {3, 4} come out as 1,3,2,4.
    const MatrixCase cases[] = {
        {"v:at(2)", "2"}, {"v(3)", "3"}, {"m(2, 1)", "3"}, {"m:at(1, 2)", "2"},
        {"table.concat(m:toTable(), ',')", "1,3,2,4"},
        {"#Matrix({}):toTable()", "0"},
    };
    for (const MatrixCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // Indices start at 1, so 0 is as invalid as 3 in a 2x2 matrix. A single index on the row r is
    // refused because the column is missing. For the same reason m:set(1, 5) is not read as
    // position and value: m has two columns. A flat table must fill the matrix exactly, so three
    // values for four places are refused.
    const MatrixCase errors[] = {
        {"r:at(2)", "Missing column parameter while accessing matrix values."},
        {"m:at(0, 1)", "Invalid position while accessing matrix values."},
        {"m(3, 1)", "Invalid position while accessing matrix values."},
        {"m:set(1, 3, 5)", "Invalid index while changing matrix values."},
        {"m:set(1, 5)", "Missing parameter while changing matrix values."},
        {"m:set({})", "Invalid data table while changing matrix values."},
        {"m:set({1, 2, 3})", "Invalid data table while changing matrix values."},
        {"m:set(Matrix(3, 1))", "Incompatible matrix parameter while changing matrix values."},
        {"m:set()", "Invalid parameter while changing matrix values."},
        {"m:col(3)", "Invalid column number in call to col()."},
        {"m:line(0)", "Invalid row number in call to line()."},
    };
    for (const MatrixCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    // A refused write leaves the values.
    EXPECT_EQ(text("m:toString()"), "[1, 2], [3, 4]");
}

TEST_F(MatrixTest, Writes)
{
    // A flat table fills column by column: {5, 6, 7, 8} puts 5, 6 in the first column and 7, 8 in
    // the second, shown by rows as [5, 7], [6, 8]. A nested table fills rows, and the entry 7,
    // which is no table, leaves its row at zero. A lone number fills the whole matrix. With two
    // arguments, a one-column matrix takes them as position and value.
    const MatrixCase cases[] = {
        {"(function() local m = Matrix(2, 2) m:set({5, 6, 7, 8}) return m:toString() end)()", "[5, 7], [6, 8]"},
        {"(function() local m = Matrix(2, 2) m:set({{5, 6}, 7}) return m:toString() end)()", "[5, 6], [0, 0]"},
        {"(function() local m = Matrix(2, 2) m:set(1.5) return m:toString() end)()", "[1.5, 1.5], [1.5, 1.5]"},
        {"(function() local m = Matrix(2, 1) m:set(2, 9) return m:toString() end)()", "[0], [9]"},
        {"(function() local m = Matrix(2, 2) m:set(2, 1, 9) return m:toString() end)()", "[0, 0], [9, 0]"},
        {"(function() local m = Matrix(2, 2) m:set(Matrix({{1, 2}, {3, 4}})) return m:toString() end)()",
         "[1, 2], [3, 4]"},
        {"(function() local m = Matrix(3, 3) m:setCol(2, {1, 2, 3}) return m:toString() end)()",
         "[0, 1, 0], [0, 2, 0], [0, 3, 0]"},
        {"(function() local m = Matrix(2, 3) m:setLine(2, Matrix({{1, 2, 3}})) return m:toString() end)()",
         "[0, 0, 0], [1, 2, 3]"},
        // col and line return copies.
        {"(function() local m = Matrix({{1, 2}, {3, 4}}) local c = m:col(1) c:set(1, 9) return m(1, 1) end)()", "1"},
    };
    for (const MatrixCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // The shape has to fit as well as the count: Matrix(3, 1) holds the three values a line of a
    // 2x3 matrix needs, but it is a column and setLine() refuses it.
    const MatrixCase errors[] = {
        {"Matrix(3, 3):setCol(1, {1, 2})", "Incompatible table size in call to setCol()."},
        {"Matrix(3, 3):setCol(1, Matrix(3, 2))", "Incompatible vector/table size in call to setCol()."},
        {"Matrix(3, 3):setCol(4, {1, 2, 3})", "Invalid column number in call to setCol()."},
        {"Matrix(3, 3):setCol(1, 5)",
         "Unexpected data parameter in call to setCol(). Expecting a matrix object or a table."},
        {"Matrix(2, 3):setLine(1, {1, 2})", "Incompatible table size in call to setLine()."},
        {"Matrix(2, 3):setLine(1, Matrix(3, 1))", "Incompatible row matrix/table size in call to setLine()."},
        {"Matrix(2, 3):setLine(3, {1, 2, 3})", "Invalid row number in call to setLine()."},
    };
    for (const MatrixCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
}

// Reference values: det of the 3x3 Hilbert matrix is 1/2160; the inverse of
// [[4,7],[2,6]] is [[0.6,-0.7],[-0.2,0.4]]; tridiag(-1,2,-1) of order 3 has
// eigenvalues 2-sqrt(2), 2, 2+sqrt(2).
TEST_F(MatrixTest, LinearAlgebra)
{
    // The determinant is about 4.6e-4, so the bound of 1e-15 leaves room for rounding only.
    EXPECT_NEAR(number("Matrix({{1, 1/2, 1/3}, {1/2, 1/3, 1/4}, {1/3, 1/4, 1/5}}):det()"), 1.0 / 2160, 1e-15);
    // The determinant is 4*6 - 7*2 = 10, which gives [[6, -7], [-2, 4]] / 10. Rounding makes
    // equal() with its default tolerances the right comparison, not ==.
    ASSERT_EQ(run("a = Matrix({{4, 7}, {2, 6}}):inv()"), "");
    EXPECT_EQ(text("a:equal(Matrix({{0.6, -0.7}, {-0.2, 0.4}}))"), "true");
    // The system is 2x + y = 3 and x + 3y = 5, solved by x = 0.8 and y = 1.4.
    ASSERT_EQ(run("x = Matrix({{2, 1}, {1, 3}}):solve(Vector({3, 5}))"), "");
    EXPECT_NEAR(number("x(1)"), 0.8, 1e-14);
    EXPECT_NEAR(number("x(2)"), 1.4, 1e-14);
    // eigSym() returns two values: the eigenvalues, checked here in ascending order, and a matrix
    // with the matching eigenvectors as columns.
    ASSERT_EQ(run("A = Matrix({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}) l, V = A:eigSym()"), "");
    const double expected[] = {2 - std::sqrt(2.0), 2, 2 + std::sqrt(2.0)};
    for (int k = 0; k < 3; ++k) {
        // Lua counts from 1, the C++ array from 0.
        const std::string i = std::to_string(k + 1);
        EXPECT_NEAR(number("l(" + i + ")"), expected[k], 1e-14);
        // Checks A*v = l*v instead of the vector's entries, since an eigenvector's sign is
        // arbitrary and may differ between solvers.
        EXPECT_EQ(text("(A * V:col(" + i + ")):equal(V:col(" + i + ") * l(" + i + "), 1e-12, 1e-12)"), "true");
    }
    EXPECT_EQ(text("Vector({1, 0, 0}):cross(Vector({0, 1, 0})):toString()"), "[0], [0], [1]");
    EXPECT_NEAR(number("Vector({3, 4}):norm()"), 5, 5e-15);
    EXPECT_EQ(number("Vector({1, 2, 3}):dot(Vector({4, 5, 6}))"), 32);
    // The second row is twice the first, so there is no inverse. A singular matrix gives nil and
    // no error, so scripts have to test the result; a matrix that is not square does raise an
    // error, as below.
    EXPECT_EQ(text("Matrix({{1, 2}, {2, 4}}):inv()"), "nil");
    EXPECT_EQ(text("Matrix({{1, 2}, {3, 4}}):t():toString()"), "[1, 3], [2, 4]");
    // cross() refuses two vectors of length 2 although their sizes agree, because it needs three
    // components.
    const MatrixCase errors[] = {
        {"Matrix(2, 3):det()", "Can't get the determinant of non square matrix."},
        {"Matrix(2, 3):inv()", "Non square matrix in call to inv()."},
        {"Matrix(2, 3):eigSym()", "Non square matrix in call to eigSym()."},
        {"Matrix(2, 2):solve(Vector(3))", "Incompatible matrix and vectors sizes in call to solve()."},
        {"Vector(2):dot(Vector(3))", "Incompatible vector sizes in call to dot()."},
        {"Vector(2):cross(Vector(2))", "Incompatible vector sizes in call to cross()."},
        {"Matrix(2, 2):norm()", "Not a vector in call to norm()."},
    };
    for (const MatrixCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    // Lua counts a method's arguments after the object.
    EXPECT_EQ(run("Matrix(2, 2):solve({1, 2})"),
              "[string \"Matrix(2, 2):solve({1, 2})\"]:1: bad argument #1 to 'solve' (userdata expected, got table)");
}

TEST_F(MatrixTest, Arithmetic)
{
    ASSERT_EQ(run("a = Matrix({{1, 2}, {3, 4}}) b = Matrix({{5, 6}, {7, 8}}) z = Matrix({{0, 1}})"), "");
    // * is the matrix product (1*5 + 2*7 = 19), while % and / go element by element (2*6 = 12, 7/3
    // = 2.33333). A number may stand on either side and applies to each element, and a numeric
    // string counts as a number. Division by zero follows floating-point rules: 0/0 gives nan and
    // 1/0 gives inf, with no error.
    const MatrixCase cases[] = {
        {"(a + b):toString()", "[6, 8], [10, 12]"},
        {"(b - a):toString()", "[4, 4], [4, 4]"},
        {"(a * b):toString()", "[19, 22], [43, 50]"},
        {"(a % b):toString()", "[5, 12], [21, 32]"},
        {"(b / a):toString()", "[5, 3], [2.33333, 2]"},
        {"(2 - a):toString()", "[1, 0], [-1, -2]"},
        {"(a * 2):toString()", "[2, 4], [6, 8]"},
        {"('3' + a):toString()", "[4, 5], [6, 7]"},
        {"(z / 0):toString()", "[nan, inf]"},
        {"(-a):toString()", "[-1, -2], [-3, -4]"},
        {"a == Matrix({{1, 2}, {3, 4}})", "true"},
        {"a == b", "false"},
        {"(Matrix(2, 3) % Matrix(2, 3)):toString()", "[0, 0, 0], [0, 0, 0]"},
    };
    for (const MatrixCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // The product needs 3 rows on the right and finds 2; the same shapes are fine for % above.
    EXPECT_EQ(run("local x = Matrix(2, 3) * Matrix(2, 3)"), "Incompatible matrix sizes in call to matrix operator *.");
    EXPECT_EQ(run("local x = a + {}"), "Error: Parameter 2 in call to matrix operator + should be a matrix or a number.");
    ASSERT_EQ(run("n = Vector(1) n:set(1, 0/0)"), "");
    EXPECT_EQ(text("n == n"), "true");  // Lua's raw equality of one object comes first
    // Two different objects are compared by value, and NaN equals nothing, not even another NaN.
    EXPECT_EQ(text("n == Vector({0/0})"), "false");
}

TEST_F(MatrixTest, EqualWithTolerances)
{
    // Without a tolerance argument, rounding-size differences pass and 0.1 does not. In doubles
    // 2.1 - 2 comes out slightly above 0.1, so a bare absolute test against 0.1 would reject the
    // third case. Equal values in another shape, 1x2 against 2x1, are not equal.
    const MatrixCase cases[] = {
        {"Matrix({{1, 2}}):equal(Matrix({{1, 2 + 1e-13}}))", "true"},
        {"Matrix({{1, 2}}):equal(Matrix({{1, 2.1}}))", "false"},
        {"Matrix({{1, 2}}):equal(Matrix({{1, 2.1}}), 0.1)", "true"},
        {"Matrix({{1, 2}}):equal(Matrix({1, 2}))", "false"},
        {"Vector({0/0}):equal(Vector({0/0}))", "false"},
    };
    for (const MatrixCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
}

TEST_F(MatrixTest, Formats)
{
    // A precision without a letter gives fixed decimals, and a letter without a precision leaves
    // the default output. The width 10 shows no padding because 1.5000e+00 is exactly ten
    // characters long.
    const MatrixCase cases[] = {
        {"Matrix({{1.5, 2}}):toString('10.4e')", "[1.5000e+00, 2.0000e+00]"},
        {"Matrix({{1.5, 2}}):toString('.3')", "[1.500, 2.000]"},
        {"Matrix({{1.5, 2}}):toString('e')", "[1.5, 2]"},
        {"Matrix({}):toString()", ""},
    };
    for (const MatrixCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
}

TEST_F(MatrixTest, LoanBecomesACopyAtScopeExit)
{
    arma::Mat<double> outside = {{1, 2}, {3, 4}};
    {
        OvLuaMatrixLoan loan(env.state(), outside, matrixLogger);
        // skip
        lua_setglobal(env.state(), "lent");
        ASSERT_EQ(run("lent:set(1, 1, 10)"), "");
        EXPECT_EQ(outside(0, 0), 10);  // writes reach the outside matrix during the loan
    }
    // Overwriting the outside matrix after the scope shows that the Lua object has its own values
    // by now; one still bound to it would print -1.
    outside.fill(-1);
    EXPECT_EQ(text("lent:toString()"), "[10, 2], [3, 4]");
    ASSERT_EQ(run("lent:set(2, 2, 7)"), "");
    // The write of 7 went to the copy, so the outside matrix keeps its -1.
    EXPECT_EQ(outside(1, 1), -1);
    // The loan outlives a collected userdata too.
    {
        arma::Mat<double> other(2, 2, arma::fill::ones);
        OvLuaMatrixLoan loan(env.state(), other, matrixLogger);
        // Drops the only reference on the Lua stack, so the full collection that follows may free
        // the userdata while the loan is still open.
        lua_pop(env.state(), 1);
        lua_gc(env.state(), LUA_GCCOLLECT, 0);
        // The loan must still reach its matrix here, and its destructor then runs at the end of
        // the scope without the userdata.
        EXPECT_EQ(loan.matrix()->matrix()(0, 0), 1);
    }
}

namespace
{
// A C function for Lua that reads its first argument as a vector and returns the element count and
// the first element.
int readVector(lua_State* L)
{
    // The preset value makes a missing or nil argument visible: the vector is left alone, so the
    // results are 1 and 42.
    arma::Col<double> v = {42};
    OvLuakit::fillVectorFromLua(L, 1, QStringLiteral("readVector()"), v);
    lua_pushnumber(L, double(v.n_elem));
    // An empty vector has no element 0 to read, hence the guard here and before the write below.
    lua_pushnumber(L, v.n_elem ? v(0) : 0);
    if (v.n_elem)
        v(0) = -5;  // a view writes through to the matrix object
    return 2;
}
}  // namespace

TEST_F(MatrixTest, VectorArguments)
{
    lua_register(env.state(), "readVector", &readVector);
    // In the last case the function returns the old first value, 7, because it is pushed before -5
    // is written; m(1) is read after the call and shows the -5.
    const MatrixCase cases[] = {
        {"select(1, readVector())", "1"},
        {"select(2, readVector(nil))", "42"},
        {"select(1, readVector({1, 2, 3}))", "3"},
        {"(function() local m = Vector({7, 8, 9}) local n, first = readVector(m) return n .. ' ' .. first .. ' ' .. m(1) end)()",
         "3 7 -5"},
    };
    for (const MatrixCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // Three values in a row are refused: a matrix object must be a column to count as a vector.
    EXPECT_EQ(run("readVector(Matrix(1, 3))"),
              "Error: Parameter 1 in call to readVector() should be a vector (not a matrix) object.");
    EXPECT_EQ(run("readVector('x')"), "Error: Parameter 1 in call to readVector() should be a table or a vector object.");
}
