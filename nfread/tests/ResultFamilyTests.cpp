// The RESULT family beyond the main fixture: displacements, element data
// types, step counts below the declared ones, REZONE arrays and load cases.
#include "NfTestFiles.h"
#include "nfread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A unit square in two triangles, whose node resequence 3 1 2 differs from that of the main
// fixture. It has no %END, so each test appends its own sections and closes the text itself.
const std::string twoTriangles =
  "%NODE.COORD\n4\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
  "%ELEMENT\n2\n%ELEMENT.T3.RESEQUENCE\n3 1 2\n"
  "%ELEMENT.T3\n2\n1 1 1 1 1 2 3\n2 1 1 1 1 3 4\n";

// One text covers several result kinds in step 1. Its case declares three steps but supplies two,
// the second without data, so the conversion must succeed with one warning and a corrected count.
TEST(NfResultFamily, DisplacementsDataTypesAndElementNodalVectors)
{
  NfScratchDir dir;
  std::string text = twoTriangles +
                     "%RESULT\n1\n1 'r'\n%RESULT.CASE\n1 3\n1 'a'\n2 'b'\n3 'c'\n"
                     "%RESULT.CASE.STEP\n1\n%RESULT.CASE.STEP.FACTOR\n0.25\n"
                     "%RESULT.CASE.STEP.NODAL.DISPLACEMENT\n4 'displacement'\n";
  // Node n gets n.5 as its first component, so each value read back identifies its node.
  for (int n = 1; n <= 4; ++n)
    text += std::to_string(n) + " " + std::to_string(n) + ".5 0 0 0.0 0.0 0.0\n";
  // The scalar rows list element 2 before element 1 on purpose for the lookup below: the id in the
  // row, not its position, must decide where a value goes.
  text += "%RESULT.CASE.STEP.ELEMENT.SCALAR\n2\n'id' 'v'\n"
          "%RESULT.CASE.STEP.ELEMENT.SCALAR.DATATYPE\n2\nINTEGER\nREAL\n"
          "%RESULT.CASE.STEP.ELEMENT.SCALAR.DATA\n2\n2 2 0.5\n1 1 0.25\n"
          "%RESULT.CASE.STEP.ELEMENT.NODAL.VECTOR\n1\n'w'\n"
          "%RESULT.CASE.STEP.ELEMENT.NODAL.VECTOR.DATA\n2\n"
          "1 1 2 3\n4 5 6\n7 8 9\n"
          "2 11 12 13\n14 15 16\n17 18 19\n"
          "%RESULT.CASE.STEP\n2\n%END\n";
  NfConversion c = convertText(dir, text);
  ASSERT_EQ(c.result, 0) << c.error;
  ASSERT_EQ(c.warnings.size(), 1u);
  EXPECT_EQ(c.warnings[0], "[%RESULT.CASE]: Number of steps is less than declared: 2\n"
                           "The total number of steps will be ajusted.");
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  nfread_File* f = opened.get();
  // The count is that of the steps found, 2, not the declared 3.
  EXPECT_EQ(nfread_getResNumSteps(f, 1), 2);
  EXPECT_EQ(nfread_getResStepFactor(f, 1, 1), 0.25f);

  // The single displacement entry of the text is read back as six scalar columns with fixed labels
  // of two letters and a terminator, 6 * 3 = 18 bytes.
  ASSERT_EQ(nfread_getResNumFields(f, 1, 1, Displacement), 6);
  char labels[18];
  ASSERT_EQ(nfread_getResFieldLabels(f, 1, 1, Displacement, labels), 18);
  EXPECT_EQ(std::string(labels, 18), std::string("DX\0DY\0DZ\0RX\0RY\0RZ\0", 18));
  float dx[4];
  ASSERT_EQ(nfread_getResFieldData(f, 1, 1, Displacement, 1, dx), 16);
  EXPECT_EQ(std::vector<float>(dx, dx + 4), (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}));

  // INTEGER reads as 0 and REAL as 1. Column 3 does not exist and still answers 1, so this result
  // does not prove that a column is there.
  EXPECT_EQ(nfread_getResFieldDataType(f, 1, 1, ElementScalar, 1), 0);
  EXPECT_EQ(nfread_getResFieldDataType(f, 1, 1, ElementScalar, 2), 1);
  EXPECT_EQ(nfread_getResFieldDataType(f, 1, 1, ElementScalar, 3), 1);
  float value;
  // Column 2 of element 1 comes from the second row, "1 1 0.25".
  ASSERT_EQ(nfread_getResEleDataAt(f, 1, 1, ElementScalar, 2, 1, &value), 4);
  EXPECT_EQ(value, 0.25f);

  // Node resequence 3 1 2: stored node j is text node r(j), each of three components.
  float w[9];
  // Element 2 has text nodes 11-13, 14-16 and 17-19; order 3 1 2 puts the third triple first.
  // Whole nodes move while the components keep their order, and nine floats make 36 bytes.
  ASSERT_EQ(nfread_getResEleNodalDataAt(f, 1, 1, ElementNodalVector, 1, 2, w), 36);
  EXPECT_EQ(std::vector<float>(w, w + 9),
            (std::vector<float>{17, 18, 19, 11, 12, 13, 14, 15, 16}));
}

TEST(NfResultFamily, RezoneAndReconstructArrays)
{
  NfScratchDir dir;
  // The result has cases 1 and 2, so %RECONSTRUCT.CASE 3 names an unknown case and fails the whole
  // conversion.
  NfConversion c = convertText(
    dir, twoTriangles + "%RESULT\n1\n1 'r'\n%RESULT.CASE\n1 2\n1 'a'\n2 'b'\n"
                        "%REZONE\n2\n1 2\n%REZONE.CASE\n2\n%REZONE.CASE.ELEMENT\n1\n2\n"
                        "%RECONSTRUCT\n1\n1\n%RECONSTRUCT.CASE\n3\n%END\n");
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ(c.error, "[%RECONSTRUCT.CASE]: Invalid case id.");

  // The same text without the reconstruct sections converts, which pins the failure above on them.
  c = convertText(dir, twoTriangles + "%RESULT\n1\n1 'r'\n%RESULT.CASE\n1 2\n1 'a'\n2 'b'\n"
                                      "%REZONE\n2\n1 2\n%REZONE.CASE\n2\n%REZONE.CASE.ELEMENT\n1\n2\n"
                                      "%END\n");
  ASSERT_EQ(c.result, 0) << c.error;
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0);
  EXPECT_EQ(nfread_hasRezone(opened.get()), 1);
  EXPECT_EQ(nfread_hasReconstruct(opened.get()), 0);
  // One entry per result case. The -1 fill shows that the 0 of case 1, which has no %REZONE.CASE,
  // is really written.
  int cases[2] = {-1, -1};
  ASSERT_EQ(nfread_getRezoneArray(opened.get(), cases), 1);
  EXPECT_EQ(cases[0], 0);
  EXPECT_EQ(cases[1], 2);
}

TEST(NfResultFamily, NodalForcesNeedALoadCase)
{
  NfScratchDir dir;
  // No %LOAD.CASE comes before the forces, so the current case is still 0 and the section is
  // refused. The message names the section without its %LOAD prefix.
  NfConversion c = convertText(dir, "%LOAD.CASE.NODAL.FORCE\n1\n1 0 0 0 0 0 0\n");
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ(c.error, "[CASE.NODAL.FORCE]: Invalid load case: 0.");
}

} // namespace

namespace {

// Reads a second fixture end to end, from header to Gauss tensors, and expects no warnings, so a
// change to the parser that merely complains about this layout fails too.
TEST(NfResultFamily, FileInTheSystemWritersLayoutReadsBack)
{
  NfScratchDir dir;
  writeFile(dir.file("writer.nf"), fixture("writer.nf"));
  NfConversion c = convertFile(dir.file("writer.nf"), dir.file("writer"));
  ASSERT_EQ(c.result, 0) << c.error;
  EXPECT_TRUE(c.warnings.empty());
  NfOpened opened(dir.file("writer"));
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  nfread_File* f = opened.get();
  EXPECT_STREQ(nfread_getHeaderAuthor(f), "Created by the Orva framework");
  EXPECT_STREQ(nfread_getHeaderVersion(f), "2.1.0");
  EXPECT_EQ(nfread_getNumElementsOfType(f, 2), 1);
  int nodes[4];
  ASSERT_EQ(nfread_getEleDataAt(f, 2, 4, 1, nodes), 1);
  // This element type keeps its four nodes in the order 1 2 3 4.
  EXPECT_EQ(std::vector<int>(nodes, nodes + 4), (std::vector<int>{1, 2, 3, 4}));
  // A very small time in the file must survive as the nearest float and not collapse to 0.
  EXPECT_EQ(nfread_getResStepTime(f, 1, 2), 1e-7f);

  float value;
  ASSERT_EQ(nfread_getResNodalDataAt(f, 1, 2, NodalScalar, 1, 3, &value), 4);
  EXPECT_EQ(value, 23.0f);
  ASSERT_EQ(nfread_getResNodalDataAt(f, 1, 2, NodalScalar, 2, 4, &value), 4);
  EXPECT_EQ(value, -1.0f);
  float u[3];
  // A vector query returns all three components of the node at once, 12 bytes.
  ASSERT_EQ(nfread_getResNodalDataAt(f, 1, 1, NodalVector, 1, 2, u), 12);
  EXPECT_EQ(std::vector<float>(u, u + 3), (std::vector<float>{2.0f, 2.1f, 2.2f}));
  ASSERT_EQ(nfread_getResNodalDataAt(f, 1, 1, 0, 1, 4, &value), 4);
  EXPECT_EQ(value, 0.004f);

  int points = 0;
  ASSERT_EQ(nfread_getResEleGaussNumNodesArray(f, &points), 4);
  EXPECT_EQ(points, 4);
  float sigma[24];
  // One element with four points of six components gives 24 floats, 96 bytes. Components of a
  // point lie together, so index 6 * 3 + 5 = 23 is the last component of the last point.
  ASSERT_EQ(nfread_getResEleGaussDataAt(f, 1, 2, GaussTensor, 1, 1, sigma), 96);
  EXPECT_EQ(sigma[0], 200.0f);
  EXPECT_EQ(sigma[6 * 3 + 5], 235.0f);
}

} // namespace
