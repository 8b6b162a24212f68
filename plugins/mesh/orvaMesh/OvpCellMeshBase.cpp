/*
 * Instantiates the cell and element mesh bases for both vector kinds and gives each its Lua proxy,
 * wrapped around the mesh's public interface class.
 */
#include "OvpCellMeshBaseImpl.h"

#include "OvLuaCellMesh.h"
#include "OvLuaElementMesh.h"

#include <memory>

namespace {

template <class Wrapper, class Mesh>
void push(lua_State* L, Mesh* mesh, const OvLogCategory& logger)
{
    // The unique_ptr deletes the wrapper if pushObject throws. It must let go only after the push,
    // since from then on a second delete would come from the userdata.
    auto wrapper = std::make_unique<Wrapper>(mesh, logger);
    LuaProxy::pushObject(L, wrapper.get());
    wrapper.release();  // the userdata owns it
}

}  // namespace

template <template <class> class V>
void OvpOrvaCellMeshBase<V>::pushProxy(lua_State* L, const OvLogCategory& logger)
{
    push<OvLuaCellMesh>(L, static_cast<OvCellMesh*>(this), logger);
}

template <template <class> class V>
void OvpOrvaElementMeshBase<V>::pushProxy(lua_State* L, const OvLogCategory& logger)
{
    push<OvLuaElementMesh>(L, static_cast<OvElementMesh*>(this), logger);
}

template class OvpCellMeshBase<OvCellMesh, OvSingleVector>;
template class OvpCellMeshBase<OvCellMesh, OvDualVector>;
template class OvpCellMeshBase<OvElementMesh, OvSingleVector>;
template class OvpCellMeshBase<OvElementMesh, OvDualVector>;
template class OvpOrvaCellMeshBase<OvSingleVector>;
template class OvpOrvaCellMeshBase<OvDualVector>;
template class OvpOrvaElementMeshBase<OvSingleVector>;
template class OvpOrvaElementMeshBase<OvDualVector>;
