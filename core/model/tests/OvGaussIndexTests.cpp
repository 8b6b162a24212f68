/*
 * Checks how point numbers map to cells and back, for an index over all cells and for one limited
 * to a filter. Two small subclasses turn plain lists of counts into calls of the base classes'
 * builders, so no mesh is needed. The tests then compare totals, offsets and the reverse lookup
 * with values worked out by hand.
 */
#include "model/OvFilteredGaussIndexBase.h"
#include "model/OvGaussIndexProxy.h"
#include "model/OvUnfilteredGaussIndexBase.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Indices built from point counts per cell, as the meshes build them from
// their cells' integration rules.
class CountIndex : public OvUnfilteredGaussIndexBase
{
public:
    bool build(const std::vector<int>& points)
    {
        clear();
        return add(points);
    }
    bool add(const std::vector<int>& points)
    {
        // An empty list counts as not uniform, which also keeps front() from being called on it
        // below.
        bool uniform = !points.empty();
        for (int p : points)
            uniform = uniform && p == points.front();
        // A non-zero second argument states the count shared by all new cells; 0 says that they
        // differ.
        return addCells(int(points.size()), uniform ? points.front() : 0, [&](int k) { return points[k]; });
    }
    bool fixed(int cells, int n) { return setFixed(cells, n); }
};

class FilterIndex : public OvFilteredGaussIndexBase
{
public:
    bool build(int numMeshCells, const std::vector<int>& cells, int points)
    {
        return setCells(numMeshCells, [&](int c) {
            for (int k : cells)
                if (k == c)
                    return points;
            // -1 marks a cell as outside the filter, as opposed to a cell with some number of
            // points.
            return -1;
        });
    }
};

// Gives numCells() + 1 entries: the first point of each cell, then the total. Counts {3, 4, 3}
// give 0, 3, 7, 10.
std::vector<int> offsets(const CountIndex& index)
{
    std::vector<int> out;
    for (int c = 0; c <= index.numCells(); ++c)
        out.push_back(c < index.numCells() ? index.pointIndex(c, 0) : index.numPoints());
    return out;
}

}  // namespace

TEST(GaussIndexTest, OneCellTypeKeepsNoOffsets)
{
    CountIndex quads;
    ASSERT_TRUE(quads.build(std::vector<int>(20, 4)));
    EXPECT_EQ(quads.fixedPoints(), 4);
    EXPECT_EQ(quads.usedMemory(), 0u);
    // With one shared count the position is computed: 10 * 4 + 3 = 43, and cellIp undoes it by
    // division.
    EXPECT_EQ(quads.pointIndex(10, 3), 43);
    int ip = -1;
    EXPECT_EQ(quads.cellIp(43, &ip), 10);
    EXPECT_EQ(ip, 3);
    ASSERT_TRUE(quads.add({4, 4}));
    EXPECT_EQ(quads.fixedPoints(), 4);
    EXPECT_EQ(quads.numPoints(), 88);

    // A triangle turns the index into offsets 0, 4, 8, ... + 3.
    ASSERT_TRUE(quads.add({3}));
    EXPECT_EQ(quads.fixedPoints(), 0);
    const std::vector<int> o = offsets(quads);
    // 20 + 2 + 1 = 23 cells, plus the closing total.
    ASSERT_EQ(o.size(), 24u);
    EXPECT_EQ(o[1], 4);
    EXPECT_EQ(o[22], 88);
    EXPECT_EQ(o[23], 91);
    EXPECT_GT(quads.usedMemory(), 0u);
    // Cuts the index back to its first 22 cells, which drops the triangle's 3 points.
    quads.restoreSize(22);
    EXPECT_EQ(quads.numPoints(), 88);
    quads.clear();
    EXPECT_EQ(quads.numPoints(), 0);
}

TEST(GaussIndexTest, MixedTypesUseOffsets)
{
    CountIndex mixed;
    ASSERT_TRUE(mixed.build({3, 4, 3}));
    EXPECT_EQ(offsets(mixed), (std::vector<int>{0, 3, 7, 10}));
    int ip = -1;
    EXPECT_EQ(mixed.cellIp(7, &ip), 2);
    EXPECT_EQ(ip, 0);
    EXPECT_EQ(mixed.cellIp(6, &ip), 1);
    EXPECT_EQ(ip, 3);
}

TEST(GaussIndexTest, PointCountsStayWithin32Bits)
{
    CountIndex big;
    // INT_MAX / 4 is 536870911 cells, or 2147483644 points; one more cell of 4 would pass INT_MAX.
    EXPECT_FALSE(big.fixed(INT_MAX / 4 + 1, 4));
    ASSERT_TRUE(big.fixed(INT_MAX / 4, 4));
    // 7 more points would not fit either. The refused add leaves both the cell count and the
    // shared point count as they were.
    EXPECT_FALSE(big.add({4, 3}));
    EXPECT_EQ(big.numCells(), INT_MAX / 4);
    EXPECT_EQ(big.fixedPoints(), 4);
}

TEST(GaussIndexTest, FilteredIndexSkipsCellsOutsideTheFilter)
{
    FilterIndex filtered;
    ASSERT_TRUE(filtered.build(6, {2, 5}, 4));
    EXPECT_EQ(filtered.numCells(), 2);
    EXPECT_EQ(filtered.numPoints(), 8);
    EXPECT_EQ(filtered.pointIndex(3, 0), -1);
    // Cell 5 is the second cell in the filter, so its points start at 4. The reverse lookup below
    // gives the mesh cell number 5, not the position 1.
    EXPECT_EQ(filtered.pointIndex(5, 1), 5);
    int ip = -1;
    EXPECT_EQ(filtered.cellIp(4, &ip), 5);
    EXPECT_EQ(ip, 0);

    // Through the proxy, which deletes only what it owns.
    OvGaussIndexProxy<FilterIndex> borrowed(&filtered, false);
    EXPECT_EQ(borrowed.numPoints(5), 4);
    {
        OvGaussIndexProxy<CountIndex> owner(new CountIndex, true);
        OvGaussIndexProxy<CountIndex> moved(std::move(owner));
        // The move leaves the source without an index, so the CountIndex is deleted once, by
        // `moved`.
        EXPECT_EQ(owner.index(), nullptr);
        EXPECT_EQ(moved.numPoints(), 0);
    }
    filtered.clear();
    EXPECT_EQ(filtered.numPoints(), 0);
}
