#pragma once
// luaMeshParam<MeshT, LuaMeshT>: reads a mesh argument given as a mesh
// object (LuaMeshT or derived) or as the name of a mesh of the model;
// MeshT is the mesh class the caller needs. Raises a Lua error otherwise.
// Plugins instantiate it for their own mesh classes.

#include <QCoreApplication>

#include <lua.h>

#include "OvLuaObject.h"
#include "OvLuakit.h"
#include "mesh/OvMesh.h"
#include "model/OvModelData.h"

template <class MeshT, class LuaMeshT>
MeshT* luaMeshParam(lua_State* L, int index, OvModelData* modelData, const QString& functionName)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("OvLuaMeshParam", text); };
    if (lua_type(L, index) == LUA_TSTRING) {
        const QString name = OvLuakit::toText(L, index);
        const auto it = modelData->meshes().constFind(name);
        if (it == modelData->meshes().constEnd())
            OvLuakit::raise(L, tr("Mesh '%1' not found in call to %2").arg(name, functionName));
        auto* mesh = dynamic_cast<MeshT*>(it.value());
        if (!mesh)
            OvLuakit::raise(L, tr("Mesh '%1' has an invalid type in call to %2").arg(name, functionName));
        return mesh;
    }
    auto* object = OvLuaObject::toObject<LuaMeshT>(L, index);
    auto* mesh = object ? dynamic_cast<MeshT*>(object->mesh()) : nullptr;
    if (!mesh)
        OvLuakit::raise(L, tr("Error: Parameter %1 in call to %2 should be a valid mesh object (or a mesh name). "
                              "Check mesh type.")
                               .arg(index)
                               .arg(functionName));
    return mesh;
}
