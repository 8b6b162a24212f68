/*
 * Implements the methods a script calls on a cell: they check the arguments on the Lua stack, turn
 * 1-based numbers into 0-based ones, call the OvCell and push the result. The six node matrix
 * methods go through nodeMatrix(), which reads its arguments with parseFillMatrixParameters(); the
 * measures go through measure() and parseSizeMethodParameters(). Both parsers run checkCoverage()
 * on an accessor before the cell reads values through it. The edits test their whole input first
 * and change the cell last, so an argument error leaves the cell as it was.
 */
#include "OvLuaCell.h"

#include <QCoreApplication>
#include <QVarLengthArray>

#include <lauxlib.h>

#include "OvLuaCellGeometry.h"
#include "OvLuaMatrix.h"
#include "OvLuaValueAccessor.h"
#include "OvLuakit.h"
#include "mesh/OvCellMesh.h"
#include "model/OvPropertySet.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaCell", text);
}

// Puts the Lua method name in place of %1 in the translated text. It does not return, so callers
// go on after a failed test without a return statement of their own.
[[noreturn]] void raiseFor(lua_State* L, const char* text, const char* method)
{
    OvLuakit::raise(L, tr(text).arg(QLatin1String(method)));
}

// 32-bit arithmetic: a ghost reference comes out negative.
lua_Integer luaNode(int node)
{
    // The addition is done unsigned because a signed one could overflow. Node 0 becomes 1, -1
    // becomes 0, and a reference with the top bit set, 0x80000004, becomes 0x80000005, which is
    // negative as an int.
    return int(unsigned(node) + 1u);
}
}  // namespace

// Maps Lua names to members; the null pair ends the list. The six matrix entries point to the
// fill...() wrappers, since the C++ nodeMatrix() is the worker they share and takes more
// parameters.
const OvLuaMethodEntry<OvLuaCell> OvLuaCell::methods[] = {
    {"id", &OvLuaCell::id},
    {"mesh", &OvLuaCell::mesh},
    {"type", &OvLuaCell::type},
    {"active", &OvLuaCell::active},
    {"geometry", &OvLuaCell::geometry},
    {"numNodes", &OvLuaCell::numNodes},
    {"numGhostNodes", &OvLuaCell::numGhostNodes},
    {"totalNumNodes", &OvLuaCell::totalNumNodes},
    {"nodeIndex", &OvLuaCell::nodeIndex},
    {"nodes", &OvLuaCell::nodes},
    {"propertyIndex", &OvLuaCell::propertyIndex},
    {"nodeMatrix", &OvLuaCell::fillNodeMatrix},
    {"faceNodeMatrix", &OvLuaCell::fillFaceNodeMatrix},
    {"edgeNodeMatrix", &OvLuaCell::fillEdgeNodeMatrix},
    {"deformedNodeMatrix", &OvLuaCell::fillDeformedNodeMatrix},
    {"deformedFaceNodeMatrix", &OvLuaCell::fillDeformedFaceNodeMatrix},
    {"deformedEdgeNodeMatrix", &OvLuaCell::fillDeformedEdgeNodeMatrix},
    {"setActive", &OvLuaCell::setActive},
    {"setNodes", &OvLuaCell::setNodes},
    {"addGhostNode", &OvLuaCell::addGhostNode},
    {"removeGhostNode", &OvLuaCell::removeGhostNode},
    {"setProperties", &OvLuaCell::setProperties},
    {"adjacentCell", &OvLuaCell::adjacentCell},
    {"length", &OvLuaCell::length},
    {"area", &OvLuaCell::area},
    {"volume", &OvLuaCell::volume},
    {"characteristicLength", &OvLuaCell::characteristicLength},
    {"characteristicDimension", &OvLuaCell::characteristicDimension},
    {"centroidCartesian", &OvLuaCell::centroidCartesian},
    {"isValid", &OvLuaCell::isValid},
    {"quality", &OvLuaCell::quality},
    {nullptr, nullptr}};

// The initialisers depend on each other: _generation reads _mesh, so _mesh must stay declared
// before it in the class. Both are taken now so that valid() can work later without touching the
// cell, which may be gone by then. A null cell gives a null mesh and generation 0.
OvLuaCell::OvLuaCell(OvCell* cell, const OvLogCategory& logger)
    : OvLuaObject(logger), _cell(cell), _mesh(cell ? cell->mesh() : nullptr),
      _generation(_mesh ? _mesh->cellGeneration() : 0)
{
}

OvLuaCell::~OvLuaCell() = default;

// Any difference in the counter invalidates the object: one made at generation 7 is no longer
// valid at 8. Without a mesh there is nothing to compare, and the object counts as valid.
bool OvLuaCell::valid() const
{
    return !_mesh || _mesh->cellGeneration() == _generation;
}

void* OvLuaCell::getClassMetatableID() const
{
    // Only the address matters: it is unique to this class and stays the same for the whole run.
    static int classID;
    return &classID;
}

const char* OvLuaCell::typeName() const
{
    return "cell";
}

QString OvLuaCell::toString() const
{
    return QStringLiteral("%1 '%2' (%3)")
        .arg(QLatin1String(typeName()))
        .arg(_cell->id() + 1)
        .arg(QLatin1String(_cell->typeStr()));
}

void OvLuaCell::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaCell::id(lua_State* L)
{
    lua_pushinteger(L, _cell->id() + 1);
    return 1;
}

int OvLuaCell::mesh(lua_State* L)
{
    _cell->mesh()->pushProxy(L, logger());
    return 1;
}

int OvLuaCell::type(lua_State* L)
{
    lua_pushstring(L, _cell->typeStr());
    return 1;
}

int OvLuaCell::active(lua_State* L)
{
    lua_pushboolean(L, _cell->isActive());
    return 1;
}

// The type's cached object: hierarchical orders play no part in it.
int OvLuaCell::geometry(lua_State* L)
{
    return OvLuaCellGeometry::pushGeometryProxy(L, _cell->type(), logger());
}

int OvLuaCell::numNodes(lua_State* L)
{
    lua_pushinteger(L, _cell->numNodes());
    return 1;
}

int OvLuaCell::numGhostNodes(lua_State* L)
{
    lua_pushinteger(L, _cell->numGhostNodes());
    return 1;
}

int OvLuaCell::totalNumNodes(lua_State* L)
{
    lua_pushinteger(L, _cell->totalNumNodes());
    return 1;
}

// Reaches the ghost nodes too, which follow the cell's own nodes. With 4 nodes and 2 ghosts, 1 to
// 6 are accepted and 5 and 6 are the ghosts.
int OvLuaCell::nodeIndex(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _cell->totalNumNodes())
        raiseFor(L, "Invalid index in call to 'cell':%1().", "nodeIndex");
    lua_pushinteger(L, luaNode(_cell->nodeIndex(i)));
    return 1;
}

int OvLuaCell::nodes(lua_State* L)
{
    // An absent argument reads as false, so ghosts are left out unless asked for.
    const bool withGhosts = lua_toboolean(L, 2);
    const int n = withGhosts ? _cell->totalNumNodes() : _cell->numNodes();
    // The size must come from the same flag that is passed to nodes(), or the call would write
    // past the buffer. 64 is just the room kept on the stack; larger cells use the heap.
    QVarLengthArray<int, 64> buffer(n);
    _cell->nodes(buffer.data(), withGhosts);
    lua_createtable(L, n, 0);
    for (int k = 0; k < n; ++k) {
        lua_pushinteger(L, luaNode(buffer[k]));
        lua_rawseti(L, -2, k + 1);
    }
    return 1;
}

// The argument numbers the mesh's property sets, and the result is the cell's row in that set,
// 1-based. A stored -1 comes out as 0.
int OvLuaCell::propertyIndex(lua_State* L)
{
    const int ps = OvLuakit::checkInt(L, 2) - 1;
    if (ps < 0 || ps >= _cell->mesh()->propertySets().size())
        raiseFor(L, "Invalid index in call to 'cell':%1().", "propertyIndex");
    lua_pushinteger(L, luaNode(_cell->propertyIndex(ps)));
    return 1;
}

// Looks up each node the fill will read and raises on the first one for which the accessor gives a
// negative index. With 4 nodes and 2 ghosts, ghost mode tests positions 4 and 5, all mode 0 to 5,
// and the other modes 0 to 3. Vertices mode is thus tested for all of the cell's own nodes, not
// just the corners.
void OvLuaCell::checkCoverage(lua_State* L, OvValueAccessor* acc, OvCellFillMode mode,
                              const char* methodName) const
{
    const OvMesh* mesh = _cell->mesh();
    const int first = mode == FILL_GHOSTS ? _cell->numNodes() : 0;
    const int end = mode == FILL_GHOSTS || mode == FILL_ALL ? _cell->totalNumNodes() : _cell->numNodes();
    for (int k = first; k < end; ++k)
        if (acc->adjustLinearIndex(mesh->toLinearGhostIndex(_cell->nodeIndex(k)), mesh) < 0)
            raiseFor(L, "Invalid accessor in call to 'cell':%1().", methodName);
}

// Optional outputs shift the later arguments, so pos counts along. For nodeMatrix the accessor,
// transposed flag and mode are at 2, 3 and 4; for deformedFaceNodeMatrix the order is accessor,
// displacement accessor, face, transposed, mode, at 2 to 6. The index is returned 0-based and
// without a range test, which nodeMatrix() does.
void OvLuaCell::parseFillMatrixParameters(lua_State* L, OvValueAccessor** acc, OvValueAccessor** dispAcc, int* index,
                                          bool* transposed, OvCellFillMode* mode, const char* methodName)
{
    int pos = 2;
    *acc = checkObject<OvLuaValueAccessor>(L, pos++)->accessor();
    if (dispAcc)
        *dispAcc = checkObject<OvLuaValueAccessor>(L, pos++)->accessor();
    if (index)
        *index = OvLuakit::checkInt(L, pos++) - 1;
    // lua_toboolean() would take any string or number as true. Without this test a mode given in
    // the place of the flag would silently transpose the matrix.
    if (!lua_isnoneornil(L, pos) && !lua_isboolean(L, pos))
        raiseFor(L, "Invalid transposed parameter in call to 'cell':%1().", methodName);
    *transposed = lua_toboolean(L, pos++);
    // The ghost and all modes exist only for the plain matrix of the whole cell; with a
    // displacement accessor or a border index they raise like an unknown word.
    const bool wholeCell = !dispAcc && !index;
    const QString text = lua_isnoneornil(L, pos) ? QString() : OvLuakit::checkText(L, pos);
    if (text.isEmpty() || text == QLatin1String("nodes"))
        *mode = FILL_NODES;
    else if (text == QLatin1String("vertices"))
        *mode = FILL_VERTICES;
    else if (wholeCell && text == QLatin1String("ghost"))
        *mode = FILL_GHOSTS;
    else if (wholeCell && text == QLatin1String("all"))
        *mode = FILL_ALL;
    else
        raiseFor(L, "Invalid mode parameter in call to 'cell':%1().", methodName);
    checkCoverage(L, *acc, *mode, methodName);
    // The displacements are read for the same nodes as the coordinates, so they must pass the same
    // coverage test and have as many components per node: 3 with 2 raises.
    if (dispAcc) {
        checkCoverage(L, *dispAcc, *mode, methodName);
        if ((*dispAcc)->valueSize() != (*acc)->valueSize())
            raiseFor(L, "Invalid accessor in call to 'cell':%1().", methodName);
    }
}

// The worker behind the six matrix methods. It passes null for the arguments a variant lacks,
// checks the border against the cell's geometry, and then calls the matching fill of the cell. The
// plain variants return one matrix, the deformed ones a matrix and a vector.
int OvLuaCell::nodeMatrix(lua_State* L, Border border, bool deformed, const char* methodName)
{
    OvValueAccessor* acc = nullptr;
    OvValueAccessor* dispAcc = nullptr;
    int index = 0;
    bool transposed = false;
    OvCellFillMode mode = FILL_NODES;
    parseFillMatrixParameters(L, &acc, deformed ? &dispAcc : nullptr, border == NoBorder ? nullptr : &index,
                              &transposed, &mode, methodName);
    const OvCellGeometry geometry = _cell->geometry();
    // In vertices mode the border is tested by its linear element type, otherwise by its full one.
    const bool linear = mode == FILL_VERTICES;
    if (border == Face) {
        if (index < 0 || index >= geometry.numFaces())
            raiseFor(L, "Invalid face number in call to 'geometry':%1()", methodName);
        const OvCellType t = linear ? geometry.faceLinearElement(index) : geometry.faceElement(index);
        // A border can be in range and still have no cell type of its own; it has to be refused
        // before the fill.
        if (t == OV_NO_CELL_TYPE)
            raiseFor(L, "Invalid face type in call to 'geometry':%1()", methodName);
    } else if (border == Edge) {
        if (index < 0 || index >= geometry.numEdges())
            raiseFor(L, "Invalid edge number in call to 'geometry':%1()", methodName);
        const OvCellType t = linear ? geometry.edgeLinearElement(index) : geometry.edgeElement(index);
        if (t == OV_NO_CELL_TYPE)
            raiseFor(L, "Invalid edge type in call to 'geometry':%1()", methodName);
    }
    arma::Mat<double> X;
    if (!deformed) {
        if (border == Face)
            _cell->fillFaceNodeMatrix(acc, X, index, transposed, mode);
        else if (border == Edge)
            _cell->fillEdgeNodeMatrix(acc, X, index, transposed, mode);
        else
            _cell->fillNodeMatrix(acc, X, transposed, mode);
        // The matrix is moved into the Lua object, so X must not be used after this.
        OvLuaMatrix::push(L, std::move(X), logger());
        return 1;
    }
    arma::Col<double> u;
    if (border == Face)
        _cell->fillDeformedFaceNodeMatrix(acc, dispAcc, X, u, index, transposed, mode);
    else if (border == Edge)
        _cell->fillDeformedEdgeNodeMatrix(acc, dispAcc, X, u, index, transposed, mode);
    else
        _cell->fillDeformedNodeMatrix(acc, dispAcc, X, u, transposed, mode);
    // The push order is the order in which the script receives the results: the node matrix first,
    // then u as a matrix of one column.
    OvLuaMatrix::push(L, std::move(X), logger());
    OvLuaMatrix::push(L, arma::Mat<double>(std::move(u)), logger());
    return 2;
}

// This and the next five only choose border and deformation; the name they pass is used in error
// texts.
int OvLuaCell::fillNodeMatrix(lua_State* L)
{
    return nodeMatrix(L, NoBorder, false, "nodeMatrix");
}

int OvLuaCell::fillFaceNodeMatrix(lua_State* L)
{
    return nodeMatrix(L, Face, false, "faceNodeMatrix");
}

int OvLuaCell::fillEdgeNodeMatrix(lua_State* L)
{
    return nodeMatrix(L, Edge, false, "edgeNodeMatrix");
}

int OvLuaCell::fillDeformedNodeMatrix(lua_State* L)
{
    return nodeMatrix(L, NoBorder, true, "deformedNodeMatrix");
}

int OvLuaCell::fillDeformedFaceNodeMatrix(lua_State* L)
{
    return nodeMatrix(L, Face, true, "deformedFaceNodeMatrix");
}

int OvLuaCell::fillDeformedEdgeNodeMatrix(lua_State* L)
{
    return nodeMatrix(L, Edge, true, "deformedEdgeNodeMatrix");
}

int OvLuaCell::setActive(lua_State* L)
{
    // Demands a real boolean, because Lua treats 0 as true and setActive(0) would activate the
    // cell.
    luaL_checktype(L, 2, LUA_TBOOLEAN);
    _cell->setActive(lua_toboolean(L, 2));
    return 0;
}

// Replaces the cell's own nodes; ghosts are not part of the table, whose length must equal
// numNodes(). The numbers are collected in a local array, so one bad entry raises before the cell
// is changed.
int OvLuaCell::setNodes(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    const int n = _cell->numNodes();
    if (int(lua_rawlen(L, 2)) != n)
        raiseFor(L, "Invalid table size in call to 'cell':%1().", "setNodes");
    const int numMeshNodes = _cell->mesh()->numNodes();
    QVarLengthArray<int, 32> nodes(n);
    for (int k = 0; k < n; ++k) {
        lua_rawgeti(L, 2, k + 1);
        int v = 0;
        const bool ok = OvLuakit::toInt(L, -1, &v);
        // The entry is popped right after it is read, which keeps the stack level through the
        // loop.
        lua_pop(L, 1);
        if (!ok || v < 1 || v > numMeshNodes)
            raiseFor(L, "Invalid node number/number of nodes in call to 'cell':%1().", "setNodes");
        nodes[k] = v - 1;
    }
    // The cell can still refuse valid numbers, and that refusal is reported as an error instead of
    // being ignored.
    if (!_cell->setNodes(nodes.constData()))
        OvLuakit::raise(L, tr("Error updating nodes in call to 'cell':setNodes().\nFor a OrvaMesh with built "
                              "topology info, already indexed cells can not have their nodes updated."));
    return 0;
}

int OvLuaCell::addGhostNode(lua_State* L)
{
    // Clearing the top bit lets a script pass back the negative number that nodeIndex() or nodes()
    // gave for a ghost: 0x80000005 becomes 5, then 4 as 0-based node. An argument of 0 ends as -1
    // and raises below.
    const int ghost = (OvLuakit::checkInt(L, 2) & 0x7FFFFFFF) - 1;
    const OvCellMesh* mesh = _cell->mesh();
    // Tested first so that a mesh without ghost support gets an error naming it, not the general
    // one.
    if (!mesh->hasCapability(QStringLiteral("ghostNodes")))
        OvLuakit::raise(L, tr("Error adding ghost nodes in call to 'cell':addGhostNode(). Mesh '%1' does not support "
                              "ghost nodes.")
                               .arg(const_cast<OvCellMesh*>(mesh)->id()));
    const int position = ghost < 0 ? -1 : _cell->addGhostNode(ghost);
    if (position < 0)
        OvLuakit::raise(L, tr("Error adding ghost nodes in call to 'cell':addGhostNode()."));
    lua_pushinteger(L, position + 1);
    return 1;
}

// Takes a position in the cell, not a node number, and refuses the cell's own nodes. With 4 nodes
// and 2 ghosts only 5 and 6 are accepted.
int OvLuaCell::removeGhostNode(lua_State* L)
{
    const int position = OvLuakit::checkInt(L, 2) - 1;
    if (position < _cell->numNodes() || position >= _cell->totalNumNodes())
        raiseFor(L, "Invalid index in call to 'cell':%1().", "removeGhostNode");
    _cell->removeGhostNode(position);
    return 0;
}

// Expects one row number for each property set of the mesh, in the order of propertySets(). Each
// is tested against its own set: with sets of 3 and 5 rows {3, 5} passes and {4, 1} raises. As in
// setNodes(), nothing is stored until every entry has passed.
int OvLuaCell::setProperties(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    const QList<OvPropertySet*>& sets = _cell->mesh()->propertySets();
    const int n = sets.size();
    if (int(lua_rawlen(L, 2)) != n)
        raiseFor(L, "Invalid table size in call to 'cell':%1().", "setProperties");
    QVarLengthArray<int, 32> rows(n);
    for (int k = 0; k < n; ++k) {
        lua_rawgeti(L, 2, k + 1);
        int v = 0;
        const bool ok = OvLuakit::toInt(L, -1, &v);
        lua_pop(L, 1);
        if (!ok || v < 1 || v > sets[k]->numValues())
            raiseFor(L, "Invalid property index in call to 'cell':%1().", "setProperties");
        rows[k] = v - 1;
    }
    if (!_cell->setProperties(rows.constData(), n))
        raiseFor(L, "Error updating properties in call to 'cell':%1().", "setProperties");
    return 0;
}

int OvLuaCell::adjacentCell(lua_State* L)
{
    const OvCellGeometry geometry = _cell->geometry();
    // Sides are faces when the cell has more than one, otherwise edges. A cell with one face and
    // four edges therefore has sides 1 to 4.
    const int numSides = geometry.numFaces() > 1 ? geometry.numFaces() : geometry.numEdges();
    const int side = OvLuakit::checkInt(L, 2) - 1;
    if (side < 0 || side >= numSides)
        OvLuakit::raise(L, tr("Error: Invalid side index in call to 'cell':adjacentCell()."));
    int neighbourSide = -1;
    OvCell* neighbour = _cell->adjacentCell(side, &neighbourSide);
    // A side without a neighbour is a normal result, not an error: the script gets a single nil.
    // Otherwise it gets the neighbour and the number of the shared side as the neighbour counts
    // it.
    if (!neighbour) {
        lua_pushnil(L);
        return 1;
    }
    neighbour->pushProxy(L, logger());
    lua_pushinteger(L, neighbourSide + 1);
    return 2;
}

// Leaves exactly one of acc and coords set, which measure() relies on to pick its branch. The
// index is optional and defaults to the first edge or face; its range is left to the callers, as
// only they know which of the two it counts.
void OvLuaCell::parseSizeMethodParameters(lua_State* L, OvValueAccessor** acc, OvLuaMatrix** coords, int* index,
                                          OvCellGeometryMode* mode, const char* methodName)
{
    *acc = nullptr;
    *coords = nullptr;
    if (auto* a = toObject<OvLuaValueAccessor>(L, 2)) {
        *acc = a->accessor();
        checkCoverage(L, *acc, FILL_NODES, methodName);
    } else if (auto* m = toObject<OvLuaMatrix>(L, 2)) {
        const OvCellGeometry geometry = _cell->geometry();
        // The matrix needs one row per coordinate and one column per node: 3 by 8 for 8 nodes in 3
        // coordinates. The transposed 8 by 3 raises.
        if (m->matrix().n_rows != arma::uword(geometry.numCoord()) ||
            m->matrix().n_cols != arma::uword(geometry.numNodes()))
            raiseFor(L, "Invalid size for element coord matrix in call to 'geometry':%1().", methodName);
        *coords = m;
    } else {
        raiseFor(L, "Invalid parameter 2 in call to 'geometry':%1(). Expecting either an accessor or a coordinate "
                    "matrix.",
                 methodName);
    }
    int pos = 3;
    if (index) {
        *index = lua_isnoneornil(L, pos) ? 0 : OvLuakit::checkInt(L, pos) - 1;
        // The place of the index is skipped even when it is nil, so the mode is at 4 for length()
        // and area() and at 3 for the measures without an index.
        ++pos;
    }
    const QString text = lua_isnoneornil(L, pos) ? QString() : OvLuakit::checkText(L, pos);
    if (text.isEmpty())
        *mode = GEOMETRY_DEFAULT;
    else if (text == QLatin1String("linear"))
        *mode = GEOMETRY_LINEAR;
    else if (text == QLatin1String("element"))
        *mode = GEOMETRY_ELEMENT;
    else
        raiseFor(L, "Invalid mode parameter in call to 'cell':%1().", methodName);
}

// Parses the arguments, then calls f with either the accessor pointer or the coordinate matrix.
// Both calls are compiled, so f must accept both types, which is why the callers pass generic
// lambdas. f pushes its own results and returns their count; without an index it receives 0.
template <class F>
int OvLuaCell::measure(lua_State* L, bool withIndex, const char* methodName, F f)
{
    OvValueAccessor* acc = nullptr;
    OvLuaMatrix* coords = nullptr;
    int index = 0;
    OvCellGeometryMode mode = GEOMETRY_DEFAULT;
    parseSizeMethodParameters(L, &acc, &coords, withIndex ? &index : nullptr, &mode, methodName);
    if (acc)
        return f(acc, index, mode);
    return f(coords->matrix(), index, mode);
}

int OvLuaCell::length(lua_State* L)
{
    return measure(L, true, "length", [&](const auto& source, int edge, OvCellGeometryMode mode) {
        // Also raises for a cell without edges, even when the edge argument was left out and
        // defaulted to 0.
        if (edge < 0 || edge >= _cell->geometry().numEdges())
            OvLuakit::raise(L, tr("Invalid edge number in call to 'cell':length()"));
        lua_pushnumber(L, _cell->length(source, edge, mode));
        return 1;
    });
}

int OvLuaCell::area(lua_State* L)
{
    // Must be read from the stack here: after parsing, a missing face and face 1 are both 0. On a
    // cell without faces, area(acc) goes on to the cell while area(acc, 1) raises.
    const bool explicitFace = !lua_isnoneornil(L, 3);
    return measure(L, true, "area", [&](const auto& source, int face, OvCellGeometryMode mode) {
        const int numFaces = _cell->geometry().numFaces();
        // A line cell has no faces: an explicit face cannot name one.
        if ((numFaces != 0 || explicitFace) && (face < 0 || face >= numFaces))
            OvLuakit::raise(L, tr("Invalid face number in call to 'cell':area()"));
        lua_pushnumber(L, _cell->area(source, face, mode));
        return 1;
    });
}

// The lambda ignores its index parameter, here and in the three measures below.
int OvLuaCell::volume(lua_State* L)
{
    return measure(L, false, "volume", [&](const auto& source, int, OvCellGeometryMode mode) {
        lua_pushnumber(L, _cell->volume(source, mode));
        return 1;
    });
}

int OvLuaCell::characteristicLength(lua_State* L)
{
    return measure(L, false, "characteristicLength", [&](const auto& source, int, OvCellGeometryMode mode) {
        lua_pushnumber(L, _cell->characteristicLength(source, mode));
        return 1;
    });
}

int OvLuaCell::characteristicDimension(lua_State* L)
{
    return measure(L, false, "characteristicDimension", [&](const auto& source, int, OvCellGeometryMode mode) {
        lua_pushnumber(L, _cell->characteristicDimension(source, mode));
        return 1;
    });
}

int OvLuaCell::centroidCartesian(lua_State* L)
{
    return measure(L, false, "centroidCartesian", [&](const auto& source, int, OvCellGeometryMode mode) {
        arma::Col<double> c;
        _cell->centroidCartesian(source, c, mode);
        // Scripts get the centroid as a matrix of one column, the same form as the vector of the
        // deformed matrices.
        OvLuaMatrix::push(L, arma::Mat<double>(std::move(c)), logger());
        return 1;
    });
}

// Takes only an accessor, not a coordinate matrix. The tolerance is optional and defaults to 1e-5.
int OvLuaCell::isValid(lua_State* L)
{
    OvValueAccessor* acc = checkObject<OvLuaValueAccessor>(L, 2)->accessor();
    double tol = 1e-5;
    // The count includes the cell itself, so 3 means that a tolerance was written. An explicit nil
    // counts too and raises, while a numeric string such as "0.01" passes lua_isnumber().
    if (lua_gettop(L) == 3) {
        if (!lua_isnumber(L, 3))
            OvLuakit::raise(L, tr("Wrong type for parameter 2. Expected a number."));
        tol = lua_tonumber(L, 3);
    }
    checkCoverage(L, acc, FILL_NODES, "isValid");
    lua_pushboolean(L, _cell->isValid(acc, tol));
    return 1;
}

// Like isValid() it needs an accessor covering the cell's own nodes, but the tolerance is fixed at
// isValid()'s default.
int OvLuaCell::quality(lua_State* L)
{
    OvValueAccessor* acc = checkObject<OvLuaValueAccessor>(L, 2)->accessor();
    checkCoverage(L, acc, FILL_NODES, "quality");
    lua_pushnumber(L, _cell->quality(acc, 1e-5));
    return 1;
}
