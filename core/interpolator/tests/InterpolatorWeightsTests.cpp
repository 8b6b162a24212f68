/*
 * Tests interpolation weights, and the values built from them, against results that can be worked
 * out by hand or from an exact field. Some tests call a shared weight object directly; others run
 * the whole engine with matrix bindings for points, values and results. Cloud methods are checked
 * for distances, ties, near-coincident sources and degenerate point sets. Shape methods are
 * checked at nodes, inside elements and when Gauss values are extrapolated to nodes. The shape
 * registry has to be ready first, which a constant at namespace scope takes care of before any
 * test runs.
 */
#include "InterpolatorTestBindings.h"

#include "shape/OvShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The application builds the shape registry at start-up; so do these tests.
const bool shapesReady = OvShape::initShapeFunctions();

// The object is shared and not owned by the caller. Types from reserved to default have none and
// give null, so callers here pass a type from nn to lshape.
const OvInterpolatorObject* object(OvInterpolatorType type)
{
  return TestInterpolator::interpolatorObjectFromType(type);
}

// Binds bare points without an element, which suits the cloud methods but not the shape ones. The
// success flag is handed back only when ok is given.
arma::vec weightsOf(OvInterpolatorType type, const arma::mat& points, const arma::vec& target,
                    const QVariant& param = QVariant(), bool* ok = nullptr)
{
  MatrixPointSet set(points);
  arma::vec w;
  const bool result = object(type)->interpolationWeights(set, target, param, w);
  if (ok)
    *ok = result;
  return w;
}

// Points on the x axis at the given squared distances from the origin.
arma::mat pointsAtSquaredDistances(const arma::vec& d2)
{
  // A squared distance of 4 becomes the point (2, 0). Working in squares lets a test state the
  // ranking of its points in whole numbers.
  arma::mat P(2, d2.n_elem, arma::fill::zeros);
  P.row(0) = arma::sqrt(d2).t();
  return P;
}

// One scalar value per point; returns the engine's result and its value.
bool interpolateScalar(const TestInterpolator& interp, MatrixPointSet& set, const arma::rowvec& values,
                       const arma::vec& target, double& result)
{
  MatrixInput in({arma::mat(values)});
  // One output value, with -1 asking for all of its components.
  VectorOutput out(1, -1);
  const OvInterpolatorOutputCoordinateBinding at(nullptr, target, true, nullptr, interp.interpolatorObject());
  const bool ok = interp.interpolate(set, in, out, at);
  EXPECT_EQ(out.results[0].n_elem, 1u);
  // NAN makes any later comparison with the result fail, where reading an empty vector would be
  // out of bounds.
  result = out.results[0].n_elem ? out.results[0][0] : NAN;
  return ok;
}

double linearField(double x, double y)
{
  return 1.0 + 2.0 * x - 3.0 * y;
}

// Shape function of the corner node on the square [-1, 1]^2: 1 at its own corner and 0 at the
// other three.
double bilinear(const arma::vec& nat, const arma::vec& node)
{
  return 0.25 * (1.0 + nat[0] * node[0]) * (1.0 + nat[1] * node[1]);
}

}  // namespace

TEST(InterpolatorWeights, InverseDistance)
{
  ASSERT_TRUE(shapesReady);
  const arma::mat P = {{1.0, 0.0}, {0.0, 2.0}};  // distances 1 and 2 from the origin
  const arma::vec origin = arma::zeros(2);
  // The default power is 2: the raw weights 1 and 1/4 are divided by their sum 1.25, giving 0.8
  // and 0.2.
  const arma::vec w2 = weightsOf(OV_INTERP_IDW, P, origin);
  EXPECT_NEAR(w2[0], 0.8, 1e-15);
  EXPECT_NEAR(w2[1], 0.2, 1e-15);
  // Power 4 gives raw weights 1 and 1/16, hence 16/17 and 1/17.
  const arma::vec w4 = weightsOf(OV_INTERP_IDW, P, origin, 4);
  EXPECT_NEAR(w4[0], 16.0 / 17.0, 1e-15);
  EXPECT_NEAR(w4[1], 1.0 / 17.0, 1e-15);
  // Power 1 gives 1 and 1/2, hence 2/3 for the nearer point.
  const arma::vec w1 = weightsOf(OV_INTERP_IDW, P, origin, 1.0);
  EXPECT_NEAR(w1[0], 2.0 / 3.0, 1e-15);
}

TEST(InterpolatorWeights, InverseDistanceOfLinearFieldAtStencilCentroid)
{
  const double x0 = 7.5, y0 = -2.0, h = 0.3;
  // Four sources at the same distance h, in the order right, left, up, down. Each gets a weight of
  // 1/4, so the offsets of a linear field cancel and the value at the centre, 22, comes back.
  MatrixPointSet set(arma::mat{{x0 + h, x0 - h, x0, x0}, {y0, y0, y0 + h, y0 - h}});
  // The conditions on i must follow the column order of the point set above.
  arma::rowvec f(4);
  for (int i = 0; i < 4; ++i)
    f[i] = linearField(x0 + (i == 0 ? h : i == 1 ? -h : 0.0), y0 + (i == 2 ? h : i == 3 ? -h : 0.0));
  const TestInterpolator idw(OV_INTERP_KIND_CLOUD_TO_POINT, OV_INTERP_IDW);
  double v = 0.0;
  EXPECT_TRUE(interpolateScalar(idw, set, f, arma::vec{x0, y0}, v));
  EXPECT_NEAR(v, linearField(x0, y0), 1e-12);
}

TEST(InterpolatorWeights, NearestNeighbours)
{
  const arma::vec origin = arma::zeros(2);
  // The three nearest are at positions 1, 3 and 4, with squared distances 1, 2 and 3.
  const arma::mat five = pointsAtSquaredDistances({5.0, 1.0, 4.0, 2.0, 3.0});
  struct Case {
    arma::mat points;
    QVariant k;
    arma::vec expected;
  };
  // The k nearest share the weight equally. A k of 10 with five points uses all five at 0.2, and
  // no parameter means one neighbour. In the last row points 2 and 3 tie for second place, and the
  // earlier one is taken.
  const Case cases[] = {
      {five, 3, arma::vec{0, 1, 0, 1, 1} / 3.0},
      {five, 10, arma::vec(5, arma::fill::value(0.2))},
      {five, QVariant(), arma::vec{0, 1, 0, 0, 0}},
      {pointsAtSquaredDistances({4.0, 1.0, 1.0, 9.0}), 1, arma::vec{0, 1, 0, 0}},  // first of equal minima
      {pointsAtSquaredDistances({1.0, 3.0, 2.0, 2.0}), 2, arma::vec{0.5, 0, 0.5, 0}},
  };
  for (const Case& c : cases) {
    const arma::vec w = weightsOf(OV_INTERP_NN, c.points, origin, c.k);
    EXPECT_TRUE(arma::approx_equal(w, c.expected, "absdiff", 1e-15)) << "k " << c.k.toInt() << "\n" << w.t();
  }
}

TEST(InterpolatorWeights, NearestNeighboursBeyondTheInlineList)
{
  // Squared distances 30, 29, ..., 1: the 17 nearest are the last 17.
  const arma::vec d2 = arma::regspace(30.0, -1.0, 1.0);
  const arma::vec w = weightsOf(OV_INTERP_NN, pointsAtSquaredDistances(d2), arma::zeros(2), 17);
  // Point i has squared distance 30 - i, so points 13 to 29, with squared distances 17 down to 1,
  // are chosen.
  for (int i = 0; i < 30; ++i)
    EXPECT_NEAR(w[i], i >= 13 ? 1.0 / 17.0 : 0.0, 1e-15) << i;
}

TEST(InterpolatorWeights, CloseSourceTakesTheWholeWeight)
{
  // Sources 2 and 4 both lie within 1e-5 of the target; the first wins.
  const arma::mat P = {{1.0, 0.0, 3e-6, 2.0, 0.0}, {0.0, 1.0, 0.0, 2.0, 5e-6}};
  // The tolerance of zero below demands an exact 1 and exact zeros; a weight that is merely very
  // close to 1 would fail.
  const arma::vec expected = {0, 0, 1, 0, 0};
  for (OvInterpolatorType type : {OV_INTERP_NN, OV_INTERP_IDW, OV_INTERP_MLS}) {
    bool ok = false;
    const arma::vec w = weightsOf(type, P, arma::zeros(2), QVariant(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(arma::approx_equal(w, expected, "absdiff", 0.0)) << "type " << type;
  }
}

TEST(InterpolatorWeights, MovingLeastSquaresReproducesLinearFields)
{
  // The corners of the unit square and one inner point: more than the three that a linear fit in
  // the plane needs, so the fit is overdetermined.
  const arma::mat local = {{0.0, 1.0, 0.0, 1.0, 0.3}, {0.0, 0.0, 1.0, 1.0, 0.7}};
  const arma::vec target = {0.4, 0.35};
  const TestInterpolator mls(OV_INTERP_KIND_CLOUD_TO_POINT, OV_INTERP_MLS);
  // Map coordinates with metre spacing as well: relative coordinates keep
  // the moment matrix well conditioned.
  for (const arma::vec& shift : {arma::vec{0.0, 0.0}, arma::vec{5e5, 4e6}}) {
    const arma::mat P = local.each_col() + shift;
    // The field is sampled at the shifted points, so values grow with the shift and the fit has to
    // recover a small variation on top of a large number.
    arma::rowvec f(P.n_cols);
    for (arma::uword i = 0; i < P.n_cols; ++i)
      f[i] = linearField(P(0, i), P(1, i));
    MatrixPointSet set(P);
    const arma::vec x = target + shift;
    const double exact = linearField(x[0], x[1]);
    double v = 0.0;
    ASSERT_TRUE(interpolateScalar(mls, set, f, x, v));
    // The tolerance follows the size of the value. At the large shift the exact value is about
    // -1.1e7, which allows an error of about 0.011; near the origin it stays at 1e-12.
    EXPECT_NEAR(v, exact, std::max(1e-12, 1e-9 * std::abs(exact))) << "shift " << shift.t();
  }

  // Three dimensions: five points, not coplanar.
  const arma::mat P3 = {{0, 1, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}};
  // A linear field in space has four coefficients, so four points that are not coplanar are the
  // minimum, and this set has five.
  arma::rowvec f3 = 2.0 - P3.row(0) + 4.0 * P3.row(1) + 0.5 * P3.row(2);
  MatrixPointSet set3(P3);
  double v3 = 0.0;
  ASSERT_TRUE(interpolateScalar(mls, set3, f3, arma::vec{0.2, 0.3, 0.6}, v3));
  // The field at the target is 2 - 0.2 + 1.2 + 0.3 = 3.3.
  EXPECT_NEAR(v3, 2.0 - 0.2 + 1.2 + 0.3, 1e-12);
}

TEST(InterpolatorWeights, MovingLeastSquaresRefusesDegenerateSets)
{
  struct Case {
    const char* what;
    arma::mat points;
    arma::vec target;
  };
  // A linear fit needs three points off a common line in 2D, four off a common plane in 3D and two
  // distinct points in 1D. Each set falls short of this, so its coefficients are not determined.
  const Case cases[] = {
      {"three colinear 2D points", {{0.0, 1.0, 2.0}, {0.0, 1.0, 2.0}}, {0.5, 0.7}},
      {"two 2D points", {{0.0, 1.0}, {0.0, 1.0}}, {0.5, 0.7}},
      {"four coplanar 3D points", {{0, 1, 0, 1}, {0, 0, 1, 1}, {2, 2, 2, 2}}, {0.5, 0.5, 1.0}},
      {"coincident 1D points (singular moments)", {{0.0, 0.0, 0.0}}, {1.0}},
  };
  const TestInterpolator mls(OV_INTERP_KIND_CLOUD_TO_POINT, OV_INTERP_MLS);
  for (const Case& c : cases) {
    MatrixPointSet set(c.points);
    // Two components of ones: the zeros expected after a failure differ from the input, and their
    // number shows that the full value size was kept.
    MatrixInput in({arma::mat(2, c.points.n_cols, arma::fill::ones)});
    VectorOutput out(1, -1);
    const OvInterpolatorOutputCoordinateBinding at(nullptr, c.target, true, nullptr, mls.interpolatorObject());
    EXPECT_FALSE(mls.interpolate(set, in, out, at)) << c.what;
    // A failure still writes a zero value of the full size.
    EXPECT_TRUE(arma::approx_equal(out.results[0], arma::vec(2, arma::fill::zeros), "absdiff", 0.0)) << c.what;
  }
}

TEST(InterpolatorWeights, ShapeWeights)
{
  // A point in natural coordinates. For the corner (1, -1) the weight is 0.25 * 1.5 * 1.5 =
  // 0.5625, for the opposite corner 0.25 * 0.5 * 0.5 = 0.0625.
  const arma::vec nat = {0.5, -0.5};
  for (OvCellType type : {OV_QUAD4, OV_QUAD8}) {
    for (OvInterpolatorType method : {OV_INTERP_SHAPE, OV_INTERP_LSHAPE}) {
      const TestElement element(type);
      // The coordinates can all be zero because these weights depend on the element and the
      // natural target; the set contributes the element.
      MatrixPointSet set(arma::mat(2, element.numNodes(), arma::fill::zeros), &element);
      arma::vec w;
      ASSERT_TRUE(object(method)->interpolationWeights(set, nat, QVariant(), w));
      ASSERT_EQ(int(w.n_elem), element.numNodes());
      EXPECT_NEAR(arma::accu(w), 1.0, 1e-14);
      // The quadratic functions of the eight-node element give other corner weights, so that
      // combination is checked for its sum alone.
      if (type == OV_QUAD8 && method == OV_INTERP_SHAPE)
        continue;
      // Bilinear weights on the corners, nothing on the mid-side nodes.
      const arma::vec corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      const arma::vec expected = {0.1875, 0.5625, 0.1875, 0.0625};
      arma::vec node;
      for (int j = 0; j < element.numNodes(); ++j) {
        if (j < 4) {
          element.shape()->nodeNaturalCoord(j, node);
          // Confirms the element's corner order, on which the expected weights are based.
          ASSERT_TRUE(arma::approx_equal(node, corners[j], "absdiff", 0.0));
          EXPECT_NEAR(w[j], expected[j], 1e-15);
          EXPECT_NEAR(w[j], bilinear(nat, corners[j]), 1e-15);
        } else {
          EXPECT_EQ(w[j], 0.0);
        }
      }
    }
  }
}

TEST(InterpolatorWeights, ShapeWeightsReproduceNodalValuesAtNodes)
{
  for (OvCellType type : {OV_QUAD4, OV_QUAD8, OV_TRI6, OV_HEX20, OV_TET10}) {
    const TestElement element(type);
    MatrixPointSet set(arma::mat(3, element.numNodes(), arma::fill::zeros), &element);
    const int n = element.numNodes();
    arma::vec node, w;
    for (int j = 0; j < n; ++j) {
      element.shape()->nodeNaturalCoord(j, node);
      ASSERT_TRUE(object(OV_INTERP_SHAPE)->interpolationWeights(set, node, QVariant(), w));
      // At node j its own shape function is 1 and all others are 0, so a nodal value is returned
      // unchanged.
      arma::vec unit(n, arma::fill::zeros);
      unit[j] = 1.0;
      EXPECT_TRUE(arma::approx_equal(w, unit, "absdiff", 1e-13)) << OvCell::typeToStr(type) << " node " << j;
    }
  }
}

TEST(InterpolatorWeights, ShapeEngineWithoutElementFails)
{
  MatrixPointSet set(arma::mat(2, 4, arma::fill::zeros));
  arma::vec w;
  // Without an element there are no shape functions to evaluate, and the call has to report
  // failure.
  EXPECT_FALSE(object(OV_INTERP_SHAPE)->interpolationWeights(set, arma::vec{0.0, 0.0}, QVariant(), w));
}

namespace {

double quadField(const arma::vec& x)
{
  // Bilinear in the rectangle's coordinates.
  return 1.0 + x[0] + 2.0 * x[1] + 3.0 * x[0] * x[1];
}

// Gauss-point values of f over the 2 x 1 rectangle [0, 2] x [0, 1] mapped
// from the natural square: x = 1 + xi, y = (1 + eta) / 2.
arma::vec rectangle(const arma::vec& nat)
{
  return {1.0 + nat[0], 0.5 * (1.0 + nat[1])};
}

}  // namespace

TEST(InterpolatorWeights, GaussToNodesReproducesFieldsOfTheRulesDegree)
{
  const TestElement quad4(OV_QUAD4);
  // A Gauss rule with 2 x 2 points, enough to recover a bilinear field exactly. The unique_ptr
  // deletes the rule, so the point sets that refer to it must not be used after this scope.
  std::unique_ptr<OvIntegrationRule> rule(OvIntegrationRule::instance(OV_QUAD4, 0, 0, GaussRule, 2, 2, -1));
  ASSERT_TRUE(rule);
  const int g = rule->numPoints();
  arma::mat naturals(2, g);
  arma::rowvec f(g);
  arma::vec nat;
  double weight = 0.0;
  // Samples the field at the integration points and notes their natural coordinates, so the same
  // points can be supplied later without the rule.
  for (int j = 0; j < g; ++j) {
    rule->integrationPoint(j, nat, &weight);
    naturals.col(j) = nat;
    f[j] = quadField(rectangle(nat));
  }
  // The corners map to (0, 0), (2, 0), (2, 1) and (0, 1), where the field is 1, 3, 11 and 3.
  arma::rowvec expected(4);
  for (int j = 0; j < 4; ++j) {
    quad4.shape()->nodeNaturalCoord(j, nat);
    expected[j] = quadField(rectangle(nat));
  }

  const TestInterpolator shape(OV_INTERP_KIND_GAUSS_TO_NODES, OV_INTERP_SHAPE);
  ASSERT_TRUE(shape.isValid());
  // Two routes to the same natural coordinates, one through the rule and one through the matrix;
  // both must give the same nodal values.
  MatrixPointSet withRule(arma::mat(2, g, arma::fill::zeros), &quad4, rule.get());
  MatrixPointSet withoutRule(arma::mat(2, g, arma::fill::zeros), &quad4, nullptr, naturals);
  for (MatrixPointSet* set : {&withRule, &withoutRule}) {
    MatrixInput in({arma::mat(f)});
    MatrixOutput out(1, -1);
    shape.gaussToNodesInterpolate(*set, in, out);
    ASSERT_EQ(out.results[0].n_rows, 1u);
    ASSERT_EQ(out.results[0].n_cols, 4u);
    EXPECT_TRUE(arma::approx_equal(out.results[0], arma::mat(expected), "absdiff", 1e-12)) << out.results[0];
  }

  // With a rule and no padding the shape's own cached matrix comes back.
  arma::mat scratch;
  const arma::mat& E = object(OV_INTERP_SHAPE)->gaussToNodesExtrapolationMatrix(withRule, QVariant(), scratch);
  // Compares addresses, not contents: the matrix must be the shape's own and not a copy placed in
  // scratch.
  EXPECT_EQ(&E, &quad4.shape()->gaussExtrapolationMatrix(rule.get()));
}

TEST(InterpolatorWeights, GaussToNodesOnQuadraticElement)
{
  // Serendipity field on the natural square, 3 x 3 rule: exact at all nodes.
  auto field = [](const arma::vec& p) {
    const double x = p[0], y = p[1];
    // Eight terms, as many as the element has nodes: the full quadratic ones plus x * x * y and x
    // * y * y.
    return 1.0 + 2.0 * x - y + x * x + x * y - 0.5 * y * y + x * x * y - 2.0 * x * y * y;
  };
  const TestElement quad8(OV_QUAD8);
  std::unique_ptr<OvIntegrationRule> rule(OvIntegrationRule::instance(OV_QUAD8, 0, 0, GaussRule, 3, 3, -1));
  ASSERT_TRUE(rule);
  const int g = rule->numPoints();
  arma::rowvec f(g);
  arma::vec nat;
  double weight = 0.0;
  for (int j = 0; j < g; ++j) {
    rule->integrationPoint(j, nat, &weight);
    f[j] = field(nat);
  }
  MatrixPointSet set(arma::mat(2, g, arma::fill::zeros), &quad8, rule.get());
  MatrixInput in({arma::mat(f)});
  MatrixOutput out(1, -1);
  TestInterpolator(OV_INTERP_KIND_GAUSS_TO_NODES, OV_INTERP_SHAPE).gaussToNodesInterpolate(set, in, out);
  ASSERT_EQ(out.results[0].n_cols, 8u);
  for (int j = 0; j < 8; ++j) {
    quad8.shape()->nodeNaturalCoord(j, nat);
    // Nodes 4 to 7 are the mid-side nodes, so they are checked as strictly as the corners.
    EXPECT_NEAR(out.results[0](0, j), field(nat), 1e-12) << "node " << j;
  }
}

TEST(InterpolatorWeights, LinearGaussToNodesLeavesMidSideNodesZero)
{
  const TestElement quad8(OV_QUAD8);
  std::unique_ptr<OvIntegrationRule> rule(OvIntegrationRule::instance(OV_QUAD8, 0, 0, GaussRule, 2, 2, -1));
  ASSERT_TRUE(rule);
  const int g = rule->numPoints();
  arma::mat naturals(2, g);
  arma::mat values(2, g);  // two components: a bilinear field and a constant
  arma::vec nat;
  double weight = 0.0;
  for (int j = 0; j < g; ++j) {
    rule->integrationPoint(j, nat, &weight);
    naturals.col(j) = nat;
    // Here the field is taken directly in natural coordinates, without the rectangle mapping.
    values(0, j) = quadField(nat);
    values(1, j) = 5.0;
  }
  const TestInterpolator lshape(OV_INTERP_KIND_GAUSS_TO_NODES, OV_INTERP_LSHAPE);
  MatrixPointSet withRule(arma::mat(2, g, arma::fill::zeros), &quad8, rule.get());
  MatrixPointSet withoutRule(arma::mat(2, g, arma::fill::zeros), &quad8, nullptr, naturals);
  for (MatrixPointSet* set : {&withRule, &withoutRule}) {
    arma::mat scratch;
    const arma::mat& E = lshape.interpolatorObject()->gaussToNodesExtrapolationMatrix(*set, QVariant(), scratch);
    // The extrapolation matrix has one row per node and one column per integration point, so a
    // zero row gives a zero nodal value whatever the input.
    ASSERT_EQ(E.n_rows, 8u);
    ASSERT_EQ(int(E.n_cols), g);
    EXPECT_TRUE(E.rows(4, 7).is_zero());

    MatrixInput in({values});
    // The first output asks for both components; the second asks for component 1, the constant,
    // and must come back with a single row.
    MatrixOutput all(1, -1), second(1, 1);
    lshape.gaussToNodesInterpolate(*set, in, all);
    lshape.gaussToNodesInterpolate(*set, in, second);
    ASSERT_EQ(all.results[0].n_rows, 2u);
    ASSERT_EQ(second.results[0].n_rows, 1u);
    for (int j = 0; j < 8; ++j) {
      quad8.shape()->nodeNaturalCoord(j, nat);
      // Corners recover the bilinear field and the constant 5. Mid-side nodes stay at 0 even for
      // the constant, so they still have to be filled by other means.
      EXPECT_NEAR(all.results[0](0, j), j < 4 ? quadField(nat) : 0.0, 1e-12) << j;
      EXPECT_NEAR(all.results[0](1, j), j < 4 ? 5.0 : 0.0, 1e-12) << j;
      EXPECT_NEAR(second.results[0](0, j), j < 4 ? 5.0 : 0.0, 1e-12) << j;
    }
  }
}

TEST(InterpolatorWeights, EngineComponentSelectionAndEmptySets)
{
  const TestInterpolator idw(OV_INTERP_KIND_CLOUD_TO_POINT, OV_INTERP_IDW);
  const arma::vec target = {0.0, 0.0};
  const OvInterpolatorOutputCoordinateBinding at(nullptr, target, true, nullptr, idw.interpolatorObject());

  // Two sources at equal distance: the mean of each component.
  MatrixPointSet set(arma::mat{{1.0, -1.0}, {0.0, 0.0}});
  // Columns are sources and rows are components, so the means are 2 for component 0 and 20 for
  // component 1.
  MatrixInput in({arma::mat{{1.0, 3.0}, {10.0, 30.0}}});
  // The first output picks component 1 and gets one entry, the second gets both.
  VectorOutput one(1, 1), all(1, -1);
  EXPECT_TRUE(idw.interpolate(set, in, one, at));
  EXPECT_TRUE(arma::approx_equal(one.results[0], arma::vec{20.0}, "absdiff", 1e-14));
  EXPECT_TRUE(idw.interpolate(set, in, all, at));
  EXPECT_TRUE(arma::approx_equal(all.results[0], arma::vec{2.0, 20.0}, "absdiff", 1e-14));

  // An empty set succeeds with zero values.
  MatrixPointSet none{arma::mat(2, 0)};
  // No columns but three rows: the value size is still known, which is why the result has three
  // zeros.
  MatrixInput noValues({arma::mat(3, 0)});
  VectorOutput empty(1, -1);
  EXPECT_TRUE(idw.interpolate(none, noValues, empty, at));
  EXPECT_TRUE(arma::approx_equal(empty.results[0], arma::vec(3, arma::fill::zeros), "absdiff", 0.0));
}

TEST(InterpolatorWeights, ComponentRangeCheck)
{
  const MatrixInput in({arma::mat(3, 2, arma::fill::ones), arma::mat(1, 2, arma::fill::ones)});
  struct Case {
    int dim;
    bool expected;
  };
  // A component must exist in each bound value. Component 1 fails because the second value has a
  // single component; -1 means all and passes, while -2 is refused.
  const Case cases[] = {{-1, true}, {0, true}, {1, false}, {2, false}, {5, false}, {-2, false}};
  for (const Case& c : cases)
    EXPECT_EQ(TestInterpolator::dimsInRange(in, VectorOutput(2, c.dim)), c.expected) << c.dim;
  // dim 2 fits the 3-component value alone.
  const MatrixInput three({arma::mat(3, 2, arma::fill::ones)});
  EXPECT_TRUE(TestInterpolator::dimsInRange(three, VectorOutput(1, 2)));
  // Components count from 0, so 2 is the last one of a value with three.
  EXPECT_FALSE(TestInterpolator::dimsInRange(three, VectorOutput(1, 3)));
}

TEST(InterpolatorWeights, EngineUsesNoMoreWeightsThanGiven)
{
  // Six bound points but four shape functions: the extra points get nothing.
  const TestElement quad4(OV_QUAD4);
  MatrixPointSet set(arma::mat(2, 6, arma::fill::zeros), &quad4);
  // At the centre the four weights are 1/4 each, giving (1 + 2 + 3 + 4) / 4 = 2.5. The two values
  // of 100 are there to spoil the result if they were ever used.
  MatrixInput in({arma::mat{{1.0, 2.0, 3.0, 4.0, 100.0, 100.0}}});
  VectorOutput out(1, -1);
  const TestInterpolator shape(OV_INTERP_KIND_NODES_TO_POINT, OV_INTERP_SHAPE);
  const arma::vec centre = {0.0, 0.0};
  const OvInterpolatorOutputCoordinateBinding at(nullptr, centre, false, nullptr, shape.interpolatorObject());
  EXPECT_TRUE(shape.interpolate(set, in, out, at));
  EXPECT_NEAR(out.results[0][0], 2.5, 1e-15);
}
