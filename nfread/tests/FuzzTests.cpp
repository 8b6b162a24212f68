// Mutated fixture files, with a fixed seed: a conversion and an open may fail,
// but only with a message, and queries on whatever opens read in bounds.
#include "NfTestFiles.h"
#include "nfread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#ifndef NF_FUZZ_ITERATIONS
// Both macros sit under one guard: a build that sets its own NF_FUZZ_ITERATIONS must define
// NF_FUZZ_SUITE too, or the TEST lines below get no suite name.
#define NF_FUZZ_ITERATIONS 150
#define NF_FUZZ_SUITE NfFuzz
#endif

namespace {

// The text is taken by value, so the caller's original stays intact. The generator is shared and
// moves on with each draw. A fixed seed repeats the same edits with one standard library, but
// std::uniform_int_distribution may draw differently in another.
std::string mutate(std::string text, std::mt19937& random)
{
  // Draws from 0 to n - 1. The test for 0 matters because n - 1 would wrap to the largest size_t.
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(random) : 0; };
  // Includes the limits of a 32-bit int, 1e39, which fits a double but not a float, and "]]",
  // which closes a Lua long string.
  static const char* const fragments[] = {"-1", "0", "99999", "2147483647", "-2147483648", "%",
                                       "%END", "'", "\n", " ", "1e39", "nan", "%ELEMENT",
                                       "%RESULT.CASE.STEP", "x", "]]", "\r\n"};
  const int edits = 1 + int(pick(3));
  // One to three edits; a truncation at 0 empties the text and ends the loop, since no position is
  // left to pick.
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const size_t at = pick(text.size());
    switch (pick(6)) {
    case 0: // truncate
      text.resize(at);
      break;
    case 1: // delete a run
      // Removes 1 to 40 characters; erase stops at the end of the text by itself.
      text.erase(at, 1 + pick(40));
      break;
    case 2: // insert a fragment
      text.insert(at, fragments[pick(sizeof(fragments) / sizeof(*fragments))]);
      break;
    case 3: // change a digit
      // Looks forward from the picked place, so with no digit behind it the edit changes nothing.
      for (size_t i = at; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
          text[i] = char('0' + pick(10));
          break;
        }
      }
      break;
    case 4: { // duplicate a line
      // Finds the line around the picked place. In "ab\ncd\n" with at = 4, start is 3 and end is
      // 6, so "cd\n" is inserted at 6. If the place is itself a newline, start equals end and
      // nothing is added.
      size_t start = text.rfind('\n', at);
      start = start == std::string::npos ? 0 : start + 1;
      size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      text.insert(end, text.substr(start, end - start));
      break;
    }
    default: // a random byte
      text[at] = char(pick(256));
      break;
    }
  }
  return text;
}

// A query writing a buffer sized by what the file reports may write no
// value past that size: a marker window right after it must stay.
template <class T, class Query>
void expectWithin(const char* name, std::vector<T>& buffer, long long size, Query query)
{
  const T marker = T(-12345);
  // The window is up to 64 values, cut at the end of the buffer. The size must not exceed the
  // buffer, which the callers check with fits().
  const size_t end = std::min(buffer.size(), size_t(size) + 64);
  std::fill(buffer.begin() + size, buffer.begin() + end, marker);
  const long long returned = query(buffer.data());
  // A count of values, of bytes (4 a value) or a flag.
  EXPECT_LE(returned, 4 * std::max(size, 1LL)) << name << " returned more than reported";
  // ASSERT_EQ leaves only this helper, so the caller goes on to its next query after a failure.
  for (size_t i = size_t(size); i < end; ++i)
    ASSERT_EQ(buffer[i], marker) << name << " wrote past the reported size " << size;
}

// Every query family with ids around the valid ones.
void queryEverything(nfread_File* f, std::mt19937& random)
{
  std::vector<char> bytes(1 << 16);
  std::vector<int> ints(1 << 14);
  std::vector<float> reals(1 << 14);
  // Leaves room for the 64 markers: the largest count accepted is 16384 - 64 = 16320. Negative
  // counts are refused.
  auto fits = [&](long long count) { return count >= 0 && count + 64 <= (1 << 14); };
  const long long nodes = nfread_getNumNodes(f);
  if (fits(3 * nodes + 3 * 64)) {
    expectWithin("getNodeCoordIds", ints, nodes, [&](int* out) { return nfread_getNodeCoordIds(f, out); });
    expectWithin("getNodeCoords", reals, 3 * nodes, [&](float* out) { return nfread_getNodeCoords(f, out); });
  }
  if (nfread_getNodeLabelsSize(f) <= int(bytes.size()))
    nfread_getNodeLabels(f, bytes.data());
  const int elements = nfread_getNumElements(f);
  // Runs one step past both ends of the valid ranges, 0 to 21 for types and 0 to 4 for columns.
  for (int type = -1; type <= 22; ++type) {
    for (int column = -1; column <= 5; ++column) {
      const long long size = nfread_getEleDataSize(f, type, column);
      if (fits(size))
        expectWithin("getEleData", ints, size, [&](int* out) { return nfread_getEleData(f, type, column, out); });
      // Ids from -1 to 3, so the absent ids -1 and 0 are asked for as well.
      nfread_getEleDataAt(f, type, column, int(random() % 5) - 1, ints.data());
    }
  }
  for (int kind = -1; kind <= 5; ++kind) {
    void* data = nullptr;
    if (nfread_getMaterialData(f, kind, &data))
      nfread_freeMaterialData(f, kind, data);
  }
  const long long cases = nfread_getResNumCases(f);
  if (fits(cases))
    expectWithin("getResCaseIds", ints, cases, [&](int* out) { return nfread_getResCaseIds(f, out); });
  // Starts at 0 although the fixtures' queries count from 1, which also tries an id below the
  // usual range.
  for (int c = 0; c <= 2; ++c) {
    const long long steps = nfread_getResNumSteps(f, c);
    if (fits(steps) && nfread_getResStepLabelsSize(f, c) <= int(bytes.size())) {
      expectWithin("getResStepIds", ints, steps, [&](int* out) { return nfread_getResStepIds(f, c, out); });
      nfread_getResStepLabels(f, c, bytes.data());
    }
    for (int s = 0; s <= 3; ++s) {
      nfread_getResStepTime(f, c, s);
      for (int k = -1; k <= 17; ++k) {
        if (nfread_getResFieldLabelsSize(f, c, s, k) <= int(bytes.size()))
          nfread_getResFieldLabels(f, c, s, k, bytes.data());
        for (int j = 0; j <= 4; ++j) {
          const long long size = nfread_getResFieldDataSize(f, c, s, k);
          if (fits(size))
            expectWithin("getResFieldData", reals, size, [&](float* out) { return nfread_getResFieldData(f, c, s, k, j, out); });
          const int id = int(random() % 7) - 1;
          nfread_getResNodalDataAt(f, c, s, k, j, id, reals.data());
          // Gauss and element-nodal entries are bounded by the cached counts.
          nfread_getResEleGaussDataAt(f, c, s, k, j, id, reals.data());
          nfread_getResEleNodalDataAt(f, c, s, k, j, id, reals.data());
        }
      }
    }
  }
  if (fits(elements)) {
    nfread_getResEleGaussNumNodesArray(f, ints.data());
    nfread_getResEleNodalOffsetArray(f, ints.data());
    nfread_getRezoneArray(f, ints.data());
  }
  for (int i = -1; i <= 2; ++i)
    nfread_getRemark(f, i);
}

TEST(NF_FUZZ_SUITE, MutatedTextFilesFailCleanly)
{
  const std::string originals[] = {fixture("model.nf"), fixture("writer.nf")};
  // One generator serves the edits and the queries, so an iteration depends on all draws before
  // it. To repeat a failure, run from iteration 0.
  std::mt19937 random(20261216);
  NfScratchDir dir;
  int converted = 0;
  for (int i = 0; i < NF_FUZZ_ITERATIONS; ++i) {
    NfConversion c = convertText(dir, mutate(originals[i % 2], random));
    ASSERT_TRUE(c.result == 0 || c.result == 1);
    if (c.result == 1) {
      ASSERT_FALSE(c.error.empty()) << "iteration " << i;
    }
    // Opened whatever the conversion returned: if no usable pair is there, the open has to say so
    // with a message.
    NfOpened opened(dir.file("model"));
    if (opened.openResult() == 0) {
      ++converted;
      queryEverything(opened.get(), random);
    } else {
      ASSERT_FALSE(opened.error().empty());
    }
  }
  // Guards against a run in which no file opens and the queries are never tried.
  EXPECT_GT(converted, 0);
}

TEST(NF_FUZZ_SUITE, MutatedCacheFilesOpenOrFailCleanly)
{
  NfScratchDir dir;
  writeFile(dir.file("model.nf"), fixture("model.nf"));
  ASSERT_EQ(convertFile(dir.file("model.nf"), dir.file("good")).result, 0);
  const std::string binary = readFile(dir.file("good.p3b"));
  const std::string index = readFile(dir.file("good.p3i"));
  std::mt19937 random(1216);
  for (int i = 0; i < NF_FUZZ_ITERATIONS; ++i) {
    const bool mutateIndex = i % 2 == 0;
    // Both files are rewritten from the good copies in each round, so edits do not pile up. Even
    // rounds change the index and odd rounds the binary, never both, which ties a failure to one
    // file.
    writeFile(dir.file("m.p3b"), mutateIndex ? binary : mutate(binary, random));
    writeFile(dir.file("m.p3i"), mutateIndex ? mutate(index, random) : index);
    NfOpened opened(dir.file("m"));
    if (opened.openResult() == 0) {
      queryEverything(opened.get(), random);
    } else {
      ASSERT_FALSE(opened.error().empty());
    }
  }
}

} // namespace
