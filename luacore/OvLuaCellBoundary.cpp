#include "OvLuaCellBoundary.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <cstdlib>

#include "OvLuaCell.h"
#include "OvLuakit.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvCellMesh.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaCellBoundary", text);
}

// malloc'ed arrays that the boundary takes over, freed unless released.
struct Arrays
{
    int* cells;
    int* borders;
    ~Arrays()
    {
        std::free(cells);
        std::free(borders);
    }
};
}  // namespace

const OvLuaMethodEntry<OvLuaCellBoundary> OvLuaCellBoundary::methods[] = {
    {"id", &OvLuaCellBoundary::id},
    {"type", &OvLuaCellBoundary::type},
    {"mesh", &OvLuaCellBoundary::mesh},
    {"numCells", &OvLuaCellBoundary::numCells},
    {"cell", &OvLuaCellBoundary::cell},
    {"cellBorder", &OvLuaCellBoundary::cellBorder},
    {"setBoundaryData", &OvLuaCellBoundary::setBoundaryData},
    {nullptr, nullptr}};

OvLuaCellBoundary::OvLuaCellBoundary(OvCellBoundary* boundary, const OvLogCategory& logger)
    : OvLuaObject(logger), _boundary(boundary)
{
}

OvLuaCellBoundary::~OvLuaCellBoundary() = default;

void* OvLuaCellBoundary::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaCellBoundary::typeName() const
{
    return "cellBoundary";
}

QString OvLuaCellBoundary::toString() const
{
    return QStringLiteral("cell boundary '%1'").arg(_boundary->id());
}

void OvLuaCellBoundary::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaCellBoundary::id(lua_State* L)
{
    OvLuakit::pushText(L, _boundary->id());
    return 1;
}

int OvLuaCellBoundary::type(lua_State* L)
{
    lua_pushstring(L, OvCellBoundary::typeToStr(_boundary->type()));
    return 1;
}

int OvLuaCellBoundary::mesh(lua_State* L)
{
    _boundary->mesh()->pushProxy(L, logger());
    return 1;
}

int OvLuaCellBoundary::numCells(lua_State* L)
{
    lua_pushinteger(L, _boundary->numCells());
    return 1;
}

int OvLuaCellBoundary::cell(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _boundary->numCells())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'boundary':cell()."));
    _boundary->cell(i)->pushProxy(L, logger());
    return 1;
}

int OvLuaCellBoundary::cellBorder(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _boundary->numCells())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'boundary':cellBorder()."));
    lua_pushinteger(L, _boundary->cellBorder(i) + 1);
    return 1;
}

int OvLuaCellBoundary::setBoundaryData(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    luaL_checktype(L, 3, LUA_TTABLE);
    const int n = int(lua_rawlen(L, 2));
    if (int(lua_rawlen(L, 3)) != n)
        OvLuakit::raise(L, tr("Error: Cell and border tables should have the same size in call to "
                              "'boundary':setBoundaryData()."));
    if (n == 0) {
        if (!_boundary->setBoundaryData(0, nullptr, nullptr))
            OvLuakit::raise(L, tr("Error: Boundary does not support clearing data in call to "
                                  "'boundary':setBoundaryData()."));
        return 0;
    }
    Arrays arrays{static_cast<int*>(std::malloc(sizeof(int) * size_t(n))),
                  static_cast<int*>(std::malloc(sizeof(int) * size_t(n)))};
    if (!arrays.cells || !arrays.borders)
        OvLuakit::raise(L, tr("Error: Error allocating memory in call to 'boundary':setBoundaryData()."));
    OvCellMesh* mesh = _boundary->mesh();
    const bool edges = _boundary->type() == EDGE_BORDERS;
    for (int k = 1; k <= n; ++k) {
        lua_rawgeti(L, 2, k);
        const OvCell* cell = nullptr;
        if (auto* object = toObject<OvLuaCell>(L, -1)) {
            // A cell of another mesh has no index in this one.
            if (object->cell() && object->cell()->mesh() == mesh)
                cell = object->cell();
        } else {
            int i = 0;
            if (OvLuakit::toInt(L, -1, &i) && i >= 1 && i <= mesh->numCells())
                cell = mesh->cell(i - 1);
        }
        lua_pop(L, 1);
        if (!cell)
            OvLuakit::raise(L, tr("Error: Invalid cell value at pos %1 in call to 'boundary':setBoundaryData().").arg(k));
        lua_rawgeti(L, 3, k);
        int border = 0;
        const bool ok = OvLuakit::toInt(L, -1, &border);
        lua_pop(L, 1);
        const OvCellGeometry geometry = cell->geometry();
        const int limit = edges ? geometry.numEdges() : geometry.numFaces();
        if (!ok || border < 1 || border > limit)
            OvLuakit::raise(L, tr("Error: Invalid border value at pos %1 in call to 'boundary':setBoundaryData().")
                                   .arg(k));
        arrays.cells[k - 1] = cell->id();
        arrays.borders[k - 1] = border - 1;
    }
    if (!_boundary->setBoundaryData(n, arrays.cells, arrays.borders))
        OvLuakit::raise(L, tr("Error: Boundary does not support data updating in call to "
                              "'boundary':setBoundaryData()."));
    arrays.cells = arrays.borders = nullptr;  // the boundary's now
    return 0;
}
