// The bucket indices over the core's in-test mesh: grid arithmetic,
// construction invariants, and every search against brute force.

#include "OvpMmCellBucketIndex.h"
#include "OvpMmGaussBucketIndex.h"
#include "OvpMmNodeBucketIndex.h"

#include "../../../../core/mesh/tests/OvTestMesh.h"

#include "geometry/OvIntegrationRule.h"
#include "log/OvLog.h"
#include "model/OvMultiGaussCoordinates.h"
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"

#include "testsupport/OvAllocationCounter.h"

#include <qtaux/QtHardwareInfo.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <numeric>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include <gtest/gtest.h>

namespace {

// The function-local static is built on the first call and lives until the program ends, so the
// reference handed to each index stays valid however long the index lives.
const OvLogCategory& testLogger()
{
    static const OvLogCategory logger(QStringLiteral("orva.test.mm"));
    return logger;
}

using Pair = QPair<int, int>;

// Turns a braced list into the option map the index constructors take. A key given twice keeps its
// last value, because QVariantMap::insert replaces.
QVariantMap opts(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    QVariantMap map;
    for (const auto& e : entries)
        map.insert(QLatin1String(e.first), e.second);
    return map;
}

// The number of values in the braces sets the dimension of the point. It has to match the mesh,
// since a mismatch makes isOutsideOfDomain() throw.
arma::vec pt(std::initializer_list<double> x)
{
    return arma::vec(std::vector<double>(x));
}

std::vector<double> coordsOf(const OvMesh& mesh, int node)
{
    // The caller owns the accessor that nodeCoordAccessor() returns. The coordinates are copied
    // into the vector before the accessor goes away, so no pointer into it leaves this function.
    std::unique_ptr<OvValueAccessor> acc(mesh.nodeCoordAccessor(Unit(), testLogger()));
    const double* x = acc->valueAt(node, nullptr);
    return std::vector<double>(x, x + acc->valueSize());
}

double sqDist(const arma::vec& p, const std::vector<double>& x)
{
    // Several tests compare this sum with the index's distances through EXPECT_EQ, with no
    // tolerance. Reordering or rewriting the sum can change the last bit and break them.
    double s = 0.0;
    for (size_t d = 0; d < x.size(); ++d)
        s += (p[d] - x[d]) * (p[d] - x[d]);
    return s;
}

// Every grid cell served by exactly one bucket, every reference in a cell of
// its bucket, the count of stored references equal to the sum of the counts.
template <class Index>
void expectInvariants(const Index& index)
{
    // Holds the serving bucket of each grid cell, with -1 for a cell not met yet. A second bucket
    // listing the same cell finds a value other than -1 and fails below.
    QVector<int> owner(index.numGridCells(), -1);
    long stored = 0;
    for (int b = 0; b < index.numBuckets(); ++b) {
        const auto& bucket = index.bucket(b);
        EXPECT_EQ(bucket.id(), b);
        EXPECT_FALSE(bucket.gridCells().isEmpty());
        for (int g : bucket.gridCells()) {
            EXPECT_EQ(owner[g], -1) << "grid cell " << g << " served twice";
            owner[g] = b;
            // Checks the opposite direction: the lookup from grid cell to bucket must agree with
            // the bucket's own list of cells. Refinement and splitting change both, so one could
            // go stale alone.
            EXPECT_EQ(index.getBucketId(g), b);
        }
        EXPECT_LE(bucket.getNumberOfStoredReferences(), bucket.capacity());
        stored += bucket.getNumberOfStoredReferences();
    }
    // The searched -1 marks an unserved cell, while the expected -1 is QVector's answer for "not
    // found". Together they say that no grid cell is left without a bucket.
    EXPECT_EQ(owner.indexOf(-1), -1);
    EXPECT_EQ(stored, index.numReferences());
}

// A cloud with a cluster, coincident points and a uniform part.
std::unique_ptr<OvTestMesh> cloud(int dim, int n, unsigned seed)
{
    auto mesh = std::make_unique<OvTestMesh>(dim);
    // A fixed seed gives the same nodes on each run with the same standard library, so a failing
    // case can be repeated.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 10.0), c(4.0, 4.01);
    for (int i = 0; i < n; ++i) {
        // The node number picks the kind: 0 is the cluster, 1 the coincident points, 2 to 4 the
        // uniform part. With 300 nodes that is 60, 60 and 180, so small capacities meet nodes that
        // no grid refinement can separate.
        const int kind = i % 5;
        // Three values are drawn for a planar cloud too, and for nodes that are then moved to 7.0.
        // The sequence of random numbers therefore depends only on the node count and the seed.
        double x[3];
        for (int d = 0; d < 3; ++d)
            x[d] = kind == 0 ? c(gen) : u(gen);
        if (kind == 1)
            x[0] = x[1] = x[2] = 7.0;  // coincident
        mesh->addNode(x[0], x[1], dim == 3 ? x[2] : 0.0);
    }
    return mesh;
}

// A structured mesh of nx x ny quad4 cells over [0, nx] x [0, ny].
std::unique_ptr<OvTestMesh> quadMesh(int nx, int ny)
{
    auto mesh = std::make_unique<OvTestMesh>(2);
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            mesh->addNode(i, j);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Nodes are numbered with x running fastest, so a is the lower left corner and a + nx
            // + 1 the node above it. For nx = 3, the second cell of the first row has a = 1 and
            // the nodes 1, 2, 6, 5, counterclockwise.
            const int a = j * (nx + 1) + i;
            mesh->addCell(OV_QUAD4, {a, a + 1, a + nx + 2, a + nx + 1});
        }
    return mesh;
}

// Brute-force reference answers over the mesh nodes.
struct Brute {
    std::vector<double> all;  // squared distances of every node, sorted
    // Equals the first entry of the sorted list, or 0.0 for a mesh without nodes.
    double nearest;
};

// Measures the distance to each node and sorts, keeping no node numbers. Coincident nodes tie, so
// a test compares distances and not which of the tied nodes was returned.
Brute brute(const OvMesh& mesh, const arma::vec& p)
{
    Brute b;
    for (int i = 0; i < mesh.numNodes(); ++i)
        b.all.push_back(sqDist(p, coordsOf(mesh, i)));
    std::sort(b.all.begin(), b.all.end());
    b.nearest = b.all.empty() ? 0.0 : b.all.front();
    return b;
}

}  // namespace

// ------------------------------------------------------------ grid arithmetic

TEST(BucketGrid, AutomaticStartingSize)
{
    // The sizes match 1 plus the integer part of (nodes / 10)^(1 / dim). For 10000 nodes in 2D the
    // root is 31.6, giving 32; for 1000 it is 10, giving 11. In 3D the cube root of 1000, taken as
    // a floating-point power, lands just below 10, giving 10 and not 11.
    struct Case {
        int dim, nodes, size;
    } cases[] = {{2, 10000, 32}, {2, 1000, 11}, {3, 10000, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        auto mesh = cloud(c.dim, c.nodes, 1);
        OvpMmNodeBucketIndex index(nullptr, mesh.get(), testLogger(), {});
        ASSERT_TRUE(index.isBuilt());
        EXPECT_EQ(index.gridStartingSize(), c.size);
    }
    auto mesh = cloud(2, 10000, 2);
    // The capacity exceeds the node count, so no bucket can overflow. The grid keeps its 5 x 5
    // starting cells with one bucket each, which gives the 25 below.
    OvpMmNodeBucketIndex index(nullptr, mesh.get(), testLogger(), opts({{"gridStartingSize", 5}, {"capacity", 100000}}));
    EXPECT_EQ(index.numBuckets(), 25);
}

TEST(BucketGrid, BoxLinearIdsAndClamping)
{
    OvTestMesh mesh(2);
    mesh.addNode(0, 0);
    mesh.addNode(10, 4);
    OvpMmNodeBucketIndex index(nullptr, &mesh, testLogger(), opts({{"gridStartingSize", 4}}));
    // The box is widened by 5% of its length on each side: 0.05 * 10 = 0.5 along x and 0.05 * 4 =
    // 0.2 along y. The tolerances are 1e-12 relative to the expected values.
    EXPECT_NEAR(index.boxMin()[0], -0.5, 5e-13);
    EXPECT_NEAR(index.boxMax()[0], 10.5, 1.05e-11);
    EXPECT_NEAR(index.boxMin()[1], -0.2, 2e-13);
    // The first coordinate runs fastest: 2 + 1 * 3 = 5 in a grid of 3 x 4. gridExtractId() inverts
    // it below, with 5 % 3 = 2 and 5 / 3 = 1.
    EXPECT_EQ(index.gridLinearizeCrd({2, 1}, {3, 4}), 5);
    QVector<int> crd;
    index.gridExtractId(5, {3, 4}, crd);
    EXPECT_EQ(crd, QVector<int>({2, 1}));
    // Cells are 11 / 4 = 2.75 long along x and 4.4 / 4 = 1.1 along y, so dimension 0 has the
    // longest.
    EXPECT_EQ(index.getMaxCellLengthDim(), 0);

    // Cell length 11 / 4 along x: less than one cell below the box is inside.
    const double cell = 11.0 / 4;
    // Half a cell below the box the point still counts as inside and shares the cell of x = 0; one
    // and a half cells below it does not. Above the box there is no such slack: 11.0 is only 0.5
    // past the upper face and is outside.
    EXPECT_FALSE(index.isOutsideOfDomain(pt({-0.5 - 0.5 * cell, 1.0})));
    EXPECT_EQ(index.getGridId(pt({-0.5 - 0.5 * cell, 1.0})), index.getGridId(pt({0.0, 1.0})));
    EXPECT_TRUE(index.isOutsideOfDomain(pt({-0.5 - 1.5 * cell, 1.0})));
    EXPECT_TRUE(index.isOutsideOfDomain(pt({11.0, 1.0})));
    QVector<int> c;
    // The call reports the point as outside, yet still fills c with the nearest valid cell, 3
    // along x. A caller can start a search from there.
    EXPECT_FALSE(index.getGridCrd(pt({11.0, 1.0}), c));
    EXPECT_EQ(c[0], 3);
    bool inside = true;
    index.getBucket(pt({1.0, 1.0}), inside);
    EXPECT_TRUE(inside);
    index.getBucket(pt({100.0, 1.0}), inside);
    EXPECT_FALSE(inside);
    // A point with three coordinates against a planar index is refused with an exception rather
    // than having its extra coordinate ignored.
    EXPECT_THROW(index.isOutsideOfDomain(pt({1.0, 1.0, 1.0})), std::invalid_argument);
}

TEST(BucketGrid, LayerAndBoxLists)
{
    OvTestMesh mesh(2);
    mesh.addNode(0, 0);
    mesh.addNode(3, 3);
    OvpMmNodeBucketIndex index(nullptr, &mesh, testLogger(), opts({{"gridStartingSize", 3}}));
    // Linear id of cell (a, b) in the 3 x 3 grid. Two nodes do not overflow a bucket, so the grid
    // keeps its starting size and these ids hold for getBoxGridIds() too.
    const auto id = [](int a, int b) { return a + 3 * b; };
    const QVector<int> lim0{0, 0}, lim2{2, 2};
    QVector<int> lo(2), hi(2);
    QList<int> ids;
    // Layer n holds the cells whose largest coordinate offset from the center is exactly n,
    // clipped to the limits. From the corner, layers 0, 1 and 2 have 1, 3 and 5 cells, which
    // covers all nine once. The lists are compared in order, with the first coordinate as the
    // outer loop.
    struct Case {
        QVector<int> center;
        int layer;
        QList<int> expected;
    } cases[] = {
        {{0, 0}, 0, {id(0, 0)}},
        {{1, 1}, 1, {id(0, 0), id(0, 1), id(0, 2), id(1, 0), id(1, 2), id(2, 0), id(2, 1), id(2, 2)}},
        {{0, 0}, 1, {id(0, 1), id(1, 0), id(1, 1)}},
        {{0, 0}, 2, {id(0, 2), id(1, 2), id(2, 0), id(2, 1), id(2, 2)}},
    };
    for (const Case& c : cases) {
        index.getLayerGridIds(c.center, c.layer, ids, lo, hi, lim0, lim2);
        EXPECT_EQ(ids, c.expected);
    }
    index.getLayerGridIds({0, 0}, 2, ids, lo, hi, lim0, lim2);
    // The bounds come back clipped: layer 2 around (0, 0) would start at -2, but lo is 0.
    EXPECT_EQ(lo, QVector<int>({0, 0}));
    EXPECT_EQ(hi, QVector<int>({2, 2}));
    index.getBoxGridIds({1, 0}, {2, 1}, ids);
    EXPECT_EQ(ids, QList<int>({id(1, 0), id(1, 1), id(2, 0), id(2, 1)}));
    // A lower bound above the upper one in a single dimension, here 1 against 0 along x, makes the
    // whole box empty.
    index.getBoxGridIds({1, 0}, {0, 1}, ids);
    EXPECT_TRUE(ids.isEmpty());
}

TEST(BucketIndexKinds, NamesAndCapabilities)
{
    // Type names are matched without regard to case, and an unknown name gives -1. Capability
    // names are case-sensitive, as "nearestnode" shows further down.
    EXPECT_EQ(OvpMmBucketIndex::strToBucketType("Gauss"), 2);
    EXPECT_EQ(OvpMmBucketIndex::strToBucketType("CELL"), 1);
    EXPECT_EQ(OvpMmBucketIndex::strToBucketType("nodes"), -1);
    EXPECT_EQ(OvpMmBucketIndex::bucketTypeToStr(0), "node");
    EXPECT_TRUE(OvpMmBucketIndex::bucketTypeToStr(3).isEmpty());
    auto mesh = quadMesh(2, 2);
    OvpMmNodeBucketIndex node(nullptr, mesh.get(), testLogger(), {});
    OvpMmCellBucketIndex cell(nullptr, mesh.get(), testLogger(), {});
    OvpMmGaussBucketIndex gauss(nullptr, mesh.get(), testLogger(), {});
    EXPECT_TRUE(node.hasCapability("nearestNode"));
    EXPECT_FALSE(node.hasCapability("nearestnode"));
    EXPECT_FALSE(cell.hasCapability("nearestNode"));
    EXPECT_TRUE(cell.hasCapability("containingCell"));
    EXPECT_TRUE(gauss.hasCapability("nearestGauss"));
    EXPECT_EQ(node.numReferences(), 9);
    // The cell index stores one reference for each pair of cell and node: 4 cells of 4 nodes give
    // 16, although the mesh has only 9 nodes.
    EXPECT_EQ(cell.numReferences(), 16);
    EXPECT_EQ(gauss.numReferences(), 4 * mesh->elementIntegrationRule(OV_QUAD4, 0)->numPoints());
}

// ---------------------------------------------------------------- construction

TEST(BucketConstruction, EleventhNodeRefinesOnce)
{
    // One starting cell per dimension would be degenerate: 2 x 2 cells, ten
    // nodes in the lower left cell on both sides of its middle along x.
    OvTestMesh mesh(2);
    // Each pass adds one node on the left, x from 0.5 to 0.9, and one on the right, x from 3.5 to
    // 3.9. Halving the cell along x parts the two groups evenly.
    for (int i = 0; i < 5; ++i) {
        mesh.addNode(0.5 + 0.1 * i, 1.0);
        mesh.addNode(3.5 + 0.1 * i, 2.0);
    }
    mesh.addNode(0.6, 1.5);
    mesh.addNode(10.0, 10.0);  // spans the box; the last node
    // Covers the nodes 0 to 10 only. Node 11 is not indexed, but it still stretches the box, which
    // is taken from the whole mesh; without it the starting cells would be much smaller and the
    // ten nodes would not share one.
    QVector<int> first(11);
    std::iota(first.begin(), first.end(), 0);
    mesh.addNodeSet("first", first);
    OvpMmNodeBucketIndex index(nullptr, &mesh, testLogger(),
                               opts({{"gridStartingSize", 2}, {"nodeSet", "first"}}));
    // Cells of 5.225 x 4.95: the ten fill cell (0, 0), the eleventh halves x.
    EXPECT_EQ(index.getGridSize(0), 4);
    EXPECT_EQ(index.getGridSize(1), 2);
    // The 2 x 2 starting cells have four buckets, and the refinement adds one for the new half of
    // the overflowing cell.
    EXPECT_EQ(index.numBuckets(), 5);
    const auto& fresh = index.bucket(4);
    EXPECT_EQ(fresh.getNumberOfStoredReferences(), 6);  // the five at x < 2.625 and the eleventh
    EXPECT_EQ(index.bucket(0).getNumberOfStoredReferences(), 5);
    EXPECT_FALSE(index.bucket(0).isShared());
    // Halving x doubles the cells of the whole grid, but only the overflowing bucket is split. The
    // others go on serving both halves of their old cell until they fill up themselves.
    EXPECT_TRUE(index.bucket(1).isShared());
    expectInvariants(index);
}

TEST(BucketConstruction, SharedBucketSplitsAndFullBucketsGrow)
{
    // 2 x 2 cells of 5.5 over [-0.5, 10.5]^2, capacity 2. Node 3 overflows
    // cell (0, 0): x is halved once, bucket 4 takes node 3, bucket 1 now
    // serves the cells (2, 0) and (3, 0). Nodes 4 and 5 fill it in (2, 0);
    // node 6 in (3, 0) splits it: bucket 5 serves (3, 0) alone.
    OvTestMesh mesh(2);
    // The order of this list is the order of the node numbers, and the scenario above depends on
    // it. Swapping or inserting points changes which bucket overflows first.
    for (const auto& x : std::vector<std::pair<double, double>>{{0, 0}, {10, 10}, {1, 1}, {4, 1}, {7, 1}, {7.2, 1},
                                                                {10, 1}})
        mesh.addNode(x.first, x.second);
    OvpMmNodeBucketIndex index(nullptr, &mesh, testLogger(), opts({{"gridStartingSize", 2}, {"capacity", 2}}));
    EXPECT_EQ(index.numReferences(), 7);
    EXPECT_EQ(index.getGridSize(0), 4);
    EXPECT_EQ(index.getGridSize(1), 2);
    // Four starting buckets, one from the refinement caused by node 3 and one from the split
    // caused by node 6. The split leaves the grid at 4 x 2, since bucket 1 already served two
    // cells.
    ASSERT_EQ(index.numBuckets(), 6);
    EXPECT_EQ(index.bucket(4).getReferenceList().first().value(), 3);
    EXPECT_EQ(index.bucket(1).gridCells(), QList<int>({2}));
    EXPECT_EQ(index.bucket(1).getNumberOfStoredReferences(), 2);
    EXPECT_EQ(index.bucket(5).gridCells(), QList<int>({3}));
    EXPECT_EQ(index.bucket(5).getReferenceList().first().value(), 6);
    // Bucket 2 never filled, so it still serves both halves of the starting cell (0, 1).
    EXPECT_TRUE(index.bucket(2).isShared());
    expectInvariants(index);

    // nRefineMax 0: a full unshared bucket grows at once.
    OvpMmNodeBucketIndex flat(nullptr, &mesh, testLogger(),
                              opts({{"gridStartingSize", 1}, {"capacity", 3}, {"nRefineMax", 0}}));
    EXPECT_EQ(flat.numBuckets(), 1);
    EXPECT_EQ(flat.numReferences(), 7);
    // The capacity doubles when the bucket is full: 3 becomes 6 at the fourth node and 12 at the
    // seventh.
    EXPECT_EQ(flat.bucket(0).capacity(), 12);
    expectInvariants(flat);
}

TEST(BucketConstruction, InvariantsAfterEveryInsertion)
{
    auto mesh = cloud(2, 60, 3);
    // Indexing the first k nodes shows the state after k insertions, so the smallest failing k
    // points at the insertion that broke a rule. The box comes from all 60 nodes, so the starting
    // grid is the same for every k.
    for (int k = 1; k <= 60; ++k) {
        QVector<int> nodes(k);
        std::iota(nodes.begin(), nodes.end(), 0);
        const QString name = QString::number(k);
        mesh->addNodeSet(name, nodes);
        OvpMmNodeBucketIndex index(nullptr, mesh.get(), testLogger(),
                                   opts({{"capacity", 2}, {"nodeSet", name}, {"gridStartingSize", 2}}));
        SCOPED_TRACE(k);
        EXPECT_EQ(index.numReferences(), k);
        expectInvariants(index);
    }
}

TEST(BucketConstruction, CellsAroundOneNodeAreAllKept)
{
    // 24 tet4 around the node 0: the node, a ring of 12 points at z = +-1.
    OvTestMesh mesh(3);
    mesh.addNode(0, 0, 0);
    const int top = mesh.addNode(0, 0, 1);
    const int bottom = mesh.addNode(0, 0, -1);
    QVector<int> ring;
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * M_PI * i / 12;
        ring.append(mesh.addNode(std::cos(a), std::sin(a), 0));
    }
    for (int i = 0; i < 12; ++i) {
        // The modulo closes the ring: after node 11 of the ring comes node 0 again.
        const int a = ring[i], b = ring[(i + 1) % 12];
        mesh.addCell(OV_TET4, {0, a, b, top});
        // a and b are swapped against the upper tet, because the apex lies on the other side of
        // the ring. Both tets then have the same orientation.
        mesh.addCell(OV_TET4, {0, b, a, bottom});
    }
    OvpMmCellBucketIndex index(nullptr, &mesh, testLogger(), {});
    // 24 tets with 4 nodes each. The center node accounts for 24 of these references at a single
    // position, which no refinement can spread over several cells.
    EXPECT_EQ(index.numReferences(), 96);
    // Bounds the grid at 1048576 cells, so a build that kept halving because of the center node
    // would fail here.
    EXPECT_LE(index.numGridCells(), 1 << 20);
    expectInvariants(index);
    arma::vec c(3);
    for (int i = 0; i < mesh.numCells(); ++i) {
        // The centroid of each tet finds that tet.
        c.zeros();
        for (int k = 0; k < 4; ++k) {
            const auto x = coordsOf(mesh, mesh.cell(i)->nodeIndex(k));
            for (int d = 0; d < 3; ++d)
                c[d] += x[d] / 4;
        }
        EXPECT_EQ(index.getContainingCell(c), mesh.cell(i)) << "cell " << i;
    }
    double d2 = 0;
    // The center is referenced by all 24 tets, yet the answer is the node number itself, at
    // squared distance 0.01 * 0.01 = 1e-4.
    EXPECT_EQ(index.getClosestNode(pt({0.01, 0.0, 0.0}), d2), 0);
    EXPECT_NEAR(d2, 1e-4, 1e-15);
}

TEST(BucketConstruction, FlatAndEmptyMeshes)
{
    // All z are 0, so the box has no length of its own along z. It is padded by 5% of the longest
    // length, 0.05 * 7 = 0.35 on each side, which keeps the cells from having zero thickness.
    OvTestMesh planar(3);
    for (int i = 0; i < 50; ++i)
        planar.addNode(i % 7, i / 7, 0.0);
    OvpMmNodeBucketIndex flat(nullptr, &planar, testLogger(), {});
    EXPECT_NEAR(flat.boxMin()[2], -0.05 * 7, 3.5e-13);  // the longest length is 7 (y)
    EXPECT_NEAR(flat.boxMax()[2], 0.05 * 7, 3.5e-13);
    double d2 = 0;
    // The nearest grid point to (2.2, 3.1) is (2, 3), which is node 3 * 7 + 2 = 23.
    EXPECT_EQ(flat.getClosestNode(pt({2.2, 3.1, 0.0}), d2), 23);
    EXPECT_FALSE(flat.isOutsideOfDomain(pt({2.0, 3.0, 0.0})));

    OvTestMesh empty(2);
    OvpMmNodeBucketIndex none(nullptr, &empty, testLogger(), opts({{"gridStartingSize", 3}}));
    // A mesh without nodes still builds, over a default box from -1 to 1. Searches then answer
    // with -1 and the largest double, or with emptied lists, and need no special case in the
    // caller.
    ASSERT_TRUE(none.isBuilt());
    EXPECT_NEAR(none.boxMin()[0], -1.0, 1e-12);
    EXPECT_NEAR(none.boxMax()[1], 1.0, 1e-12);
    EXPECT_EQ(none.getClosestNode(pt({0.3, 0.2}), d2), -1);
    EXPECT_EQ(d2, std::numeric_limits<double>::max());
    // The lists start with stale entries so that the test can see them being cleared.
    QList<int> nodes{4};
    QList<double> dist{1.0};
    none.getClosestNodes(pt({0.3, 0.2}), 3, nodes, dist);
    EXPECT_TRUE(nodes.isEmpty() && dist.isEmpty());

    OvpMmGaussBucketIndex gauss(nullptr, &empty, testLogger(), {});
    EXPECT_EQ(gauss.getClosestGaussPoint(pt({0, 0}), d2), Pair(-1, -1));
    OvpMmCellBucketIndex cells(nullptr, &empty, testLogger(), {});
    EXPECT_EQ(cells.getClosestNode(pt({0, 0}), d2), -1);
    EXPECT_EQ(cells.getContainingCell(pt({0, 0})), nullptr);
}

TEST(BucketConstruction, FiltersAndActiveCells)
{
    OvLogInit();
    QStringList lines;
    // From here log lines go into the local list. The redirection has to be switched off before
    // the list goes out of scope, so the checks in between are EXPECT: a failing ASSERT would
    // return past the reset.
    OvSetStringListLogging(true, &lines);
    auto mesh = quadMesh(3, 1);
    mesh->addGroup("left", {0});
    mesh->addNodeSet("ends", {0, 3});
    mesh->cell(2)->setActive(false);
    // Cell 2 is inactive, so the default indexes 2 cells of 4 nodes, 8 references. With activeOnly
    // off it is 12, and the group "left" with its one cell gives 4. An unknown group is ignored
    // with a warning, leaving the default 8.
    struct Case {
        QVariantMap options;
        int cellRefs;
    } cases[] = {{{}, 8}, {opts({{"activeOnly", false}}), 12}, {opts({{"cellGroup", "left"}}), 4},
                 {opts({{"cellGroup", "nowhere"}}), 8}};
    for (const Case& c : cases) {
        OvpMmCellBucketIndex cells(nullptr, mesh.get(), testLogger(), c.options);
        EXPECT_EQ(cells.numReferences(), c.cellRefs);
        OvpMmGaussBucketIndex gauss(nullptr, mesh.get(), testLogger(), c.options);
        // The same filters apply to Gauss points: c.cellRefs / 4 is the number of cells kept, each
        // with the points of its rule.
        EXPECT_EQ(gauss.numReferences(), c.cellRefs / 4 * mesh->elementIntegrationRule(OV_QUAD4, 0)->numPoints());
    }
    OvpMmCellBucketIndex left(nullptr, mesh.get(), testLogger(), opts({{"cellGroup", "left"}}));
    EXPECT_EQ(left.getContainingCell(pt({1.5, 0.5})), nullptr);  // not indexed
    EXPECT_EQ(left.getContainingCell(pt({0.5, 0.5})), mesh->cell(0));
    OvpMmNodeBucketIndex ends(nullptr, mesh.get(), testLogger(), opts({{"nodeSet", "ends"}}));
    EXPECT_EQ(ends.numReferences(), 2);
    double d2 = 0;
    // Only the nodes at x = 0 and x = 3 are indexed. Node 1 at x = 1 is closer to 1.2 but not in
    // the set, so node 0 wins with 1.44 against 3.24.
    EXPECT_EQ(ends.getClosestNode(pt({1.2, 0.0}), d2), 0);
    OvpMmNodeBucketIndex all(nullptr, mesh.get(), testLogger(), opts({{"nodeSet", "none"}}));
    EXPECT_EQ(all.numReferences(), 8);
    OvSetStringListLogging(false, nullptr);
    const QString log = lines.join('\n');
    EXPECT_TRUE(log.contains("Spatial index: Unknown cell group 'nowhere' while loading 'anonymousBI' spatial index. "
                             "The requested filter will be ignored."))
        << qPrintable(log);
    EXPECT_TRUE(log.contains("Spatial index: Unknown node set 'none' while loading 'anonymousBI' spatial index."));
    EXPECT_EQ(log.count("Unknown cell group"), 2);  // the cell and the Gauss index of that case
}

TEST(BucketConstruction, ValueRangesAreRefused)
{
    auto mesh = quadMesh(2, 2);
    // ruleSet counts from 1, so 0 is refused, and 2 is past the single rule set available. A
    // starting size of 50000 would need 2.5e9 cells in 2D, more than an int can number.
    struct Case {
        const char* key;
        QVariant value;
    } cases[] = {{"capacity", 0}, {"gridStartingSize", 0}, {"nRefineMax", -1}, {"ruleSet", 2},
                 {"ruleSet", 0}, {"gridStartingSize", 50000},
                 // what is no integer within int, rather than read as 0 or wrapped
                 {"nRefineMax", QStringLiteral("x")}, {"nRefineMax", QVariantMap()}, {"capacity", true},
                 {"capacity", std::nan("")}, {"capacity", HUGE_VAL}, {"capacity", 1e300},
                 {"capacity", 2147483648.0}, {"ruleSet", 4294967298.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        OvpMmGaussBucketIndex index(nullptr, mesh.get(), testLogger(), opts({{c.key, c.value}}));
        // A refused option does not throw. The constructor finishes, and the caller has to ask
        // isBuilt() before using the index; the error names only the offending key.
        EXPECT_FALSE(index.isBuilt());
        EXPECT_EQ(index.buildError(), QStringLiteral("Spatial index: Invalid value for '%1' while loading "
                                                     "'anonymousBI' spatial index.")
                                          .arg(c.key));
    }
    OvpMmGaussBucketIndex fine(nullptr, mesh.get(), testLogger(), opts({{"ruleSet", 1}}));
    EXPECT_TRUE(fine.isBuilt());
}

// -------------------------------------------------------------------- searches

TEST(BucketSearch, AgreesWithBruteForce)
{
    std::mt19937 gen(7);
    // The range reaches 3 beyond the cloud on both sides, so many queries start outside the box
    // and the searches have to work from a clamped cell.
    std::uniform_real_distribution<double> q(-3.0, 13.0);
    for (int dim : {2, 3})
        for (int capacity : {1, 2, 10})
            for (int refine : {0, 4}) {
                SCOPED_TRACE(testing::Message() << dim << "D capacity " << capacity << " nRefineMax " << refine);
                auto mesh = cloud(dim, 300, unsigned(dim * 100 + capacity + refine));
                OvpMmNodeBucketIndex index(nullptr, mesh.get(), testLogger(),
                                           opts({{"capacity", capacity}, {"nRefineMax", refine}}));
                ASSERT_EQ(index.numReferences(), 300);
                expectInvariants(index);
                for (int k = 0; k < 40; ++k) {
                    arma::vec p(dim);
                    for (int d = 0; d < dim; ++d)
                        p[d] = k % 4 == 0 ? 4.005 : q(gen);  // in the cluster, or anywhere (outside too)
                    const Brute b = brute(*mesh, p);
                    double d2 = -1;
                    const int node = index.getClosestNode(p, d2);
                    // Compared exactly, so the index has to compute the squared distance with the
                    // same rounding as sqDist(). The node itself is checked by its distance, as
                    // one of several coincident nodes may be returned.
                    EXPECT_EQ(d2, b.nearest);
                    EXPECT_EQ(sqDist(p, coordsOf(*mesh, node)), b.nearest);

                    QList<int> nodes;
                    QList<double> dist;
                    // Runs from 1 to 40 over the queries. It goes beyond the largest capacity of
                    // 10, so a search has to collect from several buckets or from one that has
                    // grown.
                    const int count = 1 + k % 70;
                    index.getClosestNodes(p, count, nodes, dist);
                    ASSERT_EQ(dist.size(), count);
                    ASSERT_EQ(nodes.size(), count);
                    for (int i = 0; i < count; ++i) {
                        EXPECT_EQ(dist[i], b.all[i]);
                        EXPECT_EQ(sqDist(p, coordsOf(*mesh, nodes[i])), dist[i]);
                    }
                    const double radius = 0.5 + (k % 5);
                    // The type of the third argument picks the search: an int is a count, a double
                    // is a radius. Passing 1 in place of 1.0 silently asks a different question.
                    index.getClosestNodes(p, radius, nodes, dist);
                    // Counts the nodes with squared distance up to and including the squared
                    // radius. The index also accepts a tiny margin above it, which this count
                    // leaves out.
                    const auto inside = std::upper_bound(b.all.begin(), b.all.end(), radius * radius) - b.all.begin();
                    ASSERT_EQ(dist.size(), inside);
                    for (int i = 0; i < dist.size(); ++i)
                        EXPECT_EQ(dist[i], b.all[i]);
                    QList<int> sorted = nodes;
                    std::sort(sorted.begin(), sorted.end());
                    // std::unique returns the end only if no neighbors are equal, so a node
                    // reported twice, for instance from a bucket visited through two of its cells,
                    // fails here.
                    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
                }
            }
}

TEST(BucketSearch, RadiusToleranceTiesAndFreshLists)
{
    OvTestMesh mesh(2);
    mesh.addNode(0, 0);
    mesh.addNode(2, 0);
    mesh.addNode(1 + std::sqrt(1 + 5e-9), 0.5);  // placeholder, moved below
    mesh.addNode(5, 5);
    // Node 2 at squared distance 1 + 5e-9 from (1, 0), node 3 at 1 + 2e-8.
    mesh.setCoord(2, 0, 1.0);
    mesh.setCoord(2, 1, std::sqrt(1 + 5e-9));
    mesh.setCoord(3, 0, 1.0);
    mesh.setCoord(3, 1, -std::sqrt(1 + 2e-8));
    OvpMmNodeBucketIndex index(nullptr, &mesh, testLogger(), opts({{"gridStartingSize", 1}}));
    QList<int> nodes;
    QList<double> dist;
    // The radius search accepts squared distances slightly above the squared radius: 1 + 5e-9 for
    // node 2 is in, 1 + 2e-8 for node 3 is out.
    index.getClosestNodes(pt({1.0, 0.0}), 1.0, nodes, dist);
    // Nodes 0 and 1 tie at 1: the later examined first.
    EXPECT_EQ(nodes, QList<int>({1, 0, 2}));
    EXPECT_EQ(dist[0], 1.0);
    EXPECT_NEAR(dist[2], 1 + 5e-9, 1e-15);

    double d2 = 0;
    EXPECT_EQ(index.getClosestNode(pt({1.0, 0.0}), d2), 0);  // the first candidate wins a tie
    // On the same tie a list of one gives node 1, where getClosestNode() gives node 0. Callers
    // must not expect the two searches to name the same node when distances are equal.
    index.getClosestNodes(pt({1.0, 0.0}), 1, nodes, dist);
    EXPECT_EQ(nodes, QList<int>({1}));

    // Counts above the node count, 0, and a negative radius give fresh lists.
    index.getClosestNodes(pt({0.0, 0.0}), 9, nodes, dist);
    EXPECT_EQ(nodes.size(), 4);
    EXPECT_EQ(nodes[0], 0);
    // bad is an int, so this takes the overload with a count; the negative radius is tried
    // separately below with -1.0.
    for (int bad : {0, -2}) {
        nodes = {7};
        dist = {7.0};
        index.getClosestNodes(pt({0.0, 0.0}), bad, nodes, dist);
        EXPECT_TRUE(nodes.isEmpty() && dist.isEmpty());
    }
    nodes = {7};
    dist = {7.0};
    index.getClosestNodes(pt({0.0, 0.0}), -1.0, nodes, dist);
    EXPECT_TRUE(nodes.isEmpty() && dist.isEmpty());
    // Radius 0 is valid and finds the node lying exactly on the point.
    index.getClosestNodes(pt({0.0, 0.0}), 0.0, nodes, dist);
    EXPECT_EQ(nodes, QList<int>({0}));
}

TEST(BucketSearch, UnansweredQueriesWarn)
{
    OvLogInit();
    QStringList lines;
    OvSetStringListLogging(true, &lines);
    auto mesh = quadMesh(2, 2);
    OvpMmNodeBucketIndex node(nullptr, mesh.get(), testLogger(), {});
    OvpMmCellBucketIndex cell(nullptr, mesh.get(), testLogger(), {});
    OvpMmGaussBucketIndex gauss(nullptr, mesh.get(), testLogger(), {});
    const arma::vec p = pt({0.5, 0.5});
    // d2 and the lists start with recognizable values, so that the test can show an unsupported
    // query leaves them alone.
    double d2 = 3.0;
    QList<int> nodes{5};
    QList<double> dist{5.0};
    QList<Pair> points{{5, 5}};
    EXPECT_EQ(gauss.getClosestNode(p, d2), -1);
    EXPECT_EQ(d2, 3.0);
    EXPECT_EQ(node.getContainingCell(p), nullptr);
    // An unsupported query returns (0, 0), while a Gauss index without points returns (-1, -1). As
    // (0, 0) also names a real cell and point, callers should ask hasCapability() first.
    EXPECT_EQ(cell.getClosestGaussPoint(p, d2), Pair(0, 0));
    cell.getClosestNodes(p, 2, nodes, dist);
    node.getClosestGaussPoints(p, 1.0, points, dist);
    // Supported searches always hand back fresh lists; here the old entries stay, so a caller that
    // ignores the warning would read the previous result.
    EXPECT_EQ(nodes, QList<int>({5}));
    EXPECT_EQ(points, QList<Pair>({{5, 5}}));
    OvSetStringListLogging(false, nullptr);
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("getClosestNode() method is not supported by 'gauss' bucket type.")) << qPrintable(all);
    EXPECT_TRUE(all.contains("getContainingCell() method is not supported for this bucket type."));
    EXPECT_TRUE(all.contains("getClosestGaussPoint() method is not supported by 'cell' bucket type."));
    EXPECT_TRUE(all.contains("getClosestNodes() method is not supported by 'cell' bucket type."));
    EXPECT_TRUE(all.contains("getClosestGaussPoints() method is not supported by 'node' bucket type."));
}

TEST(BucketSearch, ContainingCellOnSharedEdgeAndOutside)
{
    OvTestMesh mesh(2);
    mesh.addNode(0, 0);
    mesh.addNode(1, 0);
    mesh.addNode(1, 1);
    mesh.addNode(0, 1);
    mesh.addCell(OV_TRI3, {0, 1, 2});
    mesh.addCell(OV_TRI3, {0, 2, 3});
    OvpMmCellBucketIndex index(nullptr, &mesh, testLogger(), {});
    EXPECT_EQ(index.getContainingCell(pt({0.8, 0.2})), mesh.cell(0));
    EXPECT_EQ(index.getContainingCell(pt({0.2, 0.8})), mesh.cell(1));
    // The point lies on the diagonal shared by both triangles. Either is right, and which one
    // comes back depends on the order of the search.
    const OvCell* onEdge = index.getContainingCell(pt({0.5, 0.5}));
    EXPECT_TRUE(onEdge == mesh.cell(0) || onEdge == mesh.cell(1));
    // The box reaches to 1.05, so this point has a grid cell with candidates, and the test inside
    // each triangle has to reject it. The next point is already outside the box.
    EXPECT_EQ(index.getContainingCell(pt({1.04, 0.5})), nullptr);  // in the box margin
    EXPECT_EQ(index.getContainingCell(pt({3.0, 0.5})), nullptr);
}

TEST(BucketSearch, GaussPointsAgreeWithBruteForce)
{
    auto mesh = quadMesh(5, 4);
    OvpMmGaussBucketIndex index(nullptr, mesh.get(), testLogger(), opts({{"capacity", 3}}));
    expectInvariants(index);
    std::vector<std::pair<double, Pair>> all;
    // The accessor is shared by the coordinate objects in the loop, which receive only a raw
    // pointer, so it has to outlive them.
    std::unique_ptr<OvValueAccessor> acc(mesh->coordAccessor());
    const arma::vec p = pt({2.3, 1.1});
    arma::vec x;
    for (int c = 0; c < mesh->numCells(); ++c) {
        OvMultiGaussCoordinates g(mesh.get(), 0, acc.get());
        g.setElement(static_cast<const OvElement*>(mesh->cell(c)));
        for (int i = 0; i < g.numPoints(); ++i) {
            g.coord(i, x);
            // A Gauss point is named by its cell and its number within that cell, the same pair
            // the index returns.
            all.push_back({sqDist(p, {x[0], x[1]}), Pair(c, i)});
        }
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(index.numReferences(), int(all.size()));
    double d2 = 0;
    const Pair nearest = index.getClosestGaussPoint(p, d2);
    EXPECT_EQ(d2, all[0].first);
    EXPECT_EQ(nearest, all[0].second);
    QList<Pair> points;
    QList<double> dist;
    index.getClosestGaussPoints(p, 50, points, dist);
    ASSERT_EQ(points.size(), 50);
    // Only distances are compared, as points at equal distance may come in a different order from
    // the index than from the sort.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(dist[i], all[i].first);
    index.getClosestGaussPoints(p, 500, points, dist);
    EXPECT_EQ(points.size(), int(all.size()));
}

TEST(BucketSearch, NearestQueriesAllocateNothing)
{
    auto mesh = cloud(3, 2000, 13);
    OvpMmNodeBucketIndex nodes(nullptr, mesh.get(), testLogger(), opts({{"capacity", 2}}));
    auto quads = quadMesh(6, 6);
    OvpMmCellBucketIndex cells(nullptr, quads.get(), testLogger(), {});
    OvpMmGaussBucketIndex gauss(nullptr, quads.get(), testLogger(), {});
    const arma::vec p = pt({3.3, 2.2, 5.1}), q = pt({2.5, 3.5});
    double d2 = 0;
    nodes.getClosestNode(p, d2);  // the first query sizes the thread's scratch
    gauss.getClosestGaussPoint(q, d2);
    cells.getClosestNode(q, d2);
    // Taken after one warm-up query of each kind and after the points were built. Anything in the
    // loop that allocates, even a trace message, would add to the difference.
    const long before = OvAllocationCount();
    for (int i = 0; i < 100; ++i) {
        nodes.getClosestNode(p, d2);
        gauss.getClosestGaussPoint(q, d2);
        cells.getClosestNode(q, d2);
    }
    EXPECT_EQ(OvAllocationCount() - before, 0);
}

// --------------------------------------------------------------------- threads

namespace {

// Queries of one slice of the points; results land in the task's own rows.
class QueryTask : public OvThreadTask
{
public:
    // The task owns none of what it is given: indices, points and output have to outlive the run.
    QueryTask(const OvSpatialIndex* cell, const OvSpatialIndex* gauss, const std::vector<arma::vec>* points, int first,
              int last, std::vector<std::array<double, 4>>* out)
        : _cell(cell), _gauss(gauss), _points(points), _first(first), _last(last), _out(out)
    {
    }
    OvThreadTaskResult run(const OvThread*) override
    {
        // These lists belong to one run, so tasks working at the same time share only the indices
        // and points, which they read.
        QList<QPair<int, int>> list;
        QList<double> dist;
        for (int i = _first; i < _last; ++i) {
            const arma::vec& p = (*_points)[i];
            double d2 = 0;
            const OvCell* c = _cell->getContainingCell(p);
            // The pair is packed into one number for the row: cell 12, point 3 becomes 1203. That
            // stays unique while a cell has fewer than 100 points.
            const QPair<int, int> g = _gauss->getClosestGaussPoint(p, d2);
            _gauss->getClosestGaussPoints(p, 5, list, dist);
            (*_out)[i] = {c ? double(c->id()) : -1.0, double(g.first * 100 + g.second), d2, dist.last()};
        }
        return OvTaskSuccess;
    }

private:
    const OvSpatialIndex* _cell;
    const OvSpatialIndex* _gauss;
    const std::vector<arma::vec>* _points;
    int _first, _last;
    // Must already have one row per point. A task assigns only rows _first to _last - 1 and never
    // resizes the vector, so tasks with separate ranges need no lock.
    std::vector<std::array<double, 4>>* _out;
};

}  // namespace

TEST(BucketThreads, ConcurrentQueriesMatchOneThread)
{
    // Indices built before the workers exist search in spare scratch slots.
    auto mesh = quadMesh(20, 20);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-1.0, 21.0);
    std::vector<arma::vec> points(4000);
    for (arma::vec& p : points)
        p = pt({u(gen), u(gen)});
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "built before the workers" : "built with the workers");
        std::unique_ptr<OvpMmCellBucketIndex> cell;
        std::unique_ptr<OvpMmGaussBucketIndex> gauss;
        const auto build = [&] {
            cell = std::make_unique<OvpMmCellBucketIndex>(nullptr, mesh.get(), testLogger(), opts({{"capacity", 4}}));
            gauss = std::make_unique<OvpMmGaussBucketIndex>(nullptr, mesh.get(), testLogger(), opts({{"capacity", 4}}));
        };
        if (before)
            build();
        // The processor count is set by hand to match the eight threads asked for, so the manager
        // is not given the count of the machine running the test.
        QtHardwareInfo hw;
        hw.numLogicalProcessors = 8;
        // Declared after the indices, so it is destroyed before them at the end of each pass.
        OvThreadManager manager(&hw, QVariant(8));
        if (!before)
            build();
        std::vector<std::array<double, 4>> serial(points.size()), parallel(points.size());
        // The reference result comes from the same task code, run directly on this thread over all
        // points. run() ignores its argument, so a null thread is fine.
        QueryTask(cell.get(), gauss.get(), &points, 0, int(points.size()), &serial).run(nullptr);
        // 32 tasks of 125 points cover the 4000 exactly, without overlap. A change to the number
        // of points has to change these numbers too.
        for (int t = 0; t < 32; ++t)
            manager.addTask(new QueryTask(cell.get(), gauss.get(), &points, t * 125, (t + 1) * 125, &parallel), 0);
        EXPECT_EQ(manager.runTasks(8), OvTaskSuccess);
        // Exact comparison of all four values per point, including the -1 for points outside the
        // mesh: the thread that answers must not affect even the last bit.
        EXPECT_EQ(serial, parallel);
    }
}
