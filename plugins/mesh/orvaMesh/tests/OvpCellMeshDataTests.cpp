/*
 * Tests the cell storage and the static tables behind it: mesh slots, order pairs, cell arrays,
 * groups and the start of a topology structure. The storage tests first reserve cells as a loader
 * would, which sizes the arrays but leaves the cell pointers null. Later addCells calls create
 * cells through the allocator and either append the whole request or leave the storage unchanged.
 * The test allocator shares two file-level counters with the tests, so a chosen call can be made
 * to fail.
 */
#include "OvpCellMeshData.h"
#include "OvpMeshTestSupport.h"

#include "log/tests/OvLogTestFixture.h"
#include "mesh/tests/OvTestMesh.h"

#include <memory>
#include <vector>

namespace {

// Shared by all storage tests and reset in SetUp; allocated counts each call of the allocator,
// including the one that fails.
int allocated = 0;
int failAt = -1;

// Test cells; the failAt-th call (0-based) gives null.
OvCell* testAllocator(OvCellMesh* mesh, int, int type, int, int cellIndex, int)
{
    // Compares the count before raising it, so failAt = 2 makes the third call fail. With -1 no
    // call matches, as the count starts at 0.
    if (allocated++ == failAt)
        return nullptr;
    return new OvTestCell(static_cast<OvTestMesh*>(mesh), cellIndex, OvCellType(type),
                          QVector<int>(OvCell::typeToNumNodes(OvCellType(type))));
}

class CellStorageTest : public OvLogTest
{
protected:
    void SetUp() override
    {
        OvLogTest::SetUp();
        allocated = 0;
        failAt = -1;
    }
    // The loader's counting and reservation of n cells of one type.
    void reserve(OvCellType type, int n)
    {
        int counts[OvpNumCellTypes] = {};
        counts[type] = n;
        // The counters are set by hand because this first addCells call just sizes the arrays. The
        // cells stay null and the first index returned is 0.
        storage._nCellsByType[type] = storage._nActiveCellsByType[type] = n;
        storage.increaseNumCells(n);
        ASSERT_EQ(storage.addCells(&mesh, counts, testAllocator, {}), 0);
    }
    static std::vector<int> counts(std::initializer_list<std::pair<OvCellType, int>> entries)
    {
        std::vector<int> c(OvpNumCellTypes, 0);
        // A type listed twice keeps its last count; the numbers are not added up.
        for (const auto& e : entries)
            c[e.first] = e.second;
        return c;
    }

    // The storage is given the mesh's address, so the mesh is declared first and destroyed last.
    OvTestMesh mesh{2};
    CellStorage storage{&mesh};
};

}  // namespace

TEST(MeshRegistryTest, EightSlotsReusedWhenFreed)
{
    OvTestMesh mesh(2);
    std::vector<std::unique_ptr<CellStorage>> storages;
    for (int i = 0; i < 9; ++i)
        storages.emplace_back(new CellStorage(&mesh));
    // Slots are given out in order of construction. The ninth storage is still created, but with
    // id -1 because the table is full.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(storages[i]->_meshId, i);
    EXPECT_EQ(storages[8]->_meshId, -1);
    EXPECT_EQ(OvpCellMeshDataBase::meshData(5), storages[5].get());
    // Destroying a storage frees its slot, and as 3 is then the one free slot, the next storage
    // must get it.
    storages[3].reset();
    EXPECT_EQ(OvpCellMeshDataBase::mesh(3), nullptr);
    CellStorage again(&mesh);
    EXPECT_EQ(again._meshId, 3);
}

TEST(MeshRegistryTest, ThreeHierarchicalOrderPairs)
{
    // The table of pairs is static and would otherwise still hold entries from earlier use, so the
    // indices below would not be predictable.
    OvpCellMeshDataBase::resetHierarchicalOrders();
    const int a = OvpCellMeshDataBase::hierarchicalOrderIndex(2, 3);
    EXPECT_EQ(OvpCellMeshDataBase::hierarchicalOrderIndex(2, 3), a);
    EXPECT_GE(OvpCellMeshDataBase::hierarchicalOrderIndex(1, 1), 0);
    EXPECT_GE(OvpCellMeshDataBase::hierarchicalOrderIndex(4, 1), 0);
    // The pairs (2, 3), (1, 1) and (4, 1) fill the table, so a fourth is refused with -1, while a
    // pair already present is still found at its index.
    EXPECT_EQ(OvpCellMeshDataBase::hierarchicalOrderIndex(5, 5), -1);
    EXPECT_EQ(OvpCellMeshDataBase::hierarchicalOrderIndex(4, 1), 2);
    EXPECT_EQ(OvpCellMeshDataBase::hierarchicalPOrder(a), 2);
    EXPECT_EQ(OvpCellMeshDataBase::hierarchicalQOrder(a), 3);
    EXPECT_EQ(OvpCellMeshDataBase::hierarchicalPOrder(-1), 0);
}

TEST_F(CellStorageTest, FirstCallReservesLaterCallsAppendByType)
{
    reserve(OV_TRI3, 10);
    EXPECT_EQ(storage._nCells, 10);
    EXPECT_EQ(storage._cells.size(), 10u);
    EXPECT_EQ(storage._cells[9], nullptr);
    EXPECT_EQ(storage._cellNodes.size(), 30u);
    EXPECT_EQ(storage._maxNumNodes, 3);

    const std::vector<int> zero(OvpNumCellTypes, 0);
    // A request for no cells at all is answered with -1, not with the next free index, and changes
    // nothing.
    EXPECT_EQ(storage.addCells(&mesh, zero.data(), testAllocator, {}), -1);
    EXPECT_EQ(storage._nCells, 10);

    const std::vector<int> more = counts({{OV_QUAD4, 2}, {OV_TRI3, 1}});
    // Returns the index of the first new cell. Unlike in reserve(), the counters per type are now
    // raised by the storage itself, tri3 from 10 to 11.
    EXPECT_EQ(storage.addCells(&mesh, more.data(), testAllocator, {}), 10);
    EXPECT_EQ(storage._nCells, 13);
    EXPECT_EQ(storage._maxNumNodes, 4);
    EXPECT_EQ(storage._nCellsByType[OV_QUAD4], 2);
    EXPECT_EQ(storage._nActiveCellsByType[OV_TRI3], 11);
    // Grouped by type in ascending type order: quad4 (4) before tri3 (9).
    EXPECT_EQ(storage._cells[10]->type(), OV_QUAD4);
    EXPECT_EQ(storage._cells[12]->type(), OV_TRI3);
    // 10 tri3 take 30 entries, the two quad4 add 8 and the last tri3 adds 3.
    EXPECT_EQ(storage._cellNodes.size(), 30u + 8u + 3u);
}

TEST_F(CellStorageTest, FailingAllocatorLeavesEverythingAsItWas)
{
    reserve(OV_TRI3, 4);
    const auto before = std::make_tuple(storage._cells.size(), storage._cellNodes.size(),
                                        storage._cellProperties.size(), storage._nCells);
    // Lets two new quad4 cells be made and fails on the third, so the storage has to undo work
    // already done. Counting from allocated makes this independent of earlier calls.
    failAt = allocated + 2;
    const std::vector<int> more = counts({{OV_QUAD4, 5}});
    EXPECT_EQ(storage.addCells(&mesh, more.data(), testAllocator, {}), -1);
    EXPECT_EQ(std::make_tuple(storage._cells.size(), storage._cellNodes.size(), storage._cellProperties.size(),
                              storage._nCells),
              before);
}

TEST_F(CellStorageTest, ClearTakesTheGeneralPathAfterwards)
{
    reserve(OV_QUAD4, 3);
    const quint64 generation = storage.cellGeneration();
    storage.clear(&mesh);
    // The storage destroyed its cells: pointers to them are stale.
    EXPECT_EQ(storage.cellGeneration(), generation + 1);
    EXPECT_EQ(storage._nCells, 0);
    EXPECT_EQ(storage._maxNumNodes, 0);
    // No counters are set by hand here, and yet the cells exist afterwards: a cleared storage
    // creates cells at once instead of reserving room for them, again starting at index 0.
    const std::vector<int> more = counts({{OV_TRI3, 2}});
    EXPECT_EQ(storage.addCells(&mesh, more.data(), testAllocator, {}), 0);
    ASSERT_NE(storage._cells[1], nullptr);
}

TEST_F(CellStorageTest, CellAndNodeLimitsAreRefusedBeforeAnyGrowth)
{
    reserve(OV_TRI3, 1);
    // One cell is already present, so maxCells more exceeds the limit by one. For hex27, 27 *
    // 80000000 is 2160000000, above 2147483647.
    struct Case {
        OvCellType type;
        int count;
        const char* message;
    } cases[] = {
        {OV_QUAD4, OvpCellMeshDataBase::maxCells, "A mesh can contain at most 268435456 cells."},
        // 80 million hex27 cells fit the cell index but not 32-bit node offsets.
        {OV_HEX27, 80000000, "A mesh can contain at most 2147483647 cell node entries."},
    };
    for (const Case& c : cases) {
        const std::vector<int> more = counts({{c.type, c.count}});
        EXPECT_EQ(storage.addCells(&mesh, more.data(), testAllocator, {}), -1);
        EXPECT_TRUE(logged(c.message)) << c.message;
        EXPECT_EQ(storage._cells.size(), 1u);
    }
}

TEST_F(CellStorageTest, GroupsAndTheirMembers)
{
    // Group names are compared with case, so "Top" is a new group while the second "top" is
    // refused.
    EXPECT_EQ(storage.addCellGroup("top"), 0);
    EXPECT_EQ(storage.addCellGroup("top"), -1);
    EXPECT_EQ(storage.addCellGroup("Top"), 1);

    // Ranges include both ends: {5, 7} gives 5, 6, 7 and {9, 9} gives 9, while the reversed {8, 6}
    // adds nothing. Members stay in the order they were added, so the later 2 comes last.
    ASSERT_TRUE(storage.addCellsToGroup(0, QVector<QPair<int, int>>{{5, 7}, {9, 9}, {8, 6}}));
    ASSERT_TRUE(storage.addCellsToGroup(0, QVector<int>{2}));
    ASSERT_EQ(storage._cellGroupNum[0], 5);
    const std::vector<int> members(storage._cellGroupCells[0], storage._cellGroupCells[0] + 5);
    EXPECT_EQ(members, (std::vector<int>{5, 6, 7, 9, 2}));
    // A reversed range alone is no error; the call succeeds and the group stays empty.
    EXPECT_TRUE(storage.addCellsToGroup(1, QVector<QPair<int, int>>{{8, 6}}));
    EXPECT_EQ(storage._cellGroupNum[1], 0);

    ASSERT_TRUE(storage.addCellsToGroup(1, QVector<int>{1, 2, 3}));
    // 12 per group and 8 per member: groups of 5 and 3.
    EXPECT_EQ(storage.cellGroupsMemory(), 12u * 2 + 8u * 8);
}

TEST_F(CellStorageTest, TopologyNeedsAMeshOfThePlugin)
{
    // The test mesh does not lead the structure to this storage.
    reserve(OV_QUAD4, 2);
    // After the refusal neither the structure nor its query may be left behind.
    EXPECT_FALSE(storage.buildTopologyStructure(&mesh));
    EXPECT_EQ(storage._topology, nullptr);
    EXPECT_EQ(storage._topologyQuery, nullptr);
}
