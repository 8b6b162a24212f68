// Gauss values to nodes and to points of one element, and mesh-wide
// Gauss-to-node averaging, over the in-test mesh. The expected values are
// those of the fields sampled at the integration points.

#include "InterpolatorMeshFixtures.h"

#include "interpolator/OvGaussNeighborsToNodeInterpolator.h"
#include "interpolator/OvGaussToElementNodeInterpolator.h"
#include "interpolator/OvGaussToElementPointInterpolator.h"
#include "interpolator/OvInterpolatorGaussCoordinateSets.h"
#include "interpolator/OvMeshGaussToElementNodeInterpolator.h"
#include "interpolator/OvNodeToElementPointInterpolator.h"

#include "mesh/OvCellGroupSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The rectangle [1, 3] x [0, 1] (x = 2 + xi, y = (1 + eta) / 2) as a quad4
// (cell 0) and a quad8 (cell 1), with two components (g, 10 g) sampled at
// every integration point of rule set 0.
struct GaussRectangle {
  // Nodes 0 to 3 are the corners, counterclockwise, and 4 to 7 the midpoints of the sides. The
  // quad8 therefore maps onto the rectangle exactly as the quad4 does, and cartesian() holds for
  // both cells.
  GaussRectangle() : mesh(2)
  {
    const double xy[8][2] = {{1, 0}, {3, 0}, {3, 1}, {1, 1}, {2, 0}, {3, 0.5}, {2, 1}, {1, 0.5}};
    for (const auto& p : xy) mesh.addNode(p[0], p[1]);
    mesh.addCell(OV_QUAD4, {0, 1, 2, 3});
    mesh.addCell(OV_QUAD8, {0, 1, 2, 3, 4, 5, 6, 7});
    coords.reset(mesh.coordAccessor());
    values = addGaussValues(mesh, "g", 2);
    for (int c = 0; c < 2; ++c) {
      const OvIntegrationRule* rule = mesh.elementIntegrationRule(mesh.cell(c)->type(), 0);
      for (int ip = 0; ip < rule->numPoints(); ++ip) {
        const arma::vec x = cartesian(rule, ip);
        // The second component is ten times the first, so an expected value also shows which
        // component was picked.
        values->setVectorValue(mesh.cell(c), ip, arma::vec{bilinearG(x[0], x[1]), 10.0 * bilinearG(x[0], x[1])});
      }
    }
  }
  // Uses the closed form of the map instead of the node coordinates: natural (0.5, -0.5) gives
  // (2.5, 0.25). Moving a node means changing this formula too. The weight is fetched only because
  // integrationPoint() returns it.
  static arma::vec cartesian(const OvIntegrationRule* rule, int ip)
  {
    arma::vec nat;
    double w = 0.0;
    rule->integrationPoint(ip, nat, &w);
    return {2.0 + nat[0], (1.0 + nat[1]) / 2.0};
  }
  const OvElement* element(int i) const { return static_cast<const OvElement*>(mesh.cell(i)); }

  // The mesh is declared first so that it is destroyed last, after both accessors obtained from
  // it.
  OvTestMesh mesh;
  std::unique_ptr<OvValueAccessor> coords;
  std::unique_ptr<OvGaussAccessor> values;
};

}  // namespace

TEST(InterpolatorGaussBindings, MeshSetSkipsInactiveCellsAndCountsTheirPointsOut)
{
  OvTestMesh mesh(2);
  for (int i = 0; i < 4; ++i) {
    mesh.addNode(i, 0);
    mesh.addNode(i, 1);
  }
  // Node 2i lies at (i, 0) and node 2i + 1 at (i, 1), so the list runs counterclockwise around
  // square i, starting at its lower left corner.
  for (int i = 0; i < 3; ++i) mesh.addCell(i == 1 ? OV_TRI3 : OV_QUAD4, {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
  std::unique_ptr<OvValueAccessor> coords(mesh.coordAccessor());
  // The point counts are read from the rules, so the expected sizes hold whatever number of points
  // rule set 0 has for each shape.
  const int quad = mesh.elementIntegrationRule(OV_QUAD4, 0)->numPoints();
  const int tri = mesh.elementIntegrationRule(OV_TRI3, 0)->numPoints();
  OvInterpolatorMeshGaussCoordinateSetBinding all(&mesh, 0, false, coords.get(), nullptr);
  EXPECT_EQ(all.size(), 2 * quad + tri);

  mesh.cell(0)->setActive(false);
  mesh.cell(1)->setActive(false);
  OvInterpolatorMeshGaussCoordinateSetBinding active(&mesh, 0, true, coords.get(), nullptr);
  EXPECT_EQ(active.size(), quad);
  active.reset();
  const OvElement* e = nullptr;
  int ip = -1, n = 0;
  // The points of the one active cell must come in ascending order from 0. The final check on n
  // catches a loop that ends too early, which the checks inside it would miss.
  while (active.nextIndex(e, ip)) {
    EXPECT_EQ(e, mesh.cell(2));
    EXPECT_EQ(ip, n++);
  }
  EXPECT_EQ(n, quad);
  mesh.cell(2)->setActive(false);
  // With every cell inactive the set is empty: the very first nextIndex() has to report the end
  // instead of stopping on an inactive cell.
  OvInterpolatorMeshGaussCoordinateSetBinding none(&mesh, 0, true, coords.get(), nullptr);
  none.reset();
  EXPECT_EQ(none.size(), 0);
  EXPECT_FALSE(none.nextIndex(e, ip));
}

TEST(GaussToElementNodeInterpolator, BilinearFieldIsExtrapolatedExactly)
{
  GaussRectangle r;
  // The default method has to accept a parameter, here 7, and still be valid and exact.
  const OvGaussToElementNodeInterpolator shape(OV_INTERP_DEFAULT, 7, r.values.get(), r.coords.get(), &r.mesh);
  ASSERT_TRUE(shape.isValid());
  arma::mat out;
  // Component -1 asks for all components: one row per component, one column per node. The first
  // row should be 2, 4, 15, 7 and the second ten times that, hence its looser tolerance.
  ASSERT_EQ(shape.interpolate(r.element(0), out, -1), 4);
  ASSERT_EQ(out.n_rows, 2u);
  ASSERT_EQ(out.n_cols, 4u);
  const double corner[4][2] = {{1, 0}, {3, 0}, {3, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(out(0, k), bilinearG(corner[k][0], corner[k][1]), 1e-12) << k;
    EXPECT_NEAR(out(1, k), 10.0 * bilinearG(corner[k][0], corner[k][1]), 1e-11) << k;
  }
  // A single component always lands in row 0, whatever its number. At node 2, the corner (3, 1), g
  // is 1 + 3 + 2 + 9 = 15, so 150 is expected.
  ASSERT_EQ(shape.interpolate(r.element(0), out, 1), 4);
  ASSERT_EQ(out.n_rows, 1u);
  EXPECT_NEAR(out(0, 2), 10.0 * bilinearG(3, 1), 1e-11);
  // Component 2 is out of range for two components. The call must return -1 and leave the matrix
  // as it was, size and content.
  arma::mat untouched = {5.0};
  EXPECT_EQ(shape.interpolate(r.element(0), untouched, 2), -1);
  EXPECT_EQ(untouched(0, 0), 5.0);

  // lshape on the quad8: the corners as before, the mid-side nodes zero.
  const OvGaussToElementNodeInterpolator lshape(OV_INTERP_LSHAPE, QVariant(), r.values.get(), r.coords.get(),
                                                &r.mesh);
  ASSERT_GT(lshape.interpolate(r.element(1), out, 0), 0);
  ASSERT_EQ(out.n_cols, 8u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(out(0, k), bilinearG(corner[k][0], corner[k][1]), 1e-11) << k;
  for (int k = 4; k < 8; ++k) EXPECT_EQ(out(0, k), 0.0) << k;

  // The M form's scalar query appends.
  const OvGaussToElementNodeMInterpolator m(OV_INTERP_SHAPE, QVariant(), {r.values.get()}, r.coords.get(), &r.mesh);
  // The list starts with one entry to show that the query adds to it rather than replacing it.
  // Component -1 yields the first component here: node 1 at (3, 0) gives 4, not 40.
  QList<arma::vec> rows = {arma::vec{1.0}};
  m.scalarInterpolate(r.element(0), rows, -1);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_NEAR(rows[1][1], bilinearG(3, 0), 1e-12);
  // Inverse distance is refused for extrapolation to element nodes, and the refusal shows in
  // isValid() before any query.
  EXPECT_FALSE(OvGaussToElementNodeInterpolator(OV_INTERP_IDW, QVariant(), r.values.get(), r.coords.get(), &r.mesh)
                   .isValid());
}

TEST(GaussToElementPointInterpolator, DirectAndTwoStepModes)
{
  GaussRectangle r;
  const OvGaussToElementPointInterpolator idw(OV_INTERP_IDW, QVariant(), r.values.get(), r.coords.get(), &r.mesh);
  const OvGaussToElementPointInterpolator shape(OV_INTERP_DEFAULT, QVariant(), r.values.get(), r.coords.get(),
                                                &r.mesh);
  ASSERT_TRUE(idw.isValid() && shape.isValid());
  EXPECT_FALSE(idw.twoStep());
  EXPECT_TRUE(shape.twoStep());
  const int points = r.mesh.elementIntegrationRule(OV_QUAD8, 0)->numPoints();
  arma::vec out;
  // The return value tells the two modes apart: the direct one counts the integration points used,
  // the two-step one the 8 nodes that carry the intermediate values. The flag false marks the
  // point as natural coordinates, here (2.5, 0.25) in the plane, where 10 g is 58.75.
  EXPECT_EQ(idw.interpolate(r.element(1), arma::vec{0.5, -0.5}, false, out, -1), points);
  EXPECT_EQ(shape.interpolate(r.element(1), arma::vec{0.5, -0.5}, false, out, 1), 8);
  ASSERT_EQ(out.n_elem, 1u);
  EXPECT_NEAR(out[0], 10.0 * bilinearG(2.5, 0.25), 1e-11);
  EXPECT_NEAR(shape.scalarInterpolate(r.element(0), arma::vec{-0.25, 0.5}, false, 0), bilinearG(1.75, 0.75), 1e-12);
  // Without a mesh, as user functions build it: the element's mesh gives the rule.
  const OvGaussToElementPointInterpolator noMesh(OV_INTERP_SHAPE, QVariant(), r.values.get(), r.coords.get(), nullptr);
  EXPECT_NEAR(noMesh.scalarInterpolate(r.element(0), arma::vec{-0.25, 0.5}, false, 0), bilinearG(1.75, 0.75), 1e-12);

  // A flattened element: its integration points lie on one line.
  OvTestMesh flat(2);
  for (int i = 0; i < 4; ++i) flat.addNode(i, 0.0);
  flat.addCell(OV_QUAD4, {0, 1, 2, 3});
  std::unique_ptr<OvValueAccessor> coords(flat.coordAccessor());
  auto values = addGaussValues(flat, "v", 1);
  const OvGaussToElementPointInterpolator mls(OV_INTERP_MLS, QVariant(), values.get(), coords.get(), &flat);
  ASSERT_TRUE(mls.isValid());
  // With all points on y = 0 a least squares fit has nothing to determine the slope in y. The
  // interpolator is valid, as its setup is sound, and the failure appears per query: -1 from
  // interpolate(), the lowest double from scalarInterpolate(). The point is Cartesian this time,
  // hence true.
  EXPECT_EQ(mls.interpolate(static_cast<const OvElement*>(flat.cell(0)), arma::vec{1.5, 0.0}, true, out, -1), -1);
  EXPECT_EQ(mls.scalarInterpolate(static_cast<const OvElement*>(flat.cell(0)), arma::vec{1.5, 0.0}, true, -1),
            std::numeric_limits<double>::lowest());

  auto other = addGaussValues(r.mesh, "h", 1);
  // The list now mixes rule sets 0 and 1. No single set of integration points fits both
  // attributes, so the M form has to be invalid.
  other->info()->setRuleSet(1);
  EXPECT_FALSE(OvGaussToElementPointMInterpolator(OV_INTERP_IDW, QVariant(), {r.values.get(), other.get()},
                                                  r.coords.get(), &r.mesh)
                   .isValid());
}

TEST(NodeToElementPointInterpolator, WritesIntoTheGaussAttributeAtAnIntegrationPoint)
{
  GaussRectangle r;
  // Starts with no values and grows by one per node. The accessor was given the address of the
  // vector, not of its buffer, so values appended later are still found.
  TestNodeValues nodes("n", 1, 0);
  for (int k = 0; k < r.mesh.numNodes(); ++k) {
    const double* x = r.coords->valueAt(k, nullptr);
    nodes.data.push_back(bilinearG(x[0], x[1]));
  }
  auto out = addGaussValues(r.mesh, "out", 1);
  const OvNodeToElementPointInterpolator shape(OV_INTERP_SHAPE, QVariant(), &nodes.acc, r.coords.get(), &r.mesh,
                                               out.get());
  const OvIntegrationRule* rule = r.mesh.elementIntegrationRule(OV_QUAD4, 0);
  // The point is named by rule and index instead of coordinates, and the result goes to the same
  // index of the output attribute. The return value 4 is the number of nodes used.
  EXPECT_EQ(shape.interpolate(r.element(0), rule, 3, -1), 4);
  const arma::vec x = GaussRectangle::cartesian(rule, 3);
  EXPECT_NEAR(out->scalarValueAt(r.mesh.cell(0), 3, nullptr), bilinearG(x[0], x[1]), 1e-12);
  // Without an output attribute there is nowhere to store the value, so the same query must fail.
  const OvNodeToElementPointInterpolator noOutput(OV_INTERP_SHAPE, QVariant(), &nodes.acc, r.coords.get(), &r.mesh,
                                                  nullptr);
  EXPECT_EQ(noOutput.interpolate(r.element(0), rule, 3, -1), -1);
}

namespace {

// The unit square (cell 0, value 1) and the rectangle [1, 3] x [0, 1]
// (cell 1, value 3) share nodes 1 and 2; cell 2, far away, is not in the
// group set.
struct TwoCells {
  TwoCells() : mesh(2, true), nodes("n", 1, 12, 5.0)
  {
    const double xy[10][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {3, 0}, {3, 1}, {10, 10}, {11, 10}, {11, 11}, {10, 11}};
    for (const auto& p : xy) mesh.addNode(p[0], p[1]);
    // Cuts the array to the ten nodes of the mesh. The entries keep the start value 5, which later
    // shows whether a node was written at all.
    nodes.data.resize(10);
    mesh.addCell(OV_QUAD4, {0, 1, 2, 3});
    mesh.addCell(OV_QUAD4, {1, 4, 5, 2});
    mesh.addCell(OV_QUAD4, {6, 7, 8, 9});
    group = mesh.addGroup("pair", {0, 1});
    coords.reset(mesh.coordAccessor());
    values = addGaussValues(mesh, "s", 1);
    // Cell 2 gets the value 1 as well, so if it wrongly took part, its nodes would show 1 instead
    // of 0 or 5.
    for (int c = 0; c < 3; ++c)
      for (int ip = 0; ip < 4; ++ip) values->setScalarValue(mesh.cell(c), ip, c == 1 ? 3.0 : 1.0);
  }
  const OvCellGroupSet* cells() const { return mesh.cellGroupSet({group}, false); }

  OvTestMesh mesh;
  TestNodeValues nodes;
  int group;
  std::unique_ptr<OvValueAccessor> coords;
  std::unique_ptr<OvGaussAccessor> values;
};

}  // namespace

TEST(MeshGaussToElementNodeInterpolator, ElementBasedAveraging)
{
  using namespace OvMeshGaussToElementNodeInterpolator;
  struct Case {
    OvInterpolatorAveraging averaging;
    double shared;
  };
  // Nodes 1 and 2 receive 1 from cell 0 and 3 from cell 1. The plain mean is 2; weighted by the
  // areas 1 and 2 it is (1 * 1 + 2 * 3) / 3 = 7/3.
  for (const Case& c : {Case{OV_AVERAGING_MEAN, 2.0}, Case{OV_AVERAGING_SIZE, 7.0 / 3.0}}) {
    // A fresh fixture for each case, so that results of the first averaging can't pass for those
    // of the second.
    TwoCells t;
    ASSERT_TRUE(elementBasedInterpolation(OV_INTERP_DEFAULT, QVariant(), c.averaging, t.values.get(), &t.nodes.acc,
                                          t.coords.get(), t.cells()));
    EXPECT_NEAR(t.nodes.at(0), 1.0, 1e-12);
    EXPECT_NEAR(t.nodes.at(1), c.shared, 1e-12);
    EXPECT_NEAR(t.nodes.at(2), c.shared, 1e-12);
    EXPECT_NEAR(t.nodes.at(4), 3.0, 1e-12);
    // Nodes outside the group set are reset to 0 here, whereas the node-based variant leaves them
    // at 5.
    for (int k = 6; k < 10; ++k) EXPECT_EQ(t.nodes.at(k), 0.0) << k;
  }
  TwoCells t;
  EXPECT_FALSE(elementBasedInterpolation(OV_INTERP_IDW, QVariant(), OV_AVERAGING_MEAN, t.values.get(), &t.nodes.acc,
                                         t.coords.get(), t.cells()));
  // A refused method must fail before the output is touched: even the reset to 0 may not have
  // happened.
  EXPECT_EQ(t.nodes.data, std::vector<double>(10, 5.0));
}

TEST(MeshGaussToElementNodeInterpolator, NodeBasedFallsBackOnInverseDistance)
{
  // Closest points only: node 0 sees one point, node 1 one of each cell, at
  // squared distances 2a^2 and 5a^2 (a = (1 - 1/sqrt(3)) / 2): mls fails on
  // both and inverse distance weighs 1 and 3 by 5/7 and 2/7.
  TwoCells t;
  ASSERT_TRUE(OvMeshGaussToElementNodeInterpolator::nodeBasedInterpolation(
      OV_INTERP_MLS, QVariant(), true, t.values.get(), &t.nodes.acc, t.coords.get(), t.cells()));
  EXPECT_NEAR(t.nodes.at(0), 1.0, 1e-12);
  // Squared distances 2 and 5 (in units of a^2) give weights in the ratio 5 to 2, so 5/7 * 1 + 2/7
  // * 3 = 11/7. Weights by plain distance would give about 1.77, so this value also pins the
  // exponent.
  EXPECT_NEAR(t.nodes.at(1), 11.0 / 7.0, 1e-12);
  EXPECT_NEAR(t.nodes.at(4), 3.0, 1e-12);
  for (int k = 6; k < 10; ++k) EXPECT_EQ(t.nodes.at(k), 5.0) << k;

  const OvGaussNeighborsToNodeInterpolator noTopology(OV_INTERP_IDW, QVariant(), false, t.values.get(),
                                                      t.coords.get(), nullptr, true, nullptr);
  EXPECT_FALSE(noTopology.isValid());
  // A node whose cells are all inactive: zeros and 0.
  t.mesh.cell(2)->setActive(false);
  const OvGaussNeighborsToNodeInterpolator active(OV_INTERP_DEFAULT, QVariant(), false, t.values.get(),
                                                  t.coords.get(), &t.mesh, true, &t.nodes.acc);
  arma::vec result = {4.0};
  // Node 7 belongs to cell 2 alone. The old content 4 must be overwritten, so a caller that
  // ignores the return value reads 0 and not a stale number.
  EXPECT_EQ(active.interpolate(7, result, -1), 0);
  EXPECT_EQ(result.n_elem, 1u);
  EXPECT_EQ(result[0], 0.0);
  // Node 1 touches two active cells with 4 points each, and without the closest-only flag all 8
  // count.
  EXPECT_EQ(active.interpolate(1, result, -1), 8);
}
