/*
 * Lets Lua scripts reach an element mesh's integration rules, its Gauss attribute sets with their
 * saved states, and its hierarchical orders. Lua calls a method through the table that
 * fillMetatable registers on top of the cell mesh's; the method checks its arguments, calls the
 * mesh behind elementMesh() and pushes the result, if there is one. The four rule methods share
 * integrationRule and differ only in the Rule value they pass. Attribute sets are addressed by id,
 * and a value info that describes a set carries a liveness token taken from that set.
 */
#include "OvLuaElementMesh.h"

#include <QCoreApplication>

#include <lauxlib.h>
#include <memory>

#include "OvLuaBorderIntegrationRule.h"
#include "OvLuaGaussAccessor.h"
#include "OvLuaValueInfo.h"
#include "OvLuakit.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaElementMesh", text);
}

Unit unitArg(lua_State* L, int pos)
{
    return Unit(lua_isnoneornil(L, pos) ? QString() : OvLuakit::checkText(L, pos), false);
}
}  // namespace

// Lua sees only what is listed here. addMethods gets no count, so the null pair must stay last.
const OvLuaMethodEntry<OvLuaElementMesh> OvLuaElementMesh::methods[] = {
    {"elementIntegrationRule", &OvLuaElementMesh::elementIntegrationRule},
    {"borderIntegrationRule", &OvLuaElementMesh::borderIntegrationRule},
    {"faceIntegrationRule", &OvLuaElementMesh::faceIntegrationRule},
    {"edgeIntegrationRule", &OvLuaElementMesh::edgeIntegrationRule},
    {"numIntegrationRuleSets", &OvLuaElementMesh::numIntegrationRuleSets},
    {"gaussAttributeIds", &OvLuaElementMesh::gaussAttributeIds},
    {"gaussAttributeInfo", &OvLuaElementMesh::gaussAttributeInfo},
    {"gaussAttributeAccessor", &OvLuaElementMesh::gaussAttributeAccessor},
    {"addGaussAttributeSet", &OvLuaElementMesh::addGaussAttributeSet},
    {"removeGaussAttributeSet", &OvLuaElementMesh::removeGaussAttributeSet},
    {"clearGaussAttributeSets", &OvLuaElementMesh::clearGaussAttributeSets},
    {"saveGaussAttributeState", &OvLuaElementMesh::saveGaussAttributeState},
    {"numGaussAttributeStates", &OvLuaElementMesh::numGaussAttributeStates},
    {"gaussAttributeStateTag", &OvLuaElementMesh::gaussAttributeStateTag},
    {"gaussAttributeStateTime", &OvLuaElementMesh::gaussAttributeStateTime},
    {"setGaussAttributeStateTag", &OvLuaElementMesh::setGaussAttributeStateTag},
    {"setGaussAttributeStateTime", &OvLuaElementMesh::setGaussAttributeStateTime},
    {"hPOrder", &OvLuaElementMesh::hPOrder},
    {"hQOrder", &OvLuaElementMesh::hQOrder},
    {nullptr, nullptr}};

OvLuaElementMesh::OvLuaElementMesh(OvElementMesh* mesh, const OvLogCategory& logger) : OvLuaCellMesh(mesh, logger)
{
}

OvLuaElementMesh::~OvLuaElementMesh() = default;

void* OvLuaElementMesh::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaElementMesh::typeName() const
{
    return "elementMesh";
}

void OvLuaElementMesh::fillMetatable(lua_State* L, int index)
{
    OvLuaCellMesh::fillMetatable(L, index);
    addMethods(L, index, methods);
}

OvElementMesh* OvLuaElementMesh::elementMesh() const
{
    return static_cast<OvElementMesh*>(_mesh);
}

// The rules stay the mesh's: the objects do not own them.
int OvLuaElementMesh::integrationRule(lua_State* L, Rule kind)
{
    // Indexed by Rule, so the order must follow the enum; the name ends up in the error texts.
    static const char* names[] = {"elementIntegrationRule", "borderIntegrationRule", "faceIntegrationRule",
                                  "edgeIntegrationRule"};
    const QString method = QLatin1String(names[kind]);
    const int type = OvCell::strToType(OvLuakit::checkText(L, 2));
    // Scripts count rule sets and borders from 1, the mesh from 0: set 1 becomes 0, and a script's
    // 0 becomes -1 and is refused below.
    const int ruleSet = OvLuakit::checkInt(L, 3) - 1;
    const bool withBorder = kind == BorderRule || kind == FaceRule;
    // -1 stands for no border given. Element and edge rules ignore a fourth argument altogether.
    int border = withBorder && !lua_isnoneornil(L, 4) ? OvLuakit::checkInt(L, 4) - 1 : -1;
    if (type < 0)
        OvLuakit::raise(L, tr("Error: unknown element type in call to mesh:%1().").arg(method));
    if (ruleSet < 0 || ruleSet >= elementMesh()->numIntegrationRuleSets())
        OvLuakit::raise(L, tr("Error: invalid rule set in call to mesh:%1().").arg(method));
    const OvCellType cellType = static_cast<OvCellType>(type);
    if (kind == ElementRule) {
        pushNew(L, new OvLuaIntegrationRule(elementMesh()->elementIntegrationRule(cellType, ruleSet), false, logger()));
        return 1;
    }
    const OvCellGeometry g(cellType);
    if (withBorder) {
        // A border is a face, except on a cell with a single face, where it is an edge: a one-face
        // cell with 4 edges takes borders 1 to 4, a cell with 6 faces takes 1 to 6. A face rule
        // counts faces in either case, so the one-face cell takes only 1.
        const int numBorders = kind == FaceRule ? g.numFaces() : g.numFaces() == 1 ? g.numEdges() : g.numFaces();
        // The argument is looked at again because a script's explicit 0 also gives -1; only an
        // omitted index may pass with that value.
        if (!lua_isnoneornil(L, 4) && (border < 0 || border >= numBorders))
            OvLuakit::raise(L, kind == FaceRule
                                   ? tr("Error: invalid face index in call to mesh:faceIntegrationRule().")
                                   : tr("Error: invalid border index in call to mesh:borderIntegrationRule()."));
        // With fewer than two face types the index is checked and then dropped: 3 on a cell with 6
        // faces of one type still asks the mesh for border 0. With several types the rule depends
        // on the face, so an index must be given.
        if (g.numFaceTypes() < 2)
            border = 0;
        else if (border < 0)
            OvLuakit::raise(L, kind == FaceRule
                                   ? tr("Error: missing face index in call to mesh:faceIntegrationRule() for an "
                                        "element with multiple face types.")
                                   : tr("Error: missing border index in call to mesh:borderIntegrationRule() for a "
                                        "3D element with multiple face types."));
    }
    // For an edge rule the border is not passed on. A null from the mesh becomes nil in Lua, not
    // an error.
    const OvBorderIntegrationRule* rule = kind == EdgeRule   ? elementMesh()->edgeIntegrationRule(cellType, ruleSet)
                                          : kind == FaceRule ? elementMesh()->faceIntegrationRule(cellType, ruleSet, border)
                                                             : elementMesh()->borderIntegrationRule(cellType, ruleSet, border);
    if (rule)
        pushNew(L, new OvLuaBorderIntegrationRule(rule, false, cellType, logger()));
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaElementMesh::elementIntegrationRule(lua_State* L)
{
    return integrationRule(L, ElementRule);
}

int OvLuaElementMesh::borderIntegrationRule(lua_State* L)
{
    return integrationRule(L, BorderRule);
}

int OvLuaElementMesh::faceIntegrationRule(lua_State* L)
{
    return integrationRule(L, FaceRule);
}

int OvLuaElementMesh::edgeIntegrationRule(lua_State* L)
{
    return integrationRule(L, EdgeRule);
}

int OvLuaElementMesh::numIntegrationRuleSets(lua_State* L)
{
    lua_pushinteger(L, elementMesh()->numIntegrationRuleSets());
    return 1;
}

int OvLuaElementMesh::gaussAttributeIds(lua_State* L)
{
    OvLuakit::pushTextList(L, elementMesh()->gaussAttributeIds());
    return 1;
}

int OvLuaElementMesh::gaussAttributeInfo(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    OvValueInfo* info = elementMesh()->gaussAttributeInfo(id);
    if (!info) {
        lua_pushnil(L);
        return 1;
    }
    // Stale with the attribute set it describes.
    std::unique_ptr<OvGaussAccessor> set(elementMesh()->gaussAttributeAccessor(id, Unit(), logger()));
    // The accessor was made only to get at the token and is deleted on return; without one the
    // object gets a default token.
    pushNew(L, new OvLuaValueInfo(info, logger(), set ? set->livenessToken() : OvLivenessToken()));
    return 1;
}

int OvLuaElementMesh::gaussAttributeAccessor(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    OvGaussAccessor* accessor = nullptr;
    // The type of argument 3 picks the form: a number means (id, state, boolean, unit), anything
    // else (id, unit). lua_type, unlike lua_isnumber, does not count a numeric string such as "1"
    // as a number, so that is read as a unit.
    if (lua_type(L, 3) == LUA_TNUMBER) {
        // lua_toboolean would quietly read a missing argument as false, so a real boolean is
        // demanded first.
        luaL_checktype(L, 4, LUA_TBOOLEAN);
        const int state = stateArg(L, 3, elementMesh()->numGaussAttributeStates(id), "mesh:gaussAttributeAccessor");
        accessor = elementMesh()->gaussAttributeAccessor(id, state, lua_toboolean(L, 4), unitArg(L, 5), logger());
    } else {
        accessor = elementMesh()->gaussAttributeAccessor(id, unitArg(L, 3), logger());
    }
    if (accessor)
        pushNew(L, new OvLuaGaussAccessor(accessor, elementMesh(), logger(), true));
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaElementMesh::addGaussAttributeSet(lua_State* L)
{
    auto* info = toObject<OvLuaValueInfo>(L, 2);
    if (!info)
        OvLuakit::raise(L, tr("Error: Parameter 2 in call to 'mesh:addGaussAttributeSet()' should be a valueInfo "
                              "object."));
    if (info->info()->kind() != OV_VK_GAUSS_ATTRIBUTE)
        OvLuakit::raise(L, tr("Error: Invalid info object type in call to 'mesh:addGaussAttributeSet()' (expected a "
                              "Gauss attribute)."));
    // The mesh is about to keep the pointer, so the Lua object must hold it: an info that belongs
    // elsewhere would end up with two owners.
    if (!info->ownership())
        OvLuakit::raise(L, tr("Error: Invalid info object in call to 'mesh:addGaussAttributeSet()' The object must "
                              "have been created by a call to ValueInfo()."));
    const bool added = elementMesh()->addGaussAttributeSet(info->info());
    // Ownership moves only after the mesh has accepted the info; on refusal the Lua object keeps
    // it and the script gets false. The accessor is fetched after the add because the new set
    // cannot be found by its id earlier.
    if (added) {
        std::unique_ptr<OvGaussAccessor> set(
            elementMesh()->gaussAttributeAccessor(info->info()->id(), Unit(), logger()));
        info->takeOwnership(set ? set->livenessToken() : OvLivenessToken());
    }
    lua_pushboolean(L, added);
    return 1;
}

int OvLuaElementMesh::removeGaussAttributeSet(lua_State* L)
{
    elementMesh()->removeGaussAttributeSet(OvLuakit::checkText(L, 2));
    return 0;
}

int OvLuaElementMesh::clearGaussAttributeSets(lua_State*)
{
    elementMesh()->clearGaussAttributeSets();
    return 0;
}

int OvLuaElementMesh::saveGaussAttributeState(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    // Checked as an int first, since the cast to SaveStateMode below would take any number.
    const int mode = saveModeArg(L, 3, "mesh:saveGaussAttributeState");
    lua_pushboolean(L, elementMesh()->saveGaussAttributeState(id, OvValueSet::SaveStateMode(mode), logger()));
    return 1;
}

int OvLuaElementMesh::numGaussAttributeStates(lua_State* L)
{
    lua_pushinteger(L, elementMesh()->numGaussAttributeStates(OvLuakit::checkText(L, 2)));
    return 1;
}

int OvLuaElementMesh::gaussAttributeStateTag(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    // The count is asked for the same id, as the number of states belongs to a set and not to the
    // mesh; the state must pass this check before it is used.
    const int state = stateArg(L, 3, elementMesh()->numGaussAttributeStates(id), "mesh:gaussAttributeStateTag");
    OvLuakit::pushText(L, elementMesh()->gaussAttributeStateTag(id, state));
    return 1;
}

int OvLuaElementMesh::gaussAttributeStateTime(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, elementMesh()->numGaussAttributeStates(id), "mesh:gaussAttributeStateTime");
    lua_pushnumber(L, elementMesh()->gaussAttributeStateTime(id, state));
    return 1;
}

int OvLuaElementMesh::setGaussAttributeStateTag(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, elementMesh()->numGaussAttributeStates(id), "mesh:setGaussAttributeStateTag");
    elementMesh()->setGaussAttributeStateTag(id, state, OvLuakit::checkText(L, 4));
    return 0;
}

int OvLuaElementMesh::setGaussAttributeStateTime(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, elementMesh()->numGaussAttributeStates(id), "mesh:setGaussAttributeStateTime");
    // luaL_checknumber also takes a numeric string such as "2.5" and raises for anything else, in
    // which case the stored time stays as it was.
    elementMesh()->setGaussAttributeStateTime(id, state, luaL_checknumber(L, 4));
    return 0;
}

int OvLuaElementMesh::hPOrder(lua_State* L)
{
    lua_pushinteger(L, elementMesh()->hPOrder());
    return 1;
}

int OvLuaElementMesh::hQOrder(lua_State* L)
{
    lua_pushinteger(L, elementMesh()->hQOrder());
    return 1;
}
