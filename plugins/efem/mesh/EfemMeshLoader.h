#pragma once
// The loader of an enriched mesh definition: the mesh plugin's loader, then
// the enriched mesh's own key subElementData (sub-elements of enriched
// elements, their vertices given as mesh nodes or ghost nodes of the
// parent). Every failure is logged naming the mesh and the entry, and
// leaves no enriched data behind.

#include "OvpMeshLoader.h"

class EfemMesh;
class OvValueAccessor;

class EfemMeshLoader : public OvpMeshLoader<OvSingleVector>
{
public:
    using OvpMeshLoader<OvSingleVector>::OvpMeshLoader;

    bool loadMeshData(LuaTable& table, OvMesh* mesh, OvpOrvaMeshData<OvSingleVector<double>>* nodeData,
                      OvpOrvaCellMeshData<OvSingleVector>* cellData, OvpCellAllocator allocator) override;

    bool loadSubElements(LuaTable& list, EfemMesh* mesh);

private:
    bool loadSubElement(LuaTable& entry, int i, EfemMesh* mesh, const OvValueAccessor* coordinates);
};
