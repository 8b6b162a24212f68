/*
 * Sorts the cell types present in the storage into templates, then answers queries by sending a
 * template's local indices through a cell's global node list. The constructor does the sorting
 * once, and updateCellTypes() has to follow whenever cells are appended, since the solid and
 * strange flags and the templates are not derived again by the queries. The face and edge queries
 * use the cell's template without a test, so callers must keep them off cells for which tt() is
 * null.
 */
#include "HafaOrvaCellMeshDataGeometry.h"

#include "OvpCellAllocators.h"
#include "OvpMeshBaseDataInterface.h"

#include "mesh/OvElementMesh.h"

template <int Hybrid, template <class> class V>
HafaOrvaCellMeshDataGeometry<Hybrid, V>::HafaOrvaCellMeshDataGeometry(OvCellMesh* mesh)
    : HafaOrvaCellMeshDataGeometry(nullptr, nullptr)
{
    NodeData* nodes = nullptr;
    CellData* cells = nullptr;
    // The interface is parameterised by the mesh class, so an element mesh has to be asked for the
    // OvElementMesh variant. A null mesh or a foreign one fails the casts and leaves both storages
    // null.
    if (auto* elements = dynamic_cast<OvElementMesh*>(mesh)) {
        if (auto* data = dynamic_cast<OvpMeshBaseDataInterface<OvElementMesh, NodeData, CellData>*>(elements)) {
            nodes = data->theNodeData();
            cells = data->theCellData();
        }
    } else if (auto* data = dynamic_cast<OvpMeshBaseDataInterface<OvCellMesh, NodeData, CellData>*>(mesh)) {
        nodes = data->theNodeData();
        cells = data->theCellData();
    }
    *this = HafaOrvaCellMeshDataGeometry(nodes, cells);
}

template <int Hybrid, template <class> class V>
HafaOrvaCellMeshDataGeometry<Hybrid, V>::HafaOrvaCellMeshDataGeometry(NodeData* nodeData, CellData* cellData)
    : _nodeData(nodeData), _cellData(cellData)
{
    if (!_cellData)
        return;
    _nodeOffset = _cellData->nodeOffsetReader();
    // With the cell storage dropped, numCells() is 0 and no query has a valid cell to ask for.
    if (!_nodeOffset || !_nodeData) {
        // Cells this adapter can not read are no cells to it.
        _cellData = nullptr;
        return;
    }
    const int n = numCells();
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        if (_cellData->_nCellsByType[t] <= 0)
            continue;
        const HafaOrvaTemplate* tmpl = HafaOrvaTemplate::typeTemplate(OvCellType(t));
        _templates[t] = tmpl;
        // More than one face means a volume type, and one such type makes the whole mesh solid.
        if (!tmpl)
            _strange = true;
        else if (tmpl->numFaces() > 1)
            _solid = true;
        // Set when one type owns all cells. In a mixed mesh it stays null, so tt() needs the
        // hybrid variant there.
        if (_cellData->_nCellsByType[t] == n)
            _singleTemplate = tmpl;
    }
    // Needs its own pass: a surface type may have been given its template before the loop met the
    // first solid type.
    if (_solid)
        for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
            if (_templates[t] && _templates[t]->numFaces() == 1) {
                _templates[t] = nullptr;
                _strange = true;
            }
}

template <int Hybrid, template <class> class V>
bool HafaOrvaCellMeshDataGeometry<Hybrid, V>::updateCellTypes(int numNewCells)
{
    if (!_cellData)
        return numNewCells == 0;
    const int n = numCells();
    bool becameSolid = false;
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        // A type that has its template needs no further work; one without is looked up again.
        if (_cellData->_nCellsByType[t] <= 0 || _templates[t])
            continue;
        const HafaOrvaTemplate* tmpl = HafaOrvaTemplate::typeTemplate(OvCellType(t));
        if (!tmpl)
            _strange = true;
        if (!_solid && tmpl && tmpl->numFaces() > 1) {
            // The storage's counts already include the new cells. With 10 quads and 5 new hexes, n
            // is 15 and not 5, so sides that were edges would have to become faces, and the update
            // is refused.
            if (n != numNewCells)
                return false;
            _solid = becameSolid = true;
        }
        if (_solid && tmpl && tmpl->numFaces() == 1)
            _strange = true;
        else
            _templates[t] = tmpl;
        // If one type owns all cells, no other type can follow in the loop. The stored entry is
        // used, not tmpl, because it stays null for a surface type in a solid mesh.
        if (_cellData->_nCellsByType[t] == n) {
            _singleTemplate = _templates[t];
            return true;
        }
        _singleTemplate = nullptr;
    }
    // Surface types that came before the solid one in the loop lose their templates here.
    if (becameSolid)
        for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
            if (_templates[t] && _templates[t]->numFaces() == 1) {
                _templates[t] = nullptr;
                _strange = true;
            }
    return true;
}

template <int Hybrid, template <class> class V>
int HafaOrvaCellMeshDataGeometry<Hybrid, V>::midCellNode(int c) const
{
    const HafaOrvaTemplate* t = tt(c);
    if (!t || t->midNode() < 0)
        return -1;
    return cn(c)[t->midNode()];
}

template <int Hybrid, template <class> class V>
int HafaOrvaCellMeshDataGeometry<Hybrid, V>::findNodeIndex(int c, int node) const
{
    const HafaOrvaTemplate* t = tt(c);
    if (!t)
        return -1;
    const int* nodes = cn(c);
    for (int i = 0; i < t->numNodes(); ++i)
        if (nodes[i] == node)
            return i;
    return -1;
}

template <int Hybrid, template <class> class V>
void HafaOrvaCellMeshDataGeometry<Hybrid, V>::faceVertices(int c, int f, FaceList& out) const
{
    const HafaOrvaTemplate* t = tt(c);
    const int* nodes = cn(c);
    const int* local = t->faceVertices(f);
    const int n = t->numFaceVertices(f);
    out.resize(n);
    for (int i = 0; i < n; ++i)
        out[i] = nodes[local[i]];
}

template <int Hybrid, template <class> class V>
void HafaOrvaCellMeshDataGeometry<Hybrid, V>::faceNodes(int c, int f, bool all, FaceList& out) const
{
    const HafaOrvaTemplate* t = tt(c);
    const int* nodes = cn(c);
    const int* local = t->faceNodes(f);
    // Without all, the last entry of the face's list is left out if the template has a mid node.
    const int n = t->numFaceNodes(f, all);
    out.resize(n);
    for (int i = 0; i < n; ++i)
        out[i] = nodes[local[i]];
}

template <int Hybrid, template <class> class V>
void HafaOrvaCellMeshDataGeometry<Hybrid, V>::sideVertices(int c, int s, FaceList& out) const
{
    // A side is a face in a solid mesh and an edge in a surface mesh, so s counts different things
    // in the two.
    if (_solid) {
        faceVertices(c, s, out);
        return;
    }
    int a, b;
    edgeVertices(c, s, &a, &b);
    out.resize(2);
    out[0] = a;
    out[1] = b;
}

template <int Hybrid, template <class> class V>
int HafaOrvaCellMeshDataGeometry<Hybrid, V>::findFaceEdge(int c, int f, int a, int b) const
{
    const HafaOrvaTemplate* t = tt(c);
    const int* nodes = cn(c);
    const int* local = t->faceVertices(f);
    const int nv = t->numFaceVertices(f);
    // The modulo closes the ring: edge 3 of a quad runs from its vertex 3 back to vertex 0. The
    // direction counts, so a pair given in reverse is not found.
    for (int k = 0; k < nv; ++k)
        if (nodes[local[k]] == a && nodes[local[(k + 1) % nv]] == b)
            return k;
    return -1;
}

template <int Hybrid, template <class> class V>
int HafaOrvaCellMeshDataGeometry<Hybrid, V>::findFaceEdge(int c, int f, int* a, int* b) const
{
    const HafaOrvaTemplate* t = tt(c);
    const int* nodes = cn(c);
    const int* local = t->faceVertices(f);
    const int nv = t->numFaceVertices(f);
    for (int k = 0; k < nv; ++k) {
        const int p = nodes[local[k]];
        const int q = nodes[local[(k + 1) % nv]];
        if (p == *a && q == *b)
            return k;
        // The swap leaves the caller with the pair in face order; when nothing matches, both
        // values stay as they were.
        if (p == *b && q == *a) {
            qSwap(*a, *b);
            return k;
        }
    }
    return -1;
}

// The queries' bodies are compiled here for these four combinations, which the header declares
// extern.
template class HafaOrvaCellMeshDataGeometry<0, OvSingleVector>;
template class HafaOrvaCellMeshDataGeometry<1, OvSingleVector>;
template class HafaOrvaCellMeshDataGeometry<0, OvDualVector>;
template class HafaOrvaCellMeshDataGeometry<1, OvDualVector>;
