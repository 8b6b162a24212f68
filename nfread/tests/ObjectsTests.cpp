// Error and progress objects, the formatter and the block-end checks.
#include "NfImport.h"
#include "NfTestFiles.h"
#include "nfread.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a callback saw and what it shall answer: the last text, the number of calls and the value
// handed back to the library. The default of 1 lets progress continue.
struct Captured {
  std::string text;
  int calls = 0;
  int result = 1;
};

int capture(const char* text, void* userData)
{
  auto* c = static_cast<Captured*>(userData);
  c->text = text;
  ++c->calls;
  return c->result;
}

// The ratio callback has another signature than the text callbacks. It ignores the ratio and
// always answers 1, so a stop seen in a test cannot come from it.
int countRatio(double, void* userData)
{
  ++static_cast<Captured*>(userData)->calls;
  return 1;
}

TEST(NfErrorObject, FormatterHandlesItsThreeConversionsAndLiteralPercent)
{
  nfread_Error* error = nfread_createError();
  nfread_reportErrorf(error, "%%");
  EXPECT_STREQ(nfread_getError(error), "%");
  // An unknown conversion loses its percent sign and keeps its letter, without taking an argument.
  nfread_reportErrorf(error, "%x");
  EXPECT_STREQ(nfread_getError(error), "x");
  // The percent sign inside the argument is copied as it is; inserted text is not scanned for
  // conversions again.
  nfread_reportErrorf(error, "[%s]: Invalid id.", "%LOAD");
  EXPECT_STREQ(nfread_getError(error), "[%LOAD]: Invalid id.");
  nfread_reportErrorf(error, "%d", -5);
  EXPECT_STREQ(nfread_getError(error), "-5");
  nfread_reportErrorf(error, "%f", 1.5);
  EXPECT_STREQ(nfread_getError(error), "1.500000");
  // The first two percent signs give one literal sign and the third starts %s. This is how
  // messages build a tag name such as %NODE.FLOOR.
  nfread_reportErrorf(error, "[%%%s.%s]: Ignoring unrecognized tag.\n", "NODE", "FLOOR");
  EXPECT_STREQ(nfread_getError(error), "[%NODE.FLOOR]: Ignoring unrecognized tag.\n");
  nfread_destroyError(error);
}

// Two limits apply at different places. The stored message keeps 512 characters, while a text
// passed directly reaches the callback with its full 600. Text composed by the formatter has its
// own, larger limit.
TEST(NfErrorObject, LongErrorKeeps512CharactersAndCallbackGetsAll)
{
  nfread_Error* error = nfread_createError();
  Captured seen;
  nfread_setErrorFunc(error, capture, &seen);
  const std::string text(600, 'e');
  EXPECT_EQ(nfread_reportError(error, text.c_str()), 1);
  EXPECT_EQ(std::string(nfread_getError(error)), std::string(512, 'e'));
  EXPECT_EQ(seen.text.size(), 600u);
  EXPECT_EQ(nfread_hasError(error), 1);

  // Composed texts are cut at 1023 characters before they are handed on.
  const std::string longArgument(2000, 'a');
  nfread_reportErrorf(error, "%s", longArgument.c_str());
  EXPECT_EQ(seen.text.size(), 1023u);

  nfread_clearError(error);
  EXPECT_EQ(nfread_hasError(error), 0);
  EXPECT_STREQ(nfread_getError(error), "");
  nfread_destroyError(error);
}

// Without a callback a warning yields 0. With one, the callback's answer is passed through; 7 is
// used because it cannot be mistaken for a default. The error flag stays 0 in both cases.
TEST(NfErrorObject, WarningsNeverTouchTheErrorState)
{
  nfread_Error* error = nfread_createError();
  EXPECT_EQ(nfread_reportWarning(error, "w"), 0);
  EXPECT_EQ(nfread_hasError(error), 0);
  Captured seen;
  seen.result = 7;
  nfread_setWarningFunc(error, capture, &seen);
  EXPECT_EQ(nfread_reportWarningf(error, "[%%%s]: x %d", "T", 3), 7);
  EXPECT_EQ(seen.text, "[%T]: x 3");
  EXPECT_EQ(nfread_hasError(error), 0);
  nfread_destroyError(error);
}

// A stop is sticky and shared by label and ratio reports. One answer of 0 ends the run, and later
// answers of 1 do not restart it.
TEST(NfProgressObject, CallbackReturning0StopsForGood)
{
  nfread_Progress* progress = nfread_createProgress();
  EXPECT_EQ(nfread_getProgressIsRunning(progress), 1);
  Captured label, total;
  nfread_setPartialProgressLabelFunc(progress, capture, &label);
  nfread_setTotalProgressFunc(progress, countRatio, &total);
  label.result = 0;
  EXPECT_EQ(nfread_reportPartialProgressLabelf(progress, "STEP %d...", 2), 0);
  EXPECT_EQ(label.text, "STEP 2...");
  label.result = 1;
  EXPECT_EQ(nfread_reportPartialProgressLabelf(progress, "again"), 0);
  EXPECT_EQ(nfread_reportTotalProgress(progress, 0.5), 0);
  // The total callback is still called once after the stop and answers 1, yet the report above
  // returns 0. Callers must go by the report's return value.
  EXPECT_EQ(total.calls, 1);
  EXPECT_EQ(nfread_getProgressIsRunning(progress), 0);
  nfread_destroyProgress(progress);
}

TEST(NfProgressObject, EmptyTextFileGivesRatio0)
{
  NfScratchDir dir;
  writeFile(dir.file("empty.nf"), "");
  nfread_Import* import = nfread_createImport(dir.file("empty.nf").c_str(),
                                              dir.file("e.p3b").c_str(), dir.file("e.p3i").c_str());
  // The files are opened directly because no conversion runs here. The ratio relates to the size
  // of the text file, and a size of 0 must give 0 rather than an undefined quotient.
  ASSERT_TRUE(import->openFiles());
  EXPECT_EQ(nfread_getImportProgressRatio(import), 0.0);
  nfread_destroyImport(import);
}

// The checks on a text that starts with the given characters.
struct BlockCheck {
  const char* text;
  bool more;      // checkBlockMore, else checkBlockLess
  int result;
  const char* message;
};

class NfBlockChecks : public ::testing::TestWithParam<BlockCheck> {};

// Opening the files leaves the reader at the start of the text, as if a block had just read its
// last expected value there. A passing check returns 0 and leaves the error text empty.
TEST_P(NfBlockChecks, ReportOrLeaveTheNextValue)
{
  const BlockCheck& c = GetParam();
  NfScratchDir dir;
  writeFile(dir.file("t.nf"), c.text);
  nfread_Import* import = nfread_createImport(dir.file("t.nf").c_str(), dir.file("t.p3b").c_str(),
                                              dir.file("t.p3i").c_str());
  ASSERT_TRUE(import->openFiles());
  int result = c.more ? nfread_checkBlockMore(import, "MATERIAL.MISES")
                      : nfread_checkBlockLess(import, "MATERIAL.MISES");
  EXPECT_EQ(result, c.result);
  EXPECT_STREQ(nfread_getError(nfread_getImportErrorHandler(import)), c.message);
  nfread_destroyImport(import);
}

// Blanks, tabs and line ends are skipped before deciding. After a full block, a tag is right, a
// value such as 5 is one too many, and the end of the file is an error of its own. Inside an
// unfinished block it is the reverse: 42 is right and a tag means missing values.
INSTANTIATE_TEST_SUITE_P(
  Cases, NfBlockChecks,
  ::testing::Values(
    BlockCheck{"  \n 5 %END", true, 1, "[MATERIAL.MISES]: Has MORE values than the expected."},
    BlockCheck{" \t\n%END", true, 0, ""},
    BlockCheck{"  \n", true, 1, "[MATERIAL.MISES]: Unexpected end-of-file."},
    BlockCheck{"  %END", false, 1, "[MATERIAL.MISES]: Has LESS values than the expected."},
    BlockCheck{" 42 %END", false, 0, ""}));

// A MISES row is an id and four values. In the first text the check must leave %END unread, as the
// conversion still needs to meet that tag. In the second, 5.0 stands where a tag should come.
TEST(NfBlockChecks, PassingChecksLeaveTheNextValueUnread)
{
  NfScratchDir dir;
  // After a MISES record of four values the check passes on blanks and a tag.
  NfConversion ok = convertText(dir, "%ELEMENT\n1\n%ELEMENT.T3\n1\n1 1 1 1 1 2 3\n"
                                     "%MATERIAL.MISES\n1\n1 1.0 2.0 3.0 4.0\n \n%END\n");
  EXPECT_EQ(ok.result, 0) << ok.error;
  NfConversion more = convertText(dir, "%ELEMENT\n1\n%ELEMENT.T3\n1\n1 1 1 1 1 2 3\n"
                                       "%MATERIAL.MISES\n1\n1 1.0 2.0 3.0 4.0 5.0\n%END\n");
  EXPECT_EQ(more.result, 1);
  EXPECT_EQ(more.error, "[MATERIAL.MISES]: Has MORE values than the expected.");
}

} // namespace
