/*
 * Looks up named objects of the model for scripts and hands them back in Lua wrappers. The script
 * methods share one path: lookUp reads the name and searches a map taken from _modelData, then
 * pushFound wraps the hit or pushes nil. Meshes leave that path after lookUp, since a mesh pushes
 * its own proxy. The wrappers made here get this object's logger.
 */
#include "OvLuaModelData.h"

#include <lauxlib.h>

#include "OvLuaBoundaryCondition.h"
#include "OvLuaContactBoundaryCondition.h"
#include "OvLuaDiscontinuitySet.h"
#include "OvLuaPropertySet.h"
#include "OvLuaSpatialIndex.h"
#include "OvLuakit.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvMesh.h"
#include "model/OvModelData.h"

namespace
{
// The object registered under argument 2, or null.
template <class T>
T* lookUp(lua_State* L, const QMap<QString, T*>& map)
{
    // Index 1 holds the object the method is called on, so the first script argument sits at 2. A
    // name missing from the map gives null, which the callers turn into nil rather than an error.
    return map.value(OvLuakit::checkText(L, 2), nullptr);
}

// Pushes wrap(object), or nil for no object.
template <class T, class F>
int pushFound(lua_State* L, T* object, F wrap)
{
    // wrap runs only for a found object, so an unknown name allocates nothing. Asking twice for
    // one name makes two wrappers around the same model object.
    if (object)
        OvLuaObject::pushNew(L, wrap(object));
    else
        lua_pushnil(L);
    return 1;
}
}  // namespace

// The closures built from this table keep pointers to its entries, so it needs static storage. The
// null name ends the walk over it.
const OvLuaMethodEntry<OvLuaModelData> OvLuaModelData::methods[] = {
    {"mesh", &OvLuaModelData::mesh},
    {"boundaryCondition", &OvLuaModelData::boundaryCondition},
    {"contactBoundaryCondition", &OvLuaModelData::contactBoundaryCondition},
    {"propertySet", &OvLuaModelData::propertySet},
    {"spatialIndex", &OvLuaModelData::spatialIndex},
    {"discontinuitySet", &OvLuaModelData::discontinuitySet},
    {nullptr, nullptr}};

OvLuaModelData::OvLuaModelData(OvModelData* modelData, const OvLogCategory& logger)
    : OvLuaObject(logger), _modelData(modelData)
{
}

OvLuaModelData::~OvLuaModelData() = default;

void* OvLuaModelData::getClassMetatableID() const
{
    // Only the address counts, as a key that no other class shares; the value is never read.
    static int classID;
    return &classID;
}

const char* OvLuaModelData::typeName() const
{
    return "modelData";
}

void OvLuaModelData::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

// A mesh pushes its own wrapper, so a plugin mesh is seen through its
// plugin's class.
int OvLuaModelData::mesh(lua_State* L)
{
    OvMesh* mesh = lookUp(L, _modelData->meshes());
    if (mesh)
        mesh->pushProxy(L, logger());
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaModelData::boundaryCondition(lua_State* L)
{
    return pushFound(L, lookUp(L, _modelData->boundaryConditions()),
                     [this](OvBoundaryCondition* bc) { return new OvLuaBoundaryCondition(bc, logger()); });
}

int OvLuaModelData::contactBoundaryCondition(lua_State* L)
{
    return pushFound(L, lookUp(L, _modelData->contactBoundaryConditions()), [this](OvContactBoundaryCondition* bc) {
        return new OvLuaContactBoundaryCondition(bc, logger());
    });
}

int OvLuaModelData::propertySet(lua_State* L)
{
    return pushFound(L, lookUp(L, _modelData->propertySets()),
                     [this](OvPropertySet* set) { return new OvLuaPropertySet(set, logger()); });
}

int OvLuaModelData::spatialIndex(lua_State* L)
{
    return pushFound(L, lookUp(L, _modelData->spatialIndices()),
                     [this](OvSpatialIndex* index) { return new OvLuaSpatialIndex(index, false, logger()); });
}

int OvLuaModelData::discontinuitySet(lua_State* L)
{
    return pushFound(L, lookUp(L, _modelData->discontinuitySets()),
                     [this](OvDiscontinuitySet* set) { return new OvLuaDiscontinuitySet(set, logger()); });
}
