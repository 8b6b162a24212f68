/*
 * Presents a discontinuity set to Lua: its settings, its discontinuities, the accessors for
 * attributes and properties, and the intersections of its polylines with mesh cells. Most methods
 * push one native value; lookups that find nothing give nil, while indices out of range raise an
 * error. Objects such as discontinuities and accessors are wrapped anew on each request. The
 * intersection records are instead copied into nested Lua tables by cellIntersections() with the
 * help of pushPoint() and setIndexField().
 */
#include "OvLuaDiscontinuitySet.h"

#include <QCoreApplication>

#include <memory>

#include <lauxlib.h>

#include "OvLuaDiscontinuity.h"
#include "OvLuaDiscontinuityAccessor.h"
#include "OvLuaPropertySet.h"
#include "OvLuaSpatialIndex.h"
#include "OvLuaValueInfo.h"
#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuityAccessor.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "discontinuity/OvSegmentCell2DIntersectionCoordAccessor.h"
#include "mesh/OvCellMesh.h"
#include "unit/Unit.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaDiscontinuitySet", text);
}

// Shared by the methods with an optional unit argument. A nil at pos counts the same as an absent
// argument.
Unit unitArg(lua_State* L, int pos)
{
    return Unit(lua_isnoneornil(L, pos) ? QString() : OvLuakit::checkText(L, pos), false);
}

void pushInfo(lua_State* L, OvValueInfo* info, const OvLogCategory& logger)
{
    // Null turns into nil, so a script can test whether an id has an info before using it.
    if (info)
        OvLuaObject::pushNew(L, new OvLuaValueInfo(info, logger, false));
    else
        lua_pushnil(L);
}

// t[key] = the 1-based form of a 0-based number; nothing for a negative one.
void setIndexField(lua_State* L, const char* key, int value)
{
    // The field is then left out, and Lua reads an absent field as nil. A value of 0 is stored as
    // 1.
    if (value < 0)
        return;
    lua_pushnumber(L, value + 1);
    // Expects the target table on top of the stack at entry; the value just pushed puts it at -2,
    // and after this call it is on top again.
    lua_setfield(L, -2, key);
}

// The table of point i (0 entry, 1 exit) of a record.
void pushPoint(lua_State* L, const OvCompact2DSegmentCellIntersection* r, int i,
               const OvSegmentCell2DIntersectionCoordAccessor& coord, const OvLogCategory& logger)
{
    // Room for kind, border and the two coordinates. The finished table stays on top of the stack
    // for the caller to store.
    lua_createtable(L, 0, 4);
    lua_pushstring(L, OvSegmentCellIntersection::kindToStr(r->kind(i)));
    lua_setfield(L, -2, "kind");
    setIndexField(L, "border", r->border(i));
    // The Cartesian point comes from the coordinate accessor, which was created with the script's
    // unit. Both coordinates are given as matrices with one column.
    OvLuaObject::pushNew(L, new OvLuaMatrix(coord.valueSize(), 1, coord.value(r, i), logger));
    lua_setfield(L, -2, "cartCoord");
    // Natural coordinates are taken from the record itself and do not pass through the accessor,
    // so the unit argument has no influence on them.
    const arma::Col<double> nat = r->natCoord(i);
    OvLuaObject::pushNew(L, new OvLuaMatrix(int(nat.n_elem), 1, nat.memptr(), logger));
    lua_setfield(L, -2, "natCoord");
}

void pushAccessor(lua_State* L, OvDiscontinuityAccessor* accessor, const OvLogCategory& logger)
{
    // The wrapper is created with owned set to true. A null accessor becomes nil and is not
    // treated as an error here.
    if (accessor)
        OvLuaObject::pushNew(L, new OvLuaDiscontinuityAccessor(accessor, logger, true));
    else
        lua_pushnil(L);
}
}  // namespace

// Script names and the members that serve them, ended by the null pair.
const OvLuaMethodEntry<OvLuaDiscontinuitySet> OvLuaDiscontinuitySet::methods[] = {
    {"id", &OvLuaDiscontinuitySet::id},
    {"description", &OvLuaDiscontinuitySet::description},
    {"type", &OvLuaDiscontinuitySet::type},
    {"mesh", &OvLuaDiscontinuitySet::mesh},
    {"spatialIndex", &OvLuaDiscontinuitySet::spatialIndex},
    {"autoAddElements", &OvLuaDiscontinuitySet::autoAddElements},
    {"extraDofsInAddedElements", &OvLuaDiscontinuitySet::extraDofsInAddedElements},
    {"snapTolerance", &OvLuaDiscontinuitySet::snapTolerance},
    {"numDiscontinuities", &OvLuaDiscontinuitySet::numDiscontinuities},
    {"discontinuityIndex", &OvLuaDiscontinuitySet::discontinuityIndex},
    {"discontinuity", &OvLuaDiscontinuitySet::discontinuity},
    {"attributeIds", &OvLuaDiscontinuitySet::attributeIds},
    {"attributeInfo", &OvLuaDiscontinuitySet::attributeInfo},
    {"attributeAccessor", &OvLuaDiscontinuitySet::attributeAccessor},
    {"numAttributeStates", &OvLuaDiscontinuitySet::numAttributeStates},
    {"numPropertySets", &OvLuaDiscontinuitySet::numPropertySets},
    {"propertySets", &OvLuaDiscontinuitySet::propertySets},
    {"propertySetIndex", &OvLuaDiscontinuitySet::propertySetIndex},
    {"propertyInfo", &OvLuaDiscontinuitySet::propertyInfo},
    {"propertyAccessor", &OvLuaDiscontinuitySet::propertyAccessor},
    {"cellIntersections", &OvLuaDiscontinuitySet::cellIntersections},
    {"print", &OvLuaDiscontinuitySet::print},
    {nullptr, nullptr}};

OvLuaDiscontinuitySet::OvLuaDiscontinuitySet(OvDiscontinuitySet* set, const OvLogCategory& logger)
    : OvLuaObject(logger), _set(set)
{
}

OvLuaDiscontinuitySet::~OvLuaDiscontinuitySet() = default;

void* OvLuaDiscontinuitySet::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaDiscontinuitySet::typeName() const
{
    return "discontinuitySet";
}

QString OvLuaDiscontinuitySet::toString() const
{
    return QStringLiteral("discontinuity set '%1'").arg(_set->id());
}

void OvLuaDiscontinuitySet::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaDiscontinuitySet::id(lua_State* L)
{
    OvLuakit::pushText(L, _set->id());
    return 1;
}

int OvLuaDiscontinuitySet::description(lua_State* L)
{
    OvLuakit::pushText(L, _set->description());
    return 1;
}

int OvLuaDiscontinuitySet::type(lua_State* L)
{
    // Given as text. Only sets of the polyline type have anything to report in
    // cellIntersections().
    OvLuakit::pushText(L, OvDiscontinuitySet::discontinuityTypeToStr(_set->type()));
    return 1;
}

int OvLuaDiscontinuitySet::mesh(lua_State* L)
{
    _set->mesh()->pushProxy(L, logger());
    return 1;
}

int OvLuaDiscontinuitySet::spatialIndex(lua_State* L)
{
    // A set without a spatial index gives nil.
    if (_set->spatialIndex())
        pushNew(L, new OvLuaSpatialIndex(_set->spatialIndex(), false, logger()));
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaDiscontinuitySet::autoAddElements(lua_State* L)
{
    lua_pushboolean(L, _set->autoAddElements());
    return 1;
}

int OvLuaDiscontinuitySet::extraDofsInAddedElements(lua_State* L)
{
    lua_pushboolean(L, _set->extraDofsInAddedElements());
    return 1;
}

int OvLuaDiscontinuitySet::snapTolerance(lua_State* L)
{
    // Pushed as the set returns it; there is no unit argument here.
    lua_pushnumber(L, _set->snapTolerance());
    return 1;
}

int OvLuaDiscontinuitySet::numDiscontinuities(lua_State* L)
{
    lua_pushnumber(L, _set->numDiscontinuities());
    return 1;
}

int OvLuaDiscontinuitySet::discontinuityIndex(lua_State* L)
{
    // An unknown id gives nil. Otherwise the number can be passed straight to discontinuity(),
    // which takes the shift by one back again.
    const int k = _set->discontinuityIndex(OvLuakit::checkText(L, 2));
    if (k < 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, k + 1);
    return 1;
}

int OvLuaDiscontinuitySet::discontinuity(lua_State* L)
{
    const int k = OvLuakit::checkInt(L, 2) - 1;
    if (k < 0 || k >= _set->numDiscontinuities())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'discSet':discontinuity()."));
    // The new object also gets the set, which it needs to check property set indices.
    pushNew(L, new OvLuaDiscontinuity(_set->discontinuity(k), _set, logger()));
    return 1;
}

int OvLuaDiscontinuitySet::attributeIds(lua_State* L)
{
    OvLuakit::pushTextList(L, _set->attributeIds());
    return 1;
}

int OvLuaDiscontinuitySet::attributeInfo(lua_State* L)
{
    pushInfo(L, _set->attributeInfo(OvLuakit::checkText(L, 2)), logger());
    return 1;
}

int OvLuaDiscontinuitySet::attributeAccessor(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    OvDiscontinuityAccessor* accessor = nullptr;
    // Two call forms are told apart by the third argument: id, state, boolean and unit, or just id
    // and unit. The type is compared exactly, so a string such as '2' is taken as a unit and not
    // as a state.
    if (lua_type(L, 3) == LUA_TNUMBER) {
        // In the state form the boolean is mandatory and must be a real one; nil is refused.
        luaL_checktype(L, 4, LUA_TBOOLEAN);
        const int state = OvLuakit::checkInt(L, 3);
        // States are counted from 0 in scripts too, unlike the other indices here. With two
        // states, 0 and 1 are accepted and 2 is an error.
        if (state < 0 || state >= _set->numAttributeStates(id))
            OvLuakit::raise(L, tr("Error: Invalid state number in call to discSet:attributeAccessor()."));
        accessor = _set->attributeAccessor(id, state, lua_toboolean(L, 4), unitArg(L, 5), logger());
    } else {
        accessor = _set->attributeAccessor(id, unitArg(L, 3), logger());
    }
    pushAccessor(L, accessor, logger());
    return 1;
}

int OvLuaDiscontinuitySet::numAttributeStates(lua_State* L)
{
    // The upper limit, itself excluded, for the state number given to attributeAccessor() with the
    // same id.
    lua_pushnumber(L, _set->numAttributeStates(OvLuakit::checkText(L, 2)));
    return 1;
}

int OvLuaDiscontinuitySet::numPropertySets(lua_State* L)
{
    lua_pushnumber(L, _set->numPropertySets());
    return 1;
}

int OvLuaDiscontinuitySet::propertySets(lua_State* L)
{
    const QVector<OvPropertySet*>& sets = _set->propertySets();
    // Raises a Lua error if the stack can't grow, before the list is started.
    luaL_checkstack(L, 3, nullptr);
    lua_createtable(L, sets.size(), 0);
    for (int k = 0; k < sets.size(); ++k) {
        pushNew(L, new OvLuaPropertySet(sets[k], logger()));
        // Stores the object and pops it, so the list is on top again for the next round. Native
        // order is kept, with entry 0 at position 1.
        lua_rawseti(L, -2, k + 1);
    }
    return 1;
}

int OvLuaDiscontinuitySet::propertySetIndex(lua_State* L)
{
    const int k = _set->propertySetIndex(OvLuakit::checkText(L, 2));
    if (k < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, k + 1);
    return 1;
}

int OvLuaDiscontinuitySet::propertyInfo(lua_State* L)
{
    pushInfo(L, _set->propertyInfo(OvLuakit::checkText(L, 2)), logger());
    return 1;
}

int OvLuaDiscontinuitySet::propertyAccessor(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    // The id is read before the unit, and there is no state form as in attributeAccessor().
    pushAccessor(L, _set->propertyAccessor(id, unitArg(L, 3), logger()), logger());
    return 1;
}

int OvLuaDiscontinuitySet::cellIntersections(lua_State* L)
{
    const int cell = OvLuakit::checkInt(L, 2) - 1;
    OvCellMesh* mesh = _set->mesh();
    // The missing mesh is tested first because the cell limit is read from it; both cases raise
    // the same error.
    if (!mesh || cell < 0 || cell >= mesh->numCells())
        OvLuakit::raise(L, tr("Error: Invalid cell id in call to 'discSet':cellIntersections()."));
    // Tested before the records are requested, since they exist only for polylines. Other types
    // give nil, not an error.
    if (_set->type() != OvDiscontinuitySet::PolylineType) {
        lua_pushnil(L);
        return 1;
    }
    const OvDiscontinuitySet::CellIntersectionList& records = _set->cell2DPolylineIntersections(mesh->cell(cell));
    // A valid cell that no polyline crosses also gives nil, so scripts never receive an empty
    // list.
    if (records.isEmpty()) {
        lua_pushnil(L);
        return 1;
    }
    // One accessor, built from the optional unit in argument 3, serves all points of all records.
    // It is created only once there is something to convert, and the unique_ptr frees it on
    // return.
    const std::unique_ptr<OvSegmentCell2DIntersectionCoordAccessor> coord(
        _set->cell2DPolylineCoordAccessor(unitArg(L, 3), logger()));
    if (!coord)
        OvLuakit::raise(L, tr("Error: Unable to create coord accessor in call to 'discSet':cellIntersections()."));
    // The nesting is four deep: the list, the record, the table of a point and the value being
    // stored in it.
    luaL_checkstack(L, 4, nullptr);
    lua_createtable(L, records.size(), 0);
    for (int k = 0; k < records.size(); ++k) {
        const OvCompact2DSegmentCellIntersection* r = records[k];
        // Sized for the seven fields set below. Index fields with a negative native value are left
        // out, so a record may hold fewer.
        lua_createtable(L, 0, 7);
        setIndexField(L, "cellId", r->cellId());
        // The segment id is a pair: the discontinuity within the set, then the segment within that
        // discontinuity.
        setIndexField(L, "discontinuityIndex", r->segmentId().first);
        setIndexField(L, "segmentIndex", r->segmentId().second);
        // pushPoint() leaves its table on top and the next line moves it into the record. The two
        // calls have to stay together, as setIndexField() expects the record itself on top.
        pushPoint(L, r, 0, *coord, logger());
        lua_setfield(L, -2, "in");
        pushPoint(L, r, 1, *coord, logger());
        lua_setfield(L, -2, "out");
        setIndexField(L, "edge", r->edge());
        setIndexField(L, "intersectionElement", r->intersectionElementId());
        lua_rawseti(L, -2, k + 1);
    }
    return 1;
}

int OvLuaDiscontinuitySet::print(lua_State*)
{
    // The text goes to the log at info level; the script gets no return value.
    _set->print(logger(), InfoLevel);
    return 0;
}
