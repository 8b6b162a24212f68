// Whole-mesh transfers from and to Gauss points.

#include "InterpolatorMeshFixtures.h"
#include "OvLogTestFixture.h"

#include "interpolator/OvGaussCloudToPointInterpolator.h"
#include "interpolator/OvMeshPointCloudInterpolator.h"

#include <cmath>

using namespace OvMeshPointCloudInterpolator;

namespace {

// Two unit squares side by side, [0, 1] x [0, 1] and [1, 2] x [0, 1], with
// g sampled at their 2 x 2 integration points.
struct Strip {
  // Node 2i lies at (i, 0) and node 2i + 1 at (i, 1); nodes 2 and 3 are shared by both squares.
  Strip() : mesh(2)
  {
    for (int i = 0; i < 3; ++i) {
      mesh.addNode(i, 0);
      mesh.addNode(i, 1);
    }
    mesh.addCell(OV_QUAD4, {0, 2, 3, 1});
    mesh.addCell(OV_QUAD4, {2, 4, 5, 3});
    coords.reset(mesh.coordAccessor());
    values = addGaussValues(mesh, "g", 1);
    OvMultiGaussCoordinates gauss(&mesh, 0, coords.get());
    arma::vec x;
    for (int c = 0; c < 2; ++c) {
      // The element has to be set before coord() is called, since the point index is relative to
      // the current element.
      gauss.setElement(static_cast<const OvElement*>(mesh.cell(c)));
      for (int ip = 0; ip < 4; ++ip) {
        gauss.coord(ip, x);
        values->setScalarValue(mesh.cell(c), ip, bilinearG(x[0], x[1]));
      }
    }
  }
  OvTestMesh mesh;
  std::unique_ptr<OvValueAccessor> coords;
  std::unique_ptr<OvGaussAccessor> values;
};

// The 2 x 2 rule has its points at -1/sqrt(3) and 1/sqrt(3) on [-1, 1]. On a unit side that is a,
// about 0.211, and 1 - a, about 0.789.
const double a = (1.0 - 1.0 / std::sqrt(3.0)) / 2.0;  // integration point offset from a unit square's side

}  // namespace

class GaussTransfer : public OvLogTest
{
};

TEST_F(GaussTransfer, NearestIntegrationPointToEveryNode)
{
  Strip s;
  const TestNodeIndex index(&s.mesh, s.coords.get(), false);
  TestNodeValues nodes("n", 1, 6, 9.0);
  ASSERT_TRUE(gaussToNodeInterpolation(OV_INTERP_NN, QVariant(), 1.0, OV_SEARCH_CLOSEST, &index, s.values.get(),
                                       &s.mesh, &nodes.acc, ovTestMeshLogger()));
  // Nodes 0 and 5 are outer corners with one nearest point each. Nodes 2 and 3 are equally far
  // from a point of either square, so their values would depend on how ties are ordered.
  EXPECT_NEAR(nodes.at(0), bilinearG(a, a), 1e-12);
  EXPECT_NEAR(nodes.at(5), bilinearG(2.0 - a, 1.0 - a), 1e-12);

  const OvGaussCloudToPointMInterpolator m(OV_INTERP_IDW, QVariant(), 0.1, OV_SEARCH_RADIUS, &index,
                                           {s.values.get()});
  QList<arma::vec> results = {arma::vec{1.0}};
  // The closest points lie at sqrt(a^2 + (0.5 - a)^2), about 0.36, well outside the radius 0.1.
  // With no neighbours the result is 0 and nothing is appended to the list.
  EXPECT_EQ(m.interpolate(arma::vec{1.0, 0.5}, results, -1), 0);
  EXPECT_EQ(results.size(), 1);
}

TEST_F(GaussTransfer, ActiveOnlyDestinationsLeaveInactiveCellsAlone)
{
  Strip src, dst;
  const TestNodeIndex index(&src.mesh, src.coords.get(), false);
  auto out = addGaussValues(dst.mesh, "out", 1);
  for (int c = 0; c < 2; ++c)
    for (int ip = 0; ip < 4; ++ip) out->setScalarValue(dst.mesh.cell(c), ip, 9.0);
  dst.mesh.cell(1)->setActive(false);
  // Every destination point coincides with a source point, which takes
  // the whole weight.
  ASSERT_TRUE(gaussToGaussInterpolation(OV_INTERP_IDW, QVariant(), 0.5, OV_SEARCH_RADIUS, &index, src.values.get(),
                                        &dst.mesh, true, out.get(), ovTestMeshLogger()));
  for (int ip = 0; ip < 4; ++ip) {
    EXPECT_NEAR(out->scalarValueAt(dst.mesh.cell(0), ip, nullptr),
                src.values->scalarValueAt(src.mesh.cell(0), ip, nullptr), 1e-12);
    EXPECT_EQ(out->scalarValueAt(dst.mesh.cell(1), ip, nullptr), 9.0);
  }
}

TEST_F(GaussTransfer, SplineReproducesItsSourcesAndSkipsCellsTheIndexLeavesOut)
{
  Strip s;
  auto out = addGaussValues(s.mesh, "out", 1);
  {
    // The inner scope ends this index and solver before the cell is deactivated, so the second
    // half can't read a matrix left over from the first.
    const TestNodeIndex index(&s.mesh, s.coords.get(), false);
    TestDenseSolver solver;
    ASSERT_TRUE(gaussToGaussSplineInterpolation(1.5, OV_SEARCH_RADIUS, &index, s.values.get(), &s.mesh, false,
                                                out.get(), &solver, ovTestMeshLogger()));
    // One row per source point: 2 cells with 4 points each.
    EXPECT_EQ(solver.last.n_rows, 8u);
    for (int c = 0; c < 2; ++c)
      for (int ip = 0; ip < 4; ++ip)
        EXPECT_NEAR(out->scalarValueAt(s.mesh.cell(c), ip, nullptr),
                    s.values->scalarValueAt(s.mesh.cell(c), ip, nullptr), 1e-12);
  }
  s.mesh.cell(1)->setActive(false);
  // Must be built after setActive(), because the index reads the state of the cells only in its
  // constructor.
  const TestNodeIndex activeIndex(&s.mesh, s.coords.get(), true);
  TestDenseSolver solver;
  TestNodeValues nodes("n", 1, 6, 9.0);
  ASSERT_TRUE(gaussToNodeSplineInterpolation(3.0, OV_SEARCH_CLOSEST, &activeIndex, s.values.get(), &s.mesh,
                                             &nodes.acc, &solver, ovTestMeshLogger()));
  // Only the 4 points of the active cell enter the system, though the attribute has values on both
  // cells.
  EXPECT_EQ(solver.last.n_rows, 4u);
  EXPECT_FALSE(logged("adjusted"));
  // The nearest source point is about 1.23 away, while the four sources are at most 0.82 apart.
  // The node is still written: 0 replaces the initial 9.
  EXPECT_EQ(nodes.at(4), 0.0);  // x = 2: beyond every support of the first square's points
}
