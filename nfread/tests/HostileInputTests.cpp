// Malformed neutral files: each stops with a clear message, writes nothing
// outside the cache files and reads or writes no memory it does not own
// (run these under the sanitizer build as well).
#include "NfTestFiles.h"
#include "nfread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three nodes with ids 1 to 3 and no %NODE line, so the coordinate block alone sets the node
// count.
const std::string nodes = "%NODE.COORD\n3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n";
// A T3 row holds the element id, the material, thickness and integration ids, then three node ids.
// Both elements use the same nodes, which the reader accepts.
const std::string twoTriangleElements =
  "%ELEMENT\n2\n%ELEMENT.T3\n2\n1 1 1 1 1 2 3\n2 1 1 1 1 2 3\n";
// Declares case 1 with the two steps 'a' and 'b' and selects step 1, so a data block appended
// after it belongs to case 1, step 1.
const std::string resultHead =
  "%RESULT\n1\n1 'r'\n%RESULT.CASE\n1 2\n1 'a'\n2 'b'\n%RESULT.CASE.STEP\n1\n";
// A field header names the columns; the cases append the matching DATA block to it.
const std::string nodalHeader = "%RESULT.CASE.STEP.NODAL.SCALAR\n1\n'u'\n";
const std::string gaussHeader = "%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR\n1\n'g'\n";

// The name becomes part of the test's name, so it must be unique within its group and hold only
// letters, digits and underscores. The message is compared as a whole, so a reworded error needs a
// change here.
struct Hostile {
  const char* name;
  std::string text;
  std::string message;
};

class NfHostileInput : public ::testing::TestWithParam<Hostile> {};

TEST_P(NfHostileInput, StopsWithItsMessage)
{
  const Hostile& h = GetParam();
  NfScratchDir dir;
  NfConversion c = convertText(dir, h.text);
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ(c.error, h.message);
  // The index is not saved after a reader's error; nothing else appears.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"model.nf", "model.p3b"}));
}

// Without this function the cases would be listed by number instead of by name.
std::string hostileName(const ::testing::TestParamInfo<Hostile>& info)
{
  return info.param.name;
}

// With 2 elements declared, ids must lie in 1 to 2, so 0 and 3 are refused. Ids are unique over
// all types: id 2 in the T3 block makes id 2 in the Q4 block an error, reported under the second
// tag. The %ELEMENT line has to come before element blocks and results. In the resequence list
// eight nodes need the numbers 1 to 8, so a 9 in place of the 8 fails.
INSTANTIATE_TEST_SUITE_P(
  Elements, NfHostileInput,
  ::testing::Values(
    Hostile{"ElementId0", nodes + "%ELEMENT\n2\n%ELEMENT.T3\n2\n0 1 1 1 1 2 3\n2 1 1 1 1 2 3\n",
            "[%ELEMENT.T3]: Invalid element id: 0."},
    Hostile{"ElementIdAboveCount",
            nodes + "%ELEMENT\n2\n%ELEMENT.T3\n2\n1 1 1 1 1 2 3\n3 1 1 1 1 2 3\n",
            "[%ELEMENT.T3]: Invalid element id: 3."},
    Hostile{"ElementIdRepeated",
            nodes + "%ELEMENT\n2\n%ELEMENT.T3\n1\n2 1 1 1 1 2 3\n%ELEMENT.Q4\n1\n2 1 1 1 1 2 3 1\n",
            "[%ELEMENT.Q4]: Invalid element id: 2."},
    Hostile{"BlockBeforeHeader", nodes + "%ELEMENT.T3\n1\n1 1 1 1 1 2 3\n%ELEMENT\n1\n",
            "[%ELEMENT]: Number of elements must be greater than 0."},
    Hostile{"FewerElementsThanDeclared", nodes + "%ELEMENT\n3\n%ELEMENT.T3\n1\n1 1 1 1 1 2 3\n%END\n",
            "[%ELEMENT]: Invalid number of elements read: 3"},
    Hostile{"ResultWithoutElements", nodes + resultHead,
            "[%ELEMENT]: Number of elements must be greater than 0."},
    Hostile{"RezoneListBeforeHeader",
            nodes + twoTriangleElements + resultHead + "%REZONE.CASE\n1\n%REZONE.CASE.ELEMENT\n1\n1\n",
            "[%REZONE.CASE.ELEMENT]: Invalid element id."},
    Hostile{"BadResequence", nodes + "%ELEMENT\n1\n%ELEMENT.BRICK8.RESEQUENCE\n1 2 3 4 5 6 7 9\n",
            "[%%ELEMENT.BRICK8.RESEQUENCE] input error: has not valid values for resequence."}),
  hostileName);

// A negative count is refused wherever a block announces one, including the inner count of a
// generic material, where "1 -4" is id 1 with -4 values. Node counts must agree in either order: 3
// coordinates fail against %NODE 2 whether that line comes first or last. In HugeCount 2000000000
// still fits an int and parses, but only one row follows, so the count cannot be met by the rest
// of the file.
INSTANTIATE_TEST_SUITE_P(
  NegativeCounts, NfHostileInput,
  ::testing::Values(
    Hostile{"NodeCoord", "%NODE.COORD\n-1\n", "[%NODE.COORD]: Invalid number of values."},
    Hostile{"NodeLabel", "%NODE.LABEL\n-3\n", "[%NODE.LABEL]: Invalid number of values."},
    Hostile{"NodalSpring", "%NODAL.SPRING\n-1\n", "[%NODAL.SPRING]: Invalid number of values."},
    Hostile{"Material", "%MATERIAL.ISOTROPIC\n-2\n",
            "[%MATERIAL.ISOTROPIC]: Invalid number of values."},
    Hostile{"GenericValues", "%MATERIAL.GENERIC\n1\n1 -4\n",
            "[%MATERIAL.GENERIC]: Invalid number of values."},
    Hostile{"Elements", nodes + "%ELEMENT\n1\n%ELEMENT.T3\n-1\n",
            "[%ELEMENT.T3]: Invalid number of values."},
    Hostile{"Quadratures", "%QUADRATURE.GAUSS.CUBE\n-1\n", "[%QUADRATURE]: Invalid number of values."},
    Hostile{"NodalData", nodes + twoTriangleElements + resultHead + nodalHeader +
                           "%RESULT.CASE.STEP.NODAL.SCALAR.DATA\n-3\n",
            "[%RESULT.CASE.STEP.NODAL.SCALAR]: Invalid number of values."},
    Hostile{"MoreCoordinatesThanNodes", "%NODE\n2\n" + nodes,
            "[%NODE.COORD]: Invalid number of values."},
    Hostile{"FewerNodesThanCoordinates", nodes + "%NODE\n2\n",
            "[%NODE.COORD]: Invalid number of values."},
    Hostile{"HugeCount", "%NODE.COORD\n2000000000\n1 0 0 0\n",
            "[%NODE.COORD]: Invalid number of values."}),
  hostileName);

// A matching row count is not enough: nodal rows 1, 3, 1 are three rows for three nodes, yet node
// 2 is missing. Likewise two rows for element 1 do not cover element 2. A field header holds for
// one step only, so data for step 2 without a new header fails even though step 1 had one. In
// TruncatedGaussValues the row "1 2 0.5" announces two values for element 1 and the file ends
// after the first.
INSTANTIATE_TEST_SUITE_P(
  ResultData, NfHostileInput,
  ::testing::Values(
    Hostile{"NodalIdAboveCount",
            nodes + twoTriangleElements + resultHead + nodalHeader +
              "%RESULT.CASE.STEP.NODAL.SCALAR.DATA\n3\n1 1.0\n2 2.0\n4 4.0\n",
            "[%RESULT.CASE.STEP.NODAL.SCALAR]: Invalid id."},
    Hostile{"NodalIdMissing",
            nodes + twoTriangleElements + resultHead + nodalHeader +
              "%RESULT.CASE.STEP.NODAL.SCALAR.DATA\n3\n1 1.0\n3 3.0\n1 1.0\n",
            "[%RESULT.CASE.STEP.NODAL.SCALAR]: Invalid id."},
    Hostile{"ElementMissing",
            nodes + twoTriangleElements + resultHead + gaussHeader +
              "%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n1\n1 1 0.5\n",
            "[%RESULT.CASE 1.STEP 1.ELEMENT.GAUSS.SCALAR.DATA]: Invalid result count."},
    Hostile{"ElementRepeated",
            nodes + twoTriangleElements + resultHead + gaussHeader +
              "%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n2\n1 1 0.5\n1 1 0.5\n",
            "[%RESULT.CASE 1.STEP 1.ELEMENT.GAUSS.SCALAR.DATA]: Invalid result count."},
    Hostile{"ElementUnknown",
            nodes + twoTriangleElements + resultHead + "%RESULT.CASE.STEP.ELEMENT.SCALAR\n1\n'e'\n"
              "%RESULT.CASE.STEP.ELEMENT.SCALAR.DATA\n2\n1 0.5\n7 0.5\n",
            "[%RESULT.CASE 1.STEP 1.ELEMENT.SCALAR.DATA]: Invalid element id: 7"},
    Hostile{"StepTwoWithoutHeader",
            nodes + twoTriangleElements + resultHead + nodalHeader +
              "%RESULT.CASE.STEP.NODAL.SCALAR.DATA\n3\n1 1\n2 2\n3 3\n"
              "%RESULT.CASE.STEP\n2\n%RESULT.CASE.STEP.NODAL.SCALAR.DATA\n3\n1 1\n2 2\n3 3\n",
            "[%RESULT.CASE.STEP.NODAL.SCALAR]: Invalid result count."},
    Hostile{"GaussStepTwoWithoutHeader",
            nodes + twoTriangleElements + resultHead + gaussHeader +
              "%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n2\n1 1 0.5\n2 1 0.5\n"
              "%RESULT.CASE.STEP\n2\n%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n2\n1 1 0\n2 1 0\n",
            "[%RESULT.CASE 1.STEP 2.ELEMENT.GAUSS.SCALAR.DATA]: Invalid result count."},
    Hostile{"TruncatedGaussValues",
            nodes + twoTriangleElements + resultHead + gaussHeader +
              "%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n2\n1 2 0.5",
            "[%RESULT.CASE 1.STEP 1.ELEMENT.GAUSS.SCALAR.DATA]: Invalid result count at "
            "element: 1."}),
  hostileName);

TEST(NfHostileInput, MissingIndexDirectoryFailsTheConversion)
{
  NfScratchDir dir;
  writeFile(dir.file("model.nf"), nodes + "%ELEMENT\n1\n%ELEMENT.T3\n1\n1 1 1 1 1 2 3\n%END\n");
  // The text is valid, so the missing directory is the only thing that can fail. The import is
  // created directly to give the index a different directory from the binary file.
  const std::string index = dir.file("missing/model.p3i");
  nfread_Import* import = nfread_createImport(dir.file("model.nf").c_str(),
                                              dir.file("model.p3b").c_str(), index.c_str());
  EXPECT_EQ(nfread_convertInput(import), 1);
  // Copied into a string and compared before nfread_destroyImport.
  EXPECT_EQ(std::string(nfread_getError(nfread_getImportErrorHandler(import))),
            "Cannot write index file: " + index + ".");
  nfread_destroyImport(import);
}

TEST(NfHostileInput, MissingTextFileCannotBeOpened)
{
  NfScratchDir dir;
  NfConversion c = convertFile(dir.file("absent.nf"), dir.file("absent"));
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ(c.error, "Cannot open file.");
}

TEST(NfHostileInput, UnknownTagsWarnAndTheConversionGoesOn)
{
  NfScratchDir dir;
  const std::string longTag(100, 'Q');
  // Covers a tag followed by numbers, a bare tag, a known first word with an unknown second one,
  // and a tag of 100 characters. The valid model after them shows that reading picks up again at
  // the next tag.
  NfConversion c = convertText(dir, "%FOO.BAR 1 2\n%FOO\n%NODE.FLOOR 3\n%" + longTag + "\n" +
                                      nodes + "%ELEMENT\n1\n%ELEMENT.T3\n1\n1 1 1 1 1 2 3\n%END\n");
  ASSERT_EQ(c.result, 0) << c.error;
  // Stops the test on a wrong count, because the lines below index the list up to 3.
  ASSERT_EQ(c.warnings.size(), 4u);
  EXPECT_EQ(c.warnings[0], "[%FOO.BAR]: Ignoring unrecognized tag.\n");
  EXPECT_EQ(c.warnings[1], "[%FOO]: Ignoring unrecognized tag.\n");
  EXPECT_EQ(c.warnings[2], "[%NODE.FLOOR]: Ignoring unrecognized tag.\n");
  // The name is cut to 79 characters; the other 21 are skipped and do not give a second warning.
  EXPECT_EQ(c.warnings[3], "[%" + std::string(79, 'Q') + "]: Ignoring unrecognized tag.\n");
}

} // namespace
