/*
 * Lets Lua scripts inspect and edit the lines of a boundary condition, where a line ties one row
 * of values to nodes, a cell or cell borders. Scripts count lines, nodes, cells and borders from
 * 1, while the condition counts from 0, so the methods convert in both directions. Readers that do
 * not suit the condition's type return nil, whereas writers raise an error. The set and add
 * methods for one kind of target share a store function, which checks the target in full before it
 * appends or changes a line.
 */
#include "OvLuaBoundaryConditionBase.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <cstdlib>

#include "OvLuaCell.h"
#include "OvLuaCellBoundary.h"
#include "OvLuaNodeSet.h"
#include "OvLuaValueInfo.h"
#include "OvLuakit.h"
#include "mesh/OvBoundaryConditionBase.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvMesh.h"
#include "mesh/OvNodeSet.h"

namespace
{
typedef OvBoundaryConditionBase Bc;

// "...'bc:<method>()'..." messages.
[[noreturn]] void raise(lua_State* L, const char* text, const char* method)
{
    // The method name is filled in after translation, so one translated text serves several
    // methods.
    OvLuakit::raise(L, QCoreApplication::translate("OvLuaBoundaryCondition", text).arg(QLatin1String(method)));
}

// A Lua integer cut to its low 32 bits (ghost nodes have bit 31 set).
int int32Arg(lua_State* L, int pos)
{
    // Going through uint32 keeps the bit pattern: 2147483653, which is ghost node 5 with bit 31
    // set, becomes the int -2147483643 with the same bits.
    return int(std::uint32_t(luaL_checkinteger(L, pos)));
}

// malloc'ed arrays that the b.c. takes over, freed unless released.
struct Array
{
    // Must come from malloc or be null; free() does nothing with a null pointer, which is how the
    // array is released to another owner.
    int* data;
    ~Array() { std::free(data); }
};

int* allocInts(int n)
{
    // Returns null when memory runs out, so callers test the result. They also make sure that n is
    // at least 1.
    return static_cast<int*>(std::malloc(sizeof(int) * size_t(n)));
}
}  // namespace

// Names as seen from Lua. The null pair ends the table and has to stay last.
const OvLuaMethodEntry<OvLuaBoundaryConditionBase> OvLuaBoundaryConditionBase::methods[] = {
    {"id", &OvLuaBoundaryConditionBase::id},
    {"description", &OvLuaBoundaryConditionBase::description},
    {"type", &OvLuaBoundaryConditionBase::type},
    {"mesh", &OvLuaBoundaryConditionBase::mesh},
    {"bcType", &OvLuaBoundaryConditionBase::bcType},
    {"numValues", &OvLuaBoundaryConditionBase::numValues},
    {"numProperties", &OvLuaBoundaryConditionBase::numProperties},
    {"propertyIds", &OvLuaBoundaryConditionBase::propertyIds},
    {"propertyInfo", &OvLuaBoundaryConditionBase::propertyInfo},
    {"numNodes", &OvLuaBoundaryConditionBase::numNodes},
    {"node", &OvLuaBoundaryConditionBase::node},
    {"cell", &OvLuaBoundaryConditionBase::cell},
    {"numBoundaryCells", &OvLuaBoundaryConditionBase::numBoundaryCells},
    {"boundaryCell", &OvLuaBoundaryConditionBase::boundaryCell},
    {"boundary", &OvLuaBoundaryConditionBase::boundary},
    {"nodeSet", &OvLuaBoundaryConditionBase::nodeSet},
    {"setNode", &OvLuaBoundaryConditionBase::setNode},
    {"setCell", &OvLuaBoundaryConditionBase::setCell},
    {"setBoundary", &OvLuaBoundaryConditionBase::setBoundary},
    {"reloadNodeBoundaryData", &OvLuaBoundaryConditionBase::reloadNodeBoundaryData},
    {"clear", &OvLuaBoundaryConditionBase::clear},
    {"addLines", &OvLuaBoundaryConditionBase::addLines},
    {"removeLines", &OvLuaBoundaryConditionBase::removeLines},
    {"addNodeLine", &OvLuaBoundaryConditionBase::addNodeLine},
    {"addCellLine", &OvLuaBoundaryConditionBase::addCellLine},
    {"addBoundaryLine", &OvLuaBoundaryConditionBase::addBoundaryLine},
    {"print", &OvLuaBoundaryConditionBase::print},
    {nullptr, nullptr}};

OvLuaBoundaryConditionBase::OvLuaBoundaryConditionBase(OvBoundaryConditionBase* bc, const OvLogCategory& logger)
    : OvLuaObject(logger), _bc(bc)
{
}

OvLuaBoundaryConditionBase::~OvLuaBoundaryConditionBase() = default;

void OvLuaBoundaryConditionBase::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

// Turns the 1-based line at pos into a 0-based one that is valid for the condition as it is now.
// With 3 lines, 1 to 3 give 0 to 2 and everything else raises, as does any line number while the
// condition is empty. The result is stale once lines are removed.
int OvLuaBoundaryConditionBase::lineArg(lua_State* L, int pos, const char* method) const
{
    const int line = int32Arg(L, pos) - 1;
    if (line < 0 || line >= _bc->numValues())
        raise(L, "Error: Invalid b.c. index in call to 'bc:%1()'.", method);
    return line;
}

int OvLuaBoundaryConditionBase::id(lua_State* L)
{
    OvLuakit::pushText(L, _bc->id());
    return 1;
}

int OvLuaBoundaryConditionBase::description(lua_State* L)
{
    OvLuakit::pushText(L, _bc->description());
    return 1;
}

int OvLuaBoundaryConditionBase::type(lua_State* L)
{
    OvLuakit::pushText(L, _bc->type());
    return 1;
}

int OvLuaBoundaryConditionBase::mesh(lua_State* L)
{
    _bc->mesh()->pushProxy(L, logger());
    return 1;
}

int OvLuaBoundaryConditionBase::bcType(lua_State* L)
{
    OvLuakit::pushText(L, Bc::bcTypeToStr(_bc->bcType()));
    return 1;
}

int OvLuaBoundaryConditionBase::numValues(lua_State* L)
{
    lua_pushinteger(L, _bc->numValues());
    return 1;
}

int OvLuaBoundaryConditionBase::numProperties(lua_State* L)
{
    lua_pushinteger(L, _bc->numProperties());
    return 1;
}

int OvLuaBoundaryConditionBase::propertyIds(lua_State* L)
{
    OvLuakit::pushTextList(L, _bc->propertyIds());
    return 1;
}

int OvLuaBoundaryConditionBase::propertyInfo(lua_State* L)
{
    // An id without property info gives nil, not an error.
    OvValueInfo* info = _bc->propertyInfo(OvLuakit::checkText(L, 2));
    if (info)
        pushNew(L, new OvLuaValueInfo(info, logger(), false));
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaBoundaryConditionBase::numNodes(lua_State* L)
{
    // The type is tested before the arguments are read, so a condition of another type answers nil
    // even for a bad line number. The readers below follow the same order.
    if (_bc->bcType() != Bc::BC_NODE) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, _bc->numNodes(lineArg(L, 2, "numNodes")));
    return 1;
}

int OvLuaBoundaryConditionBase::node(lua_State* L)
{
    if (_bc->bcType() != Bc::BC_NODE) {
        lua_pushnil(L);
        return 1;
    }
    const int line = lineArg(L, 2, "node");
    const int i = int32Arg(L, 3) - 1;
    // The list length belongs to the line, so the line must have been checked before this test.
    if (i < 0 || i >= _bc->numNodes(line))
        raise(L, "Error: Invalid b.c. list index in call to 'bc:%1()'.", "node");
    // The addition is done unsigned so that it cannot overflow a signed int and leaves the ghost
    // bit in place. Stored node 4 is returned as 5; ghost node 4, bits 0x80000004, comes back as
    // 0x80000005, a negative Lua integer that int32Arg turns into the same bits again.
    lua_pushinteger(L, int(unsigned(_bc->node(line, i)) + 1u));
    return 1;
}

int OvLuaBoundaryConditionBase::cell(lua_State* L)
{
    if (_bc->bcType() != Bc::BC_CELL) {
        lua_pushnil(L);
        return 1;
    }
    _bc->cell(lineArg(L, 2, "cell"))->pushProxy(L, logger());
    return 1;
}

int OvLuaBoundaryConditionBase::numBoundaryCells(lua_State* L)
{
    // Edge and face conditions both keep lists of cells with a border number, so they share these
    // readers.
    if (_bc->bcType() != Bc::BC_EDGE && _bc->bcType() != Bc::BC_FACE) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, _bc->numBoundaryCells(lineArg(L, 2, "numBoundaryCells")));
    return 1;
}

int OvLuaBoundaryConditionBase::boundaryCell(lua_State* L)
{
    if (_bc->bcType() != Bc::BC_EDGE && _bc->bcType() != Bc::BC_FACE) {
        lua_pushnil(L);
        return 1;
    }
    const int line = lineArg(L, 2, "boundaryCell");
    const int i = int32Arg(L, 3) - 1;
    if (i < 0 || i >= _bc->numBoundaryCells(line))
        raise(L, "Error: Invalid b.c. list index in call to 'bc:%1()'.", "boundaryCell");
    _bc->boundaryCell(line, i)->pushProxy(L, logger());
    // Second result: the border number within the cell just pushed, counted from 1.
    lua_pushinteger(L, _bc->boundaryCellBorder(line, i) + 1);
    return 2;
}

int OvLuaBoundaryConditionBase::boundary(lua_State* L)
{
    // For a cell condition the line argument is not even read. For the other types a line without
    // a boundary object gives nil.
    OvCellBoundary* b = _bc->bcType() == Bc::BC_CELL ? nullptr : _bc->boundary(lineArg(L, 2, "boundary"));
    if (b)
        pushNew(L, new OvLuaCellBoundary(b, logger()));
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaBoundaryConditionBase::nodeSet(lua_State* L)
{
    // Gives nil both for a condition that is not a node condition and for a line that was not
    // given a node set.
    OvNodeSet* set = _bc->bcType() == Bc::BC_NODE ? _bc->nodeSet(lineArg(L, 2, "nodeSet")) : nullptr;
    if (set)
        pushNew(L, new OvLuaNodeSet(set, logger()));
    else
        lua_pushnil(L);
    return 1;
}

// Adds one line at the end of a store operation's checks and returns its 0-based number. A
// negative answer from the condition raises the given message, so callers can use the result
// directly.
int OvLuaBoundaryConditionBase::appendLine(lua_State* L, const char* message)
{
    const int line = _bc->addLines(1);
    if (line < 0)
        OvLuakit::raise(L, QCoreApplication::translate("OvLuaBoundaryCondition", message));
    return line;
}

// Stores a node, a table of nodes, a boundary or a node set, found at pos, in a line and returns
// the 0-based line. The sign of line selects the mode: negative appends a new line, while 0 or
// more means that the real line number is still to be read from stack position 2. The value passed
// in is therefore a switch and not a line.
int OvLuaBoundaryConditionBase::storeNodeTarget(lua_State* L, int line, int pos, const char* method)
{
    if (_bc->bcType() != Bc::BC_NODE)
        raise(L, "Error: Invalid b.c. type in call to 'bc:%1()'.", method);
    if (line >= 0)
        line = lineArg(L, 2, method);
    const OvMesh* mesh = _bc->mesh();
    // 0 for a valid node, else 1 (node) or 2 (ghost node) out of range.
    const auto check = [mesh](int v) {
        // A ghost node is compared with its own count after the flag is cleared; with the flag
        // left in, the number would be negative and fail the ordinary range test.
        if (OvMesh::isGhostNode(v)) {
            const int g = OvMesh::clearGhostFlag(v);
            return g >= 1 && g <= mesh->numGhostNodes() ? 0 : 2;
        }
        return v >= 1 && v <= mesh->numNodes() ? 0 : 1;
    };
    // Steps from 1-based to 0-based without touching the ghost flag: node 5 is stored as 4, and
    // ghost node 5 as 4 with the flag set again. Subtracting 1 has to happen on the cleared
    // number.
    const auto stored = [](int v) { return OvMesh::isGhostNode(v) ? OvMesh::setGhostFlag(OvMesh::clearGhostFlag(v) - 1) : v - 1; };
    // Remembered now, because line gets a real number as soon as one is appended.
    const bool add = line < 0;
    switch (lua_type(L, pos)) {
    case LUA_TNUMBER: {
        const int v = int32Arg(L, pos);
        const int bad = check(v);
        if (bad == 1)
            raise(L, "Error: Invalid b.c. node index in call to 'bc:%1()'.", method);
        if (bad == 2)
            raise(L, "Error: Invalid b.c. ghost node index in call to 'bc:%1()'.", method);
        // The line is appended after the checks, so a refused node leaves no empty line behind.
        // The other branches keep this order too.
        if (add)
            line = appendLine(L, "Error adding lines in call to 'bc:addNodeLine()'.");
        _bc->setNode(line, stored(v));
        return line;
    }
    case LUA_TTABLE: {
        // The raw length ignores a __len metamethod, matching the raw reads in the loop.
        const int n = int(lua_rawlen(L, pos));
        if (n < 1)
            raise(L, "Error: Invalid b.c. node table in call to 'bc:%1()'.", method);
        Array nodes{allocInts(n)};
        if (!nodes.data)
            raise(L, "Error: Out of memory in call to 'bc:%1()'.", method);
        for (int k = 0; k < n; ++k) {
            lua_rawgeti(L, pos, k + 1);
            int v = 0;
            // An entry that is not a usable integer becomes 0. That is outside the valid range 1
            // to numNodes, so check() reports it as a bad list node.
            if (!OvLuakit::toInt(L, -1, &v))
                v = 0;
            // Removes the entry in each round, so a long table does not fill the Lua stack.
            lua_pop(L, 1);
            const int bad = check(v);
            if (bad == 1)
                raise(L, "Error: Invalid b.c. list node index in call to 'bc:%1()'.", method);
            if (bad == 2)
                raise(L, "Error: Invalid b.c. list ghost node index in call to 'bc:%1()'.", method);
            nodes.data[k] = stored(v);
        }
        if (add)
            line = appendLine(L, "Error adding lines in call to 'bc:addNodeLine()'.");
        // The condition takes over the malloc'ed array here. The pointer must be cleared right
        // after, or the Array destructor would free memory that the condition still uses.
        _bc->setNode(line, n, nodes.data);
        nodes.data = nullptr;  // the b.c.'s now
        return line;
    }
    case LUA_TUSERDATA:
        // toObject gives null for another class, which lets the node set be tried next before the
        // object is refused.
        if (auto* b = toObject<OvLuaCellBoundary>(L, pos)) {
            // Node numbers have a meaning within one mesh, so the boundary must come from the very
            // same mesh object; an equal copy is not enough.
            if (static_cast<OvMesh*>(b->boundary()->mesh()) != mesh)
                raise(L, "Error: Invalid b.c. boundary in call to 'bc:%1()'. The boundary does not belong to the same "
                         "mesh as the b.c.",
                      method);
            if (add)
                line = appendLine(L, "Error adding lines in call to 'bc:addNodeLine()'.");
            _bc->setNode(line, b->boundary());
            return line;
        }
        if (auto* s = toObject<OvLuaNodeSet>(L, pos)) {
            if (s->nodeSet()->mesh() != mesh)
                raise(L, "Error: Invalid b.c. node set in call to 'bc:%1()'. The node set does not belong to the same "
                         "mesh as the b.c.",
                      method);
            if (add)
                line = appendLine(L, "Error adding lines in call to 'bc:addNodeLine()'.");
            _bc->setNode(line, s->nodeSet());
            return line;
        }
        raise(L, "Error: Invalid b.c. object in call to 'bc:%1()'.", method);
    // The switch looks at the real Lua type, so a number given as a string such as "5" ends up
    // here.
    default:
        raise(L, "Error: Invalid b.c. node/node list/node set/boundary in call to 'bc:%1()'.", method);
    }
}

// Works like storeNodeTarget with the same meaning of line, but takes a single cell number. There
// is no table form, since a line of this type holds one cell.
int OvLuaBoundaryConditionBase::storeCellTarget(lua_State* L, int line, int pos, const char* method)
{
    if (_bc->bcType() != Bc::BC_CELL)
        raise(L, "Error: Invalid b.c. type in call to 'bc:%1()'.", method);
    if (line >= 0)
        line = lineArg(L, 2, method);
    const int c = int32Arg(L, pos) - 1;
    // A mesh that has no cells yields null here and is reported as a bad cell index.
    const auto* mesh = dynamic_cast<const OvCellMesh*>(_bc->mesh());
    if (!mesh || c < 0 || c >= mesh->numCells())
        raise(L, "Error: Invalid b.c. cell index in call to 'bc:%1()'.", method);
    if (line < 0)
        line = appendLine(L, "Error adding line in call to 'bc:addCellLine()'.");
    _bc->setCell(line, c);
    return line;
}

// Stores a cell and border pair, two tables of equal length or a boundary object, and returns the
// 0-based line. The border number is in the stack position after the cell, so the pair and table
// forms use both pos and pos + 1. A negative line appends, as in storeNodeTarget.
int OvLuaBoundaryConditionBase::storeBorderTarget(lua_State* L, int line, int pos, const char* method)
{
    if (_bc->bcType() != Bc::BC_EDGE && _bc->bcType() != Bc::BC_FACE)
        raise(L, "Error: Invalid b.c. type in call to 'bc:%1()'.", method);
    if (line >= 0)
        line = lineArg(L, 2, method);
    auto* mesh = dynamic_cast<OvCellMesh*>(_bc->mesh());
    const bool edges = _bc->bcType() == Bc::BC_EDGE;
    // 0 valid, 1 cell, 2 border out of range.
    const auto check = [&](int c, int b) {
        // The order matters: the mesh is tested before it is used, and the cell number before that
        // cell is fetched for its geometry.
        if (!mesh || c < 1 || c > mesh->numCells())
            return 1;
        const OvCellGeometry g = mesh->cell(c - 1)->geometry();
        // The limit depends on the cell's own shape and the condition's type. A tetrahedron
        // accepts borders 1 to 6 as edges but 1 to 4 as faces.
        return b >= 1 && b <= (edges ? g.numEdges() : g.numFaces()) ? 0 : 2;
    };
    const bool add = line < 0;
    const char* addError = "Error adding line in call to 'bc:addBoundaryLine()'.";
    const int type = lua_type(L, pos);
    if (type == LUA_TNUMBER) {
        const int c = int32Arg(L, pos);
        const int b = int32Arg(L, pos + 1);
        const int bad = check(c, b);
        if (bad == 1)
            raise(L, "Error: Invalid b.c. cell index in call to 'bc:%1()'.", method);
        if (bad == 2)
            raise(L, "Error: Invalid b.c. border index in call to 'bc:%1()'.", method);
        if (add)
            line = appendLine(L, addError);
        _bc->setBoundary(line, c - 1, b - 1);
        return line;
    }
    // The tables run in parallel: entry k of the first is the cell, and entry k of the second is
    // the border on it.
    if (type == LUA_TTABLE && lua_istable(L, pos + 1)) {
        const int n = int(lua_rawlen(L, pos));
        if (n < 1)
            raise(L, "Error: Invalid b.c. cell table in call to 'bc:%1()'.", method);
        if (int(lua_rawlen(L, pos + 1)) != n)
            raise(L, "Error: Invalid b.c. cell/border tables in call to 'bc:%1()'.  Both tables should have the same "
                     "size.",
                  method);
        Array cells{allocInts(n)};
        Array borders{allocInts(n)};
        if (!cells.data || !borders.data)
            raise(L, "Error: Out of memory in call to 'bc:%1()'.", method);
        for (int k = 0; k < n; ++k) {
            int c = 0, b = 0;
            lua_rawgeti(L, pos, k + 1);
            lua_rawgeti(L, pos + 1, k + 1);
            // The cell was pushed first and so lies below the border, at -2. An unusable entry
            // becomes 0, which check() refuses for cells and borders alike.
            if (!OvLuakit::toInt(L, -2, &c))
                c = 0;
            if (!OvLuakit::toInt(L, -1, &b))
                b = 0;
            lua_pop(L, 2);
            const int bad = check(c, b);
            if (bad == 1)
                raise(L, "Error: Invalid b.c. list cell index in call to 'bc:%1()'.", method);
            if (bad == 2)
                raise(L, "Error: Invalid b.c. list border index in call to 'bc:%1()'.", method);
            cells.data[k] = c - 1;
            borders.data[k] = b - 1;
        }
        if (add)
            line = appendLine(L, addError);
        // Both arrays change owner in this call, so both pointers are cleared afterwards.
        _bc->setBoundary(line, n, cells.data, borders.data);
        cells.data = borders.data = nullptr;  // the b.c.'s now
        return line;
    }
    if (type == LUA_TUSERDATA) {
        auto* b = checkObject<OvLuaCellBoundary>(L, pos);
        if (static_cast<OvMesh*>(b->boundary()->mesh()) != _bc->mesh())
            raise(L, "Error: Invalid b.c. boundary in call to 'bc:%1()'. The boundary does not belong to the same mesh "
                     "as the b.c.",
                  method);
        if (add)
            line = appendLine(L, addError);
        _bc->setBoundary(line, b->boundary());
        return line;
    }
    raise(L, "Error: Invalid b.c. cell border/boundary in call to 'bc:%1()'.", method);
}

int OvLuaBoundaryConditionBase::setNode(lua_State* L)
{
    // The 0 selects the mode that reads the line from position 2; the target therefore starts at
    // 3. setCell and setBoundary call their store functions in the same way.
    storeNodeTarget(L, 0, 3, "setNode");
    return 0;
}

int OvLuaBoundaryConditionBase::setCell(lua_State* L)
{
    storeCellTarget(L, 0, 3, "setCell");
    return 0;
}

int OvLuaBoundaryConditionBase::setBoundary(lua_State* L)
{
    storeBorderTarget(L, 0, 3, "setBoundary");
    return 0;
}

int OvLuaBoundaryConditionBase::addNodeLine(lua_State* L)
{
    // The -1 asks for a new line, so no line argument exists and the target starts at 2. Lua gets
    // the new line's number counted from 1, ready for use in later calls.
    lua_pushinteger(L, storeNodeTarget(L, -1, 2, "addNodeLine") + 1);
    return 1;
}

int OvLuaBoundaryConditionBase::addCellLine(lua_State* L)
{
    lua_pushinteger(L, storeCellTarget(L, -1, 2, "addCellLine") + 1);
    return 1;
}

int OvLuaBoundaryConditionBase::addBoundaryLine(lua_State* L)
{
    lua_pushinteger(L, storeBorderTarget(L, -1, 2, "addBoundaryLine") + 1);
    return 1;
}

int OvLuaBoundaryConditionBase::reloadNodeBoundaryData(lua_State* L)
{
    if (_bc->bcType() != Bc::BC_NODE)
        raise(L, "Error: Invalid b.c. type in call to 'bc:%1()'.", "reloadNodeBoundaryData");
    _bc->reloadNodeBoundaryData(lineArg(L, 2, "reloadNodeBoundaryData"));
    return 0;
}

int OvLuaBoundaryConditionBase::clear(lua_State*)
{
    _bc->clear();
    return 0;
}

int OvLuaBoundaryConditionBase::addLines(lua_State* L)
{
    // A missing argument, or one that is not a number, reads as 0 and so adds one line; an
    // explicit 0 does the same.
    int count = int(lua_tointegerx(L, 2, nullptr));
    if (count == 0)
        count = 1;
    if (count < 0)
        raise(L, "Error: Invalid number of lines in call to 'bc:%1()'.", "addLines");
    const int first = _bc->addLines(count);
    if (first < 0)
        raise(L, "Error adding lines in call to 'bc:%1()'.", "addLines");
    // Returns the first of the new lines: with 3 lines present, adding 2 gives 4.
    lua_pushinteger(L, first + 1);
    return 1;
}

int OvLuaBoundaryConditionBase::removeLines(lua_State* L)
{
    const int first = int32Arg(L, 2) - 1;
    const lua_Integer count = luaL_optinteger(L, 3, 1);
    if (first < 0 || first >= _bc->numValues())
        raise(L, "Error: Invalid b.c. index in call to 'bc:%1()'.", "removeLines");
    if (count < 0 || first + count > _bc->numValues())
        raise(L, "Error: Invalid number of lines in call to 'bc:%1()'.", "removeLines");
    _bc->removeLines(first, int(count));
    return 0;
}

int OvLuaBoundaryConditionBase::print(lua_State*)
{
    _bc->print(logger(), InfoLevel, 0);
    return 0;
}
