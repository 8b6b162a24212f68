// Node values at points of one cell and of a point cloud, over the in-test
// mesh; expected values are those of the linear fields sampled.

#include "InterpolatorMeshFixtures.h"

#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorNodeCoordinateSets.h"
#include "interpolator/OvInterpolatorOutputBindings.h"
#include "interpolator/OvMeshNodeSet.h"
#include "interpolator/OvNodeCloudToPointInterpolator.h"
#include "interpolator/OvNodeToCellPointInterpolator.h"
#include "interpolator/OvNodeToElementPointInterpolator.h"

#include "geometry/OvIntegrationRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// lowest() is the most negative finite double, while min() would be the smallest positive one. The
// scalar queries below return exactly this value when they have no result, so it is compared
// without a tolerance.
const double lowest = std::numeric_limits<double>::lowest();

// f = 1 + 2x - 3y + xy/2, bilinear, so shape functions reproduce it.
double f(double x, double y) { return 1.0 + 2.0 * x - 3.0 * y + 0.5 * x * y; }

// The rectangle [1, 3] x [0, 1]: x = 2 + xi, y = (1 + eta) / 2. As a quad4
// (cell 0) and as a quad8 (cell 1, mid-side nodes 4-7) over the same nodes.
struct QuadPairRectangle {
  // The value set starts with no entries and grows together with the nodes, so node n has f at
  // data[2n] and x^2 at data[2n + 1]. At the four corners f is 3, 7, 5.5 and 0.5.
  QuadPairRectangle() : mesh(2), values("f", 2, 0)
  {
    // Corners come first, counter-clockwise, then the middles of the sides 0-1, 1-2, 2-3 and 3-0,
    // because the quad8 below takes the nodes in this order. Node 4 is (2, 0), halfway between
    // nodes 0 and 1.
    const double xy[8][2] = {{1, 0}, {3, 0}, {3, 1}, {1, 1}, {2, 0}, {3, 0.5}, {2, 1}, {1, 0.5}};
    for (const auto& p : xy) {
      mesh.addNode(p[0], p[1]);
      // two components: f and x^2 (serendipity quad8 holds x^2 exactly)
      values.data.push_back(f(p[0], p[1]));
      values.data.push_back(p[0] * p[0]);
    }
    mesh.addCell(OV_QUAD4, {0, 1, 2, 3});
    mesh.addCell(OV_QUAD8, {0, 1, 2, 3, 4, 5, 6, 7});
    coords.reset(mesh.coordAccessor());
  }
  // Null if the cell is not an element.
  const OvElement* element(int i) const { return dynamic_cast<const OvElement*>(mesh.cell(i)); }

  OvTestMesh mesh;
  TestNodeValues values;
  // Declared after the mesh, and so destroyed before the mesh it was obtained from.
  std::unique_ptr<OvValueAccessor> coords;
};

}  // namespace

TEST(InterpolatorNodeBindings, NodeSetsWalkTheirNodesAndCoordinateDoesNotAdvance)
{
  QuadPairRectangle r;
  OvInterpolatorCellNodeCoordinateSetBinding cellSet(r.mesh.cell(0), r.coords.get(), &r.mesh);
  EXPECT_EQ(cellSet.size(), 4);
  EXPECT_EQ(cellSet.coordDimension(), 2);
  cellSet.reset();
  OvCRVector c;
  // Reads node 0 without stepping past it; the walk below must still deliver node 0 first.
  cellSet.coordinate(c);
  EXPECT_EQ(c[0], 1.0);
  int node = -1;
  QList<int> walked;
  while (cellSet.nextIndex(node)) walked.append(node);
  EXPECT_EQ(walked, QList<int>({0, 1, 2, 3}));

  // With an empty list the very first next() already ends the walk.
  OvInterpolatorNodeListCoordinateSetBinding empty(QList<int>(), r.coords.get());
  empty.reset();
  EXPECT_EQ(empty.size(), 0);
  EXPECT_FALSE(empty.next(c, node));

  // The wrapper maps index i to mesh node i, counts a node shared by both cells once, and refuses
  // to take node data.
  const OvMeshNodeSet all(&r.mesh);
  EXPECT_EQ(const_cast<OvMeshNodeSet&>(all).id(), "mesh wrapper");
  EXPECT_EQ(all.numNodes(), 8);
  EXPECT_EQ(all.node(5), 5);
  EXPECT_EQ(all.mesh(), &r.mesh);
  EXPECT_FALSE(const_cast<OvMeshNodeSet&>(all).setNodeData(0, nullptr));
}

TEST(InterpolatorNodeBindings, OutputsReplaceListsAndWriteOneSelectedComponent)
{
  // The list starts longer than the three outputs asked for and holds old values, so that both the
  // shortening and the emptying can be seen.
  QList<arma::vec> list = {arma::vec{1}, arma::vec{2}, arma::vec{3}, arma::vec{4}, arma::vec{5}};
  OvInterpolatorMVectorOutputDataBinding out(list, 3, -1);
  EXPECT_EQ(list.size(), 3);
  for (const arma::vec& v : list) EXPECT_TRUE(v.is_empty());

  // A selected component changes that component only; the accessor still
  // receives a whole value.
  TestNodeValues node("v", 3, 2, 7.0);
  // Component 2 of node 1 lands at data[1 * 3 + 2] = data[5]; the five other entries keep their 7.
  OvInterpolatorNodeOutputDataBinding one(&node.acc, 1, 2);
  one.setValue(0, arma::vec{-1.0});
  EXPECT_EQ(node.data, std::vector<double>({7, 7, 7, 7, 7, -1}));
  // Component -1 writes the full vector, here data[0] to data[2] of node 0. The -1 stored by the
  // previous step has to survive.
  OvInterpolatorNodeOutputDataBinding whole(&node.acc, 0, -1);
  whole.setValue(0, arma::vec{1, 2, 3});
  EXPECT_EQ(node.data, std::vector<double>({1, 2, 3, 7, 7, -1}));
}

TEST(NodeToCellPointInterpolator, DefaultIsInverseDistanceAndShapeMethodsAreRefused)
{
  QuadPairRectangle r;
  // The parameter 5 has no effect together with OV_INTERP_DEFAULT: the type string below reports
  // 2.
  const OvNodeToCellPointInterpolator byDefault(OV_INTERP_DEFAULT, 5, &r.values.acc, r.coords.get(), &r.mesh);
  ASSERT_TRUE(byDefault.isValid());
  EXPECT_EQ(byDefault.interpolatorTypeToStr(), "idw [2]");
  // At the centre the four corners weigh the same: their mean, f(2, 0.5).
  arma::vec out;
  // The return value is the number of nodes used. The corner values of f add up to 3 + 7 + 5.5 +
  // 0.5 = 16, and 16 / 4 is f(2, 0.5) = 4.
  EXPECT_EQ(byDefault.interpolate(r.mesh.cell(0), arma::vec{2.0, 0.5}, out, -1), 4);
  EXPECT_NEAR(out[0], f(2.0, 0.5), 1e-14);
  // x^2 itself is 4 at this point. Averaging the corners gives 20 / 4 = 5, which shows that this
  // method does not reproduce a quadratic field.
  EXPECT_NEAR(out[1], (1.0 + 9.0 + 9.0 + 1.0) / 4.0, 1e-14);

  // An unsuitable type is reported through isValid(), not by the constructor.
  for (OvInterpolatorType type : {OV_INTERP_SHAPE, OV_INTERP_LSHAPE})
    EXPECT_FALSE(OvNodeToCellPointInterpolator(type, QVariant(), &r.values.acc, r.coords.get(), &r.mesh).isValid());
  // This changes the value info shared through r, so it has to stay the last step of the test.
  r.values.info.setAffectedNodes(OV_AFFECTED_GHOST);
  EXPECT_FALSE(OvNodeToCellPointInterpolator(OV_INTERP_IDW, QVariant(), &r.values.acc, r.coords.get(), &r.mesh)
                   .isValid());
}

TEST(NodeToCellPointInterpolator, FailedWeightsGiveMinusOneAlsoWithoutAMesh)
{
  // Four colinear nodes: mls cannot fix a plane. No mesh, as user functions call it.
  OvTestMesh line(2);
  for (int i = 0; i < 4; ++i) line.addNode(i, 0.0);
  line.addCell(OV_QUAD4, {0, 1, 2, 3});
  std::unique_ptr<OvValueAccessor> coords(line.coordAccessor());
  TestNodeValues values("v", 1, 4, 1.0);
  const OvNodeToCellPointInterpolator mls(OV_INTERP_MLS, QVariant(), &values.acc, coords.get(), nullptr);
  ASSERT_TRUE(mls.isValid());
  arma::vec out;
  // Failure is -1 and not 0, and out comes back as a zero of the value's size instead of staying
  // empty.
  EXPECT_EQ(mls.interpolate(line.cell(0), arma::vec{1.5, 0.5}, out, -1), -1);
  EXPECT_TRUE(arma::approx_equal(out, arma::vec{0.0}, "absdiff", 0.0));
  EXPECT_EQ(mls.scalarInterpolate(line.cell(0), arma::vec{1.5, 0.5}, -1), lowest);

  const OvNodeToCellPointMInterpolator mlsM(OV_INTERP_MLS, QVariant(), {&values.acc}, coords.get(), nullptr);
  // The multi-value scalar form reports failure by returning false and leaves its output alone, so
  // the 42 must still be there.
  arma::vec scalars = {42.0};
  EXPECT_FALSE(mlsM.scalarInterpolate(line.cell(0), arma::vec{1.5, 0.5}, scalars, -1));
  EXPECT_TRUE(arma::approx_equal(scalars, arma::vec{42.0}, "absdiff", 0.0));
}

TEST(NodeToCellPointInterpolator, SelectedComponent)
{
  QuadPairRectangle r;
  const OvNodeToCellPointInterpolator idw(OV_INTERP_IDW, QVariant(), &r.values.acc, r.coords.get(), &r.mesh);
  struct Case {
    int dim;
    int result;
    arma::vec out;
  };
  // Components 1 and 0 select x^2 (mean 5) and f (mean 4). With two components, 2 and -2 are out
  // of range: the result is -1 and the -7 put into out stays. -1 is not in this table because it
  // asks for the whole value.
  const Case cases[] = {{1, 4, arma::vec{5.0}}, {0, 4, arma::vec{f(2.0, 0.5)}}, {2, -1, arma::vec{-7.0}},
                        {-2, -1, arma::vec{-7.0}}};
  for (const Case& c : cases) {
    arma::vec out = {-7.0};
    EXPECT_EQ(idw.interpolate(r.mesh.cell(0), arma::vec{2.0, 0.5}, out, c.dim), c.result) << c.dim;
    EXPECT_TRUE(arma::approx_equal(out, c.out, "absdiff", 1e-14)) << c.dim;
  }
  const OvNodeToCellPointMInterpolator idwM(OV_INTERP_IDW, QVariant(), {&r.values.acc, &r.values.acc},
                                            r.coords.get(), &r.mesh);
  // A refused component leaves the list at its old length of one; a successful call resizes it to
  // one entry per accessor, here two.
  QList<arma::vec> list = {arma::vec{9.0}};
  EXPECT_EQ(idwM.interpolate(r.mesh.cell(0), arma::vec{2.0, 0.5}, list, 5), -1);
  EXPECT_EQ(list.size(), 1);
  EXPECT_EQ(idwM.interpolate(r.mesh.cell(0), arma::vec{2.0, 0.5}, list, 1), 4);
  ASSERT_EQ(list.size(), 2);
  EXPECT_NEAR(list[1][0], 5.0, 1e-14);
}

TEST(NodeToElementPointInterpolator, ShapeFunctionsReproduceTheirFields)
{
  QuadPairRectangle r;
  // Given an element, the default method is the shape functions, and the 3 passed along does not
  // show in the type string.
  const OvNodeToElementPointInterpolator shape(OV_INTERP_DEFAULT, 3, &r.values.acc, r.coords.get(), &r.mesh,
                                               nullptr);
  ASSERT_TRUE(shape.isValid());
  EXPECT_EQ(shape.interpolatorTypeToStr(), "shape");
  const arma::vec nat = {0.5, -0.5};  // (x, y) = (2.5, 0.25)
  arma::vec out;
  EXPECT_EQ(shape.interpolate(r.element(0), nat, false, out, -1), 4);
  EXPECT_NEAR(out[0], f(2.5, 0.25), 1e-13);
  // The quad8 uses all eight nodes and also gets x^2 right: 2.5 * 2.5 = 6.25.
  EXPECT_EQ(shape.interpolate(r.element(1), nat, false, out, -1), 8);
  EXPECT_NEAR(out[0], f(2.5, 0.25), 1e-13);
  EXPECT_NEAR(out[1], 6.25, 1e-13);
  // lshape: the corners' bilinear interpolation, mid-side nodes weigh nothing.
  const OvNodeToElementPointInterpolator lshape(OV_INTERP_LSHAPE, QVariant(), &r.values.acc, r.coords.get(),
                                                &r.mesh, nullptr);
  // The count is still 8 although four of the weights are zero. The expected value, 6.75 + 0.25 =
  // 7, differs from the 6.25 of the full shape functions, so the two methods cannot be confused.
  EXPECT_EQ(lshape.interpolate(r.element(1), nat, false, out, 1), 8);
  // corners (1,-1), (1,1) weigh 0.5625 + 0.1875 at x^2 = 9, the others 0.25 at 1
  EXPECT_NEAR(out[0], 0.75 * 9.0 + 0.25 * 1.0, 1e-13);

  // At an integration point of the element's rule, mapped by hand.
  const OvIntegrationRule* rule = r.mesh.elementIntegrationRule(OV_QUAD4, 0);
  ASSERT_NE(rule, nullptr);
  arma::vec ip;
  double w = 0.0;
  rule->integrationPoint(1, ip, &w);
  const double x = 2.0 + ip[0], y = (1.0 + ip[1]) / 2.0;
  // The arguments are integration point 1 and component 0, in this order.
  EXPECT_NEAR(shape.scalarInterpolate(r.element(0), rule, 1, 0), f(x, y), 1e-13);
  const OvNodeToElementPointInterpolator idw(OV_INTERP_IDW, QVariant(), &r.values.acc, r.coords.get(), &r.mesh,
                                             nullptr);
  // idw at a natural point: converted to (2.5, 0.25) first; with the
  // cartesian flag the same coordinates give the same value.
  EXPECT_NEAR(idw.scalarInterpolate(r.element(0), nat, false, 0),
              idw.scalarInterpolate(r.element(0), arma::vec{2.5, 0.25}, true, 0), 1e-14);

  const OvNodeToElementPointMInterpolator shapeM(OV_INTERP_SHAPE, QVariant(), {&r.values.acc, &r.values.acc},
                                                 r.coords.get(), &r.mesh, {});
  arma::vec scalars;
  // Component 1 is taken from both accessors, hence x^2 = 6.25 twice.
  EXPECT_TRUE(shapeM.scalarInterpolate(r.element(1), nat, false, scalars, 1));
  EXPECT_TRUE(arma::approx_equal(scalars, arma::vec{6.25, 6.25}, "absdiff", 1e-13));
}

TEST(NodeToElementPointInterpolator, HierarchicalFormsRefuseOrdinaryElements)
{
  QuadPairRectangle r;
  const OvNodeToElementPointInterpolatorH h(OV_INTERP_SHAPE, QVariant(), &r.values.acc, r.coords.get(), &r.mesh,
                                            nullptr);
  arma::vec out = {3.0};
  // An element without hierarchical data gives -1 and leaves out untouched, while the ordinary
  // call two steps further on works on the same object.
  EXPECT_EQ(h.interpolateH(r.element(0), arma::vec{0.0, 0.0}, false, out, 0), -1);
  EXPECT_TRUE(arma::approx_equal(out, arma::vec{3.0}, "absdiff", 0.0));
  EXPECT_EQ(h.interpolate(r.element(0), arma::vec{0.5, -0.5}, false, out, 0), 4);
  EXPECT_NEAR(out[0], f(2.5, 0.25), 1e-13);
}

namespace {

// Nodes on the x axis at 0, 1, 2, 3, 4 carrying v = 10 + x.
struct Cloud {
  Cloud() : mesh(2), values("v", 1, 0)
  {
    for (int i = 0; i < 5; ++i) {
      mesh.addNode(i, 0.0);
      values.data.push_back(10.0 + i);
    }
    coords.reset(mesh.coordAccessor());
    // Built last, from the filled mesh and its coordinate accessor. The member is also declared
    // last, so it is destroyed before both.
    index.reset(new TestNodeIndex(&mesh, coords.get()));
  }
  OvTestMesh mesh;
  TestNodeValues values;
  std::unique_ptr<OvValueAccessor> coords;
  std::unique_ptr<TestNodeIndex> index;
};

}  // namespace

TEST(NodeCloudToPointInterpolator, SearchDomainsAndEmptyNeighbourhoods)
{
  Cloud c;
  // The point (2.5, 5) is about 5.02 away from the closest nodes, far outside the radius 0.5.
  // Finding no neighbours gives 0, not the -1 of a failure, and the result vector stays as it was.
  const OvNodeCloudToPointInterpolator far(OV_INTERP_DEFAULT, 4, 0.5, OV_SEARCH_RADIUS, c.index.get(), &c.values.acc);
  ASSERT_TRUE(far.isValid());
  EXPECT_EQ(far.interpolatorTypeToStr(), "idw");
  arma::vec result = {-3.0};
  EXPECT_EQ(far.interpolate(arma::vec{2.5, 5.0}, result, -1), 0);
  EXPECT_TRUE(arma::approx_equal(result, arma::vec{-3.0}, "absdiff", 0.0));
  EXPECT_EQ(far.scalarInterpolate(arma::vec{2.5, 5.0}, -1), lowest);

  // 3.9 closest: the three nearest (x = 1, 2, 3 around 2.2), averaged by nn.
  const OvNodeCloudToPointInterpolator closest(OV_INTERP_NN, 10, 3.9, OV_SEARCH_CLOSEST, c.index.get(), &c.values.acc);
  // The domain 3.9 is cut to 3, not rounded to 4. Three nodes give (11 + 12 + 13) / 3 = 12; with x
  // = 4 as a fourth the mean would be 12.5.
  EXPECT_EQ(closest.interpolate(arma::vec{2.2, 0.0}, result, -1), 3);
  EXPECT_NEAR(result[0], 12.0, 1e-14);

  const OvNodeCloudToPointMInterpolator m(OV_INTERP_IDW, QVariant(), 1.0, OV_SEARCH_RADIUS, c.index.get(),
                                          {&c.values.acc, &c.values.acc});
  QList<arma::vec> results = {arma::vec{1}, arma::vec{2}, arma::vec{3}};
  // No neighbours: the list keeps its three entries. The next call succeeds and brings it to one
  // entry per accessor.
  EXPECT_EQ(m.interpolate(arma::vec{2.5, 5.0}, results, -1), 0);
  EXPECT_EQ(results.size(), 3);
  EXPECT_EQ(m.interpolate(arma::vec{2.5, 0.0}, results, -1), 2);  // x = 2 and 3, equally far
  ASSERT_EQ(results.size(), 2);
  // Both neighbours are 0.5 away and weigh the same, so the result is (12 + 13) / 2. The nodes at
  // x = 1 and 4 are 1.5 away, outside the radius 1.
  EXPECT_NEAR(results[1][0], 12.5, 1e-14);

  // Shape functions need an element, which a cloud of nodes does not have.
  EXPECT_FALSE(OvNodeCloudToPointInterpolator(OV_INTERP_SHAPE, QVariant(), 1.0, OV_SEARCH_RADIUS, c.index.get(),
                                              &c.values.acc)
                   .isValid());
}
