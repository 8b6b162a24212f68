// File names kept whole, a file without its end tag, and numbers that do not
// follow the process locale.
#include "NfTestFiles.h"
#include "nfread.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

namespace {

// The length is made of directories with 50-character names because file systems limit a single
// name, often to 255. The loop stops between 240 and 290 characters, which leaves room for a file
// name of at least 5.
TEST(NfPaths, A300CharacterPathIsUsedAsItIs)
{
  NfScratchDir dir;
  std::string path = dir.path();
  while (path.size() < 300 - 60)
    path += "/" + std::string(50, 'd');
  std::filesystem::create_directories(path);
  // The 5 covers the slash and the extension: the base has 296 characters, and .p3b brings it to
  // 300.
  const std::string base = path + "/" + std::string(300 - path.size() - 5, 'm');
  ASSERT_EQ((base + ".p3b").size(), 300u);
  writeFile(base + ".nf", fixture("model.nf"));
  NfConversion c = convertFile(base + ".nf", base);
  ASSERT_EQ(c.result, 0) << c.error;
  EXPECT_TRUE(std::filesystem::exists(base + ".p3b"));
  EXPECT_TRUE(std::filesystem::exists(base + ".p3i"));
  NfOpened opened(base);
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  EXPECT_EQ(nfread_getNumNodes(opened.get()), 4);
}

TEST(NfPaths, MissingEndTagFailsButLeavesCompleteCacheFiles)
{
  NfScratchDir dir;
  std::string text = fixture("model.nf");
  // The last block must not end with a block-end check, which would meet the end of the file.
  text.replace(text.rfind("%END"), 4, "%REMARK\nno end tag");
  NfConversion c = convertText(dir, text);
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ(c.error, "[%END]: Missing tag.");
  NfOpened opened(dir.file("model"));
  ASSERT_EQ(opened.openResult(), 0) << opened.error();
  float value = 0;
  // The return value is the number of bytes delivered, 4 for one float.
  EXPECT_EQ(nfread_getResNodalDataAt(opened.get(), 1, 2, 1, 3, 4, &value), 4);
  EXPECT_EQ(value, 401.0f);
}

// Converts the same text under the starting locale and under one with a decimal comma. Both number
// parsing and index writing could follow the locale, so both output files are compared byte for
// byte.
TEST(NfLocale, DecimalCommaLocaleGivesIdenticalCacheFiles)
{
  NfScratchDir dir;
  writeFile(dir.file("model.nf"), fixture("model.nf"));
  ASSERT_EQ(convertFile(dir.file("model.nf"), dir.file("c")).result, 0);

  // Copied into a string because a later setlocale call may overwrite the text it returned.
  const std::string previous = setlocale(LC_ALL, nullptr);
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
    // Locale names differ between systems, so several are tried and the decimal point is checked.
    // The first match stays active for the conversion below.
    if (setlocale(LC_ALL, name) && localeconv()->decimal_point[0] == ',') {
      comma = name;
      break;
    }
  }
  // The loop may have switched to a locale that failed the comma check. It is undone here because
  // the assertion below leaves the test.
  if (!comma)
    setlocale(LC_ALL, previous.c_str());
  // The install script creates de_DE.UTF-8.
  ASSERT_NE(comma, nullptr) << "no decimal-comma locale installed";
  NfConversion c = convertFile(dir.file("model.nf"), dir.file("comma"));
  // Restored before the next assertion, which would otherwise return early and leave later tests
  // with the comma.
  setlocale(LC_ALL, previous.c_str());
  ASSERT_EQ(c.result, 0) << c.error;
  EXPECT_EQ(readFile(dir.file("comma.p3b")), readFile(dir.file("c.p3b")));
  EXPECT_EQ(readFile(dir.file("comma.p3i")), readFile(dir.file("c.p3i")));
}

} // namespace
