/*
 * Exposes a cell mesh to Lua scripts as an object that extends the bindings inherited from
 * OvLuaMesh. The private members share the form that a script call needs: they take the Lua state
 * and return an int. The protected helpers turn stack positions into cells, node numbers or the
 * topology for them, and carry the error text to use when that fails. The wrapped mesh itself
 * stays reachable from C++ through an accessor.
 */
#pragma once
// OvLuaCellMesh: the "cellMesh" object: the mesh object's methods plus the
// cells, their topology, statistics, groups, property sets, cell attribute
// sets and the creation of cells and groups.

#include "OvLuaMesh.h"

class OvCell;
class OvCellMesh;
class OvCellMeshTopology;

// Default visibility exports the class, type information included, even where a library is built
// with hidden symbols.
class __attribute__((visibility("default"))) OvLuaCellMesh : public OvLuaMesh
{
public:
    OvLuaCellMesh(OvCellMesh* mesh, const OvLogCategory& logger);
    ~OvLuaCellMesh() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    // Lets C++ code unwrap a script argument: the CellGroupSet constructor gets its mesh this way.
    OvCellMesh* cellMesh() const;

protected:
    // A cell object of this mesh or a 1-based cell index at pos.
    OvCell* cellArg(lua_State* L, int pos, const char* missing, const char* invalid) const;
    // The topology, or the error "text" naming the mesh.
    const OvCellMeshTopology* topologyOrRaise(lua_State* L, const char* text) const;
    // Unlike cellArg it yields a plain int and takes a single message.
    int nodeArg(lua_State* L, int pos, const char* invalid) const;

private:
    // By Lua's convention the int returned is the number of results left on the stack.
    int numCells(lua_State* L);
    int numActiveCells(lua_State* L);
    int cell(lua_State* L);
    int adjacentCell(lua_State* L);
    int nodeAdjacentNodes(lua_State* L);
    int nodeAdjacentCells(lua_State* L);
    int edgeAdjacentCells(lua_State* L);
    int isBorderNode(lua_State* L);
    int clearTopology(lua_State* L);
    int numCellTypes(lua_State* L);
    int numActiveCellTypes(lua_State* L);
    int maxNumCellNodes(lua_State* L);
    int maxNumCellGhostNodes(lua_State* L);
    int maxTotalNumCellNodes(lua_State* L);
    int isValid(lua_State* L);
    int edgeMinLength(lua_State* L);
    int edgeMaxLength(lua_State* L);
    int cellBboxMinLength(lua_State* L);
    int cellBboxMaxLength(lua_State* L);
    int clearCellStatistics(lua_State* L);
    int printQualityHistogram(lua_State* L);
    int cellGroupIds(lua_State* L);
    int cellGroupIndex(lua_State* L);
    int numCellsInGroup(lua_State* L);
    int cellInGroup(lua_State* L);
    int cellBoundaryGroups(lua_State* L);
    int numPropertySets(lua_State* L);
    int propertySets(lua_State* L);
    int propertySetIndex(lua_State* L);
    int cellPropertyInfo(lua_State* L);
    int cellPropertyAccessor(lua_State* L);
    int cellAttributeIds(lua_State* L);
    int cellAttributeInfo(lua_State* L);
    int cellAttributeAccessor(lua_State* L);
    int addCellAttributeSet(lua_State* L);
    int removeCellAttributeSet(lua_State* L);
    int clearCellAttributeSets(lua_State* L);
    int saveCellAttributeState(lua_State* L);
    int numCellAttributeStates(lua_State* L);
    int cellAttributeStateTag(lua_State* L);
    int cellAttributeStateTime(lua_State* L);
    int setCellAttributeStateTag(lua_State* L);
    int setCellAttributeStateTime(lua_State* L);
    int addCells(lua_State* L);
    int addCellGroup(lua_State* L);
    int addCellsToGroup(lua_State* L);

    // counts carries no length, so the caller must supply as many entries as are read.
    int pushCellTypes(lua_State* L, const int* counts);

    static const OvLuaMethodEntry<OvLuaCellMesh> methods[];
};
