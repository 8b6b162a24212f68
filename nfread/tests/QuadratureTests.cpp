// Quadrature rules: resequences sized by their point count, rejected orders
// and values, undeclared ids, and Gauss counts that do not match their rule.
#include "NfTestFiles.h"
#include "nfread.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// One BRICK8 with integration id 1 and 64 Gauss values, where point p carries the value p. A value
// read back therefore tells which input point it came from. The rule line is inserted as given:
// id, three orders, resequence count, then the resequence.
std::string cubeModel(const std::string& rule)
{
  std::string text = "%NODE.COORD\n8\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
                     "5 0 0 1\n6 1 0 1\n7 1 1 1\n8 0 1 1\n"
                     "%QUADRATURE\n1\n%QUADRATURE.GAUSS.CUBE\n1\n" + rule + "\n"
                     "%ELEMENT\n1\n%ELEMENT.BRICK8\n1\n1 1 1 1 2 3 4 5 6 7 8\n"
                     "%RESULT\n1\n1 'r'\n%RESULT.CASE\n1 1\n1 'Step_1'\n%RESULT.CASE.STEP\n1\n"
                     "%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR\n1\n'g'\n"
                     "%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n1\n1 64\n";
  for (int p = 1; p <= 64; ++p)
    text += std::to_string(p) + "\n";
  return text + "%END\n";
}

// Rule 1 with 4 x 4 x 4 points and a full resequence 64, 63, down to 1. Position 1 takes point 64,
// and position i takes point 65 - i.
std::string reversed64()
{
  std::string values = "1 4 4 4 64";
  for (int v = 64; v >= 1; --v)
    values += " " + std::to_string(v);
  return values;
}

TEST(NfQuadrature, CubeOf64PointsReadsBackInResequenceOrder)
{
  NfScratchDir dir;
  NfConversion c = convertText(dir, cubeModel(reversed64()));
  ASSERT_EQ(c.result, 0) << c.error;
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  std::vector<float> values(64);
  // 256 is the byte count of 64 floats. Filling from the back puts 1 in the last place and 64 in
  // the first, the order the resequence asks for.
  ASSERT_EQ(nfread_getResEleGaussDataAt(opened.get(), 1, 1, GaussScalar, 1, 1, values.data()),
            256);
  std::vector<float> expected(64);
  std::iota(expected.rbegin(), expected.rend(), 1.0f);
  EXPECT_EQ(values, expected);
  int orders[3];
  ASSERT_EQ(nfread_getQuadOrders(opened.get(), 3, orders), 1);
  EXPECT_EQ(std::vector<int>(orders, orders + 3), (std::vector<int>{4, 4, 4}));
  int integration = -1;
  // The element keeps integration id 1 because its 64 values match the 64 points of the rule.
  ASSERT_EQ(nfread_getEleData(opened.get(), BRICK8, 3, &integration), 1);
  EXPECT_EQ(integration, 1);
}

TEST(NfQuadrature, BadRulesAreRejected)
{
  struct Case {
    std::string rule;
    const char* message;
  };
  std::string value99 = reversed64();
  // Turns the final 1 into 99, outside the range 1 to 64. rfind finds the last entry and not the
  // start of one such as 10.
  value99.replace(value99.rfind(" 1"), 2, " 99");
  // The orders -2 -2 4 have the positive product 16, so each order has to be checked by itself.
  // The count 63 is refused although no resequence values follow, so it is compared before they
  // are needed. Id 2 exceeds the declared total of 1, and ids start at 1. A count of 0 is no
  // fault; it means that no resequence is given.
  const Case cases[] = {
    {value99, "[%QUADRATURE]: Invalid quadrature data for id: 1."},
    {"1 0 4 4 0", "[%QUADRATURE]: Invalid quadrature data for id: 1."},
    {"1 -2 -2 4 0", "[%QUADRATURE]: Invalid quadrature data for id: 1."},
    {"1 4 4 4 63", "[%QUADRATURE]: # resequence must be equal to # gauss pts."},
    {"2 4 4 4 0", "[%QUADRATURE]: Invalid quadrature id: 2."},
    {"0 4 4 4 0", "[%QUADRATURE]: Invalid quadrature id: 0."}};
  for (const Case& c : cases) {
    NfScratchDir dir;
    NfConversion result = convertText(dir, cubeModel(c.rule));
    EXPECT_EQ(result.result, 1) << c.rule;
    EXPECT_EQ(result.error, c.message) << c.rule;
  }
}

// Without a declared total there is no upper limit for ids: 5 and 9 are accepted for two rules,
// and the number of rules is counted from the blocks. The element may then refer to rule 9.
TEST(NfQuadrature, RulesWithoutHeaderWarnAndAreCounted)
{
  NfScratchDir dir;
  NfConversion c = convertText(dir, "%QUADRATURE.GAUSS.TRIANGLE\n2\n5 1 0\n9 3 0\n"
                                    "%ELEMENT\n1\n%ELEMENT.T3\n1\n1 1 1 9 1 2 3\n%END\n");
  ASSERT_EQ(c.result, 0) << c.error;
  ASSERT_FALSE(c.warnings.empty());
  EXPECT_EQ(c.warnings.front(), "[%QUADRATURE]: Missing QUADRATURE tag.");
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0);
  EXPECT_EQ(nfread_getNumQuadratures(opened.get()), 2);
  int ids[2];
  ASSERT_EQ(nfread_getQuadIds(opened.get(), 0, ids), 1);
  EXPECT_EQ(ids[1], 9);
}

// The rule has 2 x 2 = 4 points, but step 1 always gives three values for the element. The
// argument is the number of values in step 2; with 0 that step is left out.
std::string quadModel(int stepTwoPoints)
{
  std::string text = "%NODE.COORD\n4\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
                     "%QUADRATURE\n1\n%QUADRATURE.GAUSS.QUADRILATERAL\n1\n1 2 2 0\n"
                     "%ELEMENT\n1\n%ELEMENT.Q4\n1\n1 1 1 1 1 2 3 4\n"
                     "%RESULT\n1\n1 'r'\n%RESULT.CASE\n1 2\n1 'a'\n2 'b'\n"
                     "%RESULT.CASE.STEP\n1\n%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR\n1\n'g'\n"
                     "%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n1\n1 3\n1\n2\n3\n";
  if (stepTwoPoints > 0) {
    text += "%RESULT.CASE.STEP\n2\n%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR\n1\n'g'\n"
            "%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n1\n1 " +
            std::to_string(stepTwoPoints) + "\n";
    for (int p = 0; p < stepTwoPoints; ++p)
      text += "0.5\n";
  }
  return text + "%END\n";
}

// Three values do not fit the rule of four points, so the element is moved to integration id 0 and
// the data is kept. Both steps have three values, yet one warning is given. The sizes 4 and 12 are
// bytes, for one count and three floats.
TEST(NfQuadrature, GaussCountNotMatchingItsRuleFallsBackToIntegrationId0)
{
  NfScratchDir dir;
  NfConversion c = convertText(dir, quadModel(3));
  ASSERT_EQ(c.result, 0) << c.error;
  ASSERT_EQ(c.warnings.size(), 1u);
  EXPECT_EQ(c.warnings[0], "[ELEMENT.GAUSS.SCALAR]: Number of gauss points does not match "
                           "quadrature at element 1.\nUsing default parameters.");
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0);
  int integration = -1;
  ASSERT_EQ(nfread_getEleData(opened.get(), Q4, 3, &integration), 1);
  EXPECT_EQ(integration, 0);
  int points = 0;
  ASSERT_EQ(nfread_getResEleGaussNumNodesArray(opened.get(), &points), 4);
  EXPECT_EQ(points, 3);
  float values[3];
  ASSERT_EQ(nfread_getResEleGaussDataAt(opened.get(), 1, 1, GaussScalar, 1, 1, values), 12);
  EXPECT_EQ(values[2], 3.0f);

  // Four values would fit the rule, but step 1 has already fixed the element at three. A count
  // that changes between steps is an error, not a warning.
  NfConversion later = convertText(dir, quadModel(4));
  EXPECT_EQ(later.result, 1);
  EXPECT_EQ(later.error, "[ELEMENT.GAUSS.SCALAR]: The number of gauss points is different for "
                         "element 1 in step 2.\nNumber is 4. Expected 3.");
}

} // namespace
