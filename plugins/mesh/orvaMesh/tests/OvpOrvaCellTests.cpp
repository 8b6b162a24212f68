/*
 * Exercises the cell objects that the allocators make together with the storage they read from,
 * and records what the cells report back to their mesh. The fixture's build() has the storage make
 * room without an allocator and then calls the allocator itself, so a test controls the id, the
 * node offset and the node numbers. Every node entry it writes is the first number plus its
 * position, so an expected node index can be worked out from the offset. The table of hierarchical
 * orders is static and outlives a test, so the tests that need it reset it before registering
 * their pairs.
 */
#include "OvpCellAllocators.h"
#include "OvpCellMeshData.h"
#include "OvpOrvaCell.h"
#include "OvpMeshTestSupport.h"

#include "log/tests/OvLogTestFixture.h"
#include "mesh/tests/OvTestMesh.h"

#include <memory>
#include <vector>

namespace {

// Counts what cells tell their mesh.
class CountingMesh : public OvTestMesh
{
public:
    CountingMesh() : OvTestMesh(3, false, true) {}
    void activeCellUpdated(OvCellType type, bool active) override
    {
        // Appends rather than overwrites, so a repeated notification shows up in the size.
        activeCalls.push_back({type, active});
    }
    void ghostNodesUpdated(int ghosts, int total) override
    {
        lastGhosts = ghosts;
        lastTotal = total;
    }
    std::vector<std::pair<OvCellType, bool>> activeCalls;
    // -1 marks that no ghost notification has arrived yet.
    int lastGhosts = -1;
    int lastTotal = -1;
};

class CellTest : public OvLogTest
{
protected:
    // Reserves n cells of one type and lets the allocator make them, node
    // lists numbered from first.
    void build(OvpCellAllocator allocator, OvCellType type, int n, int first = 0)
    {
        int counts[OvpNumCellTypes] = {};
        counts[type] = n;
        // The per-type and total counts are raised before addCells(), which is then asked to make
        // room for the same n cells.
        storage._nCellsByType[type] = n;
        storage.increaseNumCells(n);
        // With a null allocator the cell pointers are left for the loop below to fill; the result
        // is the index of the first new cell, 0 in a fresh storage.
        ASSERT_EQ(storage.addCells(&mesh, counts, nullptr, {}), 0);
        const int nodes = OvCell::typeToNumNodes(type);
        for (int i = 0; i < n; ++i) {
            // Node lists lie back to back: cell 2 of a four-node type starts at offset 8.
            storage._cells[quint64(i)] = allocator(&mesh, storage._meshId, type, storage._hIndex, i, i * nodes);
            for (int k = 0; k < nodes; ++k)
                storage._cellNodes[quint64(i * nodes + k)] = first + i * nodes + k;
        }
    }
    OvCell* cell(int i) { return storage._cells[quint64(i)]; }

    // Declared before the storage, which takes its address: members are built in this order and
    // destroyed in reverse, so the mesh outlives the storage.
    CountingMesh mesh;
    CellStorage storage{&mesh};
};

}  // namespace

TEST_F(CellTest, AllocatorsMakeOnlyTheTypesTheirMeshHolds)
{
    // The type is a plain int, so the table can also hold numbers such as -1. The pairs of type
    // and order index matter together: hierarchical() refuses 34 with index 3 but makes 35 with
    // index 2.
    struct Case {
        OvpCellAllocator allocator;
        int type;
        int hIndex;
        bool made;
    } cases[] = {
        {CellAllocators::cell, OV_HEX8, -1, true},        {CellAllocators::cell, 16, -1, false},
        {CellAllocators::cell, 24, -1, false},            {CellAllocators::cell, 28, -1, false},
        {CellAllocators::ghostElement, 34, -1, false},    {CellAllocators::element, 37, -1, false},
        {CellAllocators::hierarchical, OV_HEX8, 0, false}, {CellAllocators::hierarchical, 34, 3, false},
        {CellAllocators::hierarchical, 35, 2, true},      {CellAllocators::cell, -1, -1, false},
        {CellAllocators::element, 38, -1, false},
    };
    for (const Case& c : cases) {
        // The caller owns what an allocator returns; the unique_ptr also copes with the null of a
        // refused type.
        std::unique_ptr<OvCell> made(c.allocator(&mesh, storage._meshId, c.type, c.hIndex, 0, 0));
        EXPECT_EQ(made != nullptr, c.made) << c.type << " " << c.hIndex;
    }
    std::unique_ptr<OvCell> element(CellAllocators::element(&mesh, storage._meshId, OV_TET10, -1, 0, 0));
    EXPECT_NE(dynamic_cast<OvElement*>(element.get()), nullptr);
    EXPECT_EQ(element->numNodes(), 10);
    EXPECT_EQ(element->type(), OV_TET10);
}

TEST_F(CellTest, IndexWordPacksMeshIdAndActiveFlag)
{
    // 0x0FFFFFFF is 28 one-bits, or 268435455. Reading it back beside mesh id 7 shows that neither
    // field spills into the other.
    std::unique_ptr<OvCell> last(CellAllocators::cell(&mesh, 7, OV_QUAD4, -1, 0x0FFFFFFF, 0));
    EXPECT_EQ(last->id(), 268435455);
    EXPECT_EQ(last->meshIndex(), 7);

    build(CellAllocators::cell, OV_TRI3, 1);
    OvCell* c = cell(0);
    EXPECT_TRUE(c->isActive());
    EXPECT_EQ(c->mesh(), &mesh);
    // The new cell is active already, so this must not notify the mesh; of the two calls with
    // false below, the first alone changes the state and is reported.
    c->setActive(true);
    EXPECT_TRUE(mesh.activeCalls.empty());
    c->setActive(false);
    c->setActive(false);
    ASSERT_EQ(mesh.activeCalls.size(), 1u);
    EXPECT_EQ(mesh.activeCalls[0], std::make_pair(OV_TRI3, false));
    // Mesh id kept, inactive flag kept.
    c->replaceCellId(5, true);
    EXPECT_EQ(c->id(), 5);
    EXPECT_EQ(c->meshIndex(), storage._meshId);
    EXPECT_FALSE(c->isActive());
    // Without the keep argument the cell becomes active again, although it was switched off above.
    c->replaceCellId(6, false);
    EXPECT_TRUE(c->isActive());
}

TEST_F(CellTest, GhostNodesFollowTheNodeList)
{
    // Three ghosts give the indices 0 to 2, which is why adding ghost 3 below yields -1.
    for (int i = 0; i < 3; ++i)
        mesh.addGhost();
    build(CellAllocators::ghostCell, OV_HEX20, 1, 100);
    OvCell* c = cell(0);
    EXPECT_EQ(c->numGhostNodes(), 0);
    // A hex20 has its own nodes at local indices 0 to 19, so the first ghost gets 20 and the total
    // becomes 21.
    EXPECT_EQ(c->addGhostNode(2), 20);
    EXPECT_EQ(mesh.lastGhosts, 1);
    EXPECT_EQ(mesh.lastTotal, 21);
    // An index that carries the ghost flag already is accepted like a plain one.
    EXPECT_EQ(c->addGhostNode(OvMesh::setGhostFlag(0)), 21);
    EXPECT_EQ(c->addGhostNode(3), -1);
    EXPECT_EQ(c->addGhostNode(1), 22);

    // Room for 20 own nodes and three ghosts; -7 shows which entries nodes() left untouched.
    std::vector<int> out(23, -7);
    c->nodes(out.data(), false);
    EXPECT_EQ(out[19], 119);
    EXPECT_EQ(out[20], -7);
    c->nodes(out.data(), true);
    EXPECT_EQ(out[20], OvMesh::setGhostFlag(2));
    EXPECT_EQ(c->nodeIndex(20), OvMesh::setGhostFlag(2));

    // The ghosts are 2, 0, 1 at local indices 20 to 22. Removing 20 closes the gap, so ghost 0
    // moves from 21 to 20.
    c->removeGhostNode(20);
    EXPECT_EQ(c->numGhostNodes(), 2);
    EXPECT_EQ(c->nodeIndex(20), OvMesh::setGhostFlag(0));
    c->removeGhostNode(21);
    EXPECT_EQ(c->numGhostNodes(), 1);
    // Entries are taken over as given: the 9 has no ghost flag and is read back without one.
    const int replaced[2] = {OvMesh::setGhostFlag(1), 9};
    c->replaceGhostNodes(replaced, 2);
    EXPECT_EQ(c->nodeIndex(21), 9);
}

TEST_F(CellTest, NodesAndPropertiesComeFromTheStorage)
{
    // Three property sets mean three entries per cell, and they must be in place before build()
    // has the storage sized. Property 1 of cell 4 is then at 4 * 3 + 1 = 13, and property 2 of
    // cell 2 at 2 * 3 + 2 = 8.
    storage._propSets = {nullptr, nullptr, nullptr};
    build(CellAllocators::element, OV_QUAD4, 5, 0);
    for (quint64 i = 0; i < storage._cellProperties.size(); ++i)
        storage._cellProperties[i] = int(i);
    EXPECT_EQ(cell(4)->propertyIndex(1), 13);
    const int props[3] = {7, 8, 9};
    ASSERT_TRUE(cell(2)->setProperties(props, 3));
    EXPECT_EQ(storage._cellProperties[8], 9);

    // Cells added later sit in the second block of the dual vectors.
    int counts[OvpNumCellTypes] = {};
    counts[OV_QUAD4] = 2;
    // Five cells exist, so the new ones are 5 and 6. Cell 6 is the second quad of the second
    // block, and its node 3 is at 4 + 3 there.
    ASSERT_EQ(storage.addCells(&mesh, counts, CellAllocators::element, {}), 5);
    ASSERT_GT(storage._cellNodes.second().size(), 0u);
    const int nodes[4] = {40, 41, 42, 43};
    ASSERT_TRUE(cell(6)->setNodes(nodes));
    EXPECT_EQ(storage._cellNodes.second()[4 + 3], 43);
    EXPECT_EQ(cell(6)->nodeIndex(3), 43);
}

TEST(HierarchicalCellTest, OrdersFollowTheRegistryPair)
{
    OvpCellMeshDataBase::resetHierarchicalOrders();
    // Each new pair gets the next index, so the third one, (4, 3), is at 2, the index handed to
    // the allocator below.
    OvpCellMeshDataBase::hierarchicalOrderIndex(1, 1);
    OvpCellMeshDataBase::hierarchicalOrderIndex(2, 1);
    ASSERT_EQ(OvpCellMeshDataBase::hierarchicalOrderIndex(4, 3), 2);
    OvTestMesh mesh(2);
    std::unique_ptr<OvCell> c(CellAllocators::hierarchical(&mesh, 0, 34, 2, 0, 0));
    auto* h = dynamic_cast<OvHElement*>(c.get());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->hPOrder(), 4);
    EXPECT_EQ(h->hQOrder(), 3);
    // The element looks its orders up at every call and keeps no copy, so a changed table entry
    // shows at once.
    OvpCellMeshDataBase::_hTable[2][0] = 5;
    EXPECT_EQ(h->hPOrder(), 5);
}

TEST_F(CellTest, StorageMovesNodeListsOfEveryCellKind)
{
    // Starts from an empty table, whatever pairs another test has left in it.
    OvpCellMeshDataBase::resetHierarchicalOrders();
    OvpCellMeshDataBase::hierarchicalOrderIndex(1, 1);
    ASSERT_EQ(OvpCellMeshDataBase::hierarchicalOrderIndex(2, 2), 1);
    // Four quads give 16 node entries, enough for the reads at offset 8 + 2 whichever type is
    // tried.
    build(CellAllocators::cell, OV_QUAD4, 4);
    struct Case {
        OvpCellKind kind;
        int type;
        int hIndex;
    } cases[] = {
        {OvpCellKind::Cell, OV_QUAD4, -1},         {OvpCellKind::GhostCell, OV_TRI3, -1},
        {OvpCellKind::Element, OV_HEX8, -1},       {OvpCellKind::GhostElement, OV_QUAD4, -1},
        {OvpCellKind::Hierarchical, 34, 1},
    };
    for (const Case& c : cases) {
        // The storage's kind and order index are set to match the cell, because
        // updateCellNodeOffset() gets just a base class pointer.
        storage._cellKind = c.kind;
        storage._hIndex = c.hIndex;
        std::unique_ptr<OvCell> made(CellAllocators::allocator(c.kind)(&mesh, storage._meshId, c.type, c.hIndex, 0, 0));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->nodeIndex(0), 0);
        // Node lists were numbered 0, 1, 2, ...: offset 8 starts at node 8.
        storage.updateCellNodeOffset(made.get(), 8);
        EXPECT_EQ(made->nodeIndex(0), 8) << int(c.kind);
        EXPECT_EQ(made->nodeIndex(2), 10) << int(c.kind);
    }
    // Back to the value that goes with cells that are not hierarchical.
    storage._hIndex = -1;
}

TEST_F(CellTest, CellMemoryCountsObjectsVectorsAndGhostLists)
{
    // A plain hex8 cell costs 56 bytes: object, pointer and 8 node entries.
    build(CellAllocators::cell, OV_HEX8, 10);
    // Of the 56 bytes, 8 * 4 are node entries and 8 the pointer, which leaves 16 for the object.
    EXPECT_EQ(storage.cellMemory(), 560u);

    CellStorage ghosts{&mesh};
    ghosts._ghostEnabled = true;
    ghosts._cellKind = OvpCellKind::GhostCell;
    int counts[OvpNumCellTypes] = {};
    counts[OV_QUAD4] = 2;
    ghosts._nCellsByType[OV_QUAD4] = 2;
    ghosts.increaseNumCells(2);
    ASSERT_EQ(ghosts.addCells(&mesh, counts, nullptr, {}), 0);
    for (int i = 0; i < 2; ++i)
        ghosts._cells[quint64(i)] = CellAllocators::ghostCell(&mesh, ghosts._meshId, OV_QUAD4, -1, i, 4 * i);
    const int list[5] = {1, 2, 3, 4, 5};
    ghosts._cells[1]->replaceGhostNodes(list, 5);
    const quint64 withoutLists = ghosts.cellMemory();
    ghosts._maxNumGhostNodes = 5;
    // The list of cell 1 adds 5 * 4 bytes; cell 0 has no ghosts and adds nothing.
    EXPECT_EQ(ghosts.cellMemory(), withoutLists + 20);
    // Per quad, 8 bytes for the pointer and 4 * 4 for the node entries come on top of the object.
    EXPECT_EQ(withoutLists, 2 * CellAllocators::cellSize(true) + 2 * (8 + 16));
}
