#pragma once
// OvLuaCell: the "cell" object, a cell of a cell mesh: topology, node value
// matrices, geometric measures and edits, 1-based. The mesh owns the cell;
// the object records the mesh's cell generation when made and is no longer
// valid once the mesh destroys or replaces cells.

#include <armadillo>

#include "OvLuaObject.h"
#include "mesh/OvCell.h"

class OvLuaMatrix;

class __attribute__((visibility("default"))) OvLuaCell : public OvLuaObject
{
public:
    OvLuaCell(OvCell* cell, const OvLogCategory& logger);
    ~OvLuaCell() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    // "<type name> '<index + 1>' (<cell type>)"
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    bool valid() const override;
    // Null once the mesh's cells have changed.
    OvCell* cell() const { return valid() ? _cell : nullptr; }

protected:
    // Arguments of the node-matrix methods; dispAcc and index null when the
    // method has none.
    void parseFillMatrixParameters(lua_State* L, OvValueAccessor** acc, OvValueAccessor** dispAcc, int* index,
                                   bool* transposed, OvCellFillMode* mode, const char* methodName);
    // Arguments of the measures: an accessor or a coordinate matrix, the
    // optional edge or face (index null when the method has none), the mode.
    void parseSizeMethodParameters(lua_State* L, OvValueAccessor** acc, OvLuaMatrix** coords, int* index,
                                   OvCellGeometryMode* mode, const char* methodName);

    OvCell* _cell;

private:
    OvCellMesh* _mesh;
    quint64 _generation;

    int id(lua_State* L);
    int mesh(lua_State* L);
    int type(lua_State* L);
    int active(lua_State* L);
    int geometry(lua_State* L);
    int numNodes(lua_State* L);
    int numGhostNodes(lua_State* L);
    int totalNumNodes(lua_State* L);
    int nodeIndex(lua_State* L);
    int nodes(lua_State* L);
    int propertyIndex(lua_State* L);
    int fillNodeMatrix(lua_State* L);
    int fillFaceNodeMatrix(lua_State* L);
    int fillEdgeNodeMatrix(lua_State* L);
    int fillDeformedNodeMatrix(lua_State* L);
    int fillDeformedFaceNodeMatrix(lua_State* L);
    int fillDeformedEdgeNodeMatrix(lua_State* L);
    int setActive(lua_State* L);
    int setNodes(lua_State* L);
    int addGhostNode(lua_State* L);
    int removeGhostNode(lua_State* L);
    int setProperties(lua_State* L);
    int adjacentCell(lua_State* L);
    int length(lua_State* L);
    int area(lua_State* L);
    int volume(lua_State* L);
    int characteristicLength(lua_State* L);
    int characteristicDimension(lua_State* L);
    int centroidCartesian(lua_State* L);
    int isValid(lua_State* L);
    int quality(lua_State* L);

    enum Border { NoBorder, Edge, Face };
    // The node matrices of the cell, an edge or a face, plain or deformed.
    int nodeMatrix(lua_State* L, Border border, bool deformed, const char* methodName);
    // A measure: the accessor or matrix form of f.
    template <class F>
    int measure(lua_State* L, bool withIndex, const char* methodName, F f);
    // The accessor must have a value for every node of the cell that mode
    // reads, else "Invalid accessor in call to 'cell':%1()."
    void checkCoverage(lua_State* L, OvValueAccessor* acc, OvCellFillMode mode, const char* methodName) const;

    static const OvLuaMethodEntry<OvLuaCell> methods[];
};
