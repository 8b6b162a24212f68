// The half-face structure against a brute-force adjacency on random
// conforming meshes of every family, built at once and built on a prefix
// then extended batch by batch.

#include "HafaTestMeshes.h"

#include "topology/HafaQuery.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "log/tests/OvLogTestFixture.h"

#include <algorithm>
#include <set>

namespace {

// Collects ids rather than pointers so that the order of a query's answer does not matter; a
// repeated cell disappears here, which is why callers also check unique().
template <class P>
std::set<int> ids(const QVector<P>& cells)
{
    std::set<int> out;
    for (P c : cells)
        out.insert(c->id());
    return out;
}

// A repeated cell collapses in the id set, so three entries with ids 4, 7, 4 give 2 against 3 and
// the check fails. An empty list counts as unique.
template <class P>
bool unique(const QVector<P>& cells)
{
    return ids(cells).size() == size_t(cells.size());
}

// The group holding cell c, empty when none does.
std::set<int> groupOf(const std::vector<std::set<int>>& groups, int c)
{
    // Takes the first group with a match, so the result is unambiguous as long as the groups are
    // disjoint. An id of -1, which callers pass for an empty answer, matches no cell and gives the
    // empty set.
    for (const std::set<int>& g : groups)
        if (g.count(c))
            return g;
    return {};
}

// The edge-key queries of the solid query, whichever adapter it has.
template <template <class> class V>
bool edgeKeyCells(const OvCellMeshTopology* q, quint64 key, QVector<OvCell*>& cells)
{
    // The adapter's integer parameter is part of the query's type, so both values have to be
    // tried. A surface query matches neither cast and ends in the false below, with cells
    // untouched.
    if (auto* s = dynamic_cast<const HafaSolidQuery<HafaOrvaCellMeshDataGeometry<0, V>>*>(q)) {
        s->edgeAdjacentCells(key, cells);
        return true;
    }
    if (auto* s = dynamic_cast<const HafaSolidQuery<HafaOrvaCellMeshDataGeometry<1, V>>*>(q)) {
        s->edgeAdjacentCells(key, cells);
        return true;
    }
    return false;
}

// Every query of the structure against the reference; cell ids are storage
// indices on both sides.
template <template <class> class V>
void checkAgainstReference(HafaTestMesh<V>& m, const HafaReference& ref, bool edgeMap)
{
    // Storage order is what ties the two sides together: the loop index c is at once the reference
    // index, the mesh index and the expected id. The cell counts are asserted equal first, since
    // the loops below index both sides with the same number.
    OvCellMesh* mesh = m.mesh();
    const OvCellMeshTopology* topo = mesh->topology(false);
    ASSERT_NE(topo, nullptr);
    const int numCells = int(ref.cells().size());
    ASSERT_EQ(mesh->numCells(), numCells);

    for (int c = 0; c < numCells; ++c) {
        const OvCell* cell = mesh->cell(c);
        // For a cell that the reference does not index, side 0 must have no neighbour; the
        // remaining queries are skipped because there is nothing to compare them with.
        if (!ref.indexed(c)) {
            EXPECT_EQ(topo->adjacentCell(cell, 0, nullptr), nullptr);
            continue;
        }
        for (int s = 0; s < ref.numSides(c); ++s) {
            // A value that is no side number. If it is still there after the call, the query left
            // the output alone, which is what a side without a neighbour must do.
            int adjSide = -7;
            const OvCell* adj = topo->adjacentCell(cell, s, &adjSide);
            const std::pair<int, int> expected = ref.neighbour(c, s);
            if (expected.first < 0) {
                EXPECT_EQ(adj, nullptr) << "cell " << c << " side " << s;
                EXPECT_EQ(adjSide, -7);
            } else {
                ASSERT_NE(adj, nullptr) << "cell " << c << " side " << s;
                EXPECT_EQ(adj->id(), expected.first);
                EXPECT_EQ(adjSide, expected.second);
            }
        }
        const OvCellGeometryInfo& info = *OvCellGeometry::geometryInfo(cell->type());
        for (int e = 0; e < info.numEdges; ++e) {
            QVector<const OvCell*> cells;
            topo->edgeAdjacentCells(cell, e, cells);
            // The end nodes identify the edge; nodes listed between first and last, as on
            // quadratic edges, play no part in the key.
            const int a = cell->nodeIndex(info.edges[e].nodes.first());
            const int b = cell->nodeIndex(info.edges[e].nodes.last());
            ASSERT_FALSE(cells.isEmpty()) << "cell " << c << " edge " << e;
            EXPECT_TRUE(unique(cells));
            // On a surface mesh, edge e is also side e, so the side neighbour gives the whole
            // answer: the cell itself first, then the one cell across, if there is one.
            if (!ref.solid()) {
                const std::pair<int, int> other = ref.neighbour(c, e);
                EXPECT_EQ(cells.first(), cell);
                EXPECT_EQ(cells.size(), other.first < 0 ? 1 : 2);
                // The size is tested again because a failed EXPECT does not stop the function, and
                // cells[1] must not be read from a list of one.
                if (other.first >= 0 && cells.size() == 2) {
                    EXPECT_EQ(cells[1]->id(), other.first);
                }
                continue;
            }
            // Cells sharing the two end nodes may fall into several groups at a pinch. The query
            // has to return one group complete, namely that of the first cell it reports, and
            // nothing from the others.
            const std::vector<std::set<int>> groups = ref.edgeGroups(a, b);
            EXPECT_EQ(ids(cells), groupOf(groups, cells.first()->id())) << "cell " << c << " edge " << e;
            // Without an edge map the answer must start at the cell asked about; with one, the
            // test leaves open which cell of the group comes first.
            if (!edgeMap) {
                EXPECT_EQ(cells.first(), cell);
            }
            // Without an edge map the key finds the edge among the cells
            // around its first node, which at a pinch may miss it.
            QVector<OvCell*> aroundA;
            topo->nodeAdjacentCells(a, aroundA);
            // True when at least one cell that the node query gives for a also lies in a group
            // around this edge, so a search starting from node a can find the edge.
            bool reachable = false;
            for (const std::set<int>& g : groups)
                for (OvCell* x : aroundA)
                    reachable = reachable || g.count(x->id());
            QVector<OvCell*> byKey;
            ASSERT_TRUE(edgeKeyCells<V>(topo, HafaOrvaCellMeshDataGeometry<1, V>::encodeEdge(a, b), byKey));
            // An empty answer passes here, because id -1 yields the empty group. Whether it is
            // acceptable to find nothing is decided by the next check.
            EXPECT_EQ(ids(byKey), groupOf(groups, byKey.isEmpty() ? -1 : byKey.first()->id()));
            // An edge map has to find the edge from either cell's view of it. Without a map a hit
            // is demanded only for a < b with a reachable group, so a = 3, b = 8 is checked and a
            // = 8, b = 3 is not.
            if (edgeMap || (a < b && reachable)) {
                EXPECT_FALSE(byKey.isEmpty());
            }
            // Puts the larger node into the high 32 bits: nodes 3 and 8 give 8 << 32 | 3. An edge
            // map must not know this key, and since byKey may still hold the previous answer, the
            // query has to empty the list as well. Without a map, nothing or one complete group is
            // accepted.
            const quint64 reversed = quint64(quint32(std::max(a, b))) << 32 | quint32(std::min(a, b));
            edgeKeyCells<V>(topo, reversed, byKey);
            if (edgeMap) {
                EXPECT_TRUE(byKey.isEmpty());
            } else {
                EXPECT_EQ(ids(byKey), groupOf(groups, byKey.isEmpty() ? -1 : byKey.first()->id()));
            }
        }
    }

    // On a surface whose border is pinched, no node at all is expected to be reported as a border
    // node, whatever the reference says about single nodes.
    const bool bordersDropped = !ref.solid() && ref.pinchedSurfaceBorder();
    for (int n = 0; n < ref.numNodes(); ++n) {
        QVector<OvCell*> cells;
        topo->nodeAdjacentCells(n, cells);
        EXPECT_EQ(topo->isBorderNode(n), !bordersDropped && ref.borderNode(n)) << "node " << n;
        // Nodes used by no cell must give an empty list; going on would call first() on it.
        if (ref.nodeCells(n).empty()) {
            EXPECT_TRUE(cells.isEmpty());
            continue;
        }
        ASSERT_FALSE(cells.isEmpty()) << "node " << n;
        EXPECT_TRUE(unique(cells)) << "node " << n;
        // At a node where the cells form several groups, the query returns one of them. The first
        // cell reported tells which, and the rest must be exactly that group.
        const std::set<int> group = groupOf(ref.nodeGroups(n), cells.first()->id());
        EXPECT_EQ(ids(cells), group) << "node " << n;
        for (const bool q : {false, true}) {
            // The expected nodes are the union of the stars of the cells in the reported group, so
            // nodes that only another group at the same pinch reaches must not appear.
            std::set<int> expected;
            for (int c : group) {
                const std::set<int> s = ref.star(n, c, q);
                expected.insert(s.begin(), s.end());
            }
            QVector<int> nodes;
            topo->nodeAdjacentNodes(n, q ? OvCellMeshTopology::QSTAR : OvCellMeshTopology::STAR, nodes);
            EXPECT_EQ(std::set<int>(nodes.begin(), nodes.end()), expected) << "node " << n << (q ? " qstar" : " star");
            // The set comparison above hides repeated nodes; comparing sizes finds them.
            EXPECT_EQ(size_t(nodes.size()), std::set<int>(nodes.begin(), nodes.end()).size()) << "node " << n;
        }
    }
}

struct FamilyCase {
    HafaFamily family;
    double remove;
};

// Both tests below run each entry under three seeds, so a family added here is covered by building
// at once and by building in steps.
const FamilyCase families[] = {
    {HafaFamily::Tri3, 0.0},        {HafaFamily::Tri6, 0.15},       {HafaFamily::Quad4, 0.2},
    {HafaFamily::Quad8, 0.1},       {HafaFamily::Quad9, 0.15},      {HafaFamily::Quad4Tri3, 0.15},
    {HafaFamily::Quad8Tri6, 0.1},   {HafaFamily::Hex8, 0.2},        {HafaFamily::Hex20, 0.1},
    {HafaFamily::Hex27, 0.1},       {HafaFamily::Tet4, 0.15},       {HafaFamily::Tet10, 0.1},
    {HafaFamily::Wedge6, 0.15},     {HafaFamily::Wedge15, 0.1},     {HafaFamily::Pyra5, 0.15},
    {HafaFamily::Pyra13, 0.1},      {HafaFamily::Hex8Pyra5, 0.15},  {HafaFamily::Hex8Wedge6, 0.15},
};

class HafaPropertyTest : public OvLogTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the templates are initialised before a test body
        // creates its first mesh.
        OvLogTest::SetUp();
        HafaOrvaTemplate::initTemplates();
    }
};

// The seed fixes the random mesh and also picks the storage variant. Of the seeds used, 12 is even
// and divisible by 3, so it gets the edge map and, for a mesh of one cell type, the one-type
// option; 11 and 13 get neither.
template <template <class> class V>
void buildAtOnce(const FamilyCase& f, unsigned seed)
{
    std::mt19937 rng(seed);
    const HafaRandomMesh random = hafaRandomMesh(f.family, rng, f.remove);
    const bool edgeMap = seed % 2 == 0;
    const bool oneType = std::all_of(random.cells.begin(), random.cells.end(),
                                     [&](const HafaCellSpec& c) { return c.type == random.cells[0].type; });
    HafaTestMesh<V> m(oneType && seed % 3 == 0, edgeMap);
    m.ensureNodes(random.numNodes);
    const std::vector<int> index = m.addCells(random.cells);
    // addCells returns the storage index of each input cell, which need not be the input order.
    // With index {2, 0, 1} the spec of input cell 0 moves to slot 2, so the reference numbers its
    // cells as the mesh does.
    std::vector<HafaCellSpec> ordered(random.cells.size());
    for (size_t i = 0; i < index.size(); ++i)
        ordered[size_t(index[i])] = random.cells[i];
    ASSERT_NE(m.topology(), nullptr);
    checkAgainstReference(m, HafaReference(ordered, random.numNodes), edgeMap);
}

// A prefix first, then batches announced with emitMeshChanged; before the
// announcement new cells and nodes are unknown to the queries.
template <template <class> class V>
void buildInSteps(const FamilyCase& f, unsigned seed)
{
    std::mt19937 rng(seed);
    const HafaRandomMesh random = hafaRandomMesh(f.family, rng, f.remove);
    const size_t n = random.cells.size();
    // Two cells are the least that allow a prefix and a later batch. The check also keeps the
    // range 1 to n / 2 of the first draw from being empty.
    if (n < 2)
        return;
    const bool edgeMap = seed % 2 == 1;
    HafaTestMesh<V> m(false, edgeMap);
    std::vector<HafaCellSpec> ordered;
    // Adds the cells from..to-1 to the mesh and records them in ordered. The returned indices
    // count over the whole mesh, so ordered must be enlarged by the batch before they are used as
    // positions.
    const auto add = [&](size_t from, size_t to) {
        const std::vector<HafaCellSpec> batch(random.cells.begin() + long(from), random.cells.begin() + long(to));
        const std::vector<int> index = m.addCells(batch);
        ordered.resize(ordered.size() + batch.size());
        for (size_t i = 0; i < index.size(); ++i)
            ordered[size_t(index[i])] = batch[i];
    };
    OvCellMesh* mesh = m.mesh();
    size_t done = std::uniform_int_distribution<size_t>(1, n / 2)(rng);
    add(0, done);
    ASSERT_NE(m.topology(), nullptr);
    while (done < n) {
        // For n = 10 the prefix has 1 to 5 cells and each batch 1 or 2. The inner max keeps the
        // range valid when n / 4 is 0, and the outer min cuts the last batch at n.
        const size_t to = std::min(n, done + std::uniform_int_distribution<size_t>(1, std::max<size_t>(1, n / 4))(rng));
        // The counts are taken before the batch goes in, so the two loops below visit exactly what
        // it added.
        const int oldNodes = mesh->numNodes();
        const int oldCells = mesh->numCells();
        add(done, to);
        const OvCellMeshTopology* topo = mesh->topology(false);
        ASSERT_NE(topo, nullptr);
        // Until the change is announced, a new cell has no neighbours, and its edge query does not
        // even return the cell itself.
        for (int c = oldCells; c < mesh->numCells(); ++c) {
            const OvCell* cell = mesh->cell(c);
            EXPECT_EQ(topo->adjacentCell(cell, 0, nullptr), nullptr);
            QVector<const OvCell*> cells;
            topo->edgeAdjacentCells(cell, 0, cells);
            EXPECT_TRUE(cells.isEmpty());
        }
        // Nodes are not set up beforehand as in buildAtOnce, so a batch may bring new ones; they
        // must look unused and not be border nodes.
        for (int node = oldNodes; node < mesh->numNodes(); ++node) {
            QVector<OvCell*> cells;
            QVector<int> nodes;
            topo->nodeAdjacentCells(node, cells);
            topo->nodeAdjacentNodes(node, OvCellMeshTopology::STAR, nodes);
            EXPECT_TRUE(cells.isEmpty() && nodes.isEmpty());
            EXPECT_FALSE(topo->isBorderNode(node));
        }
        // Comes after the checks of the unknown state and before the next round; the comparison
        // after the loop relies on the last batch having been announced too.
        mesh->emitMeshChanged();
        done = to;
    }
    checkAgainstReference(m, HafaReference(ordered, random.numNodes), edgeMap);
}

}  // namespace

TEST_F(HafaPropertyTest, EveryFamilyBuiltAtOnceMatchesTheBruteForceAdjacency)
{
    for (const FamilyCase& f : families)
        for (unsigned seed : {11u, 12u, 13u}) {
            // An ASSERT inside the helper leaves only the helper, so the loop goes on to the next
            // seed; the trace tells which family and seed a failure belongs to.
            SCOPED_TRACE(testing::Message() << hafaFamilyName(f.family) << " seed " << seed);
            if (seed % 2)
                buildAtOnce<OvSingleVector>(f, seed);
            else
                buildAtOnce<OvDualVector>(f, seed);
        }
}

TEST_F(HafaPropertyTest, EveryFamilyBuiltInStepsMatchesTheBruteForceAdjacency)
{
    for (const FamilyCase& f : families)
        for (unsigned seed : {21u, 22u, 23u}) {
            SCOPED_TRACE(testing::Message() << hafaFamilyName(f.family) << " seed " << seed);
            if (seed % 2)
                buildInSteps<OvDualVector>(f, seed);
            else
                buildInSteps<OvSingleVector>(f, seed);
            // Looks for the logged failure of a structure update, which names the cause more
            // directly than the mismatches it would produce.
            EXPECT_FALSE(logged("Error updating the topological structure"));
        }
}
