#pragma once
// Puts the core mesh class (Base) under the plugin's meshes and lets other
// code reach a plugin mesh's node and cell storages through a core mesh
// pointer (a dynamic_cast to this interface). Both answer null here; the
// concrete meshes return their storages.

template <class Base, class NodeData, class CellData>
class OvpMeshBaseDataInterface : public Base
{
public:
    using Base::Base;

    virtual NodeData* theNodeData() { return nullptr; }
    virtual CellData* theCellData() { return nullptr; }
};
