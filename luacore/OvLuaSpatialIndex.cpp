/*
 * Answers Lua queries on a spatial index by checking the arguments, asking the core index and
 * pushing the hits with their distances. Each query method first calls prepare(), which raises a
 * Lua error on bad input, so the core search runs only with a finite point of the right size and
 * an index of the right kind. Node, cell and integration point numbers are 0-based in the core and
 * get 1 added on the way out. Queries with several hits return parallel tables built by
 * pushLists(), in which equal positions belong to the same hit.
 */
#include "OvLuaSpatialIndex.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>

#include <lauxlib.h>

#include "OvLuakit.h"
#include "mesh/OvCell.h"
#include "mesh/OvMesh.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueInfo.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaSpatialIndex", text);
}

// Pushes one table of 1-based numbers: the core's {0, 4} becomes {1, 5}. The sum is done in
// double, so even the largest int does not overflow.
void pushIntList(lua_State* L, const QList<int>& values)
{
    lua_createtable(L, values.size(), 0);
    for (int k = 0; k < values.size(); ++k) {
        lua_pushnumber(L, double(values[k]) + 1);
        lua_rawseti(L, -2, k + 1);
    }
}
}  // namespace

// The names scripts call; the null pair ends the list.
const OvLuaMethodEntry<OvLuaSpatialIndex> OvLuaSpatialIndex::methods[] = {
    {"id", &OvLuaSpatialIndex::id},
    {"hasCapability", &OvLuaSpatialIndex::hasCapability},
    {"closestNode", &OvLuaSpatialIndex::closestNode},
    {"closestNodes", &OvLuaSpatialIndex::closestNodes},
    {"closestNodesInRadius", &OvLuaSpatialIndex::closestNodesInRadius},
    {"containingCell", &OvLuaSpatialIndex::containingCell},
    {"closestGaussPoint", &OvLuaSpatialIndex::closestGaussPoint},
    {"closestGaussPoints", &OvLuaSpatialIndex::closestGaussPoints},
    {"closestGaussPointsInRadius", &OvLuaSpatialIndex::closestGaussPointsInRadius},
    {nullptr, nullptr}};

OvLuaSpatialIndex::OvLuaSpatialIndex(OvSpatialIndex* index, bool owned, const OvLogCategory& logger)
    : OvLuaObject(logger), _index(index), _owned(owned)
{
}

OvLuaSpatialIndex::~OvLuaSpatialIndex()
{
    // An index that is not owned is only borrowed through a raw pointer and has to outlive this
    // object.
    if (_owned)
        delete _index;
}

void* OvLuaSpatialIndex::getClassMetatableID() const
{
    // Only the address of classID matters: it is unique to this class, and its value is never
    // read.
    static int classID;
    return &classID;
}

const char* OvLuaSpatialIndex::typeName() const
{
    return "spatialIndex";
}

void OvLuaSpatialIndex::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

// Argument 1 is the object itself, so the point is argument 2 and the count or radius argument 3.
// The value returned is 0 when extra is None. Every failed check raises, so callers need no error
// path of their own.
double OvLuaSpatialIndex::prepare(lua_State* L, const char* method, const char* pointName, Query query,
                                  Extra extra, arma::Col<double>& point)
{
    OvLuakit::fillVectorFromLua(L, 2, QString::fromLatin1(pointName), point);
    const QString call = QStringLiteral("spatialIndex.%1()").arg(QLatin1String(method));
    double value = 0;
    if (extra == Count) {
        const lua_Integer n = luaL_checkinteger(L, 3);
        const char* what = query == Gauss ? "Gauss points" : "nodes";
        if (n < 1)
            OvLuakit::raise(L, tr("Invalid number of requested closest %1 in call to %2").arg(what, call));
        // Asking for more hits than the index stores is an error, not a shortened list: with 10
        // references, 10 passes and 11 raises.
        if (n > _index->numReferences())
            OvLuakit::raise(L, tr("Invalid number of closest %1 in call to %2. Requested size exceeds index "
                                  "stored references.")
                                   .arg(what, call));
        value = double(n);
    } else if (extra == Radius) {
        value = luaL_checknumber(L, 3);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // radii.
        if (!(value > 0))
            OvLuakit::raise(L, tr("Invalid radius in call to %1").arg(call));
    }
    // Indexed by Query, so the order must stay that of the enum: Node, Cell, Gauss.
    static const char* capabilities[] = {"nearestNode", "containingCell", "nearestGauss"};
    if (!_index->hasCapability(QLatin1String(capabilities[query])))
        OvLuakit::raise(L, tr("Wrong spatial index type in call to %1").arg(call));
    // The point needs as many components as the mesh's node coordinates, for example 3 values
    // where those have 3.
    const OvValueInfo* coords = _index->mesh()->nodeCoordInfo();
    if (int(point.n_elem) != coords->size())
        OvLuakit::raise(L, tr("Wrong vector size in call to %1").arg(call));
    // A NaN query point would compare false everywhere and return an arbitrary hit.
    if (!point.is_finite())
        OvLuakit::raise(L, tr("Non-finite point coordinate in call to %1.").arg(call));
    return value;
}

// Pushes two tables when second is null and three otherwise; the caller's return count has to
// match. Distances go last and are not shifted.
void OvLuaSpatialIndex::pushLists(lua_State* L, const QList<int>* first, const QList<int>* second,
                                  const QList<double>& distances)
{
    // At most three tables and the number being stored are on the stack at once.
    luaL_checkstack(L, 5, nullptr);
    pushIntList(L, *first);
    if (second)
        pushIntList(L, *second);
    lua_createtable(L, distances.size(), 0);
    for (int k = 0; k < distances.size(); ++k) {
        lua_pushnumber(L, distances[k]);
        lua_rawseti(L, -2, k + 1);
    }
}

int OvLuaSpatialIndex::id(lua_State* L)
{
    OvLuakit::pushText(L, _index->id());
    return 1;
}

int OvLuaSpatialIndex::hasCapability(lua_State* L)
{
    lua_pushboolean(L, _index->hasCapability(OvLuakit::checkText(L, 2)));
    return 1;
}

int OvLuaSpatialIndex::closestNode(lua_State* L)
{
    arma::Col<double> point;
    prepare(L, "closestNode", "spatialIndex.closestNode()", Node, None, point);
    double distance = 0;
    const int node = _index->getClosestNode(point, distance);
    lua_pushnumber(L, double(node) + 1);
    lua_pushnumber(L, distance);
    return 2;
}

int OvLuaSpatialIndex::closestNodes(lua_State* L)
{
    arma::Col<double> point;
    // The cast to int selects the search by count. prepare() returns a double, and
    // getClosestNodes() takes a double as a radius, as closestNodesInRadius() does.
    const int n = int(prepare(L, "closestNodes", "spatialIndex.closestNodes()", Node, Count, point));
    QList<int> nodes;
    QList<double> distances;
    _index->getClosestNodes(point, n, nodes, distances);
    pushLists(L, &nodes, nullptr, distances);
    return 2;
}

int OvLuaSpatialIndex::closestNodesInRadius(lua_State* L)
{
    arma::Col<double> point;
    const double r = prepare(L, "closestNodesInRadius", "spatialIndex.closestNodesInRadius()", Node, Radius, point);
    QList<int> nodes;
    QList<double> distances;
    _index->getClosestNodes(point, r, nodes, distances);
    pushLists(L, &nodes, nullptr, distances);
    return 2;
}

int OvLuaSpatialIndex::containingCell(lua_State* L)
{
    arma::Col<double> point;
    prepare(L, "containingCell", "spatialIndex:containingCell()", Cell, None, point);
    // The cell belongs to the index's mesh; pushing only wraps it.
    auto* cell = const_cast<OvCell*>(_index->getContainingCell(point));
    // A point for which the index gives no cell yields nil, so the method still returns one value.
    if (cell)
        cell->pushProxy(L, logger());
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaSpatialIndex::closestGaussPoint(lua_State* L)
{
    arma::Col<double> point;
    prepare(L, "closestGaussPoint", "spatialIndex:closestGaussPoint()", Gauss, None, point);
    double distance = 0;
    // The pair holds the cell and the integration point within it; both are numbered from 1 in the
    // results.
    const QPair<int, int> p = _index->getClosestGaussPoint(point, distance);
    lua_pushnumber(L, double(p.first) + 1);
    lua_pushnumber(L, double(p.second) + 1);
    lua_pushnumber(L, distance);
    return 3;
}

namespace
{
// Keeps the order of the hits, so entry k of both lists still matches distance k. The pairs (4,0)
// and (7,2) give cells {4,7} and points {0,2}, which pushLists() turns into {5,8} and {1,3}.
void splitPairs(const QList<QPair<int, int>>& points, QList<int>& cells, QList<int>& ips)
{
    for (const auto& p : points) {
        cells << p.first;
        ips << p.second;
    }
}
}  // namespace

int OvLuaSpatialIndex::closestGaussPoints(lua_State* L)
{
    arma::Col<double> point;
    const int n = int(prepare(L, "closestGaussPoints", "spatialIndex.closestGaussPoints()", Gauss, Count, point));
    QList<QPair<int, int>> points;
    QList<double> distances;
    _index->getClosestGaussPoints(point, n, points, distances);
    QList<int> cells, ips;
    splitPairs(points, cells, ips);
    pushLists(L, &cells, &ips, distances);
    return 3;
}

int OvLuaSpatialIndex::closestGaussPointsInRadius(lua_State* L)
{
    arma::Col<double> point;
    // r stays a double, which selects the radius search; closestGaussPoints() casts to int for the
    // search by count.
    const double r = prepare(L, "closestGaussPointsInRadius", "spatialIndex.closestGaussPointsInRadius()", Gauss,
                             Radius, point);
    QList<QPair<int, int>> points;
    QList<double> distances;
    _index->getClosestGaussPoints(point, r, points, distances);
    QList<int> cells, ips;
    splitPairs(points, cells, ips);
    pushLists(L, &cells, &ips, distances);
    return 3;
}
