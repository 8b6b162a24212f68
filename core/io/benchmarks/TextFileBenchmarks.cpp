// The Medit and neutral-file writers and the neutral-file reader on 10^6
// nodes, beside formatting the same numbers into memory with to_chars (the
// floor a writer is measured against). Run by hand.

#include "io/OvMeditFileWriter.h"
#include "io/OvNfFileReader.h"
#include "io/OvNfFileWriter.h"
#include "OvLoadTestMesh.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <charconv>
#include <memory>
#include <string>

namespace {

// Each benchmark draws on one static mesh with its three value arrays, built by whichever
// benchmark runs first and before its timing loop starts. The to_chars benchmarks turn the arrays
// into text in a string, while the writer benchmarks send the same mesh through a file writer into
// a temporary directory. The reader benchmark first writes its input file outside the timing, then
// loads it into a new mesh per iteration. Writers follow a fixed sequence: prepare, nodes, cells
// and step results where there are any, close.
constexpr int numNodes = 1000000;
constexpr int numSteps = 10;

// 1000 x 1000 nodes (2D) joined by quad4 cells, three scalars per node.
struct Data
{
    Data() : mesh(2)
    {
        for (int i = 0; i < numNodes; ++i)
            mesh.addNode(0.001 * (i % 1000), 0.001 * (i / 1000));
        // The row length 1000 is written out here and in the node coordinates, so numNodes has to
        // stay 1000 * 1000; with fewer nodes these loops would name nodes that do not exist. They
        // give 999 * 999 = 998001 cells.
        for (int j = 0; j + 1 < 1000; ++j)
            for (int i = 0; i + 1 < 1000; ++i) {
                // Lower left node of the cell in column i, row j: for i = 2, j = 1 it is 1002, and
                // the cell runs counterclockwise over 1002, 1003, 2003, 2002.
                const int a = j * 1000 + i;
                mesh.addCell(OV_QUAD4, {a, a + 1, a + 1001, a + 1000});
            }
        for (int k = 0; k < 3; ++k) {
            infos.emplace_back(new OvValueInfo(QString("s%1").arg(k), "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR,
                                               1, 1));
            values.emplace_back(size_t(numNodes));
            // Reciprocals mostly need all ten significant digits, so formatting them costs more
            // than short round numbers would. The + 1 keeps the divisor from being zero at node 0.
            for (int i = 0; i < numNodes; ++i)
                values[size_t(k)][size_t(i)] = 1.0 / (i + k + 1);
        }
        // A loop of its own, because the accessors keep pointers to the elements of values:
        // growing that vector in the loop above could move them.
        for (int k = 0; k < 3; ++k)
            accessors.emplace_back(new OvTestArrayAccessor(infos[size_t(k)].get(), &values[size_t(k)]));
    }
    QList<OvValueAccessor*> list() const
    {
        return {accessors[0].get(), accessors[1].get(), accessors[2].get()};
    }
    OvTestMesh mesh;
    std::vector<std::unique_ptr<OvValueInfo>> infos;
    std::vector<std::vector<double>> values;
    // Declared last so that it is destroyed first, while the infos and arrays its accessors were
    // given still exist.
    std::vector<std::unique_ptr<OvValueAccessor>> accessors;
};

Data& data()
{
    static Data d;
    return d;
}

// The node blocks' numbers (" %.10g\t" of three columns) into memory.
void BM_ToCharsNodeValues(benchmark::State& state)
{
    Data& d = data();
    std::string out;
    char tmp[32];
    for (auto _ : state) {
        for (int s = 0; s < numSteps; ++s) {
            // Emptied for each step, so the string holds one step's text at most and can reuse the
            // memory it has already grown to.
            out.clear();
            for (int i = 0; i < numNodes; ++i) {
                // to_chars writes no terminating zero; the returned ptr marks the end of the text
                // to append. Node 0 gives "1", then " 1\t", " 0.5\t" and " 0.3333333333\t".
                out.append(tmp, std::to_chars(tmp, tmp + 32, i + 1).ptr);
                for (int k = 0; k < 3; ++k) {
                    out.push_back(' ');
                    out.append(tmp, std::to_chars(tmp, tmp + 32, d.values[size_t(k)][size_t(i)],
                                                  std::chars_format::general, 10)
                                        .ptr);
                    out.push_back('\t');
                }
                out.push_back('\n');
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
}

void BM_NfWriterTenSteps(benchmark::State& state)
{
    Data& d = data();
    QTemporaryDir dir;
    const QVariantMap options{{"tempFileMask", dir.filePath("steps_XXXXXX.tmp")}};
    std::unique_ptr<OvValueAccessor> coord(d.mesh.coordAccessor());
    for (auto _ : state) {
        // A new writer per iteration under the same file name; its construction and closeFile are
        // part of the measured time, the coordinate accessor above is not.
        OvNfFileWriter w(ovTestMeshLogger());
        w.prepareResultsFile(dir.filePath("bench.nf"), nullptr, &d.mesh, options, 3, 0, -1, true);
        w.saveNodes(&d.mesh, coord.get(), {1, 1}, {0, 0});
        w.saveCells(&d.mesh);
        // Steps count from 1, and s is passed twice. The values are the same in each step, so the
        // steps differ only in that number.
        for (int s = 1; s <= numSteps; ++s)
            w.saveNodeResults(&d.mesh, d.list(), s, s, false);
        benchmark::DoNotOptimize(w.closeFile(false));
    }
}

// The coordinate lines ("%f " twice and the reference) into memory.
void BM_ToCharsCoordinates(benchmark::State& state)
{
    Data& d = data();
    std::unique_ptr<OvValueAccessor> coord(d.mesh.coordAccessor());
    std::string out;
    // Fixed notation writes out every integer digit: the largest double takes 309 of them, plus
    // sign, point and six decimals, 317 characters in all.
    char tmp[400];
    for (auto _ : state) {
        out.clear();
        for (int i = 0; i < numNodes; ++i) {
            const double* v = coord->value(i);
            for (int k = 0; k < 2; ++k) {
                out.append(tmp, std::to_chars(tmp, tmp + 400, v[k], std::chars_format::fixed, 6).ptr);
                out.push_back(' ');
            }
            out.append("0\n");
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_MeditWriterNodes(benchmark::State& state)
{
    Data& d = data();
    QTemporaryDir dir;
    std::unique_ptr<OvValueAccessor> coord(d.mesh.coordAccessor());
    for (auto _ : state) {
        OvMeditFileWriter w(ovTestMeshLogger());
        w.prepareResultsFile(dir.filePath("bench.mesh"), nullptr, &d.mesh, {}, 0, 0, -1, false);
        // Nodes only, without cells, to match the coordinate lines formatted in the benchmark
        // above.
        w.saveNodes(&d.mesh, coord.get(), {1, 1}, {0, 0});
        benchmark::DoNotOptimize(w.closeFile(false));
    }
}

void BM_NfReaderTenSteps(benchmark::State& state)
{
    Data& d = data();
    QTemporaryDir dir;
    const QString name = dir.filePath("read.nf");
    {
        const QVariantMap options{{"tempFileMask", dir.filePath("steps_XXXXXX.tmp")}};
        std::unique_ptr<OvValueAccessor> coord(d.mesh.coordAccessor());
        OvNfFileWriter w(ovTestMeshLogger());
        w.prepareResultsFile(name, nullptr, &d.mesh, options, 1, 0, -1, true);
        w.saveNodes(&d.mesh, coord.get(), {1, 1}, {0, 0});
        w.saveCells(&d.mesh);
        // Only the first array, "s0", is written, the one name the reader below asks for.
        for (int s = 1; s <= numSteps; ++s)
            w.saveNodeResults(&d.mesh, {d.accessors[0].get()}, s, s, false);
        w.closeFile(false);
    }
    for (auto _ : state) {
        // A fresh mesh per iteration, so that nodes do not add up from one load to the next. It is
        // declared before the reader and therefore outlives it.
        OvLoadTestMesh mesh(2);
        OvNfFileReader r(ovTestMeshLogger());
        // The && chain stops at the first call that answers false, so the data is loaded only
        // after the file has been opened and checked.
        benchmark::DoNotOptimize(r.openFile(name, 1, 0) && r.checkFileData(&mesh, {"s0"}, {}, {}, {}) &&
                                 r.loadNodes(&mesh, Unit()) && r.loadNodeData(&mesh, {"s0"}, {}));
        r.closeFile();
    }
}

BENCHMARK(BM_ToCharsNodeValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NfWriterTenSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsCoordinates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeditWriterNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NfReaderTenSteps)->Unit(benchmark::kMillisecond);

}  // namespace
