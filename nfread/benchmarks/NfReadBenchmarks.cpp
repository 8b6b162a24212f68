// Conversion of a large neutral file against one tokenising pass over the
// same bytes, and entry-by-entry column reads against one whole-column read.
#include "nfread.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int NumNodes = 1000000;
constexpr int NumTriangles = 2000000;

// About 100 MB: a node grid, two triangles per cell, one nodal scalar step.
const std::string& neutralFile()
{
  // The static local runs the generator once per process, on the first call. Callers fetch the
  // path before their timing loop, so writing the text is not measured.
  static const std::string path = [] {
    std::string file = (std::filesystem::temp_directory_path() / "nfread-bench.nf").string();
    std::ofstream out(file);
    const int side = 1000;
    out << "%NODE\n" << NumNodes << "\n\n%NODE.COORD\n" << NumNodes << "\n";
    for (int i = 0; i < NumNodes; ++i)
      out << i + 1 << ' ' << (i % side) * 0.001 << ' ' << (i / side) * 0.001 << " 0.000000\n";
    out << "\n%ELEMENT\n" << NumTriangles << "\n\n%ELEMENT.T3\n" << NumTriangles << "\n";
    for (int e = 0; e < NumTriangles; ++e) {
      // Element e belongs to cell e / 2, with a and b side by side and c one row of 1000 further
      // on. For e = 2 the cell is 1 and the nodes are 2 3 1002; for e = 3 they are 2 1002 1001.
      int cell = e / 2, a = cell + 1, b = a + 1, c = a + side;
      out << e + 1 << " 1 1 1 " << a << ' ' << (e % 2 ? c : b) << ' ' << (e % 2 ? c - 1 : c)
          << "\n";
    }
    out << "\n%RESULT\n1\n1 'r'\n\n%RESULT.CASE\n1 1\n1 'Step_1'\n\n%RESULT.CASE.STEP\n1\n\n"
           "%RESULT.CASE.STEP.NODAL.SCALAR\n1\n'u'\n\n%RESULT.CASE.STEP.NODAL.SCALAR.DATA\n"
        << NumNodes << "\n";
    for (int i = 0; i < NumNodes; ++i)
      out << i + 1 << ' ' << i * 0.5 << "\t\n";
    out << "\n%END\n";
    // The stream closes when the lambda ends, so the text is complete on disk before a caller gets
    // the path.
    return file;
  }();
  return path;
}

std::string cacheBase()
{
  return (std::filesystem::temp_directory_path() / "nfread-bench").string();
}

void BM_Convert(benchmark::State& state)
{
  const std::string text = neutralFile();
  for (auto _ : state) {
    nfread_Import* import = nfread_createImport(text.c_str(), (cacheBase() + ".p3b").c_str(),
                                                (cacheBase() + ".p3i").c_str());
    // The message is reached through the import's error handler, so it has to be read before the
    // import is destroyed.
    if (nfread_convertInput(import) != 0)
      state.SkipWithError(nfread_getError(nfread_getImportErrorHandler(import)));
    nfread_destroyImport(import);
  }
}
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond);

// The reference: read the file and parse every number once.
void BM_TokeniseFromChars(benchmark::State& state)
{
  const std::string text = neutralFile();
  for (auto _ : state) {
    FILE* file = fopen(text.c_str(), "rb");
    std::vector<char> buffer(1 << 16);
    // Kept outside the fread loop, so a number split between two buffers is joined and parsed
    // once.
    std::string token;
    double sum = 0;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), file)) > 0) {
      for (size_t i = 0; i < n; ++i) {
        char c = buffer[i];
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
          double value;
          // Tags and quoted names fail to parse and add nothing to the sum.
          if (!token.empty() &&
              std::from_chars(token.data(), token.data() + token.size(), value).ec == std::errc())
            sum += value;
          token.clear();
        } else {
          token += c;
        }
      }
    }
    fclose(file);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_TokeniseFromChars)->Unit(benchmark::kMillisecond);

struct OpenedCache {
  nfread_File* file = nullptr;
  OpenedCache()
  {
    const std::string text = neutralFile();
    const std::string binary = cacheBase() + ".p3b", index = cacheBase() + ".p3i";
    // An index left by BM_Convert or an earlier run is used as it is. A change to the generated
    // text reaches the read benchmarks only after a new conversion.
    if (!std::filesystem::exists(index)) {
      nfread_Import* import = nfread_createImport(text.c_str(), binary.c_str(), index.c_str());
      nfread_convertInput(import);
      nfread_destroyImport(import);
    }
    file = nfread_createFile(binary.c_str(), index.c_str());
    nfread_openFile(file);
  }
  ~OpenedCache() { nfread_destroyFile(file); }
};

OpenedCache& cache()
{
  // Both read benchmarks share this one opened pair. They call cache() before their loops, which
  // keeps conversion and opening out of the measured time.
  static OpenedCache opened;
  return opened;
}

void BM_NodalColumnEntryByEntry(benchmark::State& state)
{
  nfread_File* file = cache().file;
  for (auto _ : state) {
    float sum = 0, value;
    for (int node = 1; node <= NumNodes; ++node) {
      // The four ones are case, step, kind and column; node ids also count from 1.
      nfread_getResNodalDataAt(file, 1, 1, 1, 1, node, &value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NodalColumnEntryByEntry)->Unit(benchmark::kMillisecond);

void BM_NodalColumnWhole(benchmark::State& state)
{
  nfread_File* file = cache().file;
  // Allocated once, so the loop times the column read without the allocation.
  std::vector<float> values(NumNodes);
  for (auto _ : state) {
    nfread_getResFieldData(file, 1, 1, 1, 1, values.data());
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_NodalColumnWhole)->Unit(benchmark::kMillisecond);

} // namespace
