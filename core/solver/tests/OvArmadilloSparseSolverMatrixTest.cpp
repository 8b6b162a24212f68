#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SolverTestAllocations.h"
#include "SolverTestMatrices.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"
#include "solver/OvCliquePattern.h"
#include "solver/OvKeptMemory.h"
#include "solver/OvRadixSort.h"

namespace {

std::unique_ptr<OvArmadilloSparseSolverMatrix> newArmadilloMatrix(int n, OvSparseMatrixOptions options = OvSparseMatrixOptions(armadilloMatrix))
{
    return std::make_unique<OvArmadilloSparseSolverMatrix>(n, n, options);
}

} // namespace

TEST(OvArmadilloSparseSolverMatrix, BatchFromTwoThreadsReplacesTheMatrix)
{
    OvThreadManager manager(nullptr, QVariant(2));
    auto m = newArmadilloMatrix(5);
    m->add(0, 0, 7.0);  // direct mode
    EXPECT_EQ(m->at(0, 0), 7.0);
    ASSERT_TRUE(m->beginBatchInsert(0));
    runOnWorkers(manager, 2, [&](int id) { m->add(2, 3, id == 1 ? 1.5 : 2.5); });
    EXPECT_EQ(m->at(2, 3), 0.0);  // gathered adds are not seen before the build
    ASSERT_TRUE(m->endBatchInsert(false));
    EXPECT_EQ(m->at(2, 3), 4.0);
    EXPECT_EQ(m->at(0, 0), 0.0);
    EXPECT_EQ(m->layoutSize(), 1);
}

TEST(OvArmadilloSparseSolverMatrix, ZerosInBatchAndDirectMode)
{
    auto m = newArmadilloMatrix(3);
    ASSERT_TRUE(m->beginBatchInsert(0));
    m->add(1, 1, 0.0);
    m->add(0, 2, 5.0);
    m->add(0, 2, -5.0);
    ASSERT_TRUE(m->endBatchInsert(false));
    EXPECT_EQ(m->layoutSize(), 1);  // a batch sum of exactly 0 stays stored
    EXPECT_FALSE(m->inLayout(0, 2));

    auto d = newArmadilloMatrix(3);
    d->add(0, 0, 3.0);
    EXPECT_EQ(d->layoutSize(), 1);
    d->add(0, 0, -3.0);
    EXPECT_EQ(d->layoutSize(), 0);
}

TEST(OvArmadilloSparseSolverMatrix, DiscardKeepsTheMatrix)
{
    auto m = newArmadilloMatrix(3);
    m->add(1, 2, 2.0);
    ASSERT_TRUE(m->beginBatchInsert(10));
    m->add(0, 0, 1.0);
    EXPECT_TRUE(m->endBatchInsert(true));
    EXPECT_EQ(m->at(1, 2), 2.0);
    EXPECT_EQ(m->at(0, 0), 0.0);
    EXPECT_FALSE(m->inBatch());
}

TEST(OvArmadilloSparseSolverMatrix, BatchReservation)
{
    auto m = newArmadilloMatrix(3);
    ASSERT_TRUE(m->beginBatchInsert(0));
    EXPECT_GE(m->usedMemory(), quint64(102400) * (sizeof(double) + sizeof(arma::uword)));
    m->endBatchInsert(true);
    EXPECT_EQ(m->usedMemory(), 8u * (3 + 0 + 4));
}

TEST(OvArmadilloSparseSolverMatrix, UsedMemoryOutsideBatch)
{
    auto m = newArmadilloMatrix(10);
    for (int k = 0; k < 7; ++k)
        m->add(k, (k * 3) % 10, 1.0 + k);
    EXPECT_EQ(m->layoutSize(), 7);
    EXPECT_EQ(m->usedMemory(), 224u);
}

TEST(OvArmadilloSparseSolverMatrix, ClearLineAndColumnSetRebuildsInOnePass)
{
    for (bool setDiagonal : {true, false}) {
        auto m = newArmadilloMatrix(4);
        m->armadilloMatrix() = arma::sp_mat(arma::mat(4, 4, arma::fill::ones));
        m->clearLineAndColumnSet({1, 3}, setDiagonal, true);
        arma::mat expected(4, 4, arma::fill::zeros);
        expected(0, 0) = expected(0, 2) = expected(2, 0) = expected(2, 2) = 1.0;
        if (setDiagonal)
            expected(1, 1) = expected(3, 3) = 1.0;
        expectEqualDense(*m, expected, setDiagonal ? "with diagonal" : "without diagonal");
        EXPECT_EQ(m->layoutSize(), setDiagonal ? 6 : 4);
    }
    // A stored zero goes as well; a matrix of more rows than columns keeps
    // its rows below the columns.
    OvArmadilloSparseSolverMatrix tall(6, 3, OvSparseMatrixOptions(armadilloMatrix));
    arma::mat dense = arma::reshape(arma::regspace(1.0, 18.0), 6, 3);
    tall.armadilloMatrix() = arma::sp_mat(dense);
    arma::access::rw(tall.armadilloMatrix().values[4]) = 0.0;  // (4, 0)
    tall.clearLineAndColumnSet({1}, true, true);
    EXPECT_EQ(tall.layoutSize(), 18 - 6 - 2 + 1 - 1);
    // The entries left are copies of the old ones and the diagonal the unit
    // written: exact; those gone are checked by the pattern.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 3; ++j) {
            const bool gone = i == 1 || j == 1 || (i == 4 && j == 0);
            EXPECT_EQ(tall.inLayout(i, j), !gone || (i == 1 && j == 1)) << i << ", " << j;
            if (!gone) {
                EXPECT_EQ(tall.at(i, j), dense(i, j)) << i << ", " << j;
            }
        }
    // The unit the clearing writes on the cleared diagonal: a constant
    // stored, not computed, so exact.
    EXPECT_EQ(tall.at(1, 1), 1.0);
}

TEST(OvArmadilloSparseSolverMatrix, EnsureDiagonal)
{
    auto m = newArmadilloMatrix(3);
    m->ensureDiagonal();
    expectEqualDense(*m, arma::eye(3, 3), "empty");
    auto f = newArmadilloMatrix(3);
    f->add(1, 1, 5.0);
    f->ensureDiagonal();
    expectEqualDense(*f, arma::diagmat(arma::vec{1.0, 5.0, 1.0}), "one stored");
}

TEST(OvArmadilloSparseSolverMatrix, MatAddDropsWhatFallsToTheTolerance)
{
    const arma::vec a{1.0, 0.0};
    const arma::vec b{0.0, 2.0};
    auto m = newArmadilloMatrix(2);
    m->matAdd(a, b, 0.0);
    expectEqualDense(*m, arma::mat{{0.0, 2.0}, {0.0, 0.0}}, "from zero");
    EXPECT_EQ(m->layoutSize(), 1);
    auto c = newArmadilloMatrix(2);
    c->add(0, 1, -2.0);
    c->matAdd(a, b, 0.0);
    EXPECT_EQ(c->layoutSize(), 0);
}

TEST(OvArmadilloSparseSolverMatrix, SetFromOtherKindsLeavesZerosOut)
{
    using Dense = OvDirectSolverMatrixBase<arma::SpMat<double>>;
    Dense a(3, 3, OvSparseMatrixOptions(armadilloMatrix));
    Dense b(3, 3, OvSparseMatrixOptions(armadilloMatrix));
    a.armadilloMatrix() = arma::sp_mat(arma::mat{{1, 0, 2}, {0, 3, 0}, {-2, 0, 0}});
    b.armadilloMatrix() = arma::sp_mat(arma::mat{{0, 0, -1}, {0, 1, 0}, {1, 0, 4}});
    auto m = newArmadilloMatrix(3);
    m->setSymmetric(true);
    m->set(&a, &b, 2.0, false);
    expectEqualDense(*m, arma::mat{{1, 0, 0}, {0, 5, 0}, {0, 0, 8}}, "a + 2b");
    EXPECT_EQ(m->layoutSize(), 3);
    EXPECT_FALSE(m->symmetric());
}

// The batch build against Armadillo's own batch constructor (sorting, repeats
// summed, sums of zero kept): the same compressed columns to the last bit.
namespace {

// Armadillo's own batch constructor, repeats summed (integer values: exact in any order).
arma::sp_mat armadilloBuilt(int n, const std::vector<Entry>& entries)
{
    std::vector<arma::uword> locations;
    std::vector<double> values;
    for (const Entry& e : entries)
        if (e.value != 0.0) {
            locations.push_back(arma::uword(e.row));
            locations.push_back(arma::uword(e.column));
            values.push_back(e.value);
        }
    const arma::umat locationView(locations.data(), 2, values.size(), false, true);
    const arma::vec valueView(values.data(), values.size(), false, true);
    return arma::sp_mat(true, locationView, valueView, arma::uword(n), arma::uword(n), true, false);
}

void expectSameArrays(const arma::sp_mat& built, const arma::sp_mat& expected, const std::string& what)
{
    ASSERT_EQ(built.n_nonzero, expected.n_nonzero) << what;
    for (arma::uword j = 0; j <= built.n_cols; ++j)
        ASSERT_EQ(built.col_ptrs[j], expected.col_ptrs[j]) << what << ", column " << j;
    for (arma::uword p = 0; p < built.n_nonzero; ++p) {
        ASSERT_EQ(built.row_indices[p], expected.row_indices[p]) << what << ", entry " << p;
        ASSERT_EQ(built.values[p], expected.values[p]) << what << ", entry " << p;
    }
}

} // namespace

TEST(OvArmadilloSparseSolverMatrix, BatchBuildMatchesArmadillosBatchConstructor)
{
    struct Case
    {
        int n;
        int count;
        int threads;
    };
    OvThreadManager manager(nullptr, QVariant(3));
    // The last one is built in two chunks on two threads (two grains of
    // entries); with fewer entries the build stays on the calling thread.
    const int twoGrains = int(2 * OvBatchBuildEntriesPerThread) + 1000;
    for (const Case& c : {Case{1, 5, 1}, Case{7, 400, 1}, Case{60, 5000, 1}, Case{60, 5000, 3}, Case{300, 60000, 1},
                          Case{300, 60000, 3}, Case{3000, twoGrains, 3}}) {
        const std::vector<Entry> entries = randomEntries(c.n, c.count, unsigned(c.n * 31 + c.threads));
        auto m = newArmadilloMatrix(c.n);
        fillMatrix(*m, entries, c.threads, &manager);
        expectSameArrays(m->armadilloMatrix(), armadilloBuilt(c.n, entries),
                         "n " + std::to_string(c.n) + ", threads " + std::to_string(c.threads));
    }
}

// A matrix assembled again builds only the current adds: more, fewer and
// other positions, by phases and threads.
TEST(OvArmadilloSparseSolverMatrix, ReusedMatrixBuildsOnlyTheCurrentAdds)
{
    OvThreadManager manager(nullptr, QVariant(3));
    auto m = newArmadilloMatrix(200);
    struct Assembly
    {
        int count;
        unsigned seed;
        int threads;
    };
    int k = 0;
    for (const Assembly& a : {Assembly{40000, 1, 3}, Assembly{900, 2, 1}, Assembly{40000, 3, 2},
                              Assembly{40000, 3, 1}, Assembly{0, 4, 1}, Assembly{5000, 5, 3}}) {
        const std::vector<Entry> entries = randomEntries(200, a.count, a.seed);
        fillMatrix(*m, entries, a.threads, &manager);
        expectSameArrays(m->armadilloMatrix(), armadilloBuilt(200, entries), "assembly " + std::to_string(k++));
    }
}

// A one-thread build keeps its pattern: the next build whose adds fill it
// exactly sums them into its entries and keeps where each went, the one
// after that by those slots; either way with the bits of a new matrix's
// full build of the same adds (values whose sums round, so that another
// order of sums shows). Adds outside the pattern, or leaving an entry
// without one, build in full.
TEST(OvArmadilloSparseSolverMatrix, AddsThatFillThePatternAgainSumIntoItsEntries)
{
    OvThreadManager manager(nullptr, QVariant(3));
    const int n = 300;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> real(-1.0, 1.0);
    std::vector<Entry> base = randomEntries(n, 60000, 5);
    for (Entry& e : base)
        e.value = real(gen);
    // An add alone at its position and one whose position has others.
    std::map<std::pair<int, int>, int> adds;
    for (const Entry& e : base)
        ++adds[{e.row, e.column}];
    const auto addAt = [&](int times) {
        return int(std::find_if(base.begin(), base.end(),
                                [&](const Entry& e) { return e.value != 0.0 && adds[{e.row, e.column}] == times; }) -
                   base.begin());
    };
    const int lone = addAt(1), repeated = addAt(3);
    auto with = [&](auto change) {
        std::vector<Entry> entries = base;
        change(entries);
        return entries;
    };
    const std::vector<Entry> otherValues = with([&](std::vector<Entry>& v) {
        for (Entry& e : v)
            e.value *= 1.0 + 1e-3 * real(gen);
    });
    const std::vector<Entry> moved = with([&](std::vector<Entry>& v) { v[lone].column = (v[lone].column + 1) % n; });
    const std::vector<Entry> loneDropped = with([&](std::vector<Entry>& v) { v[lone].value = 0.0; });
    const std::vector<Entry> repeatDropped = with([&](std::vector<Entry>& v) { v[repeated].value = 0.0; });
    const std::vector<Entry> swapped = with([](std::vector<Entry>& v) { std::swap(v[10], v[20000]); });
    const std::vector<Entry> extra = with([](std::vector<Entry>& v) { v.push_back(v[5]); });
    // A repeated add moved to another stored row of its column: the pattern
    // and every entry's adds stay, but the slot kept for it is another's.
    const std::vector<Entry> rowMoved = with([&](std::vector<Entry>& v) {
        for (const auto& a : adds)
            if (a.first.second == v[repeated].column && a.first.first != v[repeated].row) {
                v[repeated].row = a.first.first;
                return;
            }
    });
    ASSERT_NE(rowMoved[repeated].row, base[repeated].row);
    const std::vector<Entry> twoChunks = randomEntries(n, int(2 * OvBatchBuildEntriesPerThread) + 1000, 6);
    const struct
    {
        const char* what;
        const std::vector<Entry>& entries;
        int threads;
        bool reused;
    } builds[] = {{"first", base, 1, false},
                  {"again: found in the pattern", base, 1, true},
                  {"third: by the slots", base, 1, true},
                  {"other values", otherValues, 1, true},
                  {"a lone add moved", moved, 1, false},
                  {"moved again", moved, 1, true},
                  {"base after the move", base, 1, false},
                  {"base again", base, 1, true},
                  {"a lone add dropped: an entry without adds", loneDropped, 1, false},
                  {"base: an add outside", base, 1, false},
                  {"a repeat dropped: the same pattern", repeatDropped, 1, true},
                  {"two swapped: found in the pattern", swapped, 1, true},
                  {"base after the swap", base, 1, false},
                  {"one more at a known position", extra, 1, true},
                  {"on two threads", twoChunks, 3, false},
                  {"after them", base, 1, false},
                  {"base", base, 1, true},
                  {"a repeat's row moved within its column: not by the slots", rowMoved, 1, false},
                  {"moved again: found in the pattern", rowMoved, 1, true},
                  {"base after it", base, 1, false}};
    auto m = newArmadilloMatrix(n);
    for (const auto& b : builds) {
        SCOPED_TRACE(b.what);
        fillMatrix(*m, b.entries, b.threads, &manager);
        EXPECT_EQ(m->reusedSlots(), b.reused);
        auto fresh = newArmadilloMatrix(n);
        fillMatrix(*fresh, b.entries, b.threads, &manager);
        expectSameArrays(m->armadilloMatrix(), fresh->armadilloMatrix(), b.what);
        const arma::sp_mat expected = armadilloBuilt(n, b.entries);
        ASSERT_EQ(m->armadilloMatrix().n_nonzero, expected.n_nonzero);
        EXPECT_LT(arma::abs(arma::mat(m->armadilloMatrix() - expected)).max(), 1e-13);
    }
    // A position outside, where the slots were kept: refused, the matrix kept.
    const arma::sp_mat before = m->armadilloMatrix();
    std::vector<Entry> outside = base;
    outside[40].column = n;
    ASSERT_TRUE(m->beginBatchInsert(0));
    for (const Entry& e : outside)
        m->add(e.row, e.column, e.value);
    EXPECT_FALSE(m->endBatchInsert(false));
    expectSameArrays(m->armadilloMatrix(), before, "refused");
    fillMatrix(*m, base, 1, &manager);
    EXPECT_TRUE(m->reusedSlots());
    expectSameArrays(m->armadilloMatrix(), before, "built again");
}

// How many threads the build takes: one per grain of entries, within the
// thread count of the options, which unset follows the thread manager's
// workers (maxThreads = 1: one) and set stands without a manager, and
// within OpenMP's maximum.
TEST(OvArmadilloSparseSolverMatrix, BuildThreadsFollowTheWorkers)
{
    struct Case
    {
        int workers;  // -1: no thread manager
        int optionThreads;  // -2: never set
        int expected;  // before OpenMP's maximum
    };
#if defined(__SANITIZE_THREAD__)
    const int team = 1;  // the build's own choice under ThreadSanitizer
#else
    const int team = omp_get_max_threads();
#endif
    const std::vector<Entry> entries = randomEntries(2000, int(4 * OvBatchBuildEntriesPerThread), 17);
    // Zeros are not gathered.
    const int grains = int(double(std::count_if(entries.begin(), entries.end(),
                                                [](const Entry& e) { return e.value != 0.0; })) /
                           OvBatchBuildEntriesPerThread);
    ASSERT_GE(grains, 3);
    for (const Case& c : {Case{1, -2, 1}, Case{1, -1, 1}, Case{0, -2, 1}, Case{2, -2, 2}, Case{8, -2, grains},
                          Case{8, 2, 2}, Case{-1, -2, grains}, Case{-1, 1, 1}, Case{-1, 2, 2}}) {
        std::unique_ptr<OvThreadManager> manager;
        if (c.workers >= 0)
            manager = std::make_unique<OvThreadManager>(nullptr, QVariant(c.workers));
        OvSparseMatrixOptions options(armadilloMatrix);
        if (c.optionThreads != -2)
            options.setNumThreads(c.optionThreads);
        auto m = newArmadilloMatrix(2000, options);
        ASSERT_TRUE(m->beginBatchInsert(entries.size()));
        for (const Entry& e : entries)
            m->add(e.row, e.column, e.value);
        ASSERT_TRUE(m->endBatchInsert(false));
        EXPECT_EQ(m->buildThreads(), std::min(c.expected, team))
            << "workers " << c.workers << ", option threads " << c.optionThreads;
    }
}

TEST(OvArmadilloSparseSolverMatrix, BatchRefusesAPositionOutsideAndKeepsTheMatrix)
{
    auto m = newArmadilloMatrix(3);
    m->add(1, 1, 2.0);
    ASSERT_TRUE(m->beginBatchInsert(0));
    m->add(0, 0, 1.0);
    m->add(0, 3, 1.0);
    EXPECT_FALSE(m->endBatchInsert(false));
    EXPECT_FALSE(m->inBatch());
    expectEqualDense(*m, arma::diagmat(arma::vec{0.0, 2.0, 0.0}), "kept");
    ASSERT_TRUE(m->beginBatchInsert(0));
    EXPECT_TRUE(m->endBatchInsert(false));  // an empty batch empties the matrix
    EXPECT_EQ(m->layoutSize(), 0);
}

namespace {

bool stored(const arma::sp_mat& m, arma::uword row, arma::uword column)
{
    for (arma::uword p = m.col_ptrs[column]; p < m.col_ptrs[column + 1]; ++p)
        if (m.row_indices[p] == row)
            return true;
    return false;
}

// The hex8 cube of n^3 cells, 3 equations a node, its cells in eight colours
// (the parities of their position: no two cells of a colour share a node),
// each cell's 24 x 24 adds of values whose sums round.
struct HexCube
{
    explicit HexCube(int n) : n(n), nodes(n + 1), equations(3 * nodes * nodes * nodes)
    {
        for (int colour = 0; colour < 8; ++colour) {
            first.push_back(int(cells.size()));
            for (int k = 0; k < n; ++k)
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i)
                        if ((i % 2) + 2 * (j % 2) + 4 * (k % 2) == colour)
                            cells.push_back(i + n * (j + n * k));
        }
        first.push_back(int(cells.size()));
    }

    std::vector<int> cellEquations(int cell) const
    {
        const int i = cell % n, j = (cell / n) % n, k = cell / (n * n);
        std::vector<int> eq;
        for (int v = 0; v < 8; ++v) {
            const int node = (i + (v & 1)) + nodes * ((j + ((v >> 1) & 1)) + nodes * (k + (v >> 2)));
            for (int d = 0; d < 3; ++d)
                eq.push_back(3 * node + d);
        }
        return eq;
    }

    double value(int cell, int a, int b) const
    {
        // The corner cell's first and last equations couple in it alone:
        // adds of zero leave that entry without any.
        if (cell == 0 && ((a == 0 && b == 23) || (a == 23 && b == 0)))
            return 0.0;
        return 1.0 / (1.0 + cell % 7 + 0.1 * a) + 1.0 / (3.0 + b + 0.01 * (cell % 5));
    }

    // The last equation of the corner cell, its first equation's
    // coupling with it in that cell alone.
    int corner() const { return 3 * (1 + nodes * (1 + nodes)) + 2; }

    OvCliquePattern pattern() const
    {
        OvCliquePattern p;
        for (int c : cells) {
            const std::vector<int> eq = cellEquations(c);
            p.addClique(eq.data(), int(eq.size()));
        }
        return p;
    }

    // Colour by colour, each a phase, its cells split among the workers
    // (on the calling thread with one); extra adds on the calling thread
    // after the last colour.
    void add(OvArmadilloSparseSolverMatrix& m, int threads, OvThreadManager& manager,
             const std::vector<Entry>& extra = {}) const
    {
        auto addCell = [&](int c) {
            const std::vector<int> eq = cellEquations(c);
            m.prefetchColumns(eq.data(), 24);
            for (int a = 0; a < 24; ++a)
                for (int b = 0; b < 24; ++b)
                    m.add(eq[size_t(a)], eq[size_t(b)], value(c, a, b));
        };
        for (int colour = 0; colour < 8; ++colour) {
            m.endAddPhase();
            if (threads <= 1) {
                for (int k = first[size_t(colour)]; k < first[size_t(colour) + 1]; ++k)
                    addCell(cells[size_t(k)]);
                continue;
            }
            runOnWorkers(manager, threads, [&](int id) {
                for (int k = first[size_t(colour)]; k < first[size_t(colour) + 1]; ++k)
                    if (k % threads == id - 1)
                        addCell(cells[size_t(k)]);
            });
        }
        m.endAddPhase();
        for (const Entry& e : extra)
            m.add(e.row, e.column, e.value);
    }

    int n;
    int nodes;
    int equations;
    std::vector<int> cells;  // by colour
    std::vector<int> first;  // colour c is cells[first[c], first[c + 1])
};

}  // namespace

// A batch on the elements' pattern has the bits of the gathered build of
// the same adds, on one thread and on several, again on the same matrix,
// with adds outside the pattern (gathered beside it) and an entry that only
// adds of zero reach (not stored); it keeps nothing between builds.
TEST(OvArmadilloSparseSolverMatrix, PatternBatchHasTheBitsOfTheGatheredBuild)
{
    OvThreadManager manager(nullptr, QVariant(3));
    const HexCube cube(5);
    const OvCliquePattern pattern = cube.pattern();
    const int last = cube.equations - 1;
    const std::vector<Entry> outside{{0, last, 0.25}, {last, 0, 0.5}, {0, last, 1e-17}};
    const std::vector<Entry> inside{{0, 1, 1e-17}, {4, 4, -0.125}};
    const struct
    {
        const char* what;
        int threads;
        const std::vector<Entry>& extra;
    } cases[] = {{"one thread", 1, {}},
                 {"three threads", 3, {}},
                 {"adds outside the pattern", 3, outside},
                 {"extra adds inside it", 1, inside}};
    auto m = newArmadilloMatrix(cube.equations);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto gathered = newArmadilloMatrix(cube.equations);
        ASSERT_TRUE(gathered->beginBatchInsert(0));
        cube.add(*gathered, c.threads, manager, c.extra);
        ASSERT_TRUE(gathered->endBatchInsert(false));
        ASSERT_FALSE(stored(gathered->armadilloMatrix(), 0, cube.corner()));
        const quint64 kept = OvKeptMemory::total();
        for (int round = 0; round < 2; ++round) {
            m->clear(true);
            ASSERT_TRUE(m->beginPatternInsert(pattern));
            EXPECT_TRUE(m->inBatch());
            cube.add(*m, c.threads, manager, c.extra);
            ASSERT_TRUE(m->endBatchInsert(false));
            EXPECT_FALSE(m->inBatch());
            expectSameArrays(m->armadilloMatrix(), gathered->armadilloMatrix(), c.what);
            EXPECT_EQ(OvKeptMemory::total(), kept);
        }
    }
    // Dropped: the matrix as it was.
    const arma::sp_mat before = m->armadilloMatrix();
    ASSERT_TRUE(m->beginPatternInsert(pattern));
    cube.add(*m, 1, manager);
    ASSERT_TRUE(m->endBatchInsert(true));
    expectSameArrays(m->armadilloMatrix(), before, "dropped");
    // A pattern where a one-thread build kept its own: that one goes.
    auto k = newArmadilloMatrix(cube.equations);
    ASSERT_TRUE(k->beginBatchInsert(0));
    cube.add(*k, 1, manager);
    ASSERT_TRUE(k->endBatchInsert(false));
    const arma::sp_mat plain = k->armadilloMatrix();
    const quint64 withKept = OvKeptMemory::total();
    ASSERT_TRUE(k->beginPatternInsert(pattern));
    EXPECT_LT(OvKeptMemory::total(), withKept);
    cube.add(*k, 1, manager);
    ASSERT_TRUE(k->endBatchInsert(false));
    expectSameArrays(k->armadilloMatrix(), plain, "after a kept pattern");
    // A position outside the matrix is refused as the gathered build does.
    ASSERT_TRUE(k->beginPatternInsert(pattern));
    k->add(0, cube.equations, 1.0);
    EXPECT_FALSE(k->endBatchInsert(false));
    expectSameArrays(k->armadilloMatrix(), plain, "refused");
}

// The heap the build takes beyond the matrix it leaves, from the element
// equations to the built matrix, on one thread and on three (the pattern
// laid out on three: three grains of couplings). The gathered build holds
// every add twice over beside it, some five times the matrix.
TEST(OvArmadilloSparseSolverMatrix, PatternBatchPeaksNearTheMatrix)
{
    if (!SolverTestAllocations::available())
        GTEST_SKIP() << "the sanitizers own the allocator";
    OvThreadManager manager(nullptr, QVariant(3));
    const HexCube cube(18);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        OvSparseMatrixOptions options(armadilloMatrix);
        options.setNumThreads(threads);
        auto m = newArmadilloMatrix(cube.equations, options);
        auto gathered = newArmadilloMatrix(cube.equations, options);
        const std::int64_t base = SolverTestAllocations::current();
        SolverTestAllocations::resetPeak();
        {
            const OvCliquePattern pattern = cube.pattern();
            ASSERT_TRUE(m->beginPatternInsert(pattern));
        }
        cube.add(*m, threads, manager);
        ASSERT_TRUE(m->endBatchInsert(false));
        EXPECT_EQ(m->buildThreads(), threads);
        const double matrix = double(m->usedMemory());
        const double peak = double(SolverTestAllocations::peak() - base);
        EXPECT_LT(peak, 1.15 * matrix);
        EXPECT_GT(double(SolverTestAllocations::current() - base), 0.95 * matrix);

        const std::int64_t before = SolverTestAllocations::current();
        SolverTestAllocations::resetPeak();
        ASSERT_TRUE(gathered->beginBatchInsert(0));
        cube.add(*gathered, threads, manager);
        ASSERT_TRUE(gathered->endBatchInsert(false));
        EXPECT_GT(double(SolverTestAllocations::peak() - before), 4.0 * matrix);
        expectSameArrays(m->armadilloMatrix(), gathered->armadilloMatrix(), "the same bits");
    }
}
