/*
 * Saves a cell storage through a state dump and loads it back, into the same mesh, into a changed
 * one and from damaged data. A save registers the dump items, fills a control map together with
 * temporary buffers for cell types and ghost nodes, and then writes. A load checks the control map
 * first and reads the items afterwards. The tests compare cell pointers and the cell generation
 * around the load to tell whether cells were kept, added or destroyed, and look in the log for the
 * reason of a refusal.
 */
#include "OvpCellAllocators.h"
#include "OvpCellMeshData.h"
#include "OvpMeshTestSupport.h"
#include "OvpOrvaCellBoundary.h"

#include "dump/OvStateDump.h"
#include "dump/OvStateDumpBufferDataItem.h"
#include "log/tests/OvLogTestFixture.h"
#include "mesh/tests/OvTestMesh.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"

#include <unit/Unit.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {

using CellList = std::vector<std::pair<OvCellType, int>>;
using Map = QMap<QString, QVariant>;

constexpr int numNodes = 40;

// A cell storage over a test mesh of 40 nodes and 4 ghost nodes, filled as
// the loader fills it; node list entry k holds k % 40.
struct Meshed {
    explicit Meshed(OvpCellKind kind = OvpCellKind::Cell)
    {
        // The nodes and ghost nodes must be there because a load checks node indices against the
        // mesh: 0 to 39 are valid nodes and 0 to 3 valid ghosts.
        for (int i = 0; i < numNodes; ++i)
            mesh.addNode(i, 0);
        for (int i = 0; i < 4; ++i)
            mesh.addGhost();
        storage._cellKind = kind;
        storage._ghostEnabled = kind == OvpCellKind::GhostCell;
    }
    // Chosen from the storage's present kind, so saving, filling and adding cells all create the
    // same sort of cell.
    OvpCellAllocator allocator() const { return CellAllocators::allocator(storage._cellKind); }
    void build(const CellList& cells)
    {
        int counts[OvpNumCellTypes] = {};
        int n = 0;
        for (const auto& c : cells) {
            // Adds up, so a type may appear in more than one run of the list; the cells themselves
            // are laid out in list order.
            counts[c.first] += c.second;
            n += c.second;
        }
        for (int t = 0; t < OvpNumCellTypes; ++t)
            storage._nCellsByType[t] = storage._nActiveCellsByType[t] = counts[t];
        storage.increaseNumCells(n);
        // A null allocator is enough, because the first call on a new storage reserves room
        // without creating cells.
        ASSERT_EQ(storage.addCells(&mesh, counts, nullptr, {}), 0);
        int index = 0;
        int offset = 0;
        for (const auto& c : cells) {
            for (int k = 0; k < c.second; ++k, ++index) {
                // Each cell is created with the offset of its first entry in the shared node list,
                // before those entries are written by the loop below. For hex8, cell 1 starts at
                // entry 8 with node 8, and cell 5 at entry 40, which wraps to node 0.
                storage._cells[quint64(index)] =
                    allocator()(&mesh, storage._meshId, c.first, storage._hIndex, index, offset);
                for (int j = 0; j < OvCell::typeToNumNodes(c.first); ++j, ++offset)
                    storage._cellNodes[quint64(offset)] = offset % numNodes;
            }
        }
    }
    void deactivate(int i)
    {
        OvCell* c = cell(i);
        c->setActive(false);
        // The storage's two active counters are lowered along with the flag, so that the saved
        // counts agree with the saved cells.
        --storage._nActiveCells;
        --storage._nActiveCellsByType[c->type()];
    }
    // Registers the items, fills the control map and saves; filled sees the
    // working buffers before they are written.
    Map save(OvStateDump& dump, const std::function<void(Meshed&)>& filled = nullptr)
    {
        // The order matters: the items are registered first, then the control map is filled, which
        // also creates the working buffers. The hook can alter these before save writes them out
        // and releases them.
        EXPECT_TRUE(storage.addStateGeometryData(nullptr, &mesh, allocator(), &dump, 0));
        Map map;
        EXPECT_TRUE(storage.fillDumpControlMapData(&mesh, &map, OvPanicLogger()));
        if (filled)
            filled(*this);
        EXPECT_TRUE(dump.init());
        EXPECT_TRUE(dump.save());
        return map;
    }
    // What the mesh does on a load: the control map first, then the items.
    bool load(OvStateDump& dump, Map& map)
    {
        // If the control map is refused, the items are not read at all.
        return storage.dumpControlMapDataLoaded(&mesh, &map, OvPanicLogger()) && dump.load();
    }
    OvCell* cell(int i) { return storage._cells[quint64(i)]; }
    std::vector<OvCell*> cells()
    {
        // A copy of the pointers, for comparing identity before and after a load; the pointers may
        // be stale by then and are not followed.
        std::vector<OvCell*> all;
        for (int i = 0; i < storage._nCells; ++i)
            all.push_back(cell(i));
        return all;
    }

    // Declared before the storage, which is constructed with its address and therefore has to be
    // destroyed first.
    OvTestMesh mesh{2, false, true};
    CellStorage storage{&mesh};
};

class CellDumpTest : public OvLogTest
{
};

}  // namespace

TEST_F(CellDumpTest, ControlMapSavesTypeBytesAndGhostListsOnlyWhenNeeded)
{
    {
        Meshed m;
        m.build({{OV_HEX8, 100}});
        Map map;
        ASSERT_TRUE(m.storage.fillDumpControlMapData(&m.mesh, &map, OvPanicLogger()));
        // All cells have one type and all are active, so a single type in the map describes them
        // and no type buffer is made.
        EXPECT_EQ(map.value("CellMeshData_cellSavedData").toInt(), 0);
        EXPECT_EQ(map.value("CellMeshData_cellType").toInt(), 17);
        EXPECT_FALSE(map.contains("CellMeshData_nCellGhostNodes"));
        EXPECT_EQ(m.storage._auxCellTypes, nullptr);
        EXPECT_EQ(map.value("CellMeshData_nCells").toInt(), 100);
        EXPECT_EQ(map.value("CellMeshData_hIndex").toInt(), -1);
        EXPECT_FALSE(map.value("CellMeshData_topology").toBool());
    }
    {
        Meshed m;
        m.build({{OV_HEX8, 100}});
        // One inactive cell is enough to make the save write a type byte per cell.
        m.deactivate(3);
        Map map;
        ASSERT_TRUE(m.storage.fillDumpControlMapData(&m.mesh, &map, OvPanicLogger()));
        EXPECT_EQ(map.value("CellMeshData_cellSavedData").toInt(), 1);
        EXPECT_FALSE(map.contains("CellMeshData_cellType"));
        ASSERT_EQ(m.storage._auxCellTypesSize, 100);
        // The inactive cell stores its bare type 17; an active one has 128 added, 17 + 128 = 145.
        EXPECT_EQ(m.storage._auxCellTypes[3], 17);
        EXPECT_EQ(m.storage._auxCellTypes[4], 145);
        EXPECT_EQ(map.value("CellMeshData_nActiveCells").toInt(), 99);
    }
    {
        Meshed m(OvpCellKind::GhostCell);
        m.build({{OV_QUAD4, 2}, {OV_TRI3, 1}});
        m.cell(0)->addGhostNode(1);
        m.cell(0)->addGhostNode(3);
        m.cell(2)->addGhostNode(0);
        // Ghost nodes were added on the cells directly, so the storage's maximum is set here by
        // hand.
        m.storage._maxNumGhostNodes = 2;
        Map map;
        ASSERT_TRUE(m.storage.fillDumpControlMapData(&m.mesh, &map, OvPanicLogger()));
        // The flags are bits: 1 for the type bytes, needed for the mixed types, and 2 for the
        // ghost lists.
        EXPECT_EQ(map.value("CellMeshData_cellSavedData").toInt(), 3);
        // The buffer starts with one ghost count per cell, here 2, 0, 1, followed by the lists
        // themselves with the ghost flag set. Three counts and three nodes make 6 entries.
        EXPECT_EQ(map.value("CellMeshData_nCellGhostNodes").toInt(), 3 + 3);
        const std::vector<int> ghosts(m.storage._auxCellGhosts, m.storage._auxCellGhosts + 6);
        EXPECT_EQ(ghosts, (std::vector<int>{2, 0, 1, OvMesh::setGhostFlag(1), OvMesh::setGhostFlag(3),
                                            OvMesh::setGhostFlag(0)}));
        // The working buffers count in the cell memory while they exist.
        const quint64 withBuffers = m.storage.cellMemory();
        m.storage.releaseDumpMemory();
        // One type byte for each of 3 cells and 4 bytes for each of 6 ghost entries, 27 bytes in
        // all.
        EXPECT_EQ(withBuffers - m.storage.cellMemory(), 3u + 4u * 6);
    }
    {
        Meshed m;
        Map map;
        ASSERT_TRUE(m.storage.fillDumpControlMapData(&m.mesh, &map, OvPanicLogger()));
        // An empty storage has no type to name, so the map must not contain one, although no type
        // bytes are saved either.
        EXPECT_EQ(map.value("CellMeshData_cellSavedData").toInt(), 0);
        EXPECT_FALSE(map.contains("CellMeshData_cellType"));
    }
}

TEST_F(CellDumpTest, RestoreIntoTheSameMeshKeepsItsCells)
{
    Meshed m;
    m.build({{OV_HEX8, 100}});
    m.deactivate(7);
    OvStateDump dump(nullptr);
    Map map = m.save(dump);
    // The save's working buffers are gone once the save ends.
    EXPECT_EQ(m.storage._auxCellTypes, nullptr);

    const std::vector<OvCell*> before = m.cells();
    const quint64 generation = m.storage.cellGeneration();
    // Spoils data that the load has to bring back: entry 8 is the first node of the second hex8,
    // and cell 7 was saved as inactive.
    m.storage._cellNodes[8] = 39;
    m.cell(7)->setActive(true);
    ASSERT_TRUE(m.load(dump, map));
    // Type and number of cells agree with the dump, so the existing objects must be reused and
    // pointers held elsewhere remain valid.
    EXPECT_EQ(m.cells(), before);
    EXPECT_EQ(m.storage.cellGeneration(), generation);
    EXPECT_EQ(m.cell(1)->nodeIndex(0), 8);
    EXPECT_FALSE(m.cell(7)->isActive());
    EXPECT_TRUE(m.cell(8)->isActive());
    // The storage must not keep the pointer to the caller's map after the load.
    EXPECT_EQ(m.storage._dumpControlMap, nullptr);
}

TEST_F(CellDumpTest, RestoreRebuildsCellsOfEmptySmallerAndLargerMeshes)
{
    struct Case {
        const char* what;
        CellList saved;
        // Turns the saved storage into the one loaded into.
        std::function<void(Meshed&)> change;
        // How many cells still have the same address at the same index after the load.
        int keptCells;  // -1: not known
        bool generationRaised;
    } cases[] = {
        {"empty", {{OV_HEX8, 100}}, [](Meshed& m) { m.storage.clear(&m.mesh); }, 0, false},
        {"fewer cells present", {{OV_QUAD4, 10}},
         [](Meshed& m) {
             m.storage.clear(&m.mesh);
             // With -1 the storage is treated as new again, so the addCells call in build reserves
             // room. After clear() alone it would try to create cells, and build passes no
             // allocator.
             m.storage._maxNumNodes = -1;
             m.build({{OV_QUAD4, 4}});
         },
         4, false},
        {"more cells present", {{OV_QUAD4, 4}},
         [](Meshed& m) {
             // Appends three tri3 behind the four saved quad4, so the load finds 7 cells and has
             // to remove cells again.
             int counts[OvpNumCellTypes] = {};
             counts[OV_TRI3] = 3;
             ASSERT_EQ(m.storage.addCells(&m.mesh, counts, m.allocator(), {}), 4);
         },
         -1, true},
        {"other types present", {{OV_QUAD4, 4}},
         [](Meshed& m) {
             m.storage.clear(&m.mesh);
             m.storage._maxNumNodes = -1;
             // The number of cells is right but the first two have the wrong type and must be
             // replaced.
             m.build({{OV_TRI3, 2}, {OV_QUAD4, 2}});
         },
         -1, true},
    };
    for (const Case& c : cases) {
        Meshed m;
        m.build(c.saved);
        OvStateDump dump(nullptr);
        Map map = m.save(dump);
        c.change(m);
        // Taken after the change, so that cells destroyed by the change itself do not count as the
        // load's doing.
        const std::vector<OvCell*> before = m.cells();
        const quint64 generation = m.storage.cellGeneration();
        ASSERT_TRUE(m.load(dump, map)) << c.what;

        int n = 0;
        for (const auto& part : c.saved)
            n += part.second;
        ASSERT_EQ(m.storage._nCells, n) << c.what;
        int kept = 0;
        // Follows the node list from cell to cell; entry k was filled with k % 40, so the offset
        // gives the expected first node of each cell.
        int offset = 0;
        for (int i = 0; i < n; ++i) {
            OvCell* cell = m.cell(i);
            ASSERT_NE(cell, nullptr) << c.what;
            EXPECT_EQ(cell->type(), c.saved.front().first) << c.what;
            EXPECT_EQ(cell->id(), i) << c.what;
            EXPECT_EQ(cell->nodeIndex(0), offset % numNodes) << c.what << " " << i;
            offset += cell->numNodes();
            kept += i < int(before.size()) && before[size_t(i)] == cell;
        }
        // A replaced cell may come back at its old address: only the
        // generation tells.
        if (!c.generationRaised) {
            EXPECT_EQ(kept, c.keptCells) << c.what;
        }
        // The generation has to rise exactly when the load destroyed cells. In the first two cases
        // it just adds cells, and no pointer goes stale.
        EXPECT_EQ(m.storage.cellGeneration() > generation, c.generationRaised) << c.what;
        EXPECT_EQ(m.storage._nCellsByType[c.saved.front().first], n) << c.what;
    }
}

TEST_F(CellDumpTest, GhostListsAndGroupsComeBack)
{
    Meshed m(OvpCellKind::GhostCell);
    m.build({{OV_QUAD4, 2}, {OV_TRI3, 1}});
    m.cell(0)->addGhostNode(1);
    m.cell(2)->addGhostNode(3);
    m.storage._maxNumGhostNodes = 1;
    m.storage.addCellGroup("top");
    // Deliberately not in ascending order, to show that the members come back as they were added.
    m.storage.addCellsToGroup(0, QVector<int>{2, 0});
    OvStateDump dump(nullptr);
    Map map = m.save(dump);

    m.storage.clear(&m.mesh);
    // Two groups with other names are present at the load and must give way to the one saved.
    m.storage.addCellGroup("other");
    m.storage.addCellGroup("more");
    ASSERT_TRUE(m.load(dump, map));
    EXPECT_EQ(m.cell(0)->numGhostNodes(), 1);
    EXPECT_EQ(m.cell(1)->numGhostNodes(), 0);
    // Ghost nodes follow the ordinary ones: a tri3 has nodes 0 to 2, so index 3 is its first
    // ghost.
    EXPECT_EQ(m.cell(2)->nodeIndex(3), OvMesh::setGhostFlag(3));
    EXPECT_EQ(m.storage._cellGroupIds, QStringList{"top"});
    ASSERT_EQ(m.storage._cellGroupNum, QList<qint32>{2});
    EXPECT_EQ(m.storage._cellGroupCells[0][0], 2);
    EXPECT_EQ(m.storage._maxNumGhostNodes, 1);
}

TEST_F(CellDumpTest, BoundariesAreRecreatedOnlyWhenLoadingAWholeMesh)
{
    struct Case {
        bool fromFile;
        bool repeatedId;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        const bool fromFile = c.fromFile;
        lines.clear();
        Meshed m;
        m.build({{OV_QUAD4, 3}});
        // Cells and borders are parallel lists: "left" holds border 3 of cell 0 and border 1 of
        // cell 2.
        m.storage._boundaries.insert("left", new OvpOrvaCellBoundary("left", EDGE_BORDERS, &m.mesh, 2,
                                                                     intArray({0, 2}), intArray({3, 1})));
        m.storage._boundaries.insert("right", new OvpOrvaCellBoundary("right", EDGE_BORDERS, &m.mesh, 1,
                                                                      intArray({1}), intArray({0})));
        OvStateDump dump(nullptr);
        Map map = m.save(dump);
        // Gives the second saved boundary the id of the first, which a load must refuse because
        // boundaries are looked up by id.
        if (c.repeatedId)
            map.insert("CellMeshData_boundaryId_2", "left");

        // A whole mesh loaded from a file has no boundary objects yet.
        qDeleteAll(m.storage._boundaries);
        m.storage._boundaries.clear();
        // The item is fetched by its position in the dump, so a change in the order of
        // registration breaks this; the name check below would show it.
        auto* item = dynamic_cast<OvStateDumpBufferDataItem*>(dump.stateItem(4));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->itemName().startsWith("CellMeshDataBoundaries_"));
        // The boundaries for which this item was registered have just been deleted, so it must not
        // go on using their arrays.
        item->clearBuffers();
        // This pointer makes the difference between the cases: with it the boundaries are created
        // anew from the dump, without it their absence is an error.
        m.storage._loaderDump = fromFile ? &dump : nullptr;
        EXPECT_EQ(m.load(dump, map), fromFile && !c.repeatedId);
        if (!fromFile) {
            EXPECT_TRUE(logged("Sanity check error (boundary groups) recovering mesh"));
            continue;
        }
        if (c.repeatedId) {
            EXPECT_TRUE(logged("Sanity check error (cell data) recovering mesh"));
            continue;
        }
        OvCellBoundary* left = m.storage._boundaries.value("left");
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->type(), EDGE_BORDERS);
        ASSERT_EQ(left->numCells(), 2);
        EXPECT_EQ(left->cellBorder(0), 3);
        EXPECT_EQ((*static_cast<OvpOrvaCellBoundary*>(left)->cellsAddress())[1], 2);
    }
}

TEST_F(CellDumpTest, CorruptDumpsAreRefusedBeforeAnyCellIsMade)
{
    // Damage can be done at three points: to the storage before the save, to the working buffers
    // before they are written, or to the control map after the save. Each mesh has four quad4
    // cells, so cells 0 to 3 and 16 node entries are the correct values.
    struct Case {
        const char* what;
        std::function<void(Meshed&)> beforeSave;
        Map changes;
        std::function<void(Meshed&)> filled = nullptr;
    } cases[] = {
        {"negative cell count", nullptr, {{"CellMeshData_nCells", -1}}},
        {"too many cells", nullptr, {{"CellMeshData_nCells", OvpCellMeshDataBase::maxCells + 1}}},
        {"fewer cells than node lists", nullptr, {{"CellMeshData_nCells", 3}}},
        {"more active than cells", nullptr, {{"CellMeshData_nActiveCells", 5}}},
        {"unknown saved-data flags", nullptr, {{"CellMeshData_cellSavedData", 4}}},
        {"cell type out of range", nullptr, {{"CellMeshData_cellType", 38}}},
        {"ghost count below the cell count", nullptr,
         {{"CellMeshData_cellSavedData", 2}, {"CellMeshData_nCellGhostNodes", 2}}},
        {"huge group count", nullptr, {{"CellMeshData_nCellGroups", 100000000}}},
        {"negative group size", [](Meshed& m) { m.storage.addCellGroup("g"); },
         {{"CellMeshData_cellGroupNum_1", -2}}},
        {"property rows missing", nullptr, {{"CellMeshData_nPropSets", 1}}},
        {"node index out of range", [](Meshed& m) { m.storage._cellNodes[5] = numNodes; }, {}},
        {"per-type counts disagree", [](Meshed& m) { ++m.storage._nActiveCellsByType[OV_TRI3]; }, {}},
        {"group member out of range",
         [](Meshed& m) {
             // Member 1 is valid and 4 is one past the last cell, so the check has to look at each
             // member and not just the first.
             m.storage.addCellGroup("g");
             m.storage.addCellsToGroup(0, QVector<int>{1, 4});
         },
         {}},
        {"boundary cell out of range",
         [](Meshed& m) {
             m.storage._boundaries.insert(
                 "b", new OvpOrvaCellBoundary("b", EDGE_BORDERS, &m.mesh, 1, intArray({-1}), intArray({0})));
         },
         {}},
        // A quad4 has 4 edges.
        {"edge border out of range",
         [](Meshed& m) {
             m.storage._boundaries.insert(
                 "b", new OvpOrvaCellBoundary("b", EDGE_BORDERS, &m.mesh, 1, intArray({2}), intArray({4})));
         },
         {}},
        {"unknown boundary type",
         [](Meshed& m) {
             m.storage._boundaries.insert(
                 "b", new OvpOrvaCellBoundary("b", EDGE_BORDERS, &m.mesh, 1, intArray({2}), intArray({0})));
         },
         {{"CellMeshData_boundaryType_1", 2}}},
        {"ghost node out of range",
         [](Meshed& m) {
             // The mesh has 4 ghost nodes, 0 to 3, so 4 is the first index out of range.
             const int ghost = OvMesh::setGhostFlag(4);
             m.cell(1)->replaceGhostNodes(&ghost, 1);
             m.storage._maxNumGhostNodes = 1;
         },
         {}},
        // The ghost cursor would run past the buffer.
        {"ghost counts beyond the lists",
         [](Meshed& m) {
             // The ghost buffer becomes the counts 0, 1, 0, 0 and one node. Raising the last count
             // to 2 claims three ghost nodes where one is stored.
             m.cell(1)->addGhostNode(2);
             m.storage._maxNumGhostNodes = 1;
         },
         {}, [](Meshed& m) { m.storage._auxCellGhosts[3] = 2; }},
    };
    for (const Case& c : cases) {
        // Drops the messages of the previous case, which has the same text and would otherwise
        // satisfy the check at the end of the loop.
        lines.clear();
        Meshed m(OvpCellKind::GhostCell);
        m.build({{OV_QUAD4, 4}});
        if (c.beforeSave)
            c.beforeSave(m);
        OvStateDump dump(nullptr);
        Map map = m.save(dump, c.filled);
        // insert replaces the value of an existing key, so the map differs from the saved one in
        // just these entries.
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            map.insert(it.key(), it.value());
        const std::vector<OvCell*> before = m.cells();
        const quint64 generation = m.storage.cellGeneration();
        EXPECT_FALSE(m.load(dump, map)) << c.what;
        // A refused load must leave the mesh usable: the same cell objects, none destroyed and
        // none added.
        EXPECT_EQ(m.cells(), before) << c.what;
        EXPECT_EQ(m.storage.cellGeneration(), generation) << c.what;
        EXPECT_TRUE(logged("Sanity check error (cell data) recovering mesh '")) << c.what;
    }
}

TEST_F(CellDumpTest, HierarchicalOrdersAndPropertySetsMustMatch)
{
    struct Case {
        const char* what;
        Map changes;
        const char* message;
    } cases[] = {
        {"other order index", {{"CellMeshData_hIndex", 1}}, "Sanity check error (h order data) recovering mesh"},
        {"other P order", {{"CellMeshData_POrder", 2}}, "Sanity check error (h order data) recovering mesh"},
        {"unknown property set",
         {{"CellMeshData_nPropSets", 1}, {"CellMeshData_propSetId_1", "steel"}},
         "Sanity check error (invalid proprty set name) recovering mesh"},
        {"topology", {{"CellMeshData_topology", true}},
         "Error rebuilding topology structure while loading mesh"},
    };
    for (const Case& c : cases) {
        lines.clear();
        Meshed m;
        // Set before build so that the storage reserves property entries for one set. The counts
        // then agree with the changed map, and the load gets as far as the check of the name.
        if (c.changes.contains("CellMeshData_nPropSets"))
            m.storage._propSets = {nullptr};
        m.build({{OV_QUAD4, 2}});
        OvStateDump dump(nullptr);
        Map map = m.save(dump);
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            map.insert(it.key(), it.value());
        // The topology case fails because the plain test mesh cannot lead a structure to this
        // storage, so the rebuild requested by the map is refused.
        EXPECT_FALSE(m.load(dump, map)) << c.what;
        EXPECT_TRUE(logged(c.message)) << c.what;
    }
}

TEST_F(CellDumpTest, CellAttributeValuesFollowTheRestoredCellCount)
{
    Meshed m;
    m.build({{OV_QUAD4, 4}});
    ASSERT_TRUE(m.mesh.addCellAttributeSet(
        new OvValueInfo("damage", "damage", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1)));
    OvValueSet* set = m.mesh.cellValueSets().first();
    // The test mesh counts no cells of its own: give the set one value per cell.
    ASSERT_TRUE(set->addValues(4 - set->numValues()));
    OvStateDump dump(nullptr);
    Map map = m.save(dump);

    int counts[OvpNumCellTypes] = {};
    counts[OV_TRI3] = 3;
    // Three more cells must extend the set to 4 + 3 = 7 values; the load then removes them and has
    // to cut the set back to 4.
    ASSERT_EQ(m.storage.addCells(&m.mesh, counts, m.allocator(), {}), 4);
    EXPECT_EQ(set->numValues(), 7);
    ASSERT_TRUE(m.load(dump, map));
    EXPECT_EQ(set->numValues(), 4);
}

TEST_F(CellDumpTest, GroupListsAreCutOrExtendedToTheSavedOnes)
{
    // Each pair gives the number of groups saved and the number present at the load, once with two
    // too many and once with two too few.
    for (const std::pair<int, int>& c : {std::make_pair(3, 5), std::make_pair(5, 3)}) {
        Meshed m;
        m.build({{OV_TRI3, 6}});
        for (int g = 0; g < c.first; ++g) {
            m.storage.addCellGroup(QString("g%1").arg(g));
            // The range 0 to g gives group g exactly g + 1 members, so the sizes differ and a
            // mix-up of groups shows. The six cells keep all members in range.
            m.storage.addCellsToGroup(g, QVector<QPair<int, int>>{{0, g}});
        }
        OvStateDump dump(nullptr);
        Map map = m.save(dump);

        m.storage.clear(&m.mesh);
        for (int g = 0; g < c.second; ++g)
            m.storage.addCellGroup(QString("other%1").arg(g));
        // A member in a group that is about to be overwritten; it must not survive, as the
        // restored group 0 holds cell 0 alone.
        m.storage.addCellsToGroup(0, QVector<int>{5});
        ASSERT_TRUE(m.load(dump, map)) << c.first;
        ASSERT_EQ(m.storage._cellGroupIds.size(), c.first);
        for (int g = 0; g < c.first; ++g) {
            EXPECT_EQ(m.storage._cellGroupIds[g], QString("g%1").arg(g));
            ASSERT_EQ(m.storage._cellGroupNum[g], g + 1);
            // Entry g is the last of the g + 1 members and equals g, so this checks the end of
            // each restored list.
            EXPECT_EQ(m.storage._cellGroupCells[g][g], g);
        }
    }
}
