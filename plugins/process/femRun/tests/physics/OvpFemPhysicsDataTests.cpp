// The embedded-element holder.

#include "physics/OvpFemPhysicsData.h"

#include <gtest/gtest.h>

namespace {

std::vector<double> firsts(const OvpFemPhysicsData& d)
{
    std::vector<double> out;
    for (int i = 0; i < d.numNodes(); ++i)
        out.push_back(d.nodeCoordinates(i)[0]);
    return out;
}

// Positions are indices of stored nodes. 0 puts the new x = 9 right after node 0, 2 appends it
// after the last one, and 3 (the node count) and -1 match no node, so the list stays as it was.
TEST(OvpFemPhysicsData, InsertAfterAStoredPositionOnly)
{
    const struct {
        int position;
        std::vector<double> order;
    } cases[] = {{0, {0, 9, 1, 2}}, {2, {0, 1, 2, 9}}, {3, {0, 1, 2}}, {-1, {0, 1, 2}}};
    for (const auto& c : cases) {
        OvpFemPhysicsData d;
        for (double x : {0.0, 1.0, 2.0}) {
            arma::Col<double> v{x, 0.0};
            d.addNode(v);
        }
        d.insertNodeCoordinates(arma::Col<double>{9.0, 0.0}, c.position);
        EXPECT_EQ(firsts(d), c.order) << c.position;
        // One index past the end gives an empty column.
        EXPECT_EQ(d.nodeCoordinates(d.numNodes()).n_elem, 0u);
    }
}

TEST(OvpFemPhysicsData, ElementListsReplace)
{
    OvpFemPhysicsData d;
    QList<int> a{1, 2};
    QList<int> b{3};
    d.addElementData(4, a);
    // The second list for element 4 takes the place of {1, 2}, so the count stays 1.
    d.addElementData(4, b);
    EXPECT_EQ(d.elementData(4), QList<int>({3}));
    EXPECT_EQ(d.numElemData(), 1.0);
    EXPECT_TRUE(d.elementData(5).isEmpty());
}

}  // namespace
