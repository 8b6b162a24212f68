/*
 * Checks how the two cell accessors turn a cell into a storage index and what they leave in the
 * evaluation context. The fixture fills eight entries with 10 + index, so a value read back tells
 * which entry was used, and the stub cells have an id different from their row, so the two cannot
 * be confused.
 */
#include "model/OvAttributeCellAccessor.h"
#include "model/OvPropertyCellAccessor.h"
#include "model/OvTrackedValueAccessor.h"
#include "model/OvValueSet.h"
#include "model/OvValueSetEvalContext.h"

#include "OvValueTestSupport.h"

#include <QPointer>

#include <memory>

namespace {

// A cell with an id and one property row; nothing else is asked of it.
class StubCell : public OvCell
{
public:
    StubCell(int id, int row) : _id(id), _row(row) {}
    int id() const override { return _id; }
    OvCellMesh* mesh() const override { return nullptr; }
    bool isActive() const override { return true; }
    void pushProxy(lua_State*, const OvLogCategory&) override {}
    OvCellType type() const override { return OvCellType(0); }
    int numNodes() const override { return 0; }
    int nodeIndex(int) const override { return -1; }
    void nodes(int*, bool) const override {}
    // Ignores its argument, so the row is the same for whatever property index is asked.
    int propertyIndex(int) const override { return _row; }
    void setActive(bool) override {}
    int meshIndex() const override { return 0; }

private:
    int _id;
    int _row;
};

class CellAccessorTest : public OvValueTest
{
protected:
    void SetUp() override
    {
        auto* info = new OvValueInfo(QStringLiteral("E"), QString(), Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        info->setCanStoreFunctions(true);
        info->setAllocMode(OV_ALLOC_FULL);
        set.reset(new OvValueSet(info, nullptr, nullptr));
        ASSERT_TRUE(set->init(8, false));
        std::unique_ptr<OvValueAccessor> a(set->accessor(Unit(), logger, nullptr));
        for (int i = 0; i < 8; ++i)
            a->setScalarValue(i, 10.0 + i);
    }

    // The caller owns the result; the tests pass it on to a cell accessor, which deletes it.
    OvValueAccessor* newAccessor() { return set->accessor(Unit(), logger, nullptr); }

    std::unique_ptr<OvValueSet> set;
};

}  // namespace

TEST_F(CellAccessorTest, AttributesUseTheCellIdAndRecordItOnReads)
{
    OvAttributeCellAccessor cells(newAccessor());
    OvValueSetEvalContext* ctx = cells.accessor()->evalContext();
    ASSERT_NE(ctx, nullptr);
    const StubCell cell(3, 6);
    // Cell id 3 selects entry 3, hence 13.0; using the row, 6, would give 16.0.
    EXPECT_EQ(cells.scalarValueAt(&cell, nullptr, 2), 13.0);
    EXPECT_EQ(ctx->dataIndex(), 3);
    EXPECT_EQ(ctx->ipIndex(), 2);

    const StubCell other(5, 0);
    EXPECT_TRUE(cells.setScalarValue(&other, 1.0));
    EXPECT_FALSE(cells.isDefValue(&other));
    EXPECT_EQ(ctx->dataIndex(), 3);  // writes and queries leave the record
    // Read by plain index: the write went to entry 5, the cell's id, and not to its row 0.
    EXPECT_EQ(cells.accessor()->scalarValue(5), 1.0);
}

// Row 1 selects the value, 11.0, while the context records cell id 5. The integration point is
// left out of the call and is recorded as -1.
TEST_F(CellAccessorTest, PropertiesUseTheRowWhileFunctionsSeeTheCell)
{
    OvPropertyCellAccessor props(newAccessor(), 0);
    const StubCell cell(5, 1);
    EXPECT_EQ(props.scalarValueAt(&cell, nullptr), 11.0);
    EXPECT_EQ(props.accessor()->evalContext()->dataIndex(), 5);
    EXPECT_EQ(props.accessor()->evalContext()->ipIndex(), -1);
}

TEST_F(CellAccessorTest, ProxiesOwnAndMoveTheirAccessor)
{
    auto* raw = newAccessor();
    // QPointer turns null when its object is destroyed, which lets the test observe the deletion
    // without touching freed memory.
    QPointer<OvTrackedValueAccessor> watch(dynamic_cast<OvTrackedValueAccessor*>(raw));
    ASSERT_FALSE(watch.isNull());
    {
        // After the move only the second proxy holds the accessor, so the end of the scope deletes
        // it once.
        OvAttributeCellAccessor first(raw);
        OvAttributeCellAccessor second(std::move(first));
        EXPECT_EQ(first.accessor(), nullptr);
        EXPECT_EQ(second.accessor(), raw);
    }
    EXPECT_TRUE(watch.isNull());
}
