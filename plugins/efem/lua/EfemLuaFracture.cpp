/*
 * Lets scripts read and extend the crack paths and element cut positions of one fracture. Each
 * method reads its arguments from stack position 2 on, checks them, and passes them to the
 * fracture; a bad index raises a Lua error, and the code after a raise relies on it not returning.
 * Both lists hold triples that begin with a 0-based element. Crack paths go on with two 0-based
 * nodes, cut positions with two edge numbers kept just as the script gave them.
 */
#include "lua/EfemLuaFracture.h"

#include "mesh/EfemFracture.h"
#include "mesh/EfemMesh.h"

#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "geometry/OvCellGeometry.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("EfemLuaFracture", text); }

// Whether node (0-based) is one of the cell's nodes, ghost nodes included.
bool hasNode(const OvCell* cell, int node)
{
    const int n = cell->totalNumNodes();
    for (int i = 0; i < n; ++i)
        if (cell->nodeIndex(i) == node)
            return true;
    return false;
}

}  // namespace

const OvLuaMethodEntry<EfemLuaFracture> EfemLuaFracture::methods[] = {
    {"numPoints", &EfemLuaFracture::numPoints},
    {"pointCoordinate", &EfemLuaFracture::pointCoordinate},
    {"numCrackPaths", &EfemLuaFracture::numCrackPaths},
    {"crackPath", &EfemLuaFracture::crackPath},
    {"appendCrackPath", &EfemLuaFracture::appendCrackPath},
    {"splitCrackPath", &EfemLuaFracture::splitCrackPath},
    {"numElemCutPos", &EfemLuaFracture::numElemCutPos},
    {"elemCutPos", &EfemLuaFracture::elemCutPos},
    {"appendElemCutPos", &EfemLuaFracture::appendElemCutPos},
    {"splitElemCutPos", &EfemLuaFracture::splitElemCutPos},
    {nullptr, nullptr}};

// Remembers the mesh's fracture generation at this moment, which valid() compares with later.
EfemLuaFracture::EfemLuaFracture(EfemFracture* fracture, EfemMesh* mesh, const OvLogCategory& logger)
    : OvLuaObject(logger), _fracture(fracture), _mesh(mesh), _generation(mesh->fractureGeneration())
{
}

EfemLuaFracture::~EfemLuaFracture() = default;

void* EfemLuaFracture::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* EfemLuaFracture::typeName() const { return "efemFracture"; }

void EfemLuaFracture::fillMetatable(lua_State* L, int index) { addMethods(L, index, methods); }

// Looks only at the mesh, not at the fracture, whose memory may already be gone. The mesh itself
// must therefore outlive this object.
bool EfemLuaFracture::valid() const { return _mesh->fractureGeneration() == _generation; }

// With 10 cells the script may pass 1 to 10. The caller supplies the error text so that it can
// name the method called.
const OvCell* EfemLuaFracture::elementArg(lua_State* L, int pos, const QString& text) const
{
    const int e = OvLuakit::checkInt(L, pos) - 1;
    if (e < 0 || e >= _mesh->numCells())
        OvLuakit::raise(L, text);
    return _mesh->cell(e);
}

// The element is shifted by 1 in both kinds of triple, the other two values by the offset. A
// stored (4, 7, 9) reaches the script as 5, 8, 10 for a crack path and as 5, 7, 9 for a cut
// position.
int EfemLuaFracture::pushTriple(lua_State* L, const arma::vec& v, int offset) const
{
    lua_pushinteger(L, lua_Integer(v[0]) + 1);
    lua_pushinteger(L, lua_Integer(v[1]) + offset);
    lua_pushinteger(L, lua_Integer(v[2]) + offset);
    return 3;
}

int EfemLuaFracture::numPoints(lua_State* L)
{
    lua_pushinteger(L, _fracture->numPoints);
    return 1;
}

int EfemLuaFracture::pointCoordinate(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _fracture->numPoints)
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'fracture':pointCoordinate()."));
    // The matrix constructor copies the coordinates into one column, so a script that changes the
    // result does not change the fracture.
    OvLuaMatrix::push(L, arma::mat(_fracture->point(i), arma::uword(_fracture->dimension), 1), logger());
    return 1;
}

int EfemLuaFracture::numCrackPaths(lua_State* L)
{
    lua_pushinteger(L, _fracture->numCrackPaths());
    return 1;
}

int EfemLuaFracture::crackPath(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _fracture->numCrackPaths())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'fracture':crackPath()."));
    return pushTriple(L, _fracture->crackPaths[i], 1);
}

int EfemLuaFracture::appendCrackPath(lua_State* L)
{
    const OvCell* cell =
        elementArg(L, 2, tr("Error: Invalid element index in call to 'fracture':appendCrackPath()."));
    const int a = OvLuakit::checkInt(L, 3) - 1;
    const int b = OvLuakit::checkInt(L, 4) - 1;
    // An omitted argument reads as false.
    const bool atEnd = lua_toboolean(L, 5);
    // Belonging to the cell is the only test on the node, so no separate range check against the
    // mesh is made.
    if (!hasNode(cell, a))
        OvLuakit::raise(L, tr("Error: Invalid first node index in call to 'fracture':appendCrackPath(). Node "
                              "doesn't belong to the element."));
    if (!hasNode(cell, b))
        OvLuakit::raise(L, tr("Error: Invalid second node index in call to 'fracture':appendCrackPath(). Node "
                              "doesn't belong to the element."));
    // The cell's id is stored as a double and later used as an index into the mesh's cells, by
    // splitCrackPath for instance, so id and index must agree.
    _fracture->appendCrackPath(arma::vec{double(cell->id()), double(a), double(b)}, atEnd);
    return 0;
}

int EfemLuaFracture::splitCrackPath(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    const int node = OvLuakit::checkInt(L, 3) - 1;
    if (i < 0 || i >= _fracture->numCrackPaths())
        OvLuakit::raise(L, tr("Error: Invalid path index in call to 'fracture':splitCrackPath()."));
    const int e = int(_fracture->crackPaths[i][0]);
    // The element comes from the stored triple, not from the script, so its range is tested first;
    // the order of the conditions keeps cell(e) from being called with a bad index.
    if (e < 0 || e >= _mesh->numCells() || !hasNode(_mesh->cell(e), node))
        OvLuakit::raise(L, tr("Error: Invalid node index in call to 'fracture':splitCrackPath(). Node doesn't "
                              "belong to the element."));
    _fracture->splitCrackPath(i, node);
    return 0;
}

int EfemLuaFracture::numElemCutPos(lua_State* L)
{
    lua_pushinteger(L, _fracture->elemCutPositions.size());
    return 1;
}

int EfemLuaFracture::elemCutPos(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _fracture->elemCutPositions.size())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'fracture':elemCutPos()."));
    return pushTriple(L, _fracture->elemCutPositions[i], 0);
}

int EfemLuaFracture::appendElemCutPos(lua_State* L)
{
    const OvCell* cell =
        elementArg(L, 2, tr("Error: Invalid element index in call to 'fracture':appendElemCutPos()."));
    // Unlike checkInt, lua_tointeger gives 0 for a missing or non-numeric argument, and 0 passes
    // the range test below.
    const int a = int(lua_tointeger(L, 3));
    const int b = int(lua_tointeger(L, 4));
    const bool atEnd = lua_toboolean(L, 5);
    // The limit depends on the cell type. For a tetrahedron with its 6 edges, the values 0 to 6
    // are accepted, and no 1 is subtracted before storing.
    const int n = OvCellGeometry(cell->type()).numEdges();
    if (a < 0 || a > n)
        OvLuakit::raise(L, tr("Error: Invalid first edge index in call to 'fracture':appendElemCutPos()."));
    if (b < 0 || b > n)
        OvLuakit::raise(L, tr("Error: Invalid second edge index in call to 'fracture':appendElemCutPos()."));
    _fracture->appendElemCutPos(arma::vec{double(cell->id()), double(a), double(b)}, atEnd);
    return 0;
}

int EfemLuaFracture::splitElemCutPos(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    const int edge = int(lua_tointeger(L, 3));
    if (i < 0 || i >= _fracture->elemCutPositions.size())
        OvLuakit::raise(L, tr("Error: Invalid path index in call to 'fracture':splitElemCutPos()."));
    const int e = int(_fracture->elemCutPositions[i][0]);
    // If the stored element is out of range, n becomes -1 and the test below refuses whatever edge
    // was given, 0 included, so the split is never reached.
    const int n = e >= 0 && e < _mesh->numCells() ? OvCellGeometry(_mesh->cell(e)->type()).numEdges() : -1;
    if (edge < 0 || edge > n)
        OvLuakit::raise(L, tr("Error: Invalid edge index in call to 'fracture':splitElemCutPos()."));
    _fracture->splitElemCutPos(i, edge);
    return 0;
}
