#pragma once
// Cell meshes of the plugin built in C++ the way editors build them (nodes,
// then cells, then their node lists), random conforming meshes of every cell
// family, and a brute-force adjacency computed from the cells' node lists
// and the core cell geometry alone, to check the half-face structure against.

#include "OvpCellMeshBase.h"

#include "geometry/OvCellType.h"

#include <QVector>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

struct HafaCellSpec {
    OvCellType type;
    std::vector<int> nodes;
};

// A plugin cell mesh over its own simulation data.
template <template <class> class V>
class HafaTestMesh
{
public:
    explicit HafaTestMesh(bool singleCellType = false, bool edgeMap = false);
    ~HafaTestMesh();

    OvCellMesh* mesh() { return _mesh.get(); }
    OvpOrvaCellMeshData<V>& storage() { return *_mesh->cellData(); }
    // Grows the node count to at least n.
    void ensureNodes(int n);
    // Appends cells (grouped by type as the storage does) and sets their
    // nodes; returns the storage index of every given cell, in input order.
    std::vector<int> addCells(const std::vector<HafaCellSpec>& cells);
    const OvCellMeshTopology* topology() { return _mesh->topology(true); }

private:
    struct Data;
    std::unique_ptr<Data> _data;
    std::unique_ptr<OvpOrvaCellMeshBase<V>> _mesh;
};

enum class HafaFamily {
    Tri3, Tri6, Quad4, Quad8, Quad9, Quad4Tri3, Quad8Tri6,
    Hex8, Hex20, Hex27, Tet4, Tet10, Wedge6, Wedge15, Pyra5, Pyra13, Hex8Pyra5, Hex8Wedge6
};

struct HafaRandomMesh {
    std::vector<HafaCellSpec> cells;
    int numNodes = 0;
};

// n x m (x l) boxes split into cells of the family; node and cell numbers
// permuted, local numbering turned by a symmetry, removeShare of the cells
// dropped.
HafaRandomMesh hafaRandomMesh(HafaFamily family, std::mt19937& rng, double removeShare);
const char* hafaFamilyName(HafaFamily family);

// Adjacency from the cells' node lists: sides keyed by their vertex sets,
// stars from the types' edges.
class HafaReference
{
public:
    explicit HafaReference(const std::vector<HafaCellSpec>& cells, int numNodes);

    bool solid() const { return _solid; }
    bool indexed(int c) const;
    int numSides(int c) const;
    std::vector<int> sideVertices(int c, int s) const;  // sorted
    std::vector<int> sideNodes(int c, int s) const;
    // Other (cell, side) holding the same vertex set, (-1, -1) at a border
    // or where more than two sides meet.
    std::pair<int, int> neighbour(int c, int s) const;
    bool sideIsBorder(int c, int s) const;
    // Sides shared by more than two cells anywhere.
    bool nonManifoldSides() const { return _nonManifold; }
    bool borderNode(int n) const { return _borderNodes.count(n) > 0; }
    // A border vertex of a surface with more than two border edges.
    bool pinchedSurfaceBorder() const { return _pinchedBorder; }
    const std::vector<int>& nodeCells(int n) const { return _nodeCells[size_t(n)]; }
    // The face-connected groups of cells around a node, and around an edge.
    std::vector<std::set<int>> nodeGroups(int n) const;
    std::vector<std::set<int>> edgeGroups(int a, int b) const;
    // Edge neighbours of node n in cell c: far vertices (star) or nearest
    // nodes (qstar); a mid-edge node gives its two vertices, centres nothing.
    std::set<int> star(int n, int c, bool q) const;
    int numNodes() const { return int(_nodeCells.size()); }
    const std::vector<HafaCellSpec>& cells() const { return _cells; }

private:
    std::vector<HafaCellSpec> _cells;
    bool _solid = false;
    bool _nonManifold = false;
    bool _pinchedBorder = false;
    std::map<std::vector<int>, std::vector<std::pair<int, int>>> _sides;
    std::set<int> _borderNodes;
    std::vector<std::vector<int>> _nodeCells;
};
