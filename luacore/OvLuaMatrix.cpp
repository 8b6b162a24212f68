/*
 * Gives Lua scripts a matrix object over an Armadillo matrix. _m is the matrix in use: it points
 * either at one that lives elsewhere, whose values scripts then change in place, or at the one
 * held by _owned; detach() moves from the first state to the second. Methods take script arguments
 * from stack position 2 on, turn 1-based indices into 0-based ones with position(), and report
 * misuse as Lua errors. Results that are matrices go through push(), which hands a new owning
 * object to Lua. The arithmetic operators are plain functions, since their left operand may be a
 * number.
 */
#include "OvLuaMatrix.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <sstream>

#include "OvLuakit.h"
#include "log/OvLogCategory.h"
#include "luakit/LuaTable.h"
#include "utils/OvMatrixUtils.h"
#include "utils/OvParseUtils.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaMatrix", text);
}

[[noreturn]] void raise(lua_State* L, const char* text)
{
    OvLuakit::raise(L, tr(text));
}

// Armadillo reports singular systems on its error stream as well as in its
// results; the results are what scripts see.
void silenceArmadillo()
{
    // A stream with badbit set drops whatever is written to it. Both objects are static because
    // Armadillo keeps using the stream after this call, and the initializer of once runs a single
    // time, however often the function is called.
    static std::ostringstream sink;
    static const bool once = [] {
        sink.setstate(std::ios::badbit);
        arma::set_cerr_stream(sink);
        return true;
    }();
    (void)once;
}

// A 1-based index of Lua in 1..n, 0-based here; -1 when outside.
int position(lua_State* L, int arg, arma::uword n)
{
    // For n = 3, the index 3 gives 2, while 0 and 4 give -1. Callers raise on -1 with a message of
    // their own.
    const int i = OvLuakit::checkInt(L, arg);
    return i >= 1 && arma::uword(i) <= n ? i - 1 : -1;
}

struct Format
{
    int width = 0;
    char letter = 'g';
    int precision = -1;
};

Format formatArg(lua_State* L, int arg)
{
    Format f;
    if (!lua_isnoneornil(L, arg))
        OvParseUtils::parseFormat(OvLuakit::checkText(L, arg), &f.width, &f.letter, &f.precision);
    return f;
}
}  // namespace

const OvLuaMethodEntry<OvLuaMatrix> OvLuaMatrix::methods[] = {
    {"nlin", &OvLuaMatrix::nlin},
    {"ncol", &OvLuaMatrix::ncol},
    {"size", &OvLuaMatrix::size},
    {"at", &OvLuaMatrix::at},
    {"set", &OvLuaMatrix::set},
    {"col", &OvLuaMatrix::col},
    {"line", &OvLuaMatrix::line},
    {"setCol", &OvLuaMatrix::setCol},
    {"setLine", &OvLuaMatrix::setLine},
    {"t", &OvLuaMatrix::t},
    {"det", &OvLuaMatrix::det},
    {"equal", &OvLuaMatrix::equal},
    {"print", &OvLuaMatrix::print},
    {"toString", &OvLuaMatrix::toStringMethod},
    {"toTable", &OvLuaMatrix::toTable},
    {"solve", &OvLuaMatrix::solve},
    {"inv", &OvLuaMatrix::inv},
    {"dot", &OvLuaMatrix::dot},
    {"cross", &OvLuaMatrix::cross},
    {"norm", &OvLuaMatrix::norm},
    {"eigSym", &OvLuaMatrix::eigSym},
    {nullptr, nullptr}};

// Lua passes the called object first, so m(2, 1) reaches at() with the same stack as m:at(2, 1).
const OvLuaMethodEntry<OvLuaMatrix> OvLuaMatrix::metamethods[] = {
    {"__call", &OvLuaMatrix::at}, {"__eq", &OvLuaMatrix::eq}, {"__unm", &OvLuaMatrix::unm}, {nullptr, nullptr}};

// m is not copied: it must outlive this object, or detach() must be called before it goes. What
// scripts set is written straight into it.
OvLuaMatrix::OvLuaMatrix(arma::Mat<double>& m, const OvLogCategory& logger) : OvLuaObject(logger), _m(&m) {}

OvLuaMatrix::OvLuaMatrix(arma::Col<double>& v, const OvLogCategory& logger) : OvLuaObject(logger), _m(&v) {}

// _m is initialized from _owned, which works only while _owned is declared first in the class,
// since members are initialized in declaration order.
OvLuaMatrix::OvLuaMatrix(LuaTable& t, const OvLogCategory& logger)
    : OvLuaObject(logger), _owned(std::make_unique<arma::Mat<double>>()), _m(_owned.get())
{
    OvMatrixUtils::fillFromLuaTable(*_m, t);
}

// Copies data, read column by column as Armadillo stores it: for 2x2, {1, 2, 3, 4} puts 1 and 2 in
// the first column. Null data gives zeros. nlin and ncol must not be negative, as they are cast to
// an unsigned type.
OvLuaMatrix::OvLuaMatrix(int nlin, int ncol, const double* data, const OvLogCategory& logger)
    : OvLuaObject(logger),
      _owned(data ? std::make_unique<arma::Mat<double>>(data, arma::uword(nlin), arma::uword(ncol))
                  : std::make_unique<arma::Mat<double>>(arma::uword(nlin), arma::uword(ncol), arma::fill::zeros)),
      _m(_owned.get())
{
}

OvLuaMatrix::~OvLuaMatrix() = default;

void* OvLuaMatrix::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaMatrix::typeName() const
{
    return "matrix";
}

QString OvLuaMatrix::toString() const
{
    return QStringLiteral("matrix(%1x%2)").arg(_m->n_rows).arg(_m->n_cols);
}

void OvLuaMatrix::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
    addMetamethods(L, index, metamethods);
    const luaL_Reg operators[] = {{"__add", &add}, {"__sub", &sub}, {"__mul", &mul},
                                  {"__div", &div}, {"__mod", &mod}, {nullptr, nullptr}};
    for (const luaL_Reg* r = operators; r->name; ++r) {
        // Once the function is pushed, a relative index would be off by one, so index must be
        // absolute.
        lua_pushcfunction(L, r->func);
        lua_setfield(L, index, r->name);
    }
}

// Call this while the viewed matrix still exists, as its values are copied here. Afterwards
// changes by scripts no longer reach it. An object that already owns its matrix is left alone.
void OvLuaMatrix::detach()
{
    if (_owned)
        return;
    _owned = std::make_unique<arma::Mat<double>>(*_m);
    _m = _owned.get();
}

// Starts from an empty 0x0 owner and moves m into it, so m must not be used afterwards. The
// unique_ptr keeps the wrapper until pushObject has returned and frees it if that throws.
void OvLuaMatrix::push(lua_State* L, arma::Mat<double>&& m, const OvLogCategory& logger)
{
    auto wrapper = std::make_unique<OvLuaMatrix>(0, 0, nullptr, logger);
    *wrapper->_m = std::move(m);
    LuaProxy::pushObject(L, wrapper.get());
    wrapper.release();  // owned by the userdata now
}

int OvLuaMatrix::nlin(lua_State* L)
{
    lua_pushinteger(L, lua_Integer(_m->n_rows));
    return 1;
}

int OvLuaMatrix::ncol(lua_State* L)
{
    lua_pushinteger(L, lua_Integer(_m->n_cols));
    return 1;
}

int OvLuaMatrix::size(lua_State* L)
{
    lua_pushinteger(L, lua_Integer(_m->n_elem));
    return 1;
}

// With one index the matrix must have a single column: on a 3x1 matrix at(2) reads element (1, 0).
// Only a left-out column takes this path; an explicit nil goes to position().
int OvLuaMatrix::at(lua_State* L)
{
    const int i = position(L, 2, _m->n_rows);
    int j = 0;
    if (lua_isnone(L, 3)) {
        if (_m->n_cols != 1)
            raise(L, "Missing column parameter while accessing matrix values.");
    } else {
        j = position(L, 3, _m->n_cols);
    }
    if (i < 0 || j < 0)
        raise(L, "Invalid position while accessing matrix values.");
    lua_pushnumber(L, (*_m)(arma::uword(i), arma::uword(j)));
    return 1;
}

int OvLuaMatrix::set(lua_State* L)
{
    // The count includes the object itself: set(i, v) gives 3 and needs a single column, set(i, j,
    // v) gives 4. With just one argument the whole matrix is overwritten further down.
    if (lua_gettop(L) >= 3) {
        const int i = position(L, 2, _m->n_rows);
        int j = 0;
        double value = 0;
        if (lua_gettop(L) >= 4) {
            j = position(L, 3, _m->n_cols);
            value = luaL_checknumber(L, 4);
        } else {
            if (_m->n_cols != 1)
                raise(L, "Missing parameter while changing matrix values.");
            value = luaL_checknumber(L, 3);
        }
        if (i < 0 || j < 0)
            raise(L, "Invalid index while changing matrix values.");
        (*_m)(arma::uword(i), arma::uword(j)) = value;
        return 0;
    }
    if (lua_isnumber(L, 2)) {
        _m->fill(lua_tonumber(L, 2));
    } else if (lua_istable(L, 2)) {
        // Written into a copy: a table that does not fit leaves the matrix as it was.
        arma::Mat<double> values(arma::size(*_m), arma::fill::zeros);
        LuaEnv env(L);
        LuaTable table(&env, 2);
        if (!OvMatrixUtils::updateFromLuaTable(values, table))
            raise(L, "Invalid data table while changing matrix values.");
        *_m = values;
    } else if (auto* other = toObject<OvLuaMatrix>(L, 2)) {
        // Assigning would give *_m the size of the other matrix, so sizes are compared first to
        // keep this one's shape.
        if (arma::size(other->matrix()) != arma::size(*_m))
            raise(L, "Incompatible matrix parameter while changing matrix values.");
        *_m = other->matrix();
    } else {
        raise(L, "Invalid parameter while changing matrix values.");
    }
    return 0;
}

int OvLuaMatrix::col(lua_State* L)
{
    const int j = position(L, 2, _m->n_cols);
    if (j < 0)
        raise(L, "Invalid column number in call to col().");
    push(L, arma::Mat<double>(_m->col(arma::uword(j))), logger());
    return 1;
}

int OvLuaMatrix::line(lua_State* L)
{
    const int i = position(L, 2, _m->n_rows);
    if (i < 0)
        raise(L, "Invalid row number in call to line().");
    push(L, arma::Mat<double>(_m->row(arma::uword(i))), logger());
    return 1;
}

int OvLuaMatrix::setCol(lua_State* L)
{
    return setSlice(L, true);
}

int OvLuaMatrix::setLine(lua_State* L)
{
    return setSlice(L, false);
}

// On a 3x2 matrix setCol() expects 3x1 data and setLine() 1x2. The source is first copied into
// data, so it may be this same matrix.
int OvLuaMatrix::setSlice(lua_State* L, bool column)
{
    const int k = position(L, 2, column ? _m->n_cols : _m->n_rows);
    if (k < 0)
        raise(L, column ? "Invalid column number in call to setCol()." : "Invalid row number in call to setLine().");
    const int rows = column ? int(_m->n_rows) : 1;
    const int cols = column ? 1 : int(_m->n_cols);
    arma::Mat<double> data;
    if (lua_istable(L, 3)) {
        LuaEnv env(L);
        LuaTable table(&env, 3);
        if (!OvMatrixUtils::fillFromLuaTable(data, table, rows, cols))
            raise(L, column ? "Incompatible table size in call to setCol()."
                            : "Incompatible table size in call to setLine().");
    } else if (auto* other = toObject<OvLuaMatrix>(L, 3)) {
        data = other->matrix();
    } else {
        raise(L, column ? "Unexpected data parameter in call to setCol(). Expecting a matrix object or a table."
                        : "Unexpected data parameter in call to setLine(). Expecting a matrix object or a table.");
    }
    if (data.n_rows != arma::uword(rows) || data.n_cols != arma::uword(cols))
        raise(L, column ? "Incompatible vector/table size in call to setCol()."
                        : "Incompatible row matrix/table size in call to setLine().");
    if (column)
        _m->col(arma::uword(k)) = data;
    else
        _m->row(arma::uword(k)) = data;
    return 0;
}

int OvLuaMatrix::t(lua_State* L)
{
    push(L, arma::Mat<double>(_m->t()), logger());
    return 1;
}

int OvLuaMatrix::det(lua_State* L)
{
    if (!_m->is_square())
        raise(L, "Can't get the determinant of non square matrix.");
    // A 0x0 matrix counts as square; its determinant is 1 by convention.
    lua_pushnumber(L, _m->is_empty() ? 1.0 : arma::det(*_m));
    return 1;
}

int OvLuaMatrix::equal(lua_State* L)
{
    const arma::Mat<double>& other = checkObject<OvLuaMatrix>(L, 2)->matrix();
    const double relTol = lua_isnone(L, 3) ? 1e-8 : luaL_checknumber(L, 3);
    const double absTol = lua_isnone(L, 4) ? 1e-12 : luaL_checknumber(L, 4);
    bool same = arma::size(other) == arma::size(*_m);
    for (arma::uword k = 0; same && k < _m->n_elem; ++k) {
        const double a = (*_m)(k), b = other(k);
        const double d = std::abs(a - b);
        // Either tolerance is enough. With the defaults, 1000 and 1000.000001 differ by 1e-6,
        // within 1e-8 * 1000 = 1e-5. Near zero the absolute one helps: 0 and 1e-13 pass only by
        // it. The <= lets equal finite values pass even when both tolerances are 0. NaN passes
        // neither test.
        same = d < absTol || d <= relTol * std::max(std::abs(a), std::abs(b));
    }
    lua_pushboolean(L, same);
    return 1;
}

int OvLuaMatrix::print(lua_State* L)
{
    const Format f = formatArg(L, 2);
    OvMatrixUtils::print(*_m, logger(), InfoLevel, f.width, f.letter, f.precision);
    return 0;
}

int OvLuaMatrix::toStringMethod(lua_State* L)
{
    const Format f = formatArg(L, 2);
    OvLuakit::pushText(L, OvMatrixUtils::toString(*_m, f.width, f.letter, f.precision));
    return 1;
}

// The table is flat and goes column by column: rows {1, 2} and {3, 4} come out as 1, 3, 2, 4,
// without the shape. The two stack slots are for the table and the value being stored.
int OvLuaMatrix::toTable(lua_State* L)
{
    luaL_checkstack(L, 2, nullptr);
    lua_createtable(L, int(_m->n_elem), 0);
    for (arma::uword k = 0; k < _m->n_elem; ++k) {
        lua_pushnumber(L, (*_m)(k));
        lua_rawseti(L, -2, int(k + 1));
    }
    return 1;
}

// b may have several columns, each a right-hand side with its own column in x. A system that
// cannot be solved gives nil, not an error, so scripts must test the result.
int OvLuaMatrix::solve(lua_State* L)
{
    const arma::Mat<double>& b = checkObject<OvLuaMatrix>(L, 2)->matrix();
    if (b.n_rows != _m->n_rows)
        raise(L, "Incompatible matrix and vectors sizes in call to solve().");
    silenceArmadillo();
    arma::Mat<double> x;
    if (!arma::solve(x, *_m, b))
        lua_pushnil(L);
    else
        push(L, std::move(x), logger());
    return 1;
}

int OvLuaMatrix::inv(lua_State* L)
{
    if (!_m->is_square())
        raise(L, "Non square matrix in call to inv().");
    silenceArmadillo();
    arma::Mat<double> x;
    if (!arma::inv(x, *_m))
        lua_pushnil(L);
    else
        push(L, std::move(x), logger());
    return 1;
}

int OvLuaMatrix::dot(lua_State* L)
{
    const arma::Mat<double>& v = checkObject<OvLuaMatrix>(L, 2)->matrix();
    if (_m->n_cols > 1 || v.n_cols > 1 || v.n_rows != _m->n_rows)
        raise(L, "Incompatible vector sizes in call to dot().");
    lua_pushnumber(L, arma::dot(*_m, v));
    return 1;
}

int OvLuaMatrix::cross(lua_State* L)
{
    const arma::Mat<double>& v = checkObject<OvLuaMatrix>(L, 2)->matrix();
    const arma::SizeMat three(3, 1);
    if (arma::size(*_m) != three || arma::size(v) != three)
        raise(L, "Incompatible vector sizes in call to cross().");
    push(L, arma::Mat<double>(arma::cross(*_m, v)), logger());
    return 1;
}

// Euclidean length: (3, 4) gives 5. An empty vector gives 0 without asking Armadillo.
int OvLuaMatrix::norm(lua_State* L)
{
    if (_m->n_cols > 1)
        raise(L, "Not a vector in call to norm().");
    lua_pushnumber(L, _m->is_empty() ? 0.0 : arma::norm(*_m, 2));
    return 1;
}

// Meant for symmetric matrices; only squareness is tested. The values come in ascending order, and
// column k of the second result belongs to value k.
int OvLuaMatrix::eigSym(lua_State* L)
{
    if (!_m->is_square())
        raise(L, "Non square matrix in call to eigSym().");
    silenceArmadillo();
    arma::Col<double> values;
    arma::Mat<double> vectors;
    // A failed decomposition gives two matrices without elements instead of nil, so the number of
    // results stays two.
    if (!arma::eig_sym(values, vectors, *_m, "dc")) {
        values.reset();
        vectors.reset();
    }
    push(L, arma::Mat<double>(values.memptr(), values.n_elem, 1), logger());
    push(L, std::move(vectors), logger());
    return 2;
}

// Exact comparison, unlike equal(): 0.1 + 0.2 and 0.3 differ here. Another kind of object or
// another size gives false, not an error.
int OvLuaMatrix::eq(lua_State* L)
{
    auto* other = toObject<OvLuaMatrix>(L, 2);
    bool same = other && arma::size(other->matrix()) == arma::size(*_m);
    for (arma::uword k = 0; same && k < _m->n_elem; ++k)
        same = (*_m)(k) == other->matrix()(k);
    lua_pushboolean(L, same);
    return 1;
}

int OvLuaMatrix::unm(lua_State* L)
{
    push(L, arma::Mat<double>(-*_m), logger());
    return 1;
}

// Null means the operand was a number, now stored in *number; for a matrix *number is left as it
// was.
OvLuaMatrix* OvLuaMatrix::getOperand(lua_State* L, int index, char op, double* number)
{
    if (lua_isnumber(L, index)) {
        *number = lua_tonumber(L, index);
        return nullptr;
    }
    auto* m = toObject<OvLuaMatrix>(L, index);
    if (!m)
        OvLuakit::raise(L, tr("Error: Parameter %1 in call to matrix operator %2 should be a matrix or a number.")
                               .arg(index)
                               .arg(QLatin1Char(op)));
    return m;
}

// No cancel test: either operand may be a number, so there is no object to
// test first; the guard still turns Armadillo's exceptions into Lua errors.
int OvLuaMatrix::arithmetic(lua_State* L, char op)
{
    const char name[] = {'m', 'a', 't', 'r', 'i', 'x', ' ', op, '\0'};
    return OvLuaGuard::run(L, name, [&] {
        double sa = 0, sb = 0;
        OvLuaMatrix* a = getOperand(L, 1, op, &sa);
        OvLuaMatrix* b = getOperand(L, 2, op, &sb);
        if (a && b) {
            // The product needs matching inner sizes: 2x3 times 3x4 fits and gives 2x4. The other
            // operators work element by element and need equal sizes.
            const bool fits = op == '*' ? a->_m->n_cols == b->_m->n_rows : arma::size(*a->_m) == arma::size(*b->_m);
            if (!fits)
                OvLuakit::raise(L, tr("Incompatible matrix sizes in call to matrix operator %1.").arg(QLatin1Char(op)));
        }
        const OvLogCategory& logger = (a ? a : b)->logger();
        arma::Mat<double> r;
        if (a && b) {
            switch (op) {
            case '+': r = *a->_m + *b->_m; break;
            case '-': r = *a->_m - *b->_m; break;
            case '*': r = *a->_m * *b->_m; break;
            case '/': r = *a->_m / *b->_m; break;
            default: r = *a->_m % *b->_m; break;
            }
        } else if (a) {
            // With a number, * and % both scale the matrix and so share the default case.
            switch (op) {
            case '+': r = *a->_m + sb; break;
            case '-': r = *a->_m - sb; break;
            case '/': r = *a->_m / sb; break;
            default: r = *a->_m * sb; break;
            }
        } else {
            // Operand order matters here: 6 / m divides 6 by each element, so 2 and 3 become 3 and
            // 2.
            switch (op) {
            case '+': r = sa + *b->_m; break;
            case '-': r = sa - *b->_m; break;
            case '/': r = sa / *b->_m; break;
            default: r = sa * *b->_m; break;
            }
        }
        push(L, std::move(r), logger);
        return 1;
    });
}

int OvLuaMatrix::add(lua_State* L)
{
    return arithmetic(L, '+');
}

int OvLuaMatrix::sub(lua_State* L)
{
    return arithmetic(L, '-');
}

int OvLuaMatrix::mul(lua_State* L)
{
    return arithmetic(L, '*');
}

int OvLuaMatrix::div(lua_State* L)
{
    return arithmetic(L, '/');
}

// Not a remainder: between matrices % multiplies element by element, so (2, 3) % (4, 5) gives (8,
// 15).
int OvLuaMatrix::mod(lua_State* L)
{
    return arithmetic(L, '%');
}
