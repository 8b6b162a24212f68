// The shape registry and the closest integration points, through the cell
// registry's descriptions.
#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "geometry/OvIntegrationRule.h"
#include "shape/OvHShape.h"
#include "shape/OvShape.h"

#include <gtest/gtest.h>

#include <armadillo>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// The fixture fills the shared registry once, before the first of its tests. Lookups with the same
// key return the same object, so a test must not delete what it gets.
class ShapeRegistry : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(OvShape::initShapeFunctions()); }
};
} // namespace

TEST_F(ShapeRegistry, EveryFixedTypeHasItsShape)
{
  // The types are walked by number, 0 to 33, each with orders (0, 0). A type without a shape stops
  // the test here, before its pointer is used.
  for (int t = 0; t < 34; ++t)
  {
    const OvCellType type = static_cast<OvCellType>(t);
    const OvShape* s = OvShape::shapeFromElementType(type, 0, 0);
    ASSERT_TRUE(s) << t;
    EXPECT_EQ(s->elemType(), type);
    // A fixed type has no orders, so (5, 7) must give the same object as (0, 0).
    EXPECT_EQ(OvShape::shapeFromElementType(type, 5, 7), s);
  }
  // A second initialisation must succeed again and leave lookups working.
  EXPECT_TRUE(OvShape::initShapeFunctions());
  EXPECT_EQ(OvShape::shapeFromElementType(OV_HEX8, 0, 0)->elemType(), OV_HEX8);
  // Pointer equality shows that the linear partner is the registered object itself; a type that is
  // already linear maps to itself.
  EXPECT_EQ(OvShape::linearShapeFromElementType(OV_TRI6, 0, 0), OvShape::shapeFromElementType(OV_TRI3, 0, 0));
  EXPECT_EQ(OvShape::linearShapeFromElementType(OV_TET4, 0, 0), OvShape::shapeFromElementType(OV_TET4, 0, 0));
}

TEST_F(ShapeRegistry, HierarchicalOrders)
{
  // Equal orders must return one cached object, while (2, 3) and (3, 2) must not be mixed up: P
  // comes first in the key, then Q.
  const OvShape* a = OvShape::shapeFromElementType(OV_HQUADP, 2, 3);
  ASSERT_TRUE(a);
  EXPECT_EQ(OvShape::shapeFromElementType(OV_HQUADP, 2, 3), a);
  const OvShape* b = OvShape::shapeFromElementType(OV_HQUADP, 3, 2);
  ASSERT_TRUE(b);
  EXPECT_NE(a, b);
  EXPECT_EQ(static_cast<const OvHShape*>(b)->POrder(), 3);
  EXPECT_EQ(static_cast<const OvHShape*>(b)->QOrder(), 2);
  // The key holds Q although the discontinuous-Galerkin shapes ignore it.
  const OvShape* d1 = OvShape::shapeFromElementType(OV_DGQUAD, 3, 1);
  const OvShape* d2 = OvShape::shapeFromElementType(OV_DGQUAD, 3, 2);
  ASSERT_TRUE(d1 && d2);
  EXPECT_NE(d1, d2);
  EXPECT_EQ(d1->numFunctions(), d2->numFunctions());
  // Orders the polynomial tables do not cover, and types outside the table.
  EXPECT_EQ(OvShape::shapeFromElementType(OV_HQUADP, 6, 1), nullptr);
  EXPECT_EQ(OvShape::shapeFromElementType(OV_HHEXP, 0, 1), nullptr);
  EXPECT_EQ(OvShape::shapeFromElementType(OV_HQUADP, 2, 5), nullptr);
  // Q = 5 is refused for OV_HQUADP just above but accepted here, because this family makes no use
  // of Q.
  EXPECT_NE(OvShape::shapeFromElementType(OV_DGQUAD, 2, 5), nullptr);
  EXPECT_EQ(OvShape::shapeFromElementType(OV_NO_CELL_TYPE, 0, 0), nullptr);
  EXPECT_EQ(OvShape::shapeFromElementType(static_cast<OvCellType>(38), 1, 1), nullptr);
  EXPECT_EQ(OvShape::shapeFromElementType(static_cast<OvCellType>(-1), 1, 1), nullptr);
}

TEST_F(ShapeRegistry, ThreadsShareHierarchicalShapes)
{
  const OvCellType types[] = {OV_HQUADP, OV_HHEXP, OV_DGQUAD, OV_DGHEX};
  // One list per thread, sized before the threads start, so each thread appends to its own element
  // and needs no lock.
  std::vector<std::vector<const OvShape*>> seen(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
      {
        // The 40 values of k give 40 different keys; k = 7, for example, is OV_DGHEX with orders
        // (3, 1). In 200 steps a thread goes round them five times, so first requests compete and
        // later ones must find the same objects.
        const int k = (i + t) % 40;
        seen[t].push_back(OvShape::shapeFromElementType(types[k % 4], 1 + k % 5, (k / 5) % 5));
      }
    });
  // The lists are read only after all threads have been joined.
  for (std::thread& t : threads)
    t.join();
  // Each thread walked the order pairs from a different start; thread 0 asked
  // for pair k at index k, and every thread must have received that object.
  for (int t = 1; t < 8; ++t)
    for (int i = 0; i < 200; ++i)
      EXPECT_EQ(seen[t][i], seen[0][(i + t) % 40]) << t << " " << i;
}

TEST_F(ShapeRegistry, ClosestIntegrationPoints)
{
  std::unique_ptr<OvIntegrationRule> quad(OvIntegrationRule::instance(OV_QUAD4, 0, 0, GaussRule, 2, 2, -1));
  ASSERT_TRUE(quad);
  // Each corner has a single nearest point in a 2 x 2 rule, so a longer list would mean a false
  // tie.
  for (int node = 0; node < 4; ++node)
    EXPECT_EQ(quad->closestIntegrationIndex(OV_QUAD4, 0, 0, node).size(), 1);
  // Corner 0 at (-1, -1) is nearest to the first point (-1/sqrt 3, -1/sqrt 3).
  EXPECT_EQ(quad->closestIntegrationIndex(OV_QUAD4, 0, 0, 0), QVector<int>{0});
  // Corner 2 at (1, 1): its point is the one at (1/sqrt 3, 1/sqrt 3).
  const QVector<int>& nearest = quad->closestIntegrationIndex(OV_QUAD4, 0, 0, 2);
  // Guards the access to nearest[0] below.
  ASSERT_EQ(nearest.size(), 1);
  arma::Col<double> xi;
  double w = 0;
  quad->integrationPoint(nearest[0], xi, &w);
  EXPECT_NEAR(xi(0), 1 / std::sqrt(3.0), 1e-14);
  EXPECT_NEAR(xi(1), 1 / std::sqrt(3.0), 1e-14);
  EXPECT_NEAR(w, 1.0, 1e-14);
  // With one point there is no choice: corners and mid-edge nodes alike must map to index 0.
  std::unique_ptr<OvIntegrationRule> one(OvIntegrationRule::instance(OV_QUAD8, 0, 0, GaussRule, 1, 1, -1));
  ASSERT_TRUE(one);
  for (int node = 0; node < 8; ++node)
    EXPECT_EQ(one->closestIntegrationIndex(OV_QUAD8, 0, 0, node), QVector<int>{0});

  // Interface cells: facing element nodes share the mid-surface point.
  struct Case
  {
    OvCellType type;
    // Pairs of element nodes whose lists of closest points must be equal.
    std::vector<std::pair<int, int>> facing;
  };
  // Chained pairs tie whole stacks of nodes together: {0, 4} and {0, 16} require nodes 0, 4 and 16
  // of OV_INT3DQ20 to agree.
  const Case cases[] = {{OV_INT2DL4, {{0, 3}, {1, 2}}},
                        {OV_INT3DQ20, {{0, 4}, {3, 7}, {8, 12}, {11, 15}, {0, 16}, {3, 19}}},
                        {OV_INT3DL9, {{0, 3}, {2, 5}, {0, 6}, {2, 8}}}};
  for (const Case& c : cases)
  {
    std::unique_ptr<OvIntegrationRule> rule(OvIntegrationRule::instance(c.type, 0, 0, AutoRule, -1, -1, -1));
    ASSERT_TRUE(rule) << c.type;
    const int n = OvCellGeometry::geometryInfo(c.type)->numNodes;
    for (int node = 0; node < n; ++node)
      EXPECT_FALSE(rule->closestIntegrationIndex(c.type, 0, 0, node).isEmpty()) << c.type << " " << node;
    for (const auto& f : c.facing)
      EXPECT_EQ(rule->closestIntegrationIndex(c.type, 0, 0, f.first),
                rule->closestIntegrationIndex(c.type, 0, 0, f.second))
          << c.type << " " << f.first << " " << f.second;
    // A node number of -1 must still give a list that is not empty.
    EXPECT_FALSE(rule->closestIntegrationIndex(c.type, 0, 0, -1).isEmpty());
  }
}

TEST_F(ShapeRegistry, MeasuresThroughTheDescriptions)
{
  // The descriptions integrate with these shapes: a hex20 of side 2 with
  // straight edges has volume 8.
  const OvShape* s = OvShape::shapeFromElementType(OV_HEX20, 0, 0);
  // One node per column. Taking the natural coordinates as positions makes the map the identity on
  // [-1, 1]^3, hence the volume 2^3 = 8.
  arma::mat X(3, 20);
  arma::vec c;
  for (int i = 0; i < 20; ++i)
  {
    s->nodeNaturalCoord(i, c);
    X.col(i) = c;
  }
  EXPECT_NEAR(OvCellGeometry::geometryInfo(OV_HEX20)->dimensionByIntegration(X), 8.0, 1e-12);
}
