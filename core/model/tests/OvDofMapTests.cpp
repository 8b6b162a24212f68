/*
 * Checks the numbering that maps a local dof index to a node and a dof id, for element maps with a
 * list per node and for matrix maps with one list shared by all nodes. Dof ids also appear as bit
 * masks, where id k sets bit k.
 */
#include "model/OvElementDof.h"
#include "model/OvMatrixDof.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Indices run through the dofs of one node before the next, so index 3 is the second dof of node
// 1. Ids 0 and 1 give the mask 1 + 2 = 3.
TEST(OvElementDof, UniformListNumbersNodeByNode)
{
    const OvElementDof map(3, {0, 1});
    EXPECT_EQ(map.numDof(), 6);
    EXPECT_EQ(map.numNodes(), 3);
    EXPECT_EQ(map.node(3), 1);
    EXPECT_EQ(map.dof(3), 1);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(map.nodeDofMap(n), 3u);
    EXPECT_EQ(map.elementDofMap(), 3u);
}

TEST(OvElementDof, CellTypeGivesItsNodeCount)
{
    const OvElementDof map(OV_HEX8, {0, 1, 2});
    EXPECT_EQ(map.numNodes(), 8);
    EXPECT_EQ(map.numDof(), 24);
    EXPECT_EQ(map.node(23), 7);
}

// Giving node 1 a third dof moves node 2 from indices 4 and 5 to 5 and 6.
TEST(OvElementDof, LongerNodeListShiftsLaterNodes)
{
    OvElementDof map(3, {0, 1});
    map.setNodeDof(1, {0, 1, 5});
    EXPECT_EQ(map.numDof(), 7);
    const int nodes[] = {0, 0, 1, 1, 1, 2, 2};
    const int ids[] = {0, 1, 0, 1, 5, 0, 1};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(map.node(i), nodes[i]) << i;
        EXPECT_EQ(map.dof(i), ids[i]) << i;
    }
    // Bits 0, 1 and 5 give 1 + 2 + 32 = 35. The element mask joins those of the nodes: 3, 35 and 3
    // give 35.
    EXPECT_EQ(map.nodeDofMap(1), 35u);
    EXPECT_EQ(map.elementDofMap(), 35u);
    EXPECT_EQ(map.nodeDofList(1), QList<int>({0, 1, 5}));
}

TEST(OvElementDof, ShorterAndEmptyNodeLists)
{
    OvElementDof map(3, {0, 1});
    map.setNodeDof(0, {2});
    // The nodes now have 1, 2 and 2 dofs, so node 1 starts at index 1.
    EXPECT_EQ(map.numDof(), 5);
    EXPECT_EQ(map.nodeDofList(0), QList<int>({2}));
    EXPECT_EQ(map.nodeDofMap(0), 4u);
    EXPECT_EQ(map.node(1), 1);

    map.setNodeDof(1, {});
    EXPECT_EQ(map.numDof(), 3);
    EXPECT_TRUE(map.nodeDofList(1).isEmpty());
    EXPECT_EQ(map.nodeDofList(2), QList<int>({0, 1}));

    // A node without dofs gets its list back at the insertion point.
    map.setNodeDof(1, {7, 3});
    EXPECT_EQ(map.numDof(), 5);
    EXPECT_EQ(map.node(1), 1);
    EXPECT_EQ(map.dof(1), 7);
    EXPECT_EQ(map.dof(2), 3);
    EXPECT_EQ(map.node(3), 2);
}

// Ids are kept in the order given, not sorted. Id 63 is the highest a 64-bit mask can hold, so the
// expected value needs a 64-bit shift.
TEST(OvElementDof, LocalOrderFollowsTheGivenList)
{
    OvElementDof map(0, {});
    map.addNode({5, 1});
    map.addNode({63});
    EXPECT_EQ(map.numNodes(), 2);
    EXPECT_EQ(map.numDof(), 3);
    EXPECT_EQ(map.nodeDofList(0), QList<int>({5, 1}));
    EXPECT_EQ(map.node(2), 1);
    EXPECT_EQ(map.nodeDofMap(1), uint64_t(1) << 63);
}

// Debug builds stop at the assertion; release builds throw.
#ifdef NDEBUG
TEST(OvElementDof, InvalidOrRepeatedIdsAreRejected)
{
    // Too large, negative, repeated, and a valid id followed by one too large; the last shows that
    // no part of a rejected list is applied.
    const QList<QList<int>> bad = {{64}, {-1}, {0, 0}, {1, 65}};
    for (const QList<int>& list : bad) {
        EXPECT_THROW(OvElementDof(2, list), std::invalid_argument);
        OvElementDof map(2, {0});
        EXPECT_THROW(map.addNode(list), std::invalid_argument);
        EXPECT_THROW(map.setNodeDof(0, list), std::invalid_argument);
        // A rejected list leaves the map as it was.
        EXPECT_EQ(map.numDof(), 2);
        EXPECT_EQ(map.numNodes(), 2);
        EXPECT_EQ(map.nodeDofMap(0), 1u);
    }
}
#else
TEST(OvElementDofDeathTest, InvalidIdAsserts)
{
    EXPECT_DEATH(OvElementDof(2, {0, 0}), "");
}
#endif

// Index i belongs to node i / 2 and to list entry i % 2: index 3 is node 20 with dof 3, index 2
// the same node with dof 0.
TEST(OvMatrixDof, NodesTimesDofList)
{
    OvMatrixDof map;
    map.addNode(10);
    map.addNode(20);
    map.setDofList({0, 3});
    EXPECT_EQ(map.numDof(), 4);
    EXPECT_EQ(map.dof(3), 3);
    EXPECT_EQ(map.node(3), 20);
    EXPECT_EQ(map.dof(2), 0);
    EXPECT_EQ(map.node(1), 10);

    map.globalDofMap() = {7, 8, 9, 10};
    map.clear();
    EXPECT_EQ(map.numDof(), 0);
    EXPECT_TRUE(map.globalDofMap().isEmpty());
    // Clearing drops the entries but keeps the buffer, so a map refilled to the same size need not
    // allocate again.
    EXPECT_GE(map.globalDofMap().capacity(), 4);
}
