/*
 * Checks how interpolator types are named, parsed and validated, apart from any numerical work.
 * Parsing and the rules for kinds and parameters are driven by tables, and a failing row is
 * identified in the message. The other tests cover the shared weight objects, the state of an
 * interpolator after construction and the flattening of a list of vectors. Protected functions are
 * reached through TestInterpolator.
 */
#include "InterpolatorTestBindings.h"

#include <gtest/gtest.h>

TEST(InterpolatorTypes, ParsesNamesCaseInsensitively)
{
  // The expected value is an int because -1, which stands for an unknown name, is not an
  // interpolator type.
  struct Case {
    const char* name;
    bool acceptNo;
    int expected;
  };
  // The word "no" counts as a type only when acceptNo is true, and an unknown word stays unknown
  // even then.
  const Case cases[] = {
      {"IDW", false, OV_INTERP_IDW},   {"nn", false, OV_INTERP_NN},         {"Mls", false, OV_INTERP_MLS},
      {"shape", false, OV_INTERP_SHAPE}, {"LShape", false, OV_INTERP_LSHAPE}, {"", false, OV_INTERP_DEFAULT},
      {"Default", false, OV_INTERP_DEFAULT}, {"no", false, -1},          {"no", true, OV_INTERP_NO},
      {"linear", true, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OvInterpolator::strToInterpolatorType(QString::fromLatin1(c.name), c.acceptNo), c.expected)
        << c.name << " acceptNo=" << c.acceptNo;
}

TEST(InterpolatorTypes, NamesTypesWithTheirParameter)
{
  // A parameter follows the name in brackets, a whole number without decimals; a type without one
  // is the bare lower-case name.
  EXPECT_EQ(OvInterpolator::interpolatorTypeToStr(OV_INTERP_IDW, 3), QStringLiteral("idw [3]"));
  EXPECT_EQ(OvInterpolator::interpolatorTypeToStr(OV_INTERP_IDW, 2.5), QStringLiteral("idw [2.5]"));
  EXPECT_EQ(OvInterpolator::interpolatorTypeToStr(OV_INTERP_NN, 4), QStringLiteral("nn [4]"));
  EXPECT_EQ(OvInterpolator::interpolatorTypeToStr(OV_INTERP_MLS, QVariant()), QStringLiteral("mls"));
  EXPECT_EQ(OvInterpolator::interpolatorTypeToStr(OV_INTERP_LSHAPE, QVariant()), QStringLiteral("lshape"));
  EXPECT_EQ(OvInterpolator::interpolatorTypeToStr(OV_INTERP_DEFAULT, QVariant()), QStringLiteral("default"));
  // The reserved type and numbers outside the enumeration give an empty string.
  EXPECT_EQ(OvInterpolator::interpolatorTypeToStr(OV_INTERP_RESERVED, QVariant()), QString());
  EXPECT_EQ(OvInterpolator::interpolatorTypeToStr(OvInterpolatorType(9), QVariant()), QString());
  EXPECT_EQ(OvInterpolator::interpolatorTypeToStr(OvInterpolatorType(-1), QVariant()), QString());
}

TEST(InterpolatorTypes, KindTableAndParameters)
{
  struct Case {
    OvInterpolatorType type;
    QVariant param;
    OvInterpolatorKind kind;
    bool expected;
  };
  // Refused combinations come first, accepted ones last. For nn the parameter must be a whole
  // number of at least 1, and the text "3" will do; idw refuses 0 but takes -1.5; mls and shape
  // take no parameter. Shape works from nodes or from Gauss points to nodes, but not from a cloud.
  const Case cases[] = {
      {OV_INTERP_SHAPE, QVariant(), OV_INTERP_KIND_GAUSS_TO_POINT, false},
      {OV_INTERP_SHAPE, QVariant(), OV_INTERP_KIND_CLOUD_TO_POINT, false},
      {OV_INTERP_LSHAPE, QVariant(), OV_INTERP_KIND_CLOUD_TO_POINT, false},
      {OV_INTERP_MLS, QVariant(), OV_INTERP_KIND_GAUSS_TO_NODES, false},
      {OV_INTERP_NN, 0, OV_INTERP_KIND_CLOUD_TO_POINT, false},
      {OV_INTERP_NN, -2, OV_INTERP_KIND_CLOUD_TO_POINT, false},
      {OV_INTERP_NN, QStringLiteral("two"), OV_INTERP_KIND_CLOUD_TO_POINT, false},
      {OV_INTERP_IDW, 0.0, OV_INTERP_KIND_NODES_TO_POINT, false},
      {OV_INTERP_MLS, 1, OV_INTERP_KIND_NODES_TO_POINT, false},
      {OV_INTERP_SHAPE, 1, OV_INTERP_KIND_NODES_TO_POINT, false},
      {OV_INTERP_RESERVED, QVariant(), OV_INTERP_KIND_NODES_TO_POINT, false},
      {OV_INTERP_NO, QVariant(), OV_INTERP_KIND_NODES_TO_POINT, false},
      {OV_INTERP_DEFAULT, QVariant(), OV_INTERP_KIND_NODES_TO_POINT, false},
      {OV_INTERP_NN, 3, OV_INTERP_KIND_CLOUD_TO_POINT, true},
      {OV_INTERP_NN, QStringLiteral("3"), OV_INTERP_KIND_GAUSS_TO_POINT, true},
      {OV_INTERP_IDW, -1.5, OV_INTERP_KIND_GAUSS_TO_POINT, true},
      {OV_INTERP_MLS, QVariant(), OV_INTERP_KIND_NODES_TO_POINT, true},
      {OV_INTERP_SHAPE, QVariant(), OV_INTERP_KIND_GAUSS_TO_NODES, true},
      {OV_INTERP_LSHAPE, QVariant(), OV_INTERP_KIND_NODES_TO_POINT, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OvInterpolator::validInterpolatorForKind(c.type, c.param, c.kind), c.expected)
        << "type " << c.type << " param " << c.param.toString().toStdString() << " kind " << c.kind;
}

TEST(InterpolatorTypes, SharedWeightObjects)
{
  // The objects are set up before they are looked up. The loops count through the enumeration, so
  // they depend on nn to lshape, and reserved to default, being consecutive.
  EXPECT_TRUE(OvInterpolator::initInterpolators());
  for (int t = OV_INTERP_NN; t <= OV_INTERP_LSHAPE; ++t) {
    const OvInterpolatorObject* object = TestInterpolator::interpolatorObjectFromType(OvInterpolatorType(t));
    // Stops the test here, as the next line dereferences the pointer.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->type(), t);
  }
  for (int t = OV_INTERP_RESERVED; t <= OV_INTERP_DEFAULT; ++t)
    EXPECT_EQ(TestInterpolator::interpolatorObjectFromType(OvInterpolatorType(t)), nullptr);
}

TEST(InterpolatorTypes, ConstructionChecksKindAndParameter)
{
  const TestInterpolator idw3(OV_INTERP_KIND_CLOUD_TO_POINT, OV_INTERP_IDW, 3);
  EXPECT_TRUE(idw3.isValid());
  EXPECT_EQ(idw3.interpolatorTypeToStr(), QStringLiteral("idw [3]"));

  // A copy refers to the same weight object as its source, which the pointer comparison confirms.
  const TestInterpolator copy = idw3;
  EXPECT_EQ(copy.interpolatorObject(), idw3.interpolatorObject());

  // A wrong combination does not throw: the interpolator exists, reports itself as not valid and
  // gives "invalid" as its name.
  const TestInterpolator shapeToPoint(OV_INTERP_KIND_GAUSS_TO_POINT, OV_INTERP_SHAPE);
  EXPECT_FALSE(shapeToPoint.isValid());
  EXPECT_EQ(shapeToPoint.interpolatorTypeToStr(), QStringLiteral("invalid"));

  // The kind and type agree here, so it is the count of zero neighbours that makes it invalid.
  EXPECT_FALSE(TestInterpolator(OV_INTERP_KIND_CLOUD_TO_POINT, OV_INTERP_NN, 0).isValid());
  EXPECT_TRUE(TestInterpolator(OV_INTERP_KIND_GAUSS_TO_NODES, OV_INTERP_LSHAPE).isValid());
}

TEST(InterpolatorTypes, ScalarListToVector)
{
  arma::vec out;
  // Takes the first component of each vector: {4, 9} gives 4 and the 9 is dropped. An empty vector
  // gives 0, so the output keeps one entry per input.
  TestInterpolator::scalarVectorListToVector({arma::vec{4.0, 9.0}, arma::vec{-1.0}, arma::vec()}, out);
  ASSERT_EQ(out.n_elem, 3u);
  EXPECT_EQ(out[0], 4.0);
  EXPECT_EQ(out[1], -1.0);
  EXPECT_EQ(out[2], 0.0);
}
