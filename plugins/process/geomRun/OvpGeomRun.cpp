/*
 * Serves Lua calls on planar points and on meshes. dispatch() receives each call, looks up its
 * table entry and its process, and runs the member function through a common guard. getConvexHull
 * and delaunayTriangulation first copy the accessor's values into a flat x, y array, refusing
 * non-finite numbers on the way, and work on that array alone. Point indices are 0-based inside
 * and are shifted by one on the way to or from Lua. Bad arguments end in OvLuakit::raise, and the
 * code after such a call counts on it not returning.
 */
#include "OvpGeomRun.h"

#include "OvpGeomDelaunay.h"

#include "OvLuaCellMesh.h"
#include "OvLuaElementMesh.h"
#include "OvLuaMeshParam.h"
#include "OvLuaObject.h"
#include "OvLuaProcessFunctions.h"
#include "OvLuaValueAccessor.h"
#include "OvLuakit.h"

#include "geometry/OvGeometryUtils.h"
#include "log/OvLog.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvElementMesh.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <armadillo>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include <lauxlib.h>
#include <lua.h>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvpGeomRun", text);
}

// NaN has no place in an ordering, so it would break the sorts and turn tests that follow;
// infinities would give NaN in the coordinate differences.
void requireFinite(lua_State* L, const double* point, const QString& callName)
{
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]))
        OvLuakit::raise(L, tr("Non-finite point coordinate in call to %1.").arg(callName));
}

// The accessor at index; its values must hold a point.
const OvValueAccessor* pointAccessor(lua_State* L, int index, const QString& callName)
{
    const OvValueAccessor* accessor = OvLuaObject::checkObject<OvLuaValueAccessor>(L, index)->accessor();
    // The readers of these values take v[0] and v[1] without looking at the size again, so this
    // test has to come first. Further components are ignored.
    if (accessor->valueSize() < 2)
        OvLuakit::raise(L, tr("Value accessor in call to %1 should hold at least two components.").arg(callName));
    return accessor;
}

// x0, y0, x1, y1, ... of every entry, all finite.
std::vector<double> pointsOf(lua_State* L, const OvValueAccessor* accessor, const QString& callName)
{
    const int n = accessor->size();
    // A negative size cast to std::size_t would become a huge allocation; the clamp gives an empty
    // array instead.
    std::vector<double> coords(2 * std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const double* v = accessor->value(i);
        requireFinite(L, v, callName);
        coords[2 * std::size_t(i)] = v[0];
        coords[2 * std::size_t(i) + 1] = v[1];
    }
    return coords;
}

// Why points x0, y0, x1, y1, ... that the triangulator refused give no
// triangle: too few, too few distinct, or all on one line.
QString whyNoTriangulation(const std::vector<double>& coords, const QString& callName)
{
    const std::size_t n = coords.size() / 2;
    if (n < 3)
        return tr("Too few points in call to %1: a triangulation needs at least three, %2 given.")
            .arg(callName)
            .arg(n);
    std::vector<std::pair<double, double>> points(n);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = {coords[2 * i], coords[2 * i + 1]};
    // Sorting brings equal pairs together, which std::unique needs. The comparison is exact: 0,0
    // 1,1 0,0 1,1 gives n = 4 and distinct = 2.
    std::sort(points.begin(), points.end());
    const auto distinct = std::size_t(std::unique(points.begin(), points.end()) - points.begin());
    if (distinct < 3)
        return tr("Too few distinct points in call to %1: %2 points, %3 distinct (the others are duplicates).")
            .arg(callName)
            .arg(n)
            .arg(distinct);
    // Reached by elimination: collinearity is not tested here, so the answer only holds for points
    // the triangulator has already refused.
    return tr("All %1 points are collinear in call to %2: they span no triangle.").arg(n).arg(callName);
}

// A new Lua array of values[k] + offset.
void pushIntTable(lua_State* L, const QVector<int>& values, int offset)
{
    // The new table stays on top of the stack as the call's result. Offset 1 turns 0-based indices
    // into Lua's, offset 0 passes counts unchanged.
    lua_createtable(L, values.size(), 0);
    for (int k = 0; k < values.size(); ++k) {
        lua_pushinteger(L, values[k] + offset);
        lua_rawseti(L, -2, k + 1);
    }
}

// e - f of the turn tests, e = (cy - ay)(bx - ax), f = (by - ay)(cx - ax).
double turnDifference(const std::vector<double>& coords, int a, int b, int c)
{
    const double* p = coords.data();
    const double ax = p[2 * std::size_t(a)], ay = p[2 * std::size_t(a) + 1];
    const double bx = p[2 * std::size_t(b)], by = p[2 * std::size_t(b) + 1];
    const double cx = p[2 * std::size_t(c)], cy = p[2 * std::size_t(c) + 1];
    // Positive when a, b, c turn left with y up: (0,0), (1,0), (1,1) gives 1 * 1 - 0 * 1 = 1.
    // Swapping b and c flips the sign, and repeated points give 0.
    return (cy - ay) * (bx - ax) - (by - ay) * (cx - ax);
}

// Argument 2 of a call with exactly two arguments, converted as Lua converts
// numbers (numeric strings pass); false, value untouched, for other calls.
bool secondNumber(lua_State* L, double* value, const QString& typeError)
{
    // Counts everything on the stack, so this must run before a result is pushed. With three
    // arguments the second is not read at all and the caller's default stands.
    if (lua_gettop(L) != 2)
        return false;
    int isNumber = 0;
    const double v = lua_tonumberx(L, 2, &isNumber);
    if (!isNumber)
        OvLuakit::raise(L, typeError);
    *value = v;
    return true;
}

}  // namespace

// The table is handed on without a length, so the null entry has to stay last. The first string is
// the name scripts use, the second the one shown in messages.
const OvpGeomRun::Function OvpGeomRun::functions[] = {
    {"getConvexHull", "getConvexHull()", &OvpGeomRun::getConvexHull},
    {"pointInConvexPolygon", "pointInConvexPolygon()", &OvpGeomRun::pointInConvexPolygon},
    {"delaunayTriangulation", "delaunayTriangulation()", &OvpGeomRun::delaunayTriangulation},
    {"isMeshValid", "isMeshValid()", &OvpGeomRun::isMeshValid},
    {"isMeshQualityGT", "isMeshQualityGT()", &OvpGeomRun::isMeshQualityGT},
    {"meshQualityHistogram", "MeshQualityHistogram()", &OvpGeomRun::meshQualityHistogram},
    {nullptr, nullptr, nullptr}};

OvpGeomRun::OvpGeomRun(OvSimulationData* simulationData, const QString& id, const QString& description,
                       const OvLogCategory& logger)
    : OvProcess(simulationData, id, description, logger)
{
}

void OvpGeomRun::loadFunctions(LuaTable& table)
{
    // Registers this process along with the table; dispatch() gets both back, so the pointer must
    // stay valid as long as scripts can call the functions.
    OvLuaProcessFunctions::registerAll(table, functions, this, logger(), &OvpGeomRun::dispatch);
}

QStringList OvpGeomRun::functionList()
{
    return OvLuaProcessFunctions::names(functions);
}

int OvpGeomRun::dispatch(lua_State* L)
{
    // The two casts undo what loadFunctions() registered: an entry of functions[] and an
    // OvpGeomRun. Registering another type with this dispatcher would make them invalid.
    const auto* f = static_cast<const Function*>(OvLuaProcessFunctions::entry(L));
    auto* process = static_cast<OvpGeomRun*>(OvLuaProcessFunctions::process(L));
    const QString callName = QStringLiteral("%1.%2").arg(QString::fromLatin1(process->pluginType()),
                                                          QString::fromLatin1(f->callName));
    // run() takes a bare char pointer into this array, so the array has to live until run()
    // returns.
    const QByteArray guardName = callName.toUtf8();
    return OvLuaProcessFunctions::run(L, QString::fromLatin1(f->name), guardName.constData(),
                                      [&] { return (process->*(f->run))(L, callName); });
}

// ---------------------------------------------------------------- hull

bool OvpGeomRun::leftTurn(const std::vector<double>& coords, int a, int b, int c)
{
    return turnDifference(coords, a, b, c) > 0;
}

// The tolerance works on both sides of zero: a slight right turn of -5e-13 still passes, so
// rounding does not drop points that lie on a hull edge.
bool OvpGeomRun::leftTurnOrCollinear(const std::vector<double>& coords, int a, int b, int c)
{
    const double d = turnDifference(coords, a, b, c);
    return d > 0 || std::fabs(d) < 1e-12;
}

void OvpGeomRun::convexHull(const std::vector<double>& coords, QVector<int>& hull, bool keepCollinear)
{
    // The result is appended to hull further down, so the contents of an earlier call must go
    // first, also when there are no points.
    hull.clear();
    const int n = int(coords.size() / 2);
    if (n == 0)
        return;

    // The ordered maps keyed exactly by x (lowest and highest point of each
    // x) and by y (the points of the leftmost and rightmost x) all come from
    // one sort by x, then y, then index: flat arrays instead of a tree node
    // per point.
    struct Point
    {
        double x, y;
        int index;
    };
    std::vector<Point> points(n);
    for (int i = 0; i < n; ++i)
        points[i] = {coords[2 * std::size_t(i)], coords[2 * std::size_t(i) + 1], i};
    // The index as last key fixes the order of exact duplicates. The choices below depend on it:
    // the first of a run of equal points has the lowest index, the last the highest.
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.index < b.index;
    });

    std::vector<int> lowestByX, highestByX;
    QVector<int> leftColumn, rightColumn;
    // One index per distinct y of a column: the highest index of that y.
    const auto columnOf = [&points](int begin, int end, bool descending, QVector<int>& column) {
        // Equal y values are neighbours after the sort, so the last entry of each run is the one
        // kept.
        QVector<int> ascending;
        for (int k = begin; k < end; ++k)
            if (k + 1 == end || points[k + 1].y != points[k].y)
                ascending.append(points[k].index);
        if (descending)
            std::reverse(ascending.begin(), ascending.end());
        column = ascending;
    };
    for (int begin = 0; begin < n;) {
        int end = begin + 1;
        while (end < n && points[end].x == points[begin].x)
            ++end;
        lowestByX.push_back(points[begin].index);
        int top = end - 1;
        // Walks back over duplicates of the highest point to the lowest index. With y = 0, 5, 5 at
        // indices 4, 2, 7 the chain gets index 2, while the column takes 7.
        while (top > begin && points[top - 1].y == points[end - 1].y)
            --top;
        highestByX.push_back(points[top].index);
        // A single x makes the group both first and last; only the left column is filled then,
        // which the vertical-line case below relies on.
        if (begin == 0)
            columnOf(begin, end, true, leftColumn);
        else if (end == n)
            columnOf(begin, end, false, rightColumn);
        begin = end;
    }

    // Points strictly between the ends of a vertical edge are collinear, so only its two ends
    // remain. A column of one point is left as it is.
    if (!keepCollinear) {
        for (QVector<int>* column : {&leftColumn, &rightColumn})
            if (column->size() > 1)
                *column = {column->first(), column->last()};
    }
    // All points on one vertical line: the column alone.
    if (lowestByX.size() == 1) {
        hull = leftColumn;
        return;
    }

    const auto test = keepCollinear ? &leftTurnOrCollinear : &leftTurn;
    const auto chainOf = [&](const std::vector<int>& ordered, bool reversed) {
        std::vector<int> chain;
        chain.reserve(ordered.size());
        const std::size_t m = ordered.size();
        for (std::size_t k = 0; k < m; ++k) {
            const int c = ordered[reversed ? m - 1 - k : k];
            // Drops earlier points that the new one makes non-convex. For (0,0), (1,1), (2,0) on
            // the lower chain the turn is 0 * 1 - 1 * 2 = -2, so (1,1) goes. Each point is pushed
            // once and popped at most once, so the pass is linear after the sort.
            while (chain.size() >= 2 && !test(coords, chain[chain.size() - 2], chain.back(), c))
                chain.pop_back();
            chain.push_back(c);
        }
        return chain;
    };
    // Left to right below and right to left above: both directions run counter-clockwise, so one
    // left-turn test serves both chains.
    const std::vector<int> lower = chainOf(lowestByX, false);
    const std::vector<int> upper = chainOf(highestByX, true);

    // The chains' ends are the columns' bottom and top points.
    hull.reserve(leftColumn.size() + rightColumn.size() + int(lower.size() + upper.size()));
    // Down the left column, along the bottom, up the right column, back along the top. The chains
    // skip their first and last points, which the columns already supply. For the unit square 0
    // (0,0), 1 (1,0), 2 (1,1), 3 (0,1) the columns are 3, 0 and 1, 2, the chains add nothing, and
    // the hull is 3, 0, 1, 2.
    hull += leftColumn;
    for (std::size_t k = 1; k + 1 < lower.size(); ++k)
        hull.append(lower[k]);
    hull += rightColumn;
    for (std::size_t k = 1; k + 1 < upper.size(); ++k)
        hull.append(upper[k]);
}

// ----------------------------------------------------------- functions

int OvpGeomRun::getConvexHull(lua_State* L, const QString& callName)
{
    const OvValueAccessor* accessor = pointAccessor(L, 1, callName);
    // A missing argument reads as false. By Lua's rules everything but nil and false is true, the
    // number 0 included.
    const bool keepCollinear = lua_toboolean(L, 2);
    QVector<int> hull;
    convexHull(pointsOf(L, accessor, callName), hull, keepCollinear);
    pushIntTable(L, hull, 1);
    return 1;
}

int OvpGeomRun::pointInConvexPolygon(lua_State* L, const QString& callName)
{
    arma::vec point;
    OvLuakit::fillVectorFromLua(L, 1, callName, point);
    if (point.n_elem != 2)
        OvLuakit::raise(L, tr("Invalid coordinate size in call to %1").arg(callName));
    const OvValueAccessor* accessor = pointAccessor(L, 2, callName);
    luaL_checktype(L, 3, LUA_TTABLE);
    const int length = luaL_len(L, 3);
    if (length <= 2)
        OvLuakit::raise(L, tr("Wrong node list in call to %1").arg(callName));

    // 64 bits: an id read as -2^31 stays representable after the shift.
    std::vector<std::int64_t> corners;
    for (int k = 1; k <= length; ++k) {
        lua_pushinteger(L, k);
        lua_gettable(L, 3);
        int id = 0;
        if (!OvLuakit::toInt(L, -1, &id))
            OvLuakit::raise(L, tr("Wrong node id format in call to %1").arg(callName));
        // Popping each id keeps the stack from growing with the number of corners.
        lua_pop(L, 1);
        corners.push_back(std::int64_t(id) - 1);
    }
    arma::mat polygon(2, corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k) {
        // Tested in 64 bits before the cast to int and before the value is read. Id 0 becomes -1
        // and is refused here.
        if (corners[k] < 0 || corners[k] >= accessor->size())
            OvLuakit::raise(L, tr("Wrong node id in call to %1").arg(callName));
        const double* v = accessor->value(int(corners[k]));
        requireFinite(L, v, callName);
        polygon(0, k) = v[0];
        polygon(1, k) = v[1];
    }
    requireFinite(L, point.memptr(), callName);
    // Clockwise corners would make every point "outside": refused, not answered.
    double area2 = 0;
    // Twice the signed area by the shoelace sum, with the modulo closing the ring from the last
    // corner to the first. The counter-clockwise unit square gives 0 + 1 + 1 + 0 = 2. A sum of
    // zero is let through.
    for (arma::uword k = 0; k < polygon.n_cols; ++k) {
        const arma::uword j = (k + 1) % polygon.n_cols;
        area2 += polygon(0, k) * polygon(1, j) - polygon(0, j) * polygon(1, k);
    }
    if (area2 < 0)
        OvLuakit::raise(L, tr("Polygon corners run clockwise in call to %1: give them counter-clockwise (y up), as "
                              "getConvexHull returns them.")
                               .arg(callName));
    lua_pushboolean(L, OvGeometryUtils::pointInConvexPolygon(polygon, point));
    return 1;
}

int OvpGeomRun::delaunayTriangulation(lua_State* L, const QString& callName)
{
    const OvValueAccessor* accessor = pointAccessor(L, 1, callName);
    const std::vector<double> coords = pointsOf(L, accessor, callName);
    // Held by pointer because construction must happen inside the try block while the result is
    // used after it.
    std::unique_ptr<OvpGeomDelaunay> made;
    try {
        made.reset(new OvpGeomDelaunay(coords));
    } catch (const std::runtime_error& e) {
        // Only the refusal of the point set is turned into an explanation for the script; other
        // runtime errors, such as a failed edge link, go on to the guard around the call.
        if (std::strcmp(e.what(), "not triangulation") != 0)
            throw;
        OvLuakit::raise(L, whyNoTriangulation(coords, callName));
    }
    const OvpGeomDelaunay& triangulation = *made;
    const std::vector<std::uint64_t>& nodes = triangulation.triangleNodes();
    const int count = int(nodes.size() / 3);
    // Returns three parallel arrays, one per corner, so triangle k is entry k of each. Nodes 0, 2,
    // 1 of a single triangle come out as {1}, {3}, {2}.
    for (int c = 0; c < 3; ++c) {
        lua_createtable(L, count, 0);
        for (int k = 0; k < count; ++k) {
            lua_pushinteger(L, lua_Integer(nodes[3 * std::size_t(k) + c] + 1));
            lua_rawseti(L, -2, k + 1);
        }
    }
    return 3;
}

int OvpGeomRun::isMeshValid(lua_State* L, const QString& callName)
{
    const OvCellMesh* mesh =
        luaMeshParam<OvCellMesh, OvLuaCellMesh>(L, 1, simulationData()->modelData(), callName);
    // Stays in force unless the call has exactly two arguments.
    double tolerance = 0.001;
    secondNumber(L, &tolerance, tr("Wrong type for parameter 2. Expected a number."));
    lua_pushboolean(L, mesh->isValid(nullptr, tolerance));
    return 1;
}

int OvpGeomRun::isMeshQualityGT(lua_State* L, const QString& callName)
{
    const OvElementMesh* mesh =
        luaMeshParam<OvElementMesh, OvLuaElementMesh>(L, 1, simulationData()->modelData(), callName);
    // The threshold has no default, so the count is tested first. After that secondNumber() either
    // sets the value or raises, and its result need not be looked at.
    if (lua_gettop(L) != 2)
        OvLuakit::raise(L, tr("Wrong number of parameters. Expected #1 a Mesh  and #2 a number in [0,1]"));
    double threshold = 0;
    secondNumber(L, &threshold, tr("Wrong type for parameter 2. Expected a number."));
    lua_pushboolean(L, mesh->isQualityGT(threshold));
    return 1;
}

int OvpGeomRun::meshQualityHistogram(lua_State* L, const QString& callName)
{
    const OvCellMesh* mesh =
        luaMeshParam<OvCellMesh, OvLuaCellMesh>(L, 1, simulationData()->modelData(), callName);
    const QString error = tr("Wrong type for parameter 2. Expected a number in [2, 1000] range.");
    double bins = 10;
    // Tested before truncation, so NaN and infinities fail too.
    if (secondNumber(L, &bins, error) && !(bins >= 2 && bins < 1001))
        OvLuakit::raise(L, error);
    // The fraction is cut off below: 1000.9 passes the test and gives 1000 bins, 2.5 gives 2.
    QVector<int> histogram;
    mesh->qualityHistogram(histogram, int(bins));
    pushIntTable(L, histogram, 0);
    return 1;
}
