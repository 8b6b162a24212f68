// Whole-mesh node transfers, plain and by splines, checked against values
// worked out by hand.

#include "InterpolatorMeshFixtures.h"
#include "OvLogTestFixture.h"

#include "interpolator/OvMeshPointCloudInterpolator.h"

#include <cmath>

using namespace OvMeshPointCloudInterpolator;

namespace {

// A mesh of nodes only, with one scalar attribute.
struct Nodes {
  Nodes(int dim, const std::vector<arma::vec>& points, double init = 0.0, bool ghosts = false)
      : mesh(dim, false, ghosts), values("v", 1, int(points.size()), init)
  {
    for (const arma::vec& p : points) mesh.addNode(p[0], p.n_elem > 1 ? p[1] : 0.0);
    coords.reset(mesh.coordAccessor());
    index.reset(new TestNodeIndex(&mesh, coords.get()));
  }
  OvTestMesh mesh;
  TestNodeValues values;
  std::unique_ptr<OvValueAccessor> coords;
  std::unique_ptr<TestNodeIndex> index;
};

// Coordinates stored in millimetres, handed out in metres when asked; no
// accessor for any other unit.
class MillimetreMesh : public OvTestMesh
{
public:
  MillimetreMesh() : OvTestMesh(2), _metres("coord", "", Unit("m"), OV_VK_NODE_COORDINATE, OV_DIM_VECTOR, 2, 1) {}
  OvValueAccessor* nodeCoordAccessor(const Unit& unit, const OvLogCategory& logger) const override
  {
    if (unit.name() != "m") return nullptr;
    std::unique_ptr<OvValueAccessor> mm(OvTestMesh::nodeCoordAccessor(Unit(), logger));
    _inMetres.clear();
    for (int n = 0; n < numNodes(); ++n)
      for (int j = 0; j < 2; ++j) _inMetres.push_back(mm->valueAt(n, nullptr)[j] * 1e-3);
    return new OvTestArrayAccessor(&_metres, &_inMetres);
  }

private:
  mutable OvValueInfo _metres;
  mutable std::vector<double> _inMetres;
};

double phi(double r) { return r < 1.0 ? std::pow(1.0 - r, 4) * (4.0 * r + 1.0) : 0.0; }

}  // namespace

class NodeTransfer : public OvLogTest
{
};

TEST_F(NodeTransfer, MlsFallsBackOnInverseDistanceAndGapsReceiveZeros)
{
  Nodes src(2, {{0, 0}, {2, 0}, {20, 0}});
  src.values.data = {1.0, 3.0, 5.0};
  Nodes dst(2, {{0.5, 0}, {10, 10}}, 99.0);
  // Two sources around the first point: mls cannot solve a plane there;
  // inverse distance gives weights 4 and 4/9, that is 0.9 and 0.1.
  EXPECT_TRUE(nodeToNodeInterpolation(OV_INTERP_MLS, QVariant(), 2.0, OV_SEARCH_RADIUS, src.index.get(),
                                      &src.values.acc, &dst.mesh, &dst.values.acc, ovTestMeshLogger()));
  EXPECT_NEAR(dst.values.at(0), 1.2, 1e-14);
  EXPECT_EQ(dst.values.at(1), 0.0);
  EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();

  // The M form: a gap gives zeros of each destination's own size.
  TestNodeValues vec("w", 3, 2, 99.0);
  EXPECT_TRUE(nodeToNodeMInterpolation(OV_INTERP_IDW, QVariant(), 2.0, OV_SEARCH_RADIUS, src.index.get(),
                                       {&src.values.acc}, &dst.mesh, {&dst.values.acc}, ovTestMeshLogger()));
  EXPECT_EQ(dst.values.at(1), 0.0);
}

TEST_F(NodeTransfer, WholeMeshDestinationWritesNoGhostNodeAndRefusesShapeMethods)
{
  Nodes src(2, {{0, 0}, {1, 0}});
  src.values.data = {4.0, 4.0};
  Nodes dst(2, {{0, 0}, {1, 0}}, 7.0, true);
  dst.mesh.addGhost();
  dst.values.data.push_back(7.0);  // the ghost node's slot
  EXPECT_FALSE(nodeToNodeInterpolation(OV_INTERP_SHAPE, QVariant(), 5.0, OV_SEARCH_RADIUS, src.index.get(),
                                       &src.values.acc, &dst.mesh, &dst.values.acc, ovTestMeshLogger()));
  EXPECT_EQ(dst.values.data, std::vector<double>({7, 7, 7}));
  EXPECT_TRUE(nodeToNodeInterpolation(OV_INTERP_NN, 2, 5.0, OV_SEARCH_RADIUS, src.index.get(), &src.values.acc,
                                      &dst.mesh, &dst.values.acc, ovTestMeshLogger()));
  EXPECT_EQ(dst.values.data, std::vector<double>({4, 4, 7}));
}

TEST_F(NodeTransfer, SplineOnTwoPointsInOneDimension)
{
  // A = [1, phi(1/2); phi(1/2), 1] with phi(1/2) = 3/16: coefficients
  // 256/247 and -48/247; at x = 0.5 both weigh phi(1/4) = 0.6328125.
  Nodes src(1, {{0}, {1}});
  src.values.data = {1.0, 0.0};
  Nodes dst(1, {{0}, {0.5}, {1}, {3}}, 99.0);
  TestDenseSolver solver;
  ASSERT_TRUE(nodeToNodeSplineInterpolation(2.0, OV_SEARCH_RADIUS, src.index.get(), &src.values.acc, &dst.mesh,
                                            &dst.values.acc, &solver, ovTestMeshLogger()));
  EXPECT_NEAR(solver.last(0, 1), 0.1875, 1.875e-13);
  EXPECT_NEAR(dst.values.at(0), 1.0, 1e-12);
  EXPECT_NEAR(dst.values.at(1), 10.125 / 19.0, 1e-12);
  EXPECT_NEAR(dst.values.at(2), 0.0, 1e-12);
  EXPECT_EQ(dst.values.at(3), 0.0);
}

TEST_F(NodeTransfer, SplineClosestDomainIsCappedAtTheSourceCount)
{
  // Six nodes at x = 0 .. 5; every point's 6 closest are all of them, so
  // R_i = 1.5 x its distance to the farther end.
  Nodes src(2, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
  src.values.data = {1, 2, 3, 4, 5, 6};
  Nodes dst(2, {{2.5, 0}}, 99.0);
  TestDenseSolver solver;
  ASSERT_TRUE(nodeToNodeSplineInterpolation(10.0, OV_SEARCH_CLOSEST, src.index.get(), &src.values.acc, &dst.mesh,
                                            &dst.values.acc, &solver, ovTestMeshLogger()));
  EXPECT_TRUE(logged("adjusted to the maximum possible value (6) for this mesh."));
  EXPECT_NEAR(solver.last(0, 5), phi(5.0 / 7.5), 1e-15);  // R_5 = 7.5
  EXPECT_NEAR(solver.last(0, 2), phi(2.0 / 4.5), 1e-15);  // R_2 = 4.5
  EXPECT_NEAR(solver.last(2, 0), phi(2.0 / 7.5), 1e-15);  // R_0 = 7.5
  EXPECT_NE(dst.values.at(0), 99.0);
}

TEST_F(NodeTransfer, SplineErrorsWriteNothing)
{
  TestDenseSolver solver;
  Nodes dst(2, {{0.5, 0}}, 99.0);
  {
    Nodes src(2, {{0, 0}, {1, 0}, {2, 0}});
    EXPECT_FALSE(nodeToNodeSplineInterpolation(0.5, OV_SEARCH_RADIUS, src.index.get(), &src.values.acc,
                                               &dst.mesh, &dst.values.acc, &solver, ovTestMeshLogger()));
    EXPECT_TRUE(logged("Spline interpolation error. Src 0 does not have any points in the prescribed neighborhood."));
  }
  {
    // Duplicated interface nodes: the index may name either first.
    Nodes src(2, {{0, 0}, {0, 0}, {1, 0}});
    EXPECT_FALSE(nodeToNodeSplineInterpolation(2.0, OV_SEARCH_RADIUS, src.index.get(), &src.values.acc,
                                               &dst.mesh, &dst.values.acc, &solver, ovTestMeshLogger()));
    EXPECT_TRUE(logged("Spline interpolation error. Src 0 and 1 are coincident points."));
  }
  EXPECT_EQ(dst.values.at(0), 99.0);
  EXPECT_EQ(solver.solves, 0);
}

TEST_F(NodeTransfer, SplineMFormStopsAtTheFirstFailedSystem)
{
  Nodes src(2, {{0, 0}, {1, 0}});
  src.values.data = {2.0, 2.0};
  TestNodeValues second("u", 1, 2, 5.0);
  Nodes dst(2, {{0, 0}}, 99.0);
  TestNodeValues secondOut("u", 1, 1, 99.0);
  TestDenseSolver solver(1);
  EXPECT_FALSE(nodeToNodeSplineMInterpolation(2.0, OV_SEARCH_RADIUS, src.index.get(),
                                              {&src.values.acc, &second.acc}, &dst.mesh,
                                              {&dst.values.acc, &secondOut.acc}, &solver, ovTestMeshLogger()));
  EXPECT_TRUE(logged("Spline interpolation error. Error solving the linear system for a[0] of the data set 1."));
  EXPECT_NEAR(dst.values.at(0), 2.0, 1e-12);
  EXPECT_EQ(secondOut.at(0), 99.0);
}

TEST_F(NodeTransfer, DestinationCoordinatesComeInTheSourceUnit)
{
  // Sources in metres, the destination node 500 mm from the first one:
  // the inverse-distance value of the first test, 1.2.
  Nodes src(2, {{0, 0}, {2, 0}, {20, 0}});
  src.values.data = {1.0, 3.0, 5.0};
  OvValueInfo metres("coord", "", Unit("m"), OV_VK_NODE_COORDINATE, OV_DIM_VECTOR, 2, 1);
  std::vector<double> xy = {0, 0, 2, 0, 20, 0};
  OvTestArrayAccessor coords(&metres, &xy);
  const TestNodeIndex index(&src.mesh, &coords);
  MillimetreMesh dst;
  dst.addNode(500.0, 0.0);
  TestNodeValues out("v", 1, 1, 99.0);
  EXPECT_TRUE(nodeToNodeInterpolation(OV_INTERP_IDW, QVariant(), 2.0, OV_SEARCH_RADIUS, &index, &src.values.acc,
                                      &dst, &out.acc, ovTestMeshLogger()));
  EXPECT_NEAR(out.at(0), 1.2, 1e-14);

  // A source unit the destination cannot give: nothing written.
  out.data = {99.0};
  TestDenseSolver solver;
  EXPECT_FALSE(nodeToNodeSplineInterpolation(2.0, OV_SEARCH_RADIUS, src.index.get(), &src.values.acc, &dst,
                                             &out.acc, &solver, ovTestMeshLogger()));
  EXPECT_TRUE(logged("Unable to get a coordinate accessor for the destination mesh."));
  EXPECT_EQ(out.at(0), 99.0);
}
