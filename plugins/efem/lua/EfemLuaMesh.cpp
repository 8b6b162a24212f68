/*
 * Gives scripts access to the enriched parts of a mesh: sub-elements, integration rules, Gauss
 * accessors and natural fractures. The methods share a pattern: small helpers turn Lua arguments
 * into checked 0-based values or raise an error that names the method, then the mesh does the work
 * and the result goes back as a number, nil or a new object. Regular and fracture sub-elements of
 * an element share one index range, the regular ones first. Objects for fractures and enriched
 * rules carry a generation number, so they can tell when the mesh has destroyed what they refer
 * to.
 */
#include "lua/EfemLuaMesh.h"

#include "lua/EfemLuaElement.h"
#include "lua/EfemLuaFracture.h"
#include "lua/EfemLuaIntegrationRule.h"
#include "lua/EfemLuaSubElement.h"
#include "mesh/EfemGaussAccessor.h"
#include "mesh/EfemMesh.h"

#include "OvLuaGaussAccessor.h"
#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "unit/Unit.h"
#include "utils/OvVectorUtils.h"

#include <QCoreApplication>

#include <lauxlib.h>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("EfemLuaMesh", text); }

// The unit is optional: nil or no argument is accepted, while another value must pass as text.
Unit unitArg(lua_State* L, int pos)
{
    return Unit(lua_isnoneornil(L, pos) ? QString() : OvLuakit::checkText(L, pos), false);
}

}  // namespace

const OvLuaMethodEntry<EfemLuaMesh> EfemLuaMesh::methods[] = {
    {"element", &EfemLuaMesh::element},
    {"numRegularSubElements", &EfemLuaMesh::numRegularSubElements},
    {"numFractureSubElements", &EfemLuaMesh::numFractureSubElements},
    {"subElement", &EfemLuaMesh::subElement},
    {"fractureSubElement", &EfemLuaMesh::fractureSubElement},
    {"clearSubElements", &EfemLuaMesh::clearSubElements},
    {"addSubElement", &EfemLuaMesh::addSubElement},
    {"removeSubElement", &EfemLuaMesh::removeSubElement},
    {"updateSubElementCoordinates", &EfemLuaMesh::updateSubElementCoordinates},
    {"enrichedElementRegularIntegrationRule", &EfemLuaMesh::enrichedElementRegularIntegrationRule},
    {"enrichedElementFractureIntegrationRule", &EfemLuaMesh::enrichedElementFractureIntegrationRule},
    {"enrichedGaussAttributeAccessor", &EfemLuaMesh::enrichedGaussAttributeAccessor},
    {"numNaturalFractures", &EfemLuaMesh::numNaturalFractures},
    {"naturalFracture", &EfemLuaMesh::naturalFracture},
    {"addNaturalFracture", &EfemLuaMesh::addNaturalFracture},
    {nullptr, nullptr}};

// The base class gets the same mesh; the typed pointer kept here gives the methods the enriched
// functions without a cast.
EfemLuaMesh::EfemLuaMesh(EfemMesh* mesh, const OvLogCategory& logger) : OvLuaElementMesh(mesh, logger), _efem(mesh)
{
}

EfemLuaMesh::~EfemLuaMesh() = default;

void* EfemLuaMesh::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* EfemLuaMesh::typeName() const { return "efemMesh"; }

void EfemLuaMesh::fillMetatable(lua_State* L, int index)
{
    OvLuaElementMesh::fillMetatable(L, index);
    addMethods(L, index, methods);
}

EfemElement* EfemLuaMesh::elementArg(lua_State* L, int pos, const char* method) const
{
    auto* object = checkObject<EfemLuaElement>(L, pos);
    // An element of another mesh would get data stored in this one.
    OvCell* cell = object->cell();
    // The cast brings both sides to one base type for the comparison. An object that has no cell
    // is refused before its mesh is asked for.
    if (!cell || cell->mesh() != static_cast<const OvCellMesh*>(_efem))
        OvLuakit::raise(L, tr("Error: Invalid element in call to %1.")
                               .arg(QStringLiteral("'mesh':%1()").arg(QLatin1String(method))));
    // The cast relies on the cells of this mesh being EfemElements.
    return static_cast<EfemElement*>(cell);
}

// Rule sets count from 1 in scripts, and leaving the argument out means the first. With two sets,
// nil, 1 and 2 are accepted and give 0, 0 and 1. A mesh without rule sets raises even when the
// argument is left out.
int EfemLuaMesh::ruleSetArg(lua_State* L, int pos, const char* method) const
{
    const int ruleSet = lua_isnoneornil(L, pos) ? 0 : OvLuakit::checkInt(L, pos) - 1;
    if (ruleSet < 0 || ruleSet >= _efem->numIntegrationRuleSets())
        OvLuakit::raise(L, tr("Error: invalid rule set in call to mesh:%1().").arg(QLatin1String(method)));
    return ruleSet;
}

// Rows follow the parent element and columns the sub-element, because the nodes of a sub-element
// are given in the parent's natural coordinates. In a parent with 3 natural coordinates, a
// sub-element type of 4 nodes needs a 3 x 4 matrix. A parent type that has no shape raises the
// same error.
void EfemLuaMesh::checkCoordinates(lua_State* L, const EfemElement* e, OvCellType type, const arma::mat& x,
                                   const char* method) const
{
    const OvShape* shape = OvShape::shapeFromElementType(e->type(), 0, 0);
    if (!shape || int(x.n_rows) != shape->numNaturalCoord() || int(x.n_cols) != OvCell::typeToNumNodes(type))
        OvLuakit::raise(L, tr("Error: Invalid coordinate matrix size in call to 'mesh':%1().")
                               .arg(QLatin1String(method)));
}

// Index and offset both refer to the shared range; the offset is the lowest index allowed, 0 for
// either kind or the number of regular sub-elements for fracture ones only.
int EfemLuaMesh::pushSubElement(lua_State* L, EfemElement* e, int index, int offset, const char* method)
{
    // With 3 regular and 2 fracture sub-elements, offset 3 gives count 5 and allows 3 and 4.
    // Offset 0 also gives 5 and allows 0 to 4. An element with no regular ones has offset 0 in
    // both cases, and the sum is still right.
    const int count = offset + (offset ? _efem->numFractureSubElements(e)
                                       : _efem->numRegularSubElements(e) + _efem->numFractureSubElements(e));
    if (index < offset || index >= count)
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'mesh':%1().").arg(QLatin1String(method)));
    pushNew(L, new EfemLuaSubElement(_efem->subElement(e, index), _efem, e->id(), logger()));
    return 1;
}

int EfemLuaMesh::element(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _efem->numCells())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'mesh':element()."));
    _efem->cell(i)->pushProxy(L, logger());
    return 1;
}

int EfemLuaMesh::numRegularSubElements(lua_State* L)
{
    lua_pushinteger(L, _efem->numRegularSubElements(elementArg(L, 2, "numRegularSubElements")));
    return 1;
}

int EfemLuaMesh::numFractureSubElements(lua_State* L)
{
    lua_pushinteger(L, _efem->numFractureSubElements(elementArg(L, 2, "numFractureSubElements")));
    return 1;
}

int EfemLuaMesh::subElement(lua_State* L)
{
    EfemElement* e = elementArg(L, 2, "subElement");
    // The script's index runs over both kinds: after 3 regular sub-elements, 4 is the first
    // fracture one.
    return pushSubElement(L, e, OvLuakit::checkInt(L, 3) - 1, 0, "subElement");
}

int EfemLuaMesh::fractureSubElement(lua_State* L)
{
    EfemElement* e = elementArg(L, 2, "fractureSubElement");
    const int regular = _efem->numRegularSubElements(e);
    // Here the script counts fracture sub-elements alone: with 3 regular ones, 1 becomes index 3.
    // A 0 becomes 2, below the offset, and raises instead of answering the last regular one.
    return pushSubElement(L, e, regular + OvLuakit::checkInt(L, 3) - 1, regular, "fractureSubElement");
}

int EfemLuaMesh::clearSubElements(lua_State* L)
{
    // No argument or nil clears the sub-elements of the whole mesh, an element just its own.
    if (lua_isnoneornil(L, 2))
        _efem->clearSubElements();
    else
        _efem->clearSubElements(elementArg(L, 2, "clearSubElements"));
    return 0;
}

int EfemLuaMesh::addSubElement(lua_State* L)
{
    EfemElement* e = elementArg(L, 2, "addSubElement");
    // The type is settled before the matrix is looked at, since the number of columns expected
    // depends on it.
    const int type = OvCell::strToType(OvLuakit::checkText(L, 3));
    if (type < 0)
        OvLuakit::raise(L, tr("Error: Invalid sub-element type in call to 'mesh':addSubElement()."));
    const bool fracture = lua_toboolean(L, 4);
    // A reference into the Lua object, with no copy. The object stays on the stack during the
    // call, so it is not collected meanwhile.
    const arma::mat& x = checkObject<OvLuaMatrix>(L, 5)->matrix();
    checkCoordinates(L, e, OvCellType(type), x, "addSubElement");
    // Read before the record is created: a raise leaves the function at once, and a record
    // allocated earlier would be lost.
    const int ruleSet = ruleSetArg(L, 6, "addSubElement");
    const int index = _efem->addSubElement(e, new EfemSubElement(OvCellType(type), fracture, x), ruleSet);
    // A negative index is the mesh's answer that it can't take this type in this element;
    // otherwise the script gets the index counted from 1.
    if (index < 0)
        OvLuakit::raise(L, tr("Error: Unsupported sub-element type for this element in call to "
                              "'mesh':addSubElement()."));
    lua_pushinteger(L, index + 1);
    return 1;
}

int EfemLuaMesh::removeSubElement(lua_State* L)
{
    EfemElement* e = elementArg(L, 2, "removeSubElement");
    const int i = OvLuakit::checkInt(L, 3) - 1;
    // The index covers both kinds, as in subElement, so a fracture sub-element is removed by its
    // place after the regular ones.
    if (i < 0 || i >= _efem->numRegularSubElements(e) + _efem->numFractureSubElements(e))
        OvLuakit::raise(L, tr("Error: invalid sub-element index in call to mesh:removeSubElement()."));
    _efem->removeSubElement(e, i);
    return 0;
}

int EfemLuaMesh::updateSubElementCoordinates(lua_State* L)
{
    EfemElement* e = elementArg(L, 2, "updateSubElementCoordinates");
    const int i = OvLuakit::checkInt(L, 3) - 1;
    if (i < 0 || i >= _efem->numRegularSubElements(e) + _efem->numFractureSubElements(e))
        OvLuakit::raise(L, tr("Error: invalid sub-element index in call to mesh:updateSubElementCoordinates()."));
    const arma::mat& x = checkObject<OvLuaMatrix>(L, 4)->matrix();
    // The type comes from the existing sub-element, so an update can move its nodes but not change
    // their number. The index must have been checked before this lookup.
    checkCoordinates(L, e, _efem->subElement(e, i)->cellType(), x, "updateSubElementCoordinates");
    // The rule set is evaluated as an argument, so a bad one raises before the mesh is changed.
    _efem->updateSubElementCoordinates(e, i, x, ruleSetArg(L, 5, "updateSubElementCoordinates"));
    return 0;
}

int EfemLuaMesh::enrichedElementRegularIntegrationRule(lua_State* L)
{
    EfemElement* e = elementArg(L, 2, "enrichedElementRegularIntegrationRule");
    const int ruleSet = ruleSetArg(L, 3, "enrichedElementRegularIntegrationRule");
    const OvIntegrationRule* rule = _efem->enrichedElementIntegrationRule(e, ruleSet);
    // Having no rule is not an error: the script gets nil and can test for it.
    if (!rule) {
        lua_pushnil(L);
        return 1;
    }
    // The enriched rule belongs to the element's data; the others to the mesh.
    if (e->isEnriched() && _efem->enrichedData(e))
        pushNew(L, new EfemLuaIntegrationRule(rule, _efem, logger()));
    else
        pushNew(L, new OvLuaIntegrationRule(rule, false, logger()));
    return 1;
}

int EfemLuaMesh::enrichedElementFractureIntegrationRule(lua_State* L)
{
    // Takes the sub-element object itself, not an element and an index.
    const EfemSubElement* record = checkObject<EfemLuaSubElement>(L, 2)->record();
    const int ruleSet = ruleSetArg(L, 3, "enrichedElementFractureIntegrationRule");
    const OvIntegrationRule* rule = _efem->subElementIntegrationRule(record, ruleSet);
    if (rule)
        pushNew(L, new OvLuaIntegrationRule(rule, false, logger()));
    else
        lua_pushnil(L);
    return 1;
}

int EfemLuaMesh::enrichedGaussAttributeAccessor(lua_State* L)
{
    const QString name = OvLuakit::checkText(L, 2);
    EfemGaussAccessor* accessor;
    // Two forms are told apart by the third argument: name, state, boolean, unit, or name, unit.
    // Testing the exact type matters, because lua_isnumber would also accept a string such as "2",
    // which here belongs to the second form.
    if (lua_type(L, 3) == LUA_TNUMBER) {
        // The boolean must be given in this form; lua_toboolean alone would silently read a
        // missing one as false.
        luaL_checktype(L, 4, LUA_TBOOLEAN);
        const int state =
            stateArg(L, 3, _efem->numGaussAttributeStates(name), "mesh:enrichedGaussAttributeAccessor");
        accessor = _efem->enrichedGaussAttributeAccessor(name, state, lua_toboolean(L, 4), unitArg(L, 5), logger());
    } else {
        accessor = _efem->enrichedGaussAttributeAccessor(name, unitArg(L, 3), logger());
    }
    if (accessor)
        pushNew(L, new OvLuaGaussAccessor(accessor, _efem, logger(), true));
    else
        lua_pushnil(L);
    return 1;
}

int EfemLuaMesh::numNaturalFractures(lua_State* L)
{
    lua_pushinteger(L, _efem->naturalFractures().size());
    return 1;
}

int EfemLuaMesh::naturalFracture(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _efem->naturalFractures().size())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'mesh':naturalFracture()."));
    pushNew(L, new EfemLuaFracture(_efem->naturalFractures()[i], _efem, logger()));
    return 1;
}

int EfemLuaMesh::addNaturalFracture(lua_State* L)
{
    arma::vec values;
    // The points come as one flat list, either a Lua table or a matrix of one column, and both end
    // up in the same vector.
    if (lua_istable(L, 2)) {
        LuaEnv env(L);
        LuaTable table(&env, 2);
        OvVectorUtils::fillFromLuaTable(values, table);
    } else {
        auto* m = toObject<OvLuaMatrix>(L, 2);
        // A matrix without columns has no first column to read.
        if (!m || m->matrix().n_cols != 1)
            OvLuakit::raise(L, tr("Invalid point list in call to 'mesh':addNaturalFracture()."));
        values = m->matrix().col(0);
    }
    const OvValueInfo* info = _efem->nodeCoordInfo();
    const int d = info ? info->size() : 0;
    // The dimension is tested before the remainder is taken, as it is 0 when the mesh has no
    // coordinate info and a remainder by 0 is undefined. In 3 dimensions 12 values make 4 points,
    // while 10 values or an empty list raise.
    if (values.is_empty() || d <= 0 || values.n_elem % arma::uword(d) != 0)
        OvLuakit::raise(L, tr("Invalid number of values in point list in call to 'mesh':addNaturalFracture()."));
    // The fracture gets its own copy of the values, independent of the script's table or matrix.
    auto* fracture = new EfemFracture(int(values.n_elem) / d, d,
                                      std::vector<double>(values.begin(), values.end()));
    _efem->addNaturalFracture(fracture);
    // Made after the fracture has joined the mesh, so the object records the generation that holds
    // from then on.
    pushNew(L, new EfemLuaFracture(fracture, _efem, logger()));
    return 1;
}
