/*
 * Lets Lua scripts read one sub-element record of an enriched mesh, from its cell type and Gauss
 * point range to the parent node that matches a vertex. The object holds plain pointers to the
 * record and the mesh, the id of the parent element and the mesh's generation at construction. Its
 * methods go straight to the record, so valid() has to hold before they run.
 */
#include "lua/EfemLuaSubElement.h"

#include "lua/EfemLuaElement.h"
#include "mesh/EfemMesh.h"
#include "mesh/EfemSubElement.h"

#include "OvLuaMatrix.h"
#include "OvLuaValueAccessor.h"
#include "OvLuakit.h"

#include <QCoreApplication>

namespace {

// Messages are looked up under this fixed context name; with no translation the source text is
// returned.
QString tr(const char* text) { return QCoreApplication::translate("EfemLuaSubElement", text); }

}  // namespace

// The null pair ends the table, so new methods go before it.
const OvLuaMethodEntry<EfemLuaSubElement> EfemLuaSubElement::methods[] = {
    {"type", &EfemLuaSubElement::type},
    {"fracture", &EfemLuaSubElement::fracture},
    {"nodeCoordinates", &EfemLuaSubElement::nodeCoordinates},
    {"firstGaussPoint", &EfemLuaSubElement::firstGaussPoint},
    {"numGaussPoints", &EfemLuaSubElement::numGaussPoints},
    {"nodeIndex", &EfemLuaSubElement::nodeIndex},
    {nullptr, nullptr}};

EfemLuaSubElement::EfemLuaSubElement(EfemSubElement* record, const EfemMesh* mesh, int parent,
                                     const OvLogCategory& logger)
    : OvLuaObject(logger), _record(record), _mesh(mesh), _parent(parent), _generation(mesh->subElementGeneration())
{
}

EfemLuaSubElement::~EfemLuaSubElement() = default;

void* EfemLuaSubElement::getClassMetatableID() const
{
    // Only the address counts: it is distinct for this class and stays the same for the whole run.
    static int classID;
    return &classID;
}

const char* EfemLuaSubElement::typeName() const { return "efemSubElement"; }

void EfemLuaSubElement::fillMetatable(lua_State* L, int index) { addMethods(L, index, methods); }

// Reads the mesh alone and never the record, so it can be asked after the record is gone. Made at
// generation 4, the object turns invalid once the mesh counts 5.
bool EfemLuaSubElement::valid() const { return _mesh->subElementGeneration() == _generation; }

int EfemLuaSubElement::type(lua_State* L)
{
    OvLuakit::pushText(L, OvCell::typeToStr(_record->cellType()));
    return 1;
}

int EfemLuaSubElement::fracture(lua_State* L)
{
    lua_pushboolean(L, _record->isFracture());
    return 1;
}

int EfemLuaSubElement::nodeCoordinates(lua_State* L)
{
    // Copies the coordinates, one column per node, so a script that edits its matrix leaves the
    // record alone.
    OvLuaMatrix::push(L, arma::mat(_record->nodeCoordinates), logger());
    return 1;
}

int EfemLuaSubElement::firstGaussPoint(lua_State* L)
{
    // Passed on as stored, without the shift by one that nodeIndex() applies.
    lua_pushinteger(L, _record->firstGaussPoint);
    return 1;
}

int EfemLuaSubElement::numGaussPoints(lua_State* L)
{
    lua_pushinteger(L, _record->numGaussPoints);
    return 1;
}

int EfemLuaSubElement::nodeIndex(lua_State* L)
{
    auto* element = checkObject<EfemLuaElement>(L, 2);
    // Scripts count vertices from 1, so their 1 becomes column 0 here.
    const int vertex = OvLuakit::checkInt(L, 3) - 1;
    auto* coordinates = checkObject<OvLuaValueAccessor>(L, 4);
    // The vertex is looked up among the parent's nodes: another element
    // would be read with the wrong shape.
    const OvCell* parent = element->cell();
    if (!parent || parent->mesh() != static_cast<const OvCellMesh*>(_mesh) || parent->id() != _parent)
        OvLuakit::raise(L, tr("Error: Invalid element in call to %1.").arg(QStringLiteral("'subElement':nodeIndex()")));
    // Both bounds matter: with a four-node type but three stored columns, vertex 3 passes the
    // first and is stopped by the second.
    if (vertex < 0 || vertex >= OvCell::typeToNumNodes(_record->cellType()) ||
        vertex >= int(_record->nodeCoordinates.n_cols))
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'subElement':nodeIndex()."));
    // The flag, not the returned number, tells whether a node matched. A match at node 0 gives the
    // script 1, no match gives nil.
    bool found = false;
    const int node = _record->nodeIndex(parent, vertex, coordinates->accessor(), &found);
    if (found)
        lua_pushinteger(L, node + 1);
    else
        lua_pushnil(L);
    return 1;
}
