// One fixture (tests/data/model.nf) through every query family; the expected
// values are the fixture's own numbers.
#include "NfTestFiles.h"
#include "nfread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The suite converts the fixture once, as the conversion is the costly shared step, and each test
// then opens the converted file anew through its own handle. The two static pointers are shared by
// all tests here, so a test must leave the scratch files as it found them.
class NfModelQueries : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    // The directory comes first, because the source and target paths of the conversion are both
    // built from it. The outcome is just stored; SetUp checks it.
    dir_ = new NfScratchDir;
    writeFile(dir_->file("model.nf"), fixture("model.nf"));
    conversion_ = new NfConversion(convertFile(dir_->file("model.nf"), dir_->file("model")));
  }
  static void TearDownTestSuite()
  {
    // Released in reverse order of creation, as the conversion was made from files inside the
    // directory.
    delete conversion_;
    delete dir_;
  }
  void SetUp() override
  {
    // A fatal failure in SetUp keeps googletest from running the test body, so a failed conversion
    // is reported with its own message by each test and no body runs with f still null.
    ASSERT_EQ(conversion_->result, 0) << conversion_->error;
    opened_ = std::make_unique<NfOpened>(dir_->file("model"));
    ASSERT_EQ(opened_->openResult(), 0) << opened_->error();
    f = opened_->get();
  }

  static NfScratchDir* dir_;
  static NfConversion* conversion_;
  std::unique_ptr<NfOpened> opened_;
  // Borrowed from opened_, which must outlive it; tests never close it themselves.
  nfread_File* f = nullptr;
};

NfScratchDir* NfModelQueries::dir_ = nullptr;
NfConversion* NfModelQueries::conversion_ = nullptr;

TEST_F(NfModelQueries, NodesIdsCoordinatesAndLabels)
{
  // A fatal check, since the buffers below are sized for four nodes and the queries are given no
  // buffer length.
  ASSERT_EQ(nfread_getNumNodes(f), 4);
  std::vector<int> ids(4);
  ASSERT_EQ(nfread_getNodeCoordIds(f, ids.data()), 1);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  std::vector<float> xyz(12);
  ASSERT_EQ(nfread_getNodeCoords(f, xyz.data()), 1);
  // Coordinates are interleaved x, y, z by node: node 4 fills entries 9 to 11 with 0, 1, 0.5.
  EXPECT_EQ(xyz, (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0.5f}));

  EXPECT_EQ(nfread_getNumNodeLabels(f), 4);
  // Each label counts with its terminator: "n1" 3, "node two" 9, "c" 2 and "corner" 7 bytes, 21
  // together.
  ASSERT_EQ(nfread_getNodeLabelsSize(f), 3 + 9 + 2 + 7);
  // Filled with 'x' so that a terminator the query fails to write shows up in the comparison.
  std::string labels(21, 'x');
  ASSERT_EQ(nfread_getNodeLabels(f, labels.data()), 1);
  // The explicit length is needed: without it the string would end at the first embedded zero,
  // after "n1".
  EXPECT_EQ(labels, std::string("n1\0node two\0c\0corner\0", 21));
  ASSERT_EQ(nfread_getNodeLabelIds(f, ids.data()), 1);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(nfread_getNumNodeSupports(f), 0);
}

TEST_F(NfModelQueries, ElementColumnsComeInResequencedNodeOrder)
{
  EXPECT_EQ(nfread_getNumElements(f), 2);
  EXPECT_EQ(nfread_getNumElementsOfType(f, T3), 2);
  EXPECT_EQ(nfread_getNumElementsOfType(f, 16), 0);
  EXPECT_EQ(nfread_getNumElementsOfType(f, 22), 0);
  // The size counts values, not bytes: two elements with three nodes each give 6.
  EXPECT_EQ(nfread_getEleDataSize(f, T3, 4), 6);

  std::vector<int> nodes(6);
  // With resequence 2 3 1, text nodes 1 2 3 are stored as 2 3 1, and text nodes 3 4 1 as 4 1 3.
  ASSERT_EQ(nfread_getEleData(f, T3, 4, nodes.data()), 1);
  // Resequence 2 3 1: stored position j holds text position r(j).
  EXPECT_EQ(nodes, (std::vector<int>{2, 3, 1, 4, 1, 3}));
  std::vector<int> materials(2);
  ASSERT_EQ(nfread_getEleData(f, T3, 1, materials.data()), 1);
  EXPECT_EQ(materials, (std::vector<int>{1, 2}));

  int one[3] = {};
  ASSERT_EQ(nfread_getEleDataAt(f, T3, 4, 2, one), 1);
  EXPECT_EQ(std::vector<int>(one, one + 3), (std::vector<int>{4, 1, 3}));
  // Elements are numbered from 1, so 3 is past the last of two; column 5 is likewise refused on
  // the next line.
  EXPECT_EQ(nfread_getEleDataAt(f, T3, 4, 3, one), 0);
  EXPECT_EQ(nfread_getEleDataAt(f, T3, 5, 1, one), 0);

  int resequence[3] = {};
  ASSERT_EQ(nfread_getEleResequence(f, T3, resequence), 1);
  EXPECT_EQ(std::vector<int>(resequence, resequence + 3), (std::vector<int>{2, 3, 1}));
  // The fixture has no elements of type 1, so there is no order to return.
  EXPECT_EQ(nfread_getEleResequence(f, 1, resequence), 0);
  // Node counts and labels depend on the type alone and take no file, so they answer for types the
  // fixture lacks.
  EXPECT_EQ(nfread_getEleNumNodes(16), 8);
  EXPECT_STREQ(nfread_getEleTypeLabel(21), "HEXAGONAL_PRISM");
  EXPECT_EQ(nfread_getEleTypeLabel(22), nullptr);
}

TEST_F(NfModelQueries, HeaderAndRemarks)
{
  EXPECT_STREQ(nfread_getHeader(f), "Two triangles with results");
  EXPECT_STREQ(nfread_getHeaderTitle(f), "Two triangles");
  // An absent header entry reads as null, not as an empty string; an absent number is reported by
  // a zero return, as with the maximum steps below.
  EXPECT_EQ(nfread_getHeaderAuthor(f), nullptr);
  int steps = -1;
  EXPECT_EQ(nfread_getHeaderAnalysisMaximumSteps(f, &steps), 0);
  EXPECT_EQ(nfread_getNumRemarks(f), 1);
  // Remarks are indexed from 0, unlike elements, steps and columns, which start at 1.
  EXPECT_STREQ(nfread_getRemark(f, 0), "first remark");
  EXPECT_EQ(nfread_getRemark(f, 1), nullptr);
  EXPECT_EQ(nfread_getRemark(f, -1), nullptr);
}

TEST_F(NfModelQueries, MaterialRecordsAndTheGenericArray)
{
  EXPECT_EQ(nfread_getNumMaterials(f), 2);
  ASSERT_EQ(nfread_getNumMaterialsOfType(f, 0), 1);
  void* data = nullptr;
  // The query hands out an allocated array through data, which the caller gives back with
  // freeMaterialData and the same type number. That number also decides the cast: 0 is the
  // isotropic record, 4 the generic one.
  ASSERT_EQ(nfread_getMaterialData(f, 0, &data), 1);
  auto* isotropic = static_cast<nfread_MaterialIsotropic*>(data);
  EXPECT_EQ(isotropic->id, 1);
  EXPECT_EQ(isotropic->values[0], 210000.0f);
  EXPECT_EQ(isotropic->values[1], 0.3f);
  EXPECT_EQ(nfread_freeMaterialData(f, 0, data), 1);

  ASSERT_EQ(nfread_getMaterialData(f, 4, &data), 1);
  auto* generic = static_cast<nfread_MaterialGeneric*>(data);
  EXPECT_EQ(generic->id, 2);
  // Fatal, because the next check reads three entries through the record's values pointer.
  ASSERT_EQ(generic->numValues, 3);
  EXPECT_EQ(std::vector<float>(generic->values, generic->values + 3),
            (std::vector<float>{1.5f, 2.5f, 3.5f}));
  EXPECT_EQ(nfread_freeMaterialData(f, 4, data), 1); // the sanitizer build sees any leak

  EXPECT_EQ(nfread_getMaterialData(f, 1, &data), 0);
  EXPECT_EQ(nfread_getMaterialData(f, 5, &data), 0);
  EXPECT_EQ(nfread_freeMaterialData(f, 1, data), 0);
}

TEST_F(NfModelQueries, QuadraturesAndLoads)
{
  EXPECT_EQ(nfread_getNumQuadratures(f), 1);
  EXPECT_EQ(nfread_getNumQuadraturesOfType(f, 0), 1);
  int id = 0, order = 0;
  ASSERT_EQ(nfread_getQuadIds(f, 0, &id), 1);
  ASSERT_EQ(nfread_getQuadOrders(f, 0, &order), 1);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(order, 3);
  EXPECT_EQ(nfread_getQuadDim(3), 3);
  EXPECT_EQ(nfread_getQuadDim(5), 0);

  EXPECT_EQ(nfread_getLoadNumCases(f), 1);
  ASSERT_EQ(nfread_getNumLoadsOfType(f, 1, 0), 1);
  EXPECT_EQ(nfread_getNumLoadsOfType(f, 1, 1), 0);
  EXPECT_EQ(nfread_getNumLoadsOfType(f, 1, 24), 0);
  // Mirrors the record the query writes: a node number followed by six floats, 28 bytes without
  // padding. The count asserted above keeps one struct large enough.
  struct {
    int node;
    float values[6];
  } load;
  ASSERT_EQ(nfread_getLoads(f, 1, 0, &load), 1);
  EXPECT_EQ(load.node, 3);
  EXPECT_EQ(load.values[1], -10.0f);
  EXPECT_EQ(nfread_getLoads(f, 1, 1, &load), 0);
  char label[16] = {};
  EXPECT_EQ(nfread_getLoadCaseLabelsSize(f), 8);
  // The case label query returns the bytes written, "gravity" plus its terminator, where the node
  // label query returns 1.
  EXPECT_EQ(nfread_getLoadCaseLabels(f, label), 8);
  EXPECT_STREQ(label, "gravity");
}

TEST_F(NfModelQueries, CasesStepsTimesAndFieldLabels)
{
  ASSERT_EQ(nfread_getResNumCases(f), 1);
  int caseId = 0;
  // Result queries return bytes: one int gives 4 here, and two step ids give 8 below.
  ASSERT_EQ(nfread_getResCaseIds(f, &caseId), 4);
  EXPECT_EQ(caseId, 1);
  ASSERT_EQ(nfread_getResNumSteps(f, 1), 2);
  int steps[2] = {};
  EXPECT_EQ(nfread_getResStepIds(f, 1, steps), 8);
  EXPECT_EQ(steps[1], 2);
  std::string stepLabels(size_t(nfread_getResStepLabelsSize(f, 1)), 'x');
  EXPECT_EQ(nfread_getResStepLabels(f, 1, stepLabels.data()), 14);
  EXPECT_EQ(stepLabels, std::string("Step_1\0Step_2\0", 14));

  EXPECT_EQ(nfread_getResStepTime(f, 1, 1), 0.5f);
  EXPECT_EQ(nfread_getResStepTime(f, 1, 2), 1.0f);
  EXPECT_EQ(nfread_hasResStepTime(f, 1, 2), 1);
  EXPECT_EQ(nfread_hasResStepFactor(f, 1, 2), 0);
  // A missing factor reads as 0, which could also be a real value; hasResStepFactor tells the two
  // apart.
  EXPECT_EQ(nfread_getResStepFactor(f, 1, 2), 0.0f);

  ASSERT_EQ(nfread_getResNumFields(f, 1, 2, NodalScalar), 3);
  ASSERT_EQ(nfread_getResFieldLabelsSize(f, 1, 2, NodalScalar), 6);
  char fields[6];
  EXPECT_EQ(nfread_getResFieldLabels(f, 1, 2, NodalScalar, fields), 6);
  EXPECT_EQ(std::string(fields, 6), std::string("a\0b\0c\0", 6));
  EXPECT_EQ(nfread_getResNumFields(f, 1, 1, GaussScalar), 1);
  EXPECT_EQ(nfread_getResNumFields(f, 1, 1, 17), 0);
  EXPECT_EQ(nfread_getResFieldDataType(f, 1, 1, NodalScalar, 1), 1);
}

TEST_F(NfModelQueries, NodalColumnsOfOneDataTable)
{
  // This size is the number of values in one column, one per node; reading the column returns 4 *
  // 4 = 16 bytes.
  ASSERT_EQ(nfread_getResFieldDataSize(f, 1, 1, NodalScalar), 4);
  const std::vector<std::vector<float>> expected = {
    {1, 2, 3, 4}, {10, 20, 30, 40}, {100, 200, 300, 400}};
  for (int column = 1; column <= 3; ++column) {
    std::vector<float> values(4);
    EXPECT_EQ(nfread_getResFieldData(f, 1, 1, NodalScalar, column, values.data()), 16);
    EXPECT_EQ(values, expected[size_t(column) - 1]) << "column " << column;
  }
  float value = 0;
  // The arguments after the type are column and node, both from 1: column 2, node 3 of step 2.
  ASSERT_EQ(nfread_getResNodalDataAt(f, 1, 2, NodalScalar, 2, 3, &value), 4);
  EXPECT_EQ(value, 30.5f);
  ASSERT_EQ(nfread_getResNodalDataAt(f, 1, 1, NodalScalar, 3, 4, &value), 4);
  EXPECT_EQ(value, 400.0f);
  // The table has three columns, so column 4 must write nothing; value has room for a single
  // float.
  EXPECT_EQ(nfread_getResFieldData(f, 1, 1, NodalScalar, 4, &value), 0);
}

TEST_F(NfModelQueries, GaussValuesPerElementInResequenceOrder)
{
  int points[2] = {};
  ASSERT_EQ(nfread_getResEleGaussNumNodesArray(f, points), 8);
  EXPECT_EQ(points[0], 3);
  EXPECT_EQ(points[1], 3);
  int offsets[2] = {-1, -1};
  nfread_getResEleGaussOffsetArray(f, offsets);
  // Element 2 starts after the three points of element 1, 3 * 4 = 12 with four-byte floats.
  EXPECT_EQ(offsets[1], 12);
  int nodes[2] = {};
  EXPECT_EQ(nfread_getResEleNodalNumNodesArray(f, nodes), 8);
  EXPECT_EQ(nodes[1], 3);

  // Quadrature resequence 3 1 2: stored point p holds text point r(p).
  float values[3] = {};
  // Text values 11 12 13 are stored as 13 11 12; for element 2 in step 2, 24 25 26 become 26 24
  // 25.
  ASSERT_EQ(nfread_getResEleGaussDataAt(f, 1, 1, GaussScalar, 1, 1, values), 12);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{13, 11, 12}));
  ASSERT_EQ(nfread_getResEleGaussDataAt(f, 1, 2, GaussScalar, 1, 2, values), 12);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{26, 24, 25}));
}

TEST_F(NfModelQueries, OutOfRangeIndicesAndIdsReadNothing)
{
  // The -1 fill is compared again at the end, so a call that returns 0 but still writes to its
  // buffer fails the test.
  float values[3] = {-1, -1, -1};
  int ints[3] = {-1, -1, -1};
  // Nodes run from 1 to 4; 0 and 5 are the nearest numbers outside on either side.
  EXPECT_EQ(nfread_getResNodalDataAt(f, 1, 1, NodalScalar, 1, 0, values), 0);
  EXPECT_EQ(nfread_getResNodalDataAt(f, 1, 1, NodalScalar, 1, 5, values), 0);
  EXPECT_EQ(nfread_getResNodalDataAt(f, 1, 1, -1, 1, 1, values), 0);
  EXPECT_EQ(nfread_getResEleGaussDataAt(f, 1, 1, GaussScalar, 1, 3, values), 0);
  EXPECT_EQ(nfread_getResEleGaussDataAt(f, 1, 1, GaussScalar, 1, -1, values), 0);
  EXPECT_EQ(nfread_getResEleNodalDataAt(f, 1, 1, 2, 1, 1, values), 0);
  EXPECT_EQ(nfread_getEleDataAt(f, -1, 0, 1, ints), 0);
  EXPECT_EQ(nfread_getEleDataAt(f, T3, -1, 1, ints), 0);
  EXPECT_EQ(nfread_getEleDataAt(f, T3, 0, 0, ints), 0);
  EXPECT_EQ(nfread_getNumMaterialsOfType(f, -1), 0);
  EXPECT_EQ(nfread_getMaterialPropertyNumValues(f, -1), 0);
  EXPECT_EQ(nfread_getQuadIds(f, -1, ints), 0);
  EXPECT_EQ(nfread_getEleNumNodes(-1), 0);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{-1, -1, -1}));
  EXPECT_EQ(std::vector<int>(ints, ints + 3), (std::vector<int>{-1, -1, -1}));
}

} // namespace
