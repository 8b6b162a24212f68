#pragma once
// The loader of an enriched mesh definition: the mesh plugin's loader, then
// the enriched mesh's own keys: subElementData (sub-elements of enriched
// elements, their vertices given as mesh nodes or ghost nodes of the
// parent), naturalFractures and fractureData (where they cross the mesh). Every failure is logged naming the mesh and the entry, and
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
    bool loadNaturalFractures(LuaTable& list, EfemMesh* mesh);
    // Records name a fracture, an element, side or node codes of it and
    // points of the point table; anything else fails the load.
    bool loadFractureData(LuaTable& records, LuaTable& points, EfemMesh* mesh);

private:
    bool loadSubElement(LuaTable& entry, int i, EfemMesh* mesh, const OvValueAccessor* coordinates);
    // d coordinates of a point table, missing ones 0; false unless every
    // given one is a finite number.
    static bool readPoint(const QVariant& entry, int d, double* out);
};
