// Value-set items of mesh values: type codes, accessor keys, the ghost-node
// split of partial operations and the restore of stored and default-only
// values.

#include "DumpTestSupport.h"
#include "OvTestMesh.h"

#include "dump/OvStateDump.h"
#include "dump/OvStateDumpValueSetDataItem.h"
#include "mesh/OvGhostNodeAccessor.h"
#include "model/OvValueSet.h"

#include <QTemporaryDir>

#include <memory>

namespace {

// Builds a description with nlin rows and one column, a vector as soon as nlin exceeds 1. The kind
// is passed through, so cell values can be described too. The tests hand the result to a value set
// or the mesh and do not delete it.
OvValueInfo* nodeValue(const char* id, OvValueSetKind kind, OvAffectedNodes affected,
                       OvAllocMode mode = OV_ALLOC_FULL, int nlin = 1)
{
    auto* info = new OvValueInfo(id, "test value", Unit(), kind,
                                 nlin > 1 ? OV_DIM_VECTOR : OV_DIM_SCALAR, nlin, 1);
    info->setAffectedNodes(affected);
    info->setAllocMode(mode);
    return info;
}

// Gives each test a fresh mesh with five nodes and four ghost nodes, and a dump that has no
// simulation. In the combined numbering the nodes are entries 0 to 4 and the ghosts 5 to 8.
class ValueSetDumpTest : public DumpTest
{
protected:
    ValueSetDumpTest()
    {
        for (int i = 0; i < 5; ++i)
            mesh.addNode(i, 0);
        for (int g = 0; g < 4; ++g)
            mesh.addGhost();
    }
    // Linear numbering of the ghost-node accessor: nodes, then ghosts.
    void fill(OvValueAccessor* a, double base)
    {
        // Entry i gets base + i, so a restored value tells both its entry and the fill it came
        // from: 103 is entry 3 of the fill with base 100.
        for (int i = 0; i < a->size(); ++i)
            a->setScalarValue(i, base + i);
    }
    std::vector<double> values(OvValueAccessor* a)
    {
        std::vector<double> v;
        for (int i = 0; i < a->size(); ++i)
            v.push_back(a->scalarValue(i));
        return v;
    }

    OvTestMesh mesh{2, false, true};
    // Declared after the mesh and therefore destroyed before it, so the items do not outlive the
    // mesh whose accessors they use.
    OvStateDump dump{nullptr};
    QTemporaryDir dir;
};

}  // namespace

// The expected codes are written out as literals, so a change in how kind, storage type, dimension
// or affected nodes enter the code shows up here. The item name joins the item's id and the id of
// the value, as in Ac_1_v for id 1.
TEST_F(ValueSetDumpTest, TypeCodePacksTheDefinition)
{
    struct Case {
        OvValueSetKind kind;
        OvStorageType storage;
        int nlin;
        OvAffectedNodes affected;
        qint32 type;
    } cases[] = {
        {OV_VK_NODE_STATE_VARIABLE, OV_STORAGE_DOUBLE, 1, OV_AFFECTED_GEOMETRY, 0x01020000},
        {OV_VK_CELL_ATTRIBUTE, OV_STORAGE_FLOAT, 3, OV_AFFECTED_GEOMETRY, 0x01031100},
        {OV_VK_NODE_ATTRIBUTE, OV_STORAGE_INT16, 2, OV_AFFECTED_GHOST, 0x01013110},
    };
    for (const Case& c : cases) {
        OvValueInfo* info = nodeValue("v", c.kind, c.affected, OV_ALLOC_FULL, c.nlin);
        info->setStorageType(c.storage);
        OvValueSet set(info, nullptr, nullptr);
        ASSERT_TRUE(set.init(3, false));
        const int index = dump.addStateItem(set.accessor(Unit(), dump.logger(), nullptr), &mesh,
                                            false, true, -1);
        ASSERT_GE(index, 0);
        EXPECT_EQ(dump.stateItem(index)->itemType(), c.type);
        EXPECT_EQ(dump.stateItem(index)->itemName(), QString("Ac_%1_v").arg(dump.stateItem(index)->id()));
    }
}

TEST_F(ValueSetDumpTest, SameAccessorTwiceGivesTheFirstIndex)
{
    ASSERT_TRUE(mesh.addNodeValueSet(nodeValue("u", OV_VK_NODE_ATTRIBUTE, OV_AFFECTED_GEOMETRY), -1, -1));
    // The dump recognises the repeated state although each call to nodeValueAccessor is given to
    // it as a new request; the caller gets the existing index instead of an error.
    const int first =
        dump.addStateItem(mesh.nodeValueAccessor("u", Unit(), dump.logger()), &mesh, false, true, 0);
    ASSERT_GE(first, 0);
    // Counted after the first call rather than assumed, because one accessor can bring more than
    // one item, as the ghost-node test below shows.
    const int items = dump.numStateItems();
    // A second accessor of the same state: no item, and the dump deletes it.
    EXPECT_EQ(dump.addStateItem(mesh.nodeValueAccessor("u", Unit(), dump.logger()), &mesh, false,
                                true, 0),
              first);
    EXPECT_EQ(dump.numStateItems(), items);
}

TEST_F(ValueSetDumpTest, AccessorsThatHoldNoValueSetAreRefused)
{
    OvValueInfo info("plain", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    std::vector<double> data(3, 0.0);
    OvTestArrayAccessor plain(&info, &data);
    // The fourth argument is false because this accessor lives on the stack and the dump must not
    // delete it. The refusal gives -1, logs the id of the value and leaves no item behind.
    EXPECT_EQ(dump.addStateItem(&plain, &mesh, false, false, -1), -1);
    EXPECT_TRUE(logged("State dump: unable to dump 'plain' values. Invalid accessor object type."));
    EXPECT_EQ(dump.numStateItems(), 0);
}

TEST_F(ValueSetDumpTest, PartialSaveOfAGhostNodeValueSplitsAtTheNodeCount)
{
    // A value on both nodes and ghosts is reached through one accessor that spans two value sets,
    // 5 + 4 = 9 entries.
    ASSERT_TRUE(mesh.addNodeValueSet(nodeValue("u", OV_VK_NODE_ATTRIBUTE, OV_AFFECTED_BOTH), -1, -1));
    OvValueAccessor* u = mesh.nodeValueAccessor("u", Unit(), dump.logger());
    ASSERT_NE(dynamic_cast<OvGhostNodeAccessor*>(u), nullptr);
    ASSERT_EQ(u->size(), 9);
    const int index = dump.addStateItem(u, &mesh, false, true, -1);
    // One call registers two items, the ghost part at the returned index and the node part right
    // after it. Partial requests go to the returned index and use the combined numbering.
    ASSERT_EQ(dump.numStateItems(), 2);
    auto* ghostItem = dynamic_cast<OvStateDumpValueSetDataItem*>(dump.stateItem(index));
    auto* nodeItem = dynamic_cast<OvStateDumpValueSetDataItem*>(dump.stateItem(index + 1));
    ASSERT_TRUE(ghostItem && nodeItem);
    EXPECT_EQ(ghostItem->acType(), 2);
    EXPECT_EQ(nodeItem->acType(), 1);
    ASSERT_TRUE(dump.init());

    fill(u, 0.0);
    ASSERT_TRUE(dump.save());
    fill(u, 100.0);
    // Entries [n - 2, n + 3) of the combined numbering, n = 5.
    ASSERT_TRUE(dump.saveItem(index, 5, 3));
    // No fill used for saving contains -1, so an entry that the load misses would stand out.
    fill(u, -1.0);
    ASSERT_TRUE(dump.load());
    // Five entries from 3 cover nodes 3 and 4 and ghosts 0 to 2, which now hold 103 to 107.
    // Entries 0 to 2 and 8 still come from the full save, as a partial save overwrites just its
    // own range.
    const std::vector<double> expected = {0, 1, 2, 103, 104, 105, 106, 107, 8};
    EXPECT_EQ(values(u), expected);

    // A request on ghost nodes only leaves the node part alone.
    fill(u, 200.0);
    // Combined entry 8 is ghost 8 - 5 = 3. Only 208 is new afterwards; 103 to 107 remain from the
    // partial save before.
    ASSERT_TRUE(dump.saveItem(index, 1, 8));
    fill(u, -1.0);
    ASSERT_TRUE(dump.load());
    EXPECT_EQ(values(u), (std::vector<double>{0, 1, 2, 103, 104, 105, 106, 107, 208}));
}

TEST_F(ValueSetDumpTest, ValuesRestoreInAnotherDumpFromTheFile)
{
    const QString file = dir.filePath("state.dmp");
    // Each run has its own value set and dump, both gone when the lambda returns, so the file is
    // the only link between the runs. The dump is declared after the set and so is destroyed
    // first.
    auto saveRun = [&](int count) {
        OvValueSet set(nodeValue("s", OV_VK_NODE_STATE_VARIABLE, OV_AFFECTED_GEOMETRY, OV_ALLOC_FULL, 2),
                       nullptr, nullptr);
        EXPECT_TRUE(set.init(count, false));
        OvStateDump d(nullptr);
        d.setMode(OvDumpFile);
        d.setSaveAndRestoreSupport(true);
        d.setDumpFile(file);
        OvValueAccessor* a = set.accessor(Unit(), d.logger(), nullptr);
        for (int i = 0; i < count; ++i) {
            // Two components for each entry, different in sign and step, so swapped components or
            // entries would show: entry 2 is (3, -4).
            const double v[] = {1.5 * i, -2.0 * i};
            a->setValue(i, v);
        }
        EXPECT_GE(d.addStateItem(a, &mesh, false, true, -1), 0);
        EXPECT_TRUE(d.init());
        EXPECT_TRUE(d.save());
    };
    // Uses EXPECT_ only, because the ASSERT_ macros return without a value and this lambda returns
    // a bool. The description repeats that of the saving run; just the entry count can differ.
    auto restoreRun = [&](int count, std::vector<double>* out) {
        OvValueSet set(nodeValue("s", OV_VK_NODE_STATE_VARIABLE, OV_AFFECTED_GEOMETRY, OV_ALLOC_FULL, 2),
                       nullptr, nullptr);
        EXPECT_TRUE(set.init(count, false));
        OvStateDump d(nullptr);
        d.setMode(OvDumpRestore);
        d.setSaveAndRestoreSupport(true);
        d.setDumpFile(file);
        OvValueAccessor* a = set.accessor(Unit(), d.logger(), nullptr);
        EXPECT_GE(d.addStateItem(a, &mesh, false, true, -1), 0);
        EXPECT_TRUE(d.init());
        const bool ok = d.load();
        // value(i) points to the two components of entry i. After a failed load nothing is
        // appended to out.
        for (int i = 0; ok && i < count; ++i)
            out->insert(out->end(), a->value(i), a->value(i) + 2);
        return ok;
    };
    saveRun(3);
    std::vector<double> restored;
    ASSERT_TRUE(restoreRun(3, &restored));
    EXPECT_EQ(restored, (std::vector<double>{0, 0, 1.5, -2, 3, -4}));
    // Four entries do not fit the three in the file. init still succeeds, and the mismatch is
    // found when load compares the header with the value set.
    EXPECT_FALSE(restoreRun(4, &restored));
    EXPECT_TRUE(logged("State Ac dump read: Inconsistent header and value set data."));
}

TEST_F(ValueSetDumpTest, DefaultOnlyDataLoadedIntoFullStorageResetsEveryEntry)
{
    // With automatic allocation the set holds just its default until an entry is given another
    // value.
    OvValueInfo* info = nodeValue("d", OV_VK_NODE_ATTRIBUTE, OV_AFFECTED_GEOMETRY, OV_ALLOC_AUTO);
    const double def = 7.0;
    info->setDefValue(&def);
    OvValueSet set(info, nullptr, nullptr);
    ASSERT_TRUE(set.init(4, false));
    OvValueAccessor* a = set.accessor(Unit(), dump.logger(), nullptr);
    const int index = dump.addStateItem(a, &mesh, false, true, -1);
    ASSERT_TRUE(dump.init());
    // While only the default is held, the item is one double of 8 bytes for all four entries, and
    // there are no single entries to save or load.
    EXPECT_FALSE(dump.stateItem(index)->partialOp());
    EXPECT_EQ(dump.stateItem(index)->size(), 8);
    ASSERT_TRUE(dump.save());
    // Writing a value other than the default gives the set full storage, so partial operations
    // become possible after the save was made.
    a->setScalarValue(1, 3.0);
    a->setScalarValue(2, -3.0);
    EXPECT_TRUE(dump.stateItem(index)->partialOp());
    ASSERT_TRUE(dump.load());
    // The saved data contain the default alone, and the load has to spread it over the full
    // storage, replacing 3 and -3 as well. The two defaults are equal, so no message about them is
    // expected.
    EXPECT_EQ(values(a), (std::vector<double>{7, 7, 7, 7}));
    EXPECT_FALSE(logged("Inconsistent default value"));
}

TEST_F(ValueSetDumpTest, FullDataLoadedIntoDefaultOnlyStorageDetachesIt)
{
    OvValueInfo* info = nodeValue("d", OV_VK_NODE_ATTRIBUTE, OV_AFFECTED_GEOMETRY, OV_ALLOC_AUTO);
    OvValueSet set(info, nullptr, nullptr);
    ASSERT_TRUE(set.init(3, false));
    OvValueAccessor* a = set.accessor(Unit(), dump.logger(), nullptr);
    dump.addStateItem(a, &mesh, false, true, -1);
    ASSERT_TRUE(dump.init());
    // The storage grows after init, so the save has to write three values where init saw only a
    // default.
    a->setScalarValue(2, 5.0);
    ASSERT_TRUE(dump.save());
    // Sets each entry back to the default, 0 here as none was given. The load then has to bring
    // back storage for single entries, or the 5 of entry 2 would be lost.
    for (int i = 0; i < 3; ++i)
        a->setValueAsDef(i);
    ASSERT_TRUE(dump.load());
    EXPECT_EQ(values(a), (std::vector<double>{0, 0, 5}));
}
