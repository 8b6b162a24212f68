#pragma once
// The narrow view of a plugin cell mesh that the half-face structure and its
// queries are written against: cell and node counts, each cell's template
// and global node ids, and per-cell edge, face and side node lists.
// hybrid 0 reads every cell through the mesh's one template (single-type
// meshes), 1 looks each cell's template up by its type. V is the storage's
// vector kind. Cells without a template (line types, surface cells in a
// solid mesh) have no sides and mark the mesh "strange".

#include "HafaOrvaTemplate.h"

#include "OvpCellMeshData.h"
#include "OvpMeshData.h"

#include "mesh/OvCell.h"

#include <QVarLengthArray>

class OvCellMesh;

template <int Hybrid, template <class> class V>
class HafaOrvaCellMeshDataGeometry
{
public:
    using NodeData = OvpOrvaMeshData<V<double>>;
    using CellData = OvpOrvaCellMeshData<V>;
    using List = QVarLengthArray<int, 4>;
    using FaceList = QVarLengthArray<int, 10>;
    template <class T>
    using Vector = V<T>;
    static constexpr bool isHybrid = Hybrid != 0;

    // The storages of a plugin cell or element mesh (null storages when the
    // mesh is none of the plugin's).
    explicit HafaOrvaCellMeshDataGeometry(OvCellMesh* mesh);
    HafaOrvaCellMeshDataGeometry(NodeData* nodeData, CellData* cellData);

    bool hybrid() const { return Hybrid != 0; }
    bool solid() const { return _solid; }
    bool strange() const { return _strange; }
    const HafaOrvaTemplate* const* typeTemplates() const { return _templates; }
    int numCells() const { return _cellData ? qMax(_cellData->_nCells, 0) : 0; }
    int numNodes() const { return _nodeData ? qMax(_nodeData->numNodes(), 0) : 0; }
    CellData* cellData() const { return _cellData; }

    // c must be below numCells().
    OvCell* cell(int c) const { return _cellData->_cells[quint64(c)]; }
    int co(int c) const { return _nodeOffset(cell(c)); }
    const int* cn(int c) const { return _cellData->cellNodesPtr(co(c)); }
    const HafaOrvaTemplate* tt(int c) const
    {
        return Hybrid ? _templates[cell(c)->type()] : _singleTemplate;
    }
    int numSides(int c) const
    {
        const HafaOrvaTemplate* t = tt(c);
        return t ? t->numSides() : 0;
    }
    int midCellNode(int c) const;
    int findNodeIndex(int c, int node) const;

    void edgeNodes(int c, int e, List& out) const { tt(c)->edgeNodes(e, out, cn(c)); }
    void edgeVertices(int c, int e, int* a, int* b) const { tt(c)->edgeVertices(e, a, b, cn(c)); }
    void faceEdgeNodes(int c, int f, int k, List& out) const { tt(c)->faceEdgeNodes(f, k, out, cn(c)); }
    void faceEdgeVertices(int c, int f, int k, int* a, int* b) const { tt(c)->faceEdgeVertices(f, k, a, b, cn(c)); }
    void vertexAdjacentNodes(int c, int v, List& out) const { tt(c)->vertexAdjacentNodes(v, out, cn(c)); }
    void vertexAdjacentVertices(int c, int v, List& out) const { tt(c)->vertexAdjacentVertices(v, out, cn(c)); }
    bool quadraticMidEdgeNodeAdjacentVertices(int c, int n, int* a, int* b) const
    {
        return tt(c)->quadraticMidEdgeNodeAdjacentVertices(n, a, b, cn(c));
    }
    void faceVertices(int c, int f, FaceList& out) const;
    void faceNodes(int c, int f, bool all, FaceList& out) const;
    void sideVertices(int c, int s, FaceList& out) const;
    // Face edge k of face f running a -> b in face order; -1 when none.
    int findFaceEdge(int c, int f, int a, int b) const;
    // Either direction; a reversed match swaps *a and *b.
    int findFaceEdge(int c, int f, int* a, int* b) const;

    // After cells were appended; false when a solid type arrives in a
    // surface mesh that already had cells.
    bool updateCellTypes(int numNewCells);

    static quint64 encodeEdge(int a, int b)
    {
        return a < b ? quint64(quint32(a)) << 32 | quint32(b) : quint64(quint32(b)) << 32 | quint32(a);
    }
    static void decodeEdge(quint64 code, int* a, int* b)
    {
        *a = int(code >> 32);
        *b = int(code & 0xFFFFFFFFu);
    }

protected:
    NodeData* _nodeData = nullptr;
    CellData* _cellData = nullptr;
    bool _solid = false;
    bool _strange = false;
    const HafaOrvaTemplate* _singleTemplate = nullptr;
    const HafaOrvaTemplate* _templates[OV_NUM_CELL_TYPES] = {};
    // Reads a cell's node offset; chosen once from the storage's cell kind.
    int (*_nodeOffset)(const OvCell*) = nullptr;
};

extern template class HafaOrvaCellMeshDataGeometry<0, OvSingleVector>;
extern template class HafaOrvaCellMeshDataGeometry<1, OvSingleVector>;
extern template class HafaOrvaCellMeshDataGeometry<0, OvDualVector>;
extern template class HafaOrvaCellMeshDataGeometry<1, OvDualVector>;
