// Byte layout of the binary data file and line shape of the index file,
// checked against hand-counted offsets.
#include "NfTestFiles.h"
#include "nfread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Views file bytes as 4-byte integers in the byte order of the machine. Copying avoids reading
// through a misaligned pointer, and a remainder of fewer than 4 bytes is dropped.
std::vector<int32_t> words(const std::string& bytes)
{
  std::vector<int32_t> out(bytes.size() / 4);
  memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// The T3 row has a thickness (6) between material and integration, while the BRICK8 row has none.
// The two types thus differ in column count, which the offsets below depend on.
const char* const triangleAndBrick =
  "%NODE.COORD\n8\n"
  "1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n5 0 0 1\n6 1 0 1\n7 1 1 1\n8 0 1 1\n\n"
  "%ELEMENT\n2\n\n"
  "%ELEMENT.T3\n1\n1 5 6 7 1 2 3\n\n"
  "%ELEMENT.BRICK8\n1\n2 8 9 1 2 3 4 5 6 7 8\n\n"
  "%END\n";

// The elements start at 96 + 32 = 128. The four T3 columns take 128 to 143 and the three BRICK8
// columns 144 to 155. Three T3 node ids fill 156 to 167, and eight BRICK8 node ids run from 168 to
// the end at 200. A change in column order or in the order of types moves these numbers.
TEST(NfLayout, ElementColumnsFollowTheNodeBlocksByTypeThenNodeIds)
{
  NfScratchDir dir;
  NfConversion c = convertText(dir, triangleAndBrick);
  ASSERT_EQ(c.result, 0) << c.error;
  std::string binary = readFile(dir.file("model.p3b"));
  // 8 coordinate records (96 bytes) and 8 ids (32 bytes), then 72 bytes of elements.
  ASSERT_EQ(binary.size(), 200u);
  std::vector<int32_t> w = words(binary);
  // The ids begin at byte 96, which is word 24, and end before word 32.
  EXPECT_EQ(std::vector<int32_t>(w.begin() + 24, w.begin() + 32),
            (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(std::vector<int32_t>(w.begin() + 32, w.end()),
            (std::vector<int32_t>{1, 5, 6, 7,                // T3: ID MATERIAL THICKNESS INTEGRATION
                                  2, 8, 9,                   // BRICK8: ID MATERIAL INTEGRATION
                                  1, 2, 3,                   // T3 nodes
                                  1, 2, 3, 4, 5, 6, 7, 8})); // BRICK8 nodes
  float x;
  // Byte 12 is the start of the second coordinate record, so this is the x of node 2.
  memcpy(&x, binary.data() + 12, 4);
  EXPECT_EQ(x, 1.0f);

  std::string index = readFile(dir.file("model.p3i"));
  size_t brick = index.find("\t\t\t[\"BRICK8\"] = {\n");
  ASSERT_NE(brick, std::string::npos);
  // Cuts out the BRICK8 table up to its own closing line at three tabs. Without the cut, the check
  // that THICKNESS is absent would also see the T3 table.
  std::string brickTable = index.substr(brick, index.find("\t\t\t},\n", brick) - brick);
  EXPECT_NE(brickTable.find("\t\t\t\t[\"OFFSET_INTEGRATION_ID\"] = 152,\n"), std::string::npos);
  EXPECT_NE(brickTable.find("\t\t\t\t[\"OFFSET_NODE_ID\"] = 168,\n"), std::string::npos);
  EXPECT_EQ(brickTable.find("THICKNESS"), std::string::npos);
  EXPECT_NE(index.find("\t\t\t\t[\"OFFSET_THICKNESS_ID\"] = 136,\n"), std::string::npos);

  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  int thickness = 0;
  // BRICK8 (16) has no thickness column, so the query returns 0. T3 (0) returns 1 and delivers the
  // 6 from its row.
  EXPECT_EQ(nfread_getEleData(opened.get(), 16, 2, &thickness), 0);
  EXPECT_EQ(nfread_getEleData(opened.get(), 0, 2, &thickness), 1);
  EXPECT_EQ(thickness, 6);
}

TEST(NfLayout, IndexTextHasTheLineShapeOfNestedTables)
{
  NfScratchDir dir;
  ASSERT_EQ(convertText(dir, triangleAndBrick).result, 0);
  std::istringstream index(readFile(dir.file("model.p3i")));
  std::vector<std::string> lines;
  // getline removes the line ends, so the final newline is checked separately on the whole text.
  for (std::string line; std::getline(index, line);)
    lines.push_back(line);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "return {");
  EXPECT_EQ(lines[1], "\t[\"t\"] = {");
  EXPECT_EQ(lines[lines.size() - 2], "\t},");
  EXPECT_EQ(lines.back(), "}");
  std::string text = readFile(dir.file("model.p3i"));
  EXPECT_EQ(text.back(), '\n');
  // BRICK8 follows directly on the opening of ELEMENT although the input gives T3 first: the index
  // does not keep input order.
  EXPECT_NE(text.find("\n\t\t[\"ELEMENT\"] = {\n\t\t\t[\"BRICK8\"] = {\n"), std::string::npos);
  EXPECT_NE(text.find("\n\t\t\t[\"NUM_ELEMENTS\"] = 2,\n"), std::string::npos);
}

// Each label is stored with a closing NUL: 2 + 3 + 81 = 86 bytes. The third label is 83 characters
// long in the input and is cut to 80. Quotes are not part of the label, and bb shows that they may
// be missing.
TEST(NfLayout, LabelsOf1And2And80CharactersTake86Bytes)
{
  NfScratchDir dir;
  const std::string eighty(80, 'c');
  NfConversion c = convertText(dir, "%NODE.LABEL\n3\n1 'a'\n2 bb\n3 '" + eighty + "xyz'\n"
                                    "%ELEMENT\n1\n%ELEMENT.T3\n1\n1 1 1 1 1 2 3\n%END\n");
  ASSERT_EQ(c.result, 0) << c.error;
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0);
  ASSERT_EQ(nfread_getNodeLabelsSize(opened.get()), 86);
  std::string labels(86, 'x');
  ASSERT_EQ(nfread_getNodeLabels(opened.get(), labels.data()), 1);
  // The length 5 is given because a string built from the bare literal would end at the first NUL.
  EXPECT_EQ(labels, std::string("a\0bb\0", 5) + eighty + std::string(1, '\0'));
  int ids[3];
  ASSERT_EQ(nfread_getNodeLabelIds(opened.get(), ids), 1);
  EXPECT_EQ(ids[2], 3);
}

// The index claims 86 label bytes, but the labels with their two NULs fill 85. Byte 86 in the file
// is the n of next, the start of unrelated data. The reader has to put a NUL there, or a caller
// would read past the third label.
TEST(NfLayout, An80CharacterLabelWithoutNulIsEndedInTheBuffer)
{
  NfScratchDir dir;
  const std::string eighty(80, 'c');
  writeFile(dir.file("hand.p3b"), std::string("a\0bb\0", 5) + eighty + "next");
  // A hand-written index needs an ELEMENT table even when just labels are tested, because an index
  // without elements is refused at opening.
  writeFile(dir.file("hand.p3i"),
            "return {\n\t[\"t\"] = {\n\t\t[\"ELEMENT\"] = {\n\t\t\t[\"NUM_ELEMENTS\"] = 1,\n\t\t},\n"
            "\t\t[\"NODE\"] = {\n\t\t\t[\"LABEL\"] = {\n\t\t\t\t[\"NUM_LABELS\"] = 3,\n"
            "\t\t\t\t[\"OFFSET_LABEL\"] = 0,\n\t\t\t\t[\"NUM_BYTES_LABEL\"] = 86,\n\t\t\t},\n"
            "\t\t},\n\t},\n}\n");
  NfOpened opened(dir.file("hand"));
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  std::string labels(86, 'x');
  ASSERT_EQ(nfread_getNodeLabels(opened.get(), labels.data()), 1);
  EXPECT_EQ(labels, std::string("a\0bb\0", 5) + eighty + std::string(1, '\0'));
}

} // namespace
