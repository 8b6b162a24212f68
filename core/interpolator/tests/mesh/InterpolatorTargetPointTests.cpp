/*
 * Checks which point an interpolation method receives for a target given as natural coordinates,
 * as an integration point or as a node. One quad4 with a simple mapping lets the expected
 * cartesian points be written down by hand. The interpolator object passed to the binding decides
 * whether a natural point is converted or handed on.
 */
#include "OvTestMesh.h"

#include "interpolator/OvInterpolator.h"
#include "interpolator/OvInterpolatorBindings.h"
#include "interpolator/OvInterpolatorObject.h"

#include "geometry/OvIntegrationRule.h"
#include "shape/OvShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Deriving from OvInterpolator lets the tests fetch the interpolator object of a type directly.
class TargetObjects : public OvInterpolator
{
public:
  static const OvInterpolatorObject* of(OvInterpolatorType type) { return interpolatorObjectFromType(type); }
};

// The 2 x 1 rectangle [1, 3] x [0, 1] as one quad4.
struct Quad4Rectangle {
  Quad4Rectangle() : mesh(2)
  {
    // Done before the tests map natural points through the element's shape functions.
    OvShape::initShapeFunctions();
    mesh.addNode(1.0, 0.0);
    mesh.addNode(3.0, 0.0);
    mesh.addNode(3.0, 1.0);
    mesh.addNode(1.0, 1.0);
    mesh.addCell(OV_QUAD4, {0, 1, 2, 3});
    coords.reset(mesh.coordAccessor());
  }
  const OvElement* element() const { return dynamic_cast<const OvElement*>(mesh.cell(0)); }

  OvTestMesh mesh;
  std::unique_ptr<OvValueAccessor> coords;
};

}  // namespace

TEST(InterpolatorTargetPoint, NaturalPointsBecomeCartesianUnlessTheMethodWantsThem)
{
  Quad4Rectangle r;
  ASSERT_NE(r.element(), nullptr);
  const arma::vec nat = {0.5, -0.5};
  // With xi = 0.5 and eta = -0.5 this is (2.5, 0.25).
  const arma::vec cartesian = {1.0 + 2.0 * 0.75, 0.25};  // x = 2 + xi, y = (1 + eta) / 2

  const OvInterpolatorOutputCoordinateBinding forIdw(r.element(), nat, false, r.coords.get(),
                                                     TargetObjects::of(OV_INTERP_IDW));
  EXPECT_TRUE(arma::approx_equal(forIdw.point(), cartesian, "absdiff", 1e-14)) << forIdw.point().t();

  const OvInterpolatorOutputCoordinateBinding forShape(r.element(), nat, false, r.coords.get(),
                                                       TargetObjects::of(OV_INTERP_SHAPE));
  // Comparing addresses shows that the binding refers to the caller's vector instead of copying
  // it, so that vector has to outlive the binding.
  EXPECT_EQ(&forShape.point(), &nat);

  // A point that is already cartesian needs neither an element nor a coordinate accessor.
  const OvInterpolatorOutputCoordinateBinding given(nullptr, cartesian, true, nullptr,
                                                    TargetObjects::of(OV_INTERP_MLS));
  EXPECT_EQ(&given.point(), &cartesian);
}

TEST(InterpolatorTargetPoint, IntegrationPointsAndNodes)
{
  Quad4Rectangle r;
  std::unique_ptr<OvIntegrationRule> rule(OvIntegrationRule::instance(OV_QUAD4, 0, 0, GaussRule, 2, 2, -1));
  ASSERT_TRUE(rule);
  arma::vec nat;
  double weight = 0.0;
  for (int ip = 0; ip < rule->numPoints(); ++ip) {
    rule->integrationPoint(ip, nat, &weight);
    const OvInterpolatorOutputCoordinateBinding natural(r.element(), rule.get(), ip, r.coords.get(),
                                                        TargetObjects::of(OV_INTERP_LSHAPE));
    // The shape method gets the rule's own natural point, so no tolerance is needed.
    EXPECT_TRUE(arma::approx_equal(natural.point(), nat, "absdiff", 0.0));
    const OvInterpolatorOutputCoordinateBinding cartesian(r.element(), rule.get(), ip, r.coords.get(),
                                                          TargetObjects::of(OV_INTERP_NN));
    const arma::vec expected = {2.0 + nat[0], 0.5 * (1.0 + nat[1])};
    EXPECT_TRUE(arma::approx_equal(cartesian.point(), expected, "absdiff", 1e-14)) << ip;
  }

  // Built from a node index, the binding gives the stored coordinates of node 2, the corner (3,
  // 1).
  const OvInterpolatorOutputCoordinateBinding node(2, r.coords.get());
  EXPECT_TRUE(arma::approx_equal(node.point(), arma::vec{3.0, 1.0}, "absdiff", 0.0));
}
