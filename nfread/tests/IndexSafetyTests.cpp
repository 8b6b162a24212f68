// The index file is data: texts from the neutral file read back unchanged,
// and an index that tries to run code, loop or eat memory is refused.
#include "NfTestFiles.h"
#include "nfread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Smallest model that opens: three nodes and one T3. The element row holds id, material, thickness
// and integration, then nodes 1 2 3. %END is left out, so a test can put header blocks in front
// and must add the end tag itself.
const std::string oneElement =
  "%NODE.COORD\n3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n%ELEMENT\n1\n%ELEMENT.T3\n1\n1 1 1 1 1 2 3\n";

// The index is Lua source, where text between long brackets ends at the first matching closer.
// Each text holds or ends in a piece of such a closer: the title would close a plain [[ ]] string
// and call error, ]=] and ]==] close the longer forms, and the last bracket of a] would merge with
// a closer placed right behind it.
TEST(NfIndexSafety, TextsWithClosingBracketsReadBackUnchanged)
{
  NfScratchDir dir;
  NfConversion c = convertText(dir, "%HEADER.TITLE\n]]..error('x')..[[\n"
                                    "%HEADER.ANALYSIS\na]]b]=]c\n"
                                    "%HEADER.ANALYSIS.ALGORITHM\na]\n"
                                    "%HEADER.VERSION\n]==]\n" +
                                      oneElement + "%END\n");
  ASSERT_EQ(c.result, 0) << c.error;
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  EXPECT_STREQ(nfread_getHeaderTitle(opened.get()), "]]..error('x')..[[");
  EXPECT_STREQ(nfread_getHeaderAnalysis(opened.get()), "a]]b]=]c");
  EXPECT_STREQ(nfread_getHeaderAnalysisAlgorithm(opened.get()), "a]");
  EXPECT_STREQ(nfread_getHeaderVersion(opened.get()), "]==]");
}

// Carriage returns must not reach the stored text. In HEADER the blank line before the next tag is
// dropped. In REMARK the two leading blanks go, but the empty line between the two text lines
// stays, as it is part of the content.
TEST(NfIndexSafety, FreeTextsOfACrLfFileComeBackWithLf)
{
  NfScratchDir dir;
  NfConversion c = convertText(dir, "%HEADER\r\nline one\r\nline two\r\n\r\n"
                                    "%REMARK\r\n  first\r\n\r\nsecond ]]\r\n" +
                                      oneElement + "%END\r\n");
  ASSERT_EQ(c.result, 0) << c.error;
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  EXPECT_STREQ(nfread_getHeader(opened.get()), "line one\nline two");
  EXPECT_STREQ(nfread_getRemark(opened.get(), 0), "first\n\nsecond ]]");
}

// Lua has no literal for infinity or NaN; a bare inf in the index would be read as the name of an
// undefined variable. 1e39 is finite as a double but above the float limit of about 3.4e38, so it
// comes back as positive infinity.
TEST(NfIndexSafety, NonFiniteNumbersLoadBack)
{
  NfScratchDir dir;
  NfConversion c = convertText(dir, "%HEADER.ANALYSIS.TOLERANCE\n-inf\n"
                                    "%HEADER.ANALYSIS.ERROR\nnan\n"
                                    "%HEADER.ANALYSIS.TIME.STEPS\n1e39\n" +
                                      oneElement + "%END\n");
  ASSERT_EQ(c.result, 0) << c.error;
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  float value = 0;
  ASSERT_EQ(nfread_getHeaderAnalysisTolerance(opened.get(), &value), 1);
  // isinf accepts both signs, so the sign is compared as well. NaN below needs isnan, because it
  // is unequal even to itself.
  EXPECT_TRUE(std::isinf(value) && value < 0);
  ASSERT_EQ(nfread_getHeaderAnalysisError(opened.get(), &value), 1);
  EXPECT_TRUE(std::isnan(value));
  ASSERT_EQ(nfread_getHeaderAnalysisTimeSteps(opened.get(), &value), 1);
  EXPECT_TRUE(std::isinf(value) && value > 0);
}

// One index text to be refused. The name becomes part of the test name, so it must be unique and
// use letters, digits or underscores. The word MARKER in the text stands for a path known only at
// run time.
struct HostileIndex {
  const char* name;
  std::string text;
};

class NfHostileIndex : public ::testing::TestWithParam<HostileIndex> {};

// A valid model is converted first and only its index is then overwritten. The binary file
// therefore exists, and the expected message can come only from the index.
TEST_P(NfHostileIndex, IsRefusedAndRunsNothing)
{
  NfScratchDir dir;
  ASSERT_EQ(convertText(dir, oneElement + "%END\n").result, 0);
  const std::string marker = dir.file("marker");
  std::string text = GetParam().text;
  // The search starts again from the front after each replacement, so a text may name the marker
  // more than once. The 6 is the length of the placeholder.
  for (size_t at; (at = text.find("MARKER")) != std::string::npos;)
    text.replace(at, 6, marker);
  writeFile(dir.file("model.p3i"), text);
  NfOpened opened(dir.file("model"));
  EXPECT_EQ(opened.openResult(), 1);
  EXPECT_EQ(opened.error(), "Cannot read index file: " + dir.file("model.p3i") + ".");
  // The refusal alone does not show that nothing ran, since a script could act first and fail
  // later. A marker file would reveal that os.execute or io.open had been reached.
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// IoOpen and LoadString return a table with one element, so it is their calls that must cause the
// refusal. The three growing or looping scripts never finish by themselves: this test ends only if
// the open limits run time and memory. GrowingMemory doubles one string, which would reach 1 GiB
// after 30 rounds, while GrowingTable adds many small objects. NotATable runs cleanly but yields
// the wrong type.
INSTANTIATE_TEST_SUITE_P(
  Cases, NfHostileIndex,
  ::testing::Values(
    HostileIndex{"OsExecute", "return { t = { ELEMENT = { NUM_ELEMENTS = "
                              "os.execute('touch MARKER') } } }\n"},
    HostileIndex{"IoOpen", "local f = io.open('MARKER', 'w') f:write('x') f:close()\n"
                           "return { t = { ELEMENT = { NUM_ELEMENTS = 1 } } }\n"},
    HostileIndex{"LoadString", "load('x = 1')() return { t = { ELEMENT = { NUM_ELEMENTS = 1 } } }\n"},
    HostileIndex{"EndlessLoop", "while true do end\n"},
    HostileIndex{"GrowingMemory", "local s = 'x' while true do s = s .. s end\n"},
    HostileIndex{"GrowingTable", "local t = {} local i = 1 while true do t[i] = {} i = i + 1 end\n"},
    HostileIndex{"Bytecode", "\x1bLua\x52\x00\x01\x04\x08\x04\x08\x00"},
    HostileIndex{"NotATable", "return 5\n"},
    HostileIndex{"SyntaxError", "return { t = { [[ } }\n"}),
  [](const ::testing::TestParamInfo<HostileIndex>& info) { return std::string(info.param.name); });

TEST(NfIndexSafety, OpeningNeedsBothFilesAndElements)
{
  NfScratchDir dir;
  ASSERT_EQ(convertText(dir, oneElement + "%END\n").result, 0);
  {
    writeFile(dir.file("noelements.p3b"), "");
    // The index is well formed and has nodes, but no ELEMENT table. Together with the empty binary
    // file this reaches the element check, past both file opens.
    writeFile(dir.file("noelements.p3i"), "return { t = { NODE = { NUM_NODES = 3 } } }\n");
    NfOpened opened(dir.file("noelements"));
    EXPECT_EQ(opened.openResult(), 1);
    EXPECT_EQ(opened.error(), "No elements found.");
  }
  {
    // Neither file exists here, and the message names the binary one, so that file is tried first.
    // The last block removes just the index to reach the second message.
    NfOpened opened(dir.file("absent"));
    EXPECT_EQ(opened.openResult(), 1);
    EXPECT_EQ(opened.error(), "Cannot open binary file: " + dir.file("absent.p3b") + ".");
  }
  {
    std::filesystem::remove(dir.file("model.p3i"));
    NfOpened opened(dir.file("model"));
    EXPECT_EQ(opened.openResult(), 1);
    EXPECT_EQ(opened.error(), "Cannot open index file: " + dir.file("model.p3i") + ".");
    // A failed open leaves a handle that answers every query with 0.
    EXPECT_EQ(nfread_getNumElements(opened.get()), 0);
  }
}

} // namespace
