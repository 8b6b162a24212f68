/*
 * Makes cell meshes for the topology tests and answers topology questions about them a second time
 * by plain search. HafaTestMesh sets up a real mesh and fills it from cell specs. hafaRandomMesh()
 * produces such specs: Builder collects linear cells on a box grid, Quadratic adds the shared mid
 * nodes, and then cells are dropped, renumbered and shuffled. HafaReference reads the same specs
 * without touching the mesh, so its answers are independent of the structure under test.
 */
#include "HafaTestMeshes.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvSimulationData.h"
#include "model/OvValueInfo.h"

#include <unit/Unit.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>

namespace {

const OvCellGeometryInfo& info(OvCellType type) { return *OvCellGeometry::geometryInfo(type); }

using Point = std::array<double, 3>;

Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace

// Owns what the mesh is constructed with. sim is declared last because its constructor takes
// constants and options, and so it is also destroyed before them.
template <template <class> class V>
struct HafaTestMesh<V>::Data {
    QVariantMap constants;
    QVariantMap options;
    OvLogCategory logger{QStringLiteral("test.topology")};
    OvSimulationData sim{nullptr, nullptr, constants, options};
};

// Leaves a mesh with 3-component coordinates and no nodes or cells. The mesh receives the address
// of sim, so _data has to exist first.
template <template <class> class V>
HafaTestMesh<V>::HafaTestMesh(bool singleCellType, bool edgeMap) : _data(new Data)
{
    _mesh.reset(new OvpOrvaCellMeshBase<V>(&_data->sim, QStringLiteral("m"), QString(), _data->logger));
    auto& nodes = _mesh->nodeData();
    nodes.setCoordInfo(new OvValueInfo("Coord", "Coordinate values", Unit("m", false), OV_VK_NODE_COORDINATE,
                                       OV_DIM_VECTOR, 3, 1));
    // Starts the node storage with zero nodes; ensureNodes() adds the real ones later.
    nodes.addFirstNodes(_mesh.get(), 0, 0, {});
    auto& cells = storage();
    // Both switches are set before a cell exists or the topology is asked for, so the first build
    // already follows them.
    cells._singleCellType = singleCellType;
    cells._topologyEdgeHalfFaces = edgeMap;
}

template <template <class> class V>
HafaTestMesh<V>::~HafaTestMesh()
{
    // The mesh was given objects inside _data, so it goes first, whatever the order of the class's
    // members.
    _mesh.reset();
}

// Only grows: a smaller n leaves the mesh as it is.
template <template <class> class V>
void HafaTestMesh<V>::ensureNodes(int n)
{
    if (n > _mesh->numNodes())
        _mesh->addNodes(n - _mesh->numNodes());
}

// Returns the mesh index of each spec, in the order of the specs. The mesh numbers the new cells
// grouped by type, so the two orders differ. With first = 10 and specs of types 1, 0, 1, type 0
// starts at 10 and type 1 at 11, and the result is 11, 10, 12.
template <template <class> class V>
std::vector<int> HafaTestMesh<V>::addCells(const std::vector<HafaCellSpec>& cells)
{
    int counts[OvpNumCellTypes] = {};
    // With an empty list this stays -1 and ensureNodes(0) adds nothing.
    int maxNode = -1;
    for (const HafaCellSpec& c : cells) {
        ++counts[c.type];
        for (int n : c.nodes)
            maxNode = std::max(maxNode, n);
    }
    ensureNodes(maxNode + 1);
    const int first = _mesh->addCells(counts);
    // The next free index per type: a running sum of the counts, starting at the first new cell.
    std::vector<int> next(OvpNumCellTypes, 0);
    int offset = first;
    for (int t = 0; t < OvpNumCellTypes; ++t) {
        next[size_t(t)] = offset;
        offset += counts[t];
    }
    std::vector<int> index;
    for (const HafaCellSpec& c : cells) {
        const int i = next[size_t(c.type)]++;
        index.push_back(i);
        // setNodes() gets no length, so a spec must list all nodes of its type.
        _mesh->cell(i)->setNodes(c.nodes.data());
    }
    return index;
}

// The member functions are defined in this source file, so these instantiations are what other
// sources can link against.
template class HafaTestMesh<OvSingleVector>;
template class HafaTestMesh<OvDualVector>;

// Indexed by the enum value, so the list must keep the order of HafaFamily, as must quadraticOf in
// hafaRandomMesh().
const char* hafaFamilyName(HafaFamily family)
{
    static const char* const names[] = {"tri3",  "tri6",   "quad4", "quad8",     "quad9",     "quad4+tri3",
                                        "quad8+tri6", "hex8", "hex20", "hex27", "tet4", "tet10",
                                        "wedge6", "wedge15", "pyra5", "pyra13", "hex8+pyra5", "hex8+wedge6"};
    return names[int(family)];
}

namespace {

// Linear cells over the vertices of a box grid, with their coordinates.
struct Builder {
    // A reference to the caller's generator, so each draw moves the caller's sequence on and a
    // given seed gives the same mesh again.
    std::mt19937& rng;
    std::vector<Point> points;
    std::vector<HafaCellSpec> cells;

    // Appends without looking for an equal point; cells share a vertex only by using the same
    // returned index.
    int vertex(const Point& p)
    {
        points.push_back(p);
        return int(points.size()) - 1;
    }
    bool coin() { return std::uniform_int_distribution<int>(0, 1)(rng) == 1; }

    // A cell with its local numbering turned by a symmetry of its type and
    // its faces turned outwards, so that all cells agree.
    void add(OvCellType type, std::vector<int> v)
    {
        // Each entry is a rotation of the type, read as "new position i takes old position p[i]".
        // Rotations keep the handedness, so they vary the local numbering without turning a cell
        // inside out.
        static const std::map<OvCellType, std::vector<std::vector<int>>> turns = {
            {OV_TRI3, {{1, 2, 0}}},
            {OV_QUAD4, {{1, 2, 3, 0}}},
            {OV_TET4, {{1, 2, 0, 3}, {0, 2, 3, 1}}},
            {OV_HEX8, {{1, 2, 3, 0, 5, 6, 7, 4}, {3, 2, 6, 7, 0, 1, 5, 4}}},
            {OV_WEDGE6, {{1, 2, 0, 4, 5, 3}}},
            {OV_PYRA5, {{1, 2, 3, 0, 4}}}};
        // Reflections for the solid types: the hex8 entry exchanges corners 1 with 3 and 5 with 7.
        // The surface types have none, and at() would throw for them, which the numFaces test
        // below prevents.
        static const std::map<OvCellType, std::vector<int>> mirror = {{OV_TET4, {0, 2, 1, 3}},
                                                                      {OV_HEX8, {0, 3, 2, 1, 4, 7, 6, 5}},
                                                                      {OV_WEDGE6, {0, 2, 1, 3, 5, 4}},
                                                                      {OV_PYRA5, {0, 3, 2, 1, 4}}};
        const auto apply = [&v](const std::vector<int>& p) {
            std::vector<int> w(v.size());
            for (size_t i = 0; i < p.size(); ++i)
                w[i] = v[size_t(p[i])];
            v = w;
        };
        for (const std::vector<int>& p : turns.at(type)) {
            // Zero to three turns per rotation; for a quad that reaches each of the four starting
            // corners equally often.
            const int times = std::uniform_int_distribution<int>(0, 3)(rng);
            for (int k = 0; k < times; ++k)
                apply(p);
        }
        // Callers may pass a solid's nodes in either handedness, as the tetrahedra do; this makes
        // them agree. Surface cells skip it, so their callers have to pass them with one common
        // winding.
        if (info(type).numFaces > 1 && !outward(type, v))
            apply(mirror.at(type));
        cells.push_back({type, v});
    }
    // True when face 0 has its normal pointing away from the cell's centre. One face is enough,
    // since a reflection turns all of them together.
    bool outward(OvCellType type, const std::vector<int>& v) const
    {
        const OvCellGeometryFace& face = info(type).faces[0];
        Point n = {0, 0, 0}, fc = {0, 0, 0}, cc = {0, 0, 0};
        const int m = face.nodes.size();
        for (int i = 0; i < m; ++i) {
            const Point& a = points[size_t(v[size_t(face.nodes[i])])];
            const Point& b = points[size_t(v[size_t(face.nodes[(i + 1) % m])])];
            // Newell's sum over the face's edges gives a normal of twice the area. The unit square
            // (0,0), (1,0), (1,1), (0,1) at z = 0 yields n[2] = 2, so a counterclockwise face
            // points towards the viewer. Only the sign of the product below matters.
            n[0] += (a[1] - b[1]) * (a[2] + b[2]);
            n[1] += (a[2] - b[2]) * (a[0] + b[0]);
            n[2] += (a[0] - b[0]) * (a[1] + b[1]);
            for (int d = 0; d < 3; ++d)
                fc[size_t(d)] += a[size_t(d)] / m;
        }
        for (int i : v)
            for (int d = 0; d < 3; ++d)
                cc[size_t(d)] += points[size_t(i)][size_t(d)] / double(v.size());
        const Point out = sub(fc, cc);
        return n[0] * out[0] + n[1] * out[1] + n[2] * out[2] > 0;
    }
};

// The quadratic type's node list from the linear one: one node per edge and
// per face centre shared by the cells, one per volume centre.
struct Quadratic {
    // From the sorted vertices of an edge or face to its node. Face keys carry an extra -1.
    std::map<std::vector<int>, int> shared;
    // The next unused node number; the caller starts it after the last vertex.
    int next;

    // The key is sorted first, so two cells that run along an edge in opposite directions get one
    // node. With next = 27, the key {5, 2} creates node 27 and a later {2, 5} finds it again.
    int node(std::vector<int> key)
    {
        std::sort(key.begin(), key.end());
        auto it = shared.find(key);
        if (it != shared.end())
            return it->second;
        shared[key] = next;
        return next++;
    }
    std::vector<int> expand(OvCellType type, const std::vector<int>& v)
    {
        const OvCellGeometryInfo& i = info(type);
        std::vector<int> nodes(size_t(i.numNodes), -1);
        // Relies on the quadratic types numbering their vertices first and in the order of the
        // linear type.
        std::copy(v.begin(), v.end(), nodes.begin());
        // Visits the nodes strictly between the ends of the edge. The key names just the two ends,
        // so this expects one inner node per edge.
        for (const OvCellGeometryEdge& e : i.edges)
            for (int k = 1; k + 1 < e.nodes.size(); ++k)
                nodes[size_t(e.nodes[k])] = node({v[size_t(e.nodes.first())], v[size_t(e.nodes.last())]});
        for (const OvCellGeometryFace& f : i.faces) {
            // Without more nodes than its boundary has, a face has no centre node. A hex20 face
            // has 8 and is skipped; a hex27 face has a ninth, the last in its list.
            if (f.nodes.size() <= f.numBoundaryNodes)
                continue;
            std::vector<int> key;
            for (int n : f.nodes)
                if (n < i.numVertices)
                    key.push_back(v[size_t(n)]);
            key.push_back(-1);  // apart from edge keys
            nodes[size_t(f.nodes.last())] = node(key);
        }
        // Inside one cell alone, so a new number is taken without a lookup.
        for (int n : i.volumeInternalNodes)
            nodes[size_t(n)] = next++;
        return nodes;
    }
};

}  // namespace

// Numbers the nodes from 0 to numNodes - 1. The cells come from a box grid on which neighbours
// always meet in whole sides, so without removal the mesh has no gaps; removeShare is the chance
// of each cell being left out.
HafaRandomMesh hafaRandomMesh(HafaFamily family, std::mt19937& rng, double removeShare)
{
    const auto size = [&rng]() { return std::uniform_int_distribution<int>(2, 6)(rng); };
    // Depends on the enum listing the surface families first, with Quad8Tri6 as the last of them.
    const bool surface = family <= HafaFamily::Quad8Tri6;
    const int nx = size(), ny = size(), nz = surface ? 0 : size();
    Builder b{rng, {}, {}};
    std::vector<int> grid;
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                grid.push_back(b.vertex({double(i), double(j), double(k)}));
    // The inverse of the fill order above, x fastest. With nx = 2 and ny = 3, at(1, 2, 1) is entry
    // 1 + 3 * (2 + 4 * 1) = 19.
    const auto at = [&](int i, int j, int k) { return grid[size_t(i + (nx + 1) * (j + (ny + 1) * k))]; };
    using F = HafaFamily;
    const bool allTri = family == F::Tri3 || family == F::Tri6;
    const bool someTri = family == F::Quad4Tri3 || family == F::Quad8Tri6;
    // Both choices are made per column and not per cube. Stacked wedges meet in triangles, which
    // match only if every layer is cut along the same diagonal, and a wedge's triangle can't match
    // a hex's square. Sideways all of them meet in squares, so neighbouring columns may differ.
    std::vector<std::vector<int>> columnDiagonal(size_t(nx), std::vector<int>(size_t(ny), 0));
    std::vector<std::vector<bool>> wedgeColumn(size_t(nx), std::vector<bool>(size_t(ny), false));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            columnDiagonal[size_t(i)][size_t(j)] = b.coin();
            wedgeColumn[size_t(i)][size_t(j)] = family == F::Wedge6 || family == F::Wedge15 ||
                                                (family == F::Hex8Wedge6 && b.coin());
        }
    for (int k = 0; k < std::max(nz, 1); ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                if (surface) {
                    const int q[4] = {at(i, j, 0), at(i + 1, j, 0), at(i + 1, j + 1, 0), at(i, j + 1, 0)};
                    if (allTri || (someTri && b.coin())) {
                        // Cuts the square along 0-2 or 1-3. The cut lies inside the square, so its
                        // neighbours fit either way, and both choices keep the winding of the
                        // quad.
                        if (b.coin()) {
                            b.add(OV_TRI3, {q[0], q[1], q[2]});
                            b.add(OV_TRI3, {q[0], q[2], q[3]});
                        } else {
                            b.add(OV_TRI3, {q[0], q[1], q[3]});
                            b.add(OV_TRI3, {q[1], q[2], q[3]});
                        }
                    } else {
                        b.add(OV_QUAD4, {q[0], q[1], q[2], q[3]});
                    }
                    continue;
                }
                int c[8];
                // The hex8 corner order: 0 to 3 around the bottom, 4 to 7 above them.
                for (int n = 0; n < 8; ++n)
                    c[n] = at(i + ((n == 1 || n == 2 || n == 5 || n == 6) ? 1 : 0),
                              j + ((n == 2 || n == 3 || n == 6 || n == 7) ? 1 : 0), k + (n >= 4 ? 1 : 0));
                if (wedgeColumn[size_t(i)][size_t(j)]) {
                    if (columnDiagonal[size_t(i)][size_t(j)]) {
                        b.add(OV_WEDGE6, {c[0], c[1], c[2], c[4], c[5], c[6]});
                        b.add(OV_WEDGE6, {c[0], c[2], c[3], c[4], c[6], c[7]});
                    } else {
                        b.add(OV_WEDGE6, {c[0], c[1], c[3], c[4], c[5], c[7]});
                        b.add(OV_WEDGE6, {c[1], c[2], c[3], c[5], c[6], c[7]});
                    }
                } else if (family == F::Tet4 || family == F::Tet10) {
                    // Six tetrahedra around the main diagonal 0-6.
                    int perm[3] = {0, 1, 2};
                    // Each order of the axes walks from corner 0 to corner 6. The order y, x, z
                    // gives bits 2, 3, 7 and so corners 0, 3, 2, 6. Half of the orders are
                    // left-handed, which add() corrects. Opposite faces get parallel diagonals, so
                    // neighbouring cubes match.
                    do {
                        int bits = 0;
                        std::vector<int> t = {c[0]};
                        for (int p : perm) {
                            bits |= 1 << p;
                            const int corner = (bits & 1 ? 1 : 0) + (bits & 2 ? 2 : 0) + (bits & 4 ? 4 : 0);
                            static const int index[8] = {0, 1, 3, 2, 4, 5, 7, 6};
                            t.push_back(c[index[corner]]);
                        }
                        b.add(OV_TET4, t);
                    } while (std::next_permutation(perm, perm + 3));
                } else if (family == F::Pyra5 || family == F::Pyra13 || (family == F::Hex8Pyra5 && b.coin())) {
                    // The centre is a new vertex used by this cube alone. Each of the six faces
                    // becomes a pyramid base, so from outside the cube still shows whole squares
                    // and fits next to a hex8.
                    const int apex = b.vertex({i + 0.5, j + 0.5, k + 0.5});
                    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
                    for (const auto& f : faces)
                        b.add(OV_PYRA5, {c[f[0]], c[f[1]], c[f[2]], c[f[3]], apex});
                } else {
                    b.add(OV_HEX8, {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]});
                }
            }

    // One entry per family, in enum order. An empty map leaves the family's cells linear.
    static const std::map<OvCellType, OvCellType> quadraticOf[] = {
        {}, {{OV_TRI3, OV_TRI6}}, {}, {{OV_QUAD4, OV_QUAD8}}, {{OV_QUAD4, OV_QUAD9}}, {},
        {{OV_QUAD4, OV_QUAD8}, {OV_TRI3, OV_TRI6}}, {}, {{OV_HEX8, OV_HEX20}}, {{OV_HEX8, OV_HEX27}}, {},
        {{OV_TET4, OV_TET10}}, {}, {{OV_WEDGE6, OV_WEDGE15}}, {}, {{OV_PYRA5, OV_PYRA13}}, {}, {}};
    const std::map<OvCellType, OvCellType>& quadratic = quadraticOf[int(family)];
    Quadratic q{{}, int(b.points.size())};
    HafaRandomMesh mesh;
    for (const HafaCellSpec& c : b.cells) {
        // The draw lies in [0, 1), so a share of 0 keeps every cell. Dropping comes before
        // expand(), so a dropped cell creates no mid nodes, but its vertices still count and may
        // belong to no cell at all.
        if (std::uniform_real_distribution<double>(0, 1)(rng) < removeShare)
            continue;
        auto it = quadratic.find(c.type);
        mesh.cells.push_back(it == quadratic.end() ? c : HafaCellSpec{it->second, q.expand(it->second, c.nodes)});
    }
    // Read after the loop, once every mid node has its number.
    mesh.numNodes = q.next;
    // A random permutation of all node numbers, so that tests can't lean on the grid order; the
    // cells are shuffled for the same reason.
    std::vector<int> renumber(size_t(mesh.numNodes));
    std::iota(renumber.begin(), renumber.end(), 0);
    std::shuffle(renumber.begin(), renumber.end(), rng);
    for (HafaCellSpec& c : mesh.cells)
        for (int& n : c.nodes)
            n = renumber[size_t(n)];
    std::shuffle(mesh.cells.begin(), mesh.cells.end(), rng);
    return mesh;
}

// Reference.

HafaReference::HafaReference(const std::vector<HafaCellSpec>& cells, int numNodes)
    : _cells(cells), _nodeCells(size_t(numNodes))
{
    // Has to finish before the loop below, since indexed() and numSides() depend on it: one cell
    // with several faces makes the whole mesh solid.
    for (const HafaCellSpec& c : cells)
        _solid = _solid || info(c.type).numFaces > 1;
    std::map<int, int> borderEdgesAt;
    for (int c = 0; c < int(cells.size()); ++c) {
        if (!indexed(c))
            continue;
        // Cells come in ascending order, so comparing with the last entry is enough to list a cell
        // once even if it names a node twice.
        for (int n : cells[size_t(c)].nodes)
            if (_nodeCells[size_t(n)].empty() || _nodeCells[size_t(n)].back() != c)
                _nodeCells[size_t(n)].push_back(c);
        for (int s = 0; s < numSides(c); ++s)
            _sides[sideVertices(c, s)].push_back({c, s});
    }
    for (const auto& side : _sides) {
        // More than two cells on a side make the mesh non-manifold; exactly one makes the side a
        // border.
        _nonManifold = _nonManifold || side.second.size() > 2;
        if (side.second.size() != 1)
            continue;
        for (int n : sideNodes(side.second[0].first, side.second[0].second))
            _borderNodes.insert(n);
        // On a plain surface border a vertex has two border edges. Two quads that touch in just
        // one vertex give it four, and the third one counted sets the flag.
        if (!_solid)
            for (int v : side.first)
                _pinchedBorder = _pinchedBorder || ++borderEdgesAt[v] > 2;
    }
}

// Leaves out cells without faces, and surface cells as soon as the mesh has a solid one.
bool HafaReference::indexed(int c) const
{
    const int faces = info(_cells[size_t(c)].type).numFaces;
    return faces > 0 && (!_solid || faces > 1);
}

// A side is a face in a solid mesh and an edge in a surface mesh; s means the same in the methods
// below.
int HafaReference::numSides(int c) const
{
    const OvCellGeometryInfo& i = info(_cells[size_t(c)].type);
    return _solid ? i.numFaces : i.numEdges;
}

// The key of a side in _sides. Mid nodes are left out and the vertices sorted, so both cells of a
// side give the same key.
std::vector<int> HafaReference::sideVertices(int c, int s) const
{
    const HafaCellSpec& cell = _cells[size_t(c)];
    const OvCellGeometryInfo& i = info(cell.type);
    std::vector<int> v;
    if (_solid) {
        for (int n : i.faces[s].nodes)
            if (n < i.numVertices)
                v.push_back(cell.nodes[size_t(n)]);
    } else {
        v = {cell.nodes[size_t(i.edges[s].nodes.first())], cell.nodes[size_t(i.edges[s].nodes.last())]};
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Unlike sideVertices(), this keeps the mid nodes and the local order.
std::vector<int> HafaReference::sideNodes(int c, int s) const
{
    const HafaCellSpec& cell = _cells[size_t(c)];
    const OvCellGeometryInfo& i = info(cell.type);
    std::vector<int> v;
    for (int n : _solid ? i.faces[s].nodes : i.edges[s].nodes)
        v.push_back(cell.nodes[size_t(n)]);
    return v;
}

// The (cell, side) across side s, or {-1, -1} both on the border and where more than two cells
// meet. The cell must be indexed; at() throws for an unknown side.
std::pair<int, int> HafaReference::neighbour(int c, int s) const
{
    const auto& list = _sides.at(sideVertices(c, s));
    if (list.size() != 2)
        return {-1, -1};
    return list[0] == std::make_pair(c, s) ? list[1] : list[0];
}

// Not the same as having no neighbour: a side with three cells has none but isn't a border.
bool HafaReference::sideIsBorder(int c, int s) const { return _sides.at(sideVertices(c, s)).size() == 1; }

namespace {

// Groups of the cells by the sides, among those containing every node of need.
std::vector<std::set<int>> groups(const HafaReference& r, const std::vector<int>& candidates,
                                  const std::vector<int>& need)
{
    // Union-find: each cell starts as its own parent, and cells joined by a suitable side end up
    // with one root. Two hexes that touch in node n alone stay two groups.
    std::map<int, int> parent;
    for (int c : candidates)
        parent[c] = c;
    // Finds the root and points each visited cell straight at it, which keeps later lookups short.
    std::function<int(int)> root = [&](int c) { return parent[c] == c ? c : parent[c] = root(parent[c]); };
    for (int c : candidates)
        for (int s = 0; s < r.numSides(c); ++s) {
            const std::vector<int> nodes = r.sideNodes(c, s);
            bool all = true;
            for (int n : need)
                all = all && std::find(nodes.begin(), nodes.end(), n) != nodes.end();
            const std::pair<int, int> other = r.neighbour(c, s);
            // parent.count() confines the joining to the candidates, so groups don't connect
            // through a cell outside them.
            if (all && other.first >= 0 && parent.count(other.first))
                parent[root(c)] = root(other.first);
        }
    std::map<int, std::set<int>> byRoot;
    for (int c : candidates)
        byRoot[root(c)].insert(c);
    std::vector<std::set<int>> out;
    for (auto& g : byRoot)
        out.push_back(g.second);
    return out;
}

}  // namespace

std::vector<std::set<int>> HafaReference::nodeGroups(int n) const { return groups(*this, nodeCells(n), {n}); }

// a and b are the end vertices, in either order. Cells that contain both but not as an edge, such
// as across a face diagonal, don't count.
std::vector<std::set<int>> HafaReference::edgeGroups(int a, int b) const
{
    std::vector<int> candidates;
    for (int c : nodeCells(a)) {
        const HafaCellSpec& cell = _cells[size_t(c)];
        for (const OvCellGeometryEdge& e : info(cell.type).edges) {
            const int p = cell.nodes[size_t(e.nodes.first())], q = cell.nodes[size_t(e.nodes.last())];
            if ((p == a && q == b) || (p == b && q == a)) {
                candidates.push_back(c);
                break;
            }
        }
    }
    return groups(*this, candidates, {a, b});
}

// The neighbours of node n within cell c. For a vertex they are the far ends of its edges or, with
// q, the next nodes along them: on an edge listed as 0, 4, 1, vertex 0 gives 1, or 4 with q. On
// linear cells both are the same.
std::set<int> HafaReference::star(int n, int c, bool q) const
{
    const HafaCellSpec& cell = _cells[size_t(c)];
    const OvCellGeometryInfo& i = info(cell.type);
    const int local = int(std::find(cell.nodes.begin(), cell.nodes.end(), n) - cell.nodes.begin());
    std::set<int> out;
    for (const OvCellGeometryEdge& e : i.edges) {
        const QVector<int>& en = e.nodes;
        // A mid-edge node has the two ends of its edge as neighbours, whatever q is. A face or
        // volume centre lies on no edge and gets an empty set.
        if (local >= i.numVertices) {
            if (en.indexOf(local) > 0 && en.indexOf(local) < en.size() - 1)
                return {cell.nodes[size_t(en.first())], cell.nodes[size_t(en.last())]};
            continue;
        }
        if (en.first() == local)
            out.insert(cell.nodes[size_t(q ? en[1] : en.last())]);
        else if (en.last() == local)
            out.insert(cell.nodes[size_t(q ? en[en.size() - 2] : en.first())]);
    }
    return out;
}
