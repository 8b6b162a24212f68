/*
 * Compares the sparse solver matrices with dense Armadillo matrices computed from the same entry
 * lists, and checks stored arrays, layout sharing and parallel assembly directly.
 * checkAgainstDense runs one sequence of operations on whatever matrix a factory hands it, so the
 * layout-based classes and the Armadillo-backed one meet the same expectations. Batch assembly
 * follows a fixed order: beginBatchInsert, adds from one or more workers, endBatchInsert, and then
 * the reads. The thread manager is created ahead of the matrices that its workers fill.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

#include "SolverTestMatrices.h"
#include "SolverTestSupport.h"
#include "log/OvLog.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"
#include "solver/OvSparseMatrix.h"

namespace {

// One configuration of the layout-based matrices; the Armadillo-backed class has a test of its own
// that varies the thread count alone.
struct Scenario
{
    OvSparseMatrixLayoutMode mode;
    bool lowMemory;
    OvSparseMatrixTripletBufferSortStrategy strategy;
    int threads;
};

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    // Each thread count gives four triplet-list scenarios, from two memory settings times two
    // strategies, and one for each layout mode: 4 * 6 = 24 in all.
    for (int threads : {0, 1, 3, 8}) {
        for (bool lowMemory : {false, true})
            for (auto strategy : {concat_pCopySort, inplaceSort_merge})
                list.push_back({tripletList, lowMemory, strategy, threads});
        list.push_back({hashLayout, false, automaticSortStrategy, threads});
        list.push_back({vectorLayout, false, automaticSortStrategy, threads});
    }
    return list;
}

std::string describe(const Scenario& s)
{
    std::ostringstream out;
    out << "mode " << s.mode << ", lowMemory " << s.lowMemory << ", strategy " << s.strategy << ", threads "
        << s.threads;
    return out.str();
}

OvSparseMatrixOptions optionsFor(const Scenario& s)
{
    OvSparseMatrixOptions options(s.mode);
    // The low memory flag would choose a strategy by itself, but the explicit strategy overrides
    // it, so the four triplet-list combinations stay distinct.
    options.setLowMemory(s.lowMemory);
    options.setTripletSortStrategy(s.strategy);
    options.setNumThreads(s.threads);
    return options;
}

using Factory = std::function<std::unique_ptr<OvSolverMatrix>(const std::vector<Entry>&, OvSolverMatrix*)>;

// Every operation against dense Armadillo results computed from the entries.
void checkAgainstDense(const Factory& make, int n, unsigned seed)
{
    const std::vector<Entry> entries = randomEntries(n, 12 * n, seed);
    const arma::mat d = denseOf(n, entries);
    auto m = make(entries, nullptr);
    expectEqualDense(*m, d, "fill");
    // Checked in one direction: a nonzero value must have a stored position, while a stored
    // position that holds zero is no error here.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (d(r, c) != 0.0) {
                ASSERT_TRUE(m->inLayout(r, c));
            }

    const arma::vec x = arma::linspace(1.0, 2.0, n);
    const arma::vec y0 = arma::linspace(-1.0, 3.0, n);
    // Deliberately the wrong length and not zero: mul must resize y and overwrite it. The
    // accumulating calls below need a y of n elements, so it is reset to y0 before each of them.
    arma::vec y(3, arma::fill::ones);
    m->mul(x, y);
    EXPECT_LT(arma::abs(y - d * x).max(), 1e-12);
    y = y0;
    m->mulAdd(x, y);
    EXPECT_LT(arma::abs(y - (y0 + d * x)).max(), 1e-12);
    y = y0;
    m->mulSub(x, y);
    EXPECT_LT(arma::abs(y - (y0 - d * x)).max(), 1e-12);
    y = y0;
    m->absMulAdd(x, y);
    EXPECT_LT(arma::abs(y - (y0 + arma::abs(d) * x)).max(), 1e-12);
    y = y0;
    m->absRowMax(y);
    // absRowMax raises y and never lowers it: y0 runs from -1 to 3, and an element already above
    // its row's largest absolute value must stay.
    const arma::vec rowMax = arma::max(arma::abs(d), 1);
    for (int r = 0; r < n; ++r)
        EXPECT_NEAR(y[r], std::max(y0[r], rowMax[r]), 1e-14 * std::max(1.0, rowMax[r])) << r;
    // A std::vector<bool> packs its bits and has no array of bool to point to, so the flags are
    // kept as chars holding 0 or 1 and passed through a cast. Flagged rows, here 0, 3, 6 and so
    // on, must keep their y0 value.
    std::vector<char> skip(n, 0);
    for (int r = 0; r < n; r += 3)
        skip[r] = 1;
    for (int column : {0, 4, n - 1}) {
        y = y0;
        m->columnMulAdd(column, y, 2.5, reinterpret_cast<const bool*>(skip.data()));
        arma::vec expected = y0;
        for (int r = 0; r < n; ++r)
            if (!skip[r])
                expected[r] += 2.5 * d(r, column);
        EXPECT_LT(arma::abs(y - expected).max(), 1e-12) << "column " << column;
    }

    // Index 5 appears twice on purpose: a repeated index must give the same result as a single
    // one, and n - 1 covers the last line.
    const QList<int> fixed{1, 5, 7, n - 1, 5};
    for (bool keepLayout : {true, false})
        for (bool setDiagonal : {true, false}) {
            // A new matrix for each combination, because the call changes values and possibly the
            // layout. Both layout choices must read back alike, whether a cleared position is
            // stored as zero or removed.
            auto c = make(entries, nullptr);
            c->clearLineAndColumnSet(fixed, setDiagonal, keepLayout);
            arma::mat expected = d;
            for (int i : fixed) {
                expected.row(i).zeros();
                expected.col(i).zeros();
            }
            if (setDiagonal)
                for (int i : fixed)
                    expected(i, i) = 1.0;
            expectEqualDense(*c, expected, keepLayout ? "clear, layout kept" : "clear, compacted");
        }

    {
        auto e = make(entries, nullptr);
        // Diagonal elements that already have a nonzero value keep it; the others become 1.0, and
        // all n positions must be in the layout afterwards.
        e->ensureDiagonal();
        arma::mat expected = d;
        for (int i = 0; i < n; ++i)
            if (expected(i, i) == 0.0)
                expected(i, i) = 1.0;
        expectEqualDense(*e, expected, "ensureDiagonal");
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(e->inLayout(i, i));
    }

    arma::vec a(n), b(n);
    // The zeros in a and b leave whole rows and columns untouched by the outer product, so old
    // entries, changed entries and new positions all occur.
    for (int i = 0; i < n; ++i) {
        a[i] = double(i % 3) - 1.0;
        b[i] = (i % 4 == 0) ? 0.0 : 0.5 * i;
    }
    // Results of absolute value up to and including the tolerance are dropped. Where d is zero,
    // row 2 with tolerance 2.0 loses a[2] * b[3] = 1.5 and keeps a[2] * b[5] = 2.5.
    for (double tolerance : {0.0, 2.0}) {
        auto u = make(entries, nullptr);
        // Set beforehand so that the check below proves matAdd clears the flag: a * b^T is not
        // symmetric in general.
        u->setSymmetric(true);
        u->matAdd(a, b, tolerance);
        arma::mat expected = d + a * b.t();
        expected.elem(arma::find(arma::abs(expected) <= tolerance)).zeros();
        expectEqualDense(*u, expected, "matAdd");
        EXPECT_FALSE(u->symmetric());
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (expected(r, c) == 0.0) {
                    // A dropped result must leave the layout too; a stored zero would pass the
                    // value comparison but fail here.
                    ASSERT_FALSE(u->inLayout(r, c)) << "matAdd keeps (" << r << ", " << c << ")";
                }
    }

    // Same positions, other values: shares the layout in the layout modes.
    std::vector<Entry> shuffled = entries;
    // Positions stay and values move: in a list of 10, entry 2 would take the value of entry 4,
    // since 14 mod 10 is 4.
    for (size_t k = 0; k < shuffled.size(); ++k)
        shuffled[k].value = entries[(k * 7) % entries.size()].value;
    const arma::mat ds = denseOf(n, shuffled);
    auto s = make(shuffled, m.get());
    auto target = make({}, m.get());
    // set computes a + factor * b. The last argument says that both operands have one layout;
    // equal counts merely suggest it, and a triplet build can differ in count because it does not
    // store positions that sum to zero.
    target->set(m.get(), s.get(), 2.0, m->layoutSize() == s->layoutSize());
    expectEqualDense(*target, d + 2.0 * ds, "set over one layout");

    const std::vector<Entry> others = randomEntries(n, 6 * n, seed + 1);
    const arma::mat dother = denseOf(n, others);
    auto other = make(others, nullptr);
    auto general = make({}, nullptr);
    general->set(m.get(), other.get(), -1.5, false);
    expectEqualDense(*general, d - 1.5 * dother, "set, general path");
    // From here on the target is also an operand, so set must not overwrite or release its own
    // arrays before it has read them.
    auto self = make(entries, nullptr);
    self->set(self.get(), other.get(), 0.5, false);
    expectEqualDense(*self, d + 0.5 * dother, "set, a is this");
    auto selfB = make(entries, nullptr);
    selfB->set(other.get(), selfB.get(), 3.0, false);
    expectEqualDense(*selfB, dother + 3.0 * d, "set, b is this");
    auto twice = make(entries, nullptr);
    twice->set(twice.get(), twice.get(), 1.0, true);
    expectEqualDense(*twice, 2.0 * d, "set, a and b are this");
}

template <typename M>
class SparseMatrices : public ::testing::Test
{
};
using Instances = ::testing::Types<OvSparseMatrix<int, 1>, OvSparseMatrix<quint64, 0>>;
// Runs each typed test once per instance, which covers both index types and both values of the
// second template argument. It must come before the first TYPED_TEST of the suite.
TYPED_TEST_SUITE(SparseMatrices, Instances);

template <typename M>
std::unique_ptr<M> newMatrix(int n, const OvSparseMatrixOptions& options, const OvSolverMatrix* shareWith = nullptr)
{
    // The cast gives null both for no partner and for a partner of another type, and no layout is
    // shared then. The last argument is true for the type that is not compressed by rows;
    // ExactArraysOfATripletBuild checks the array ends for that case.
    return std::make_unique<M>(n, dynamic_cast<const M*>(shareWith), options, !M::Layout::compressedByRows);
}

} // namespace

TYPED_TEST(SparseMatrices, AgreeWithDenseReference)
{
    // The options cut a thread count to the manager's maximum, so it takes 8 here for the largest
    // scenario to run with 8 threads.
    OvThreadManager manager(nullptr, QVariant(8));
    unsigned seed = 1;
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(describe(s));
        const OvSparseMatrixOptions options = optionsFor(s);
        Factory make = [&](const std::vector<Entry>& entries, OvSolverMatrix* shareWith) {
            std::unique_ptr<OvSolverMatrix> m = newMatrix<TypeParam>(23, options, shareWith);
            // An empty list leaves the matrix unfilled, which checkAgainstDense uses for the
            // targets of set.
            if (!entries.empty())
                fillMatrix(*m, entries, s.threads, &manager);
            return m;
        };
        // A new seed for each scenario varies the entries, yet a failing scenario gets the same
        // entries again in the next run.
        checkAgainstDense(make, 23, seed++);
    }
}

TEST(OvArmadilloSparseSolverMatrix, AgreesWithDenseReference)
{
    OvThreadManager manager(nullptr, QVariant(8));
    for (int threads : {0, 1, 3, 8}) {
        SCOPED_TRACE(threads);
        OvSparseMatrixOptions options(armadilloMatrix);
        options.setNumThreads(threads);
        // The second parameter is ignored: this class is built without a partner, so set works
        // here on matrices made independently.
        Factory make = [&](const std::vector<Entry>& entries, OvSolverMatrix*) {
            std::unique_ptr<OvSolverMatrix> m = std::make_unique<OvArmadilloSparseSolverMatrix>(23, 23, options);
            if (!entries.empty())
                fillMatrix(*m, entries, threads, &manager);
            return m;
        };
        checkAgainstDense(make, 23, 100 + unsigned(threads));
    }
}

TYPED_TEST(SparseMatrices, ExactArraysOfATripletBuild)
{
    OvThreadManager manager(nullptr, QVariant(4));
    OvSparseMatrixOptions options(tripletList);
    options.setNumThreads(3);
    auto m = newMatrix<TypeParam>(3, options);
    ASSERT_TRUE(m->supportsBatchInsert());
    ASSERT_TRUE(m->beginBatchInsert(0));
    // Worker ids start at 1. Two workers add to (1, 2), giving 1.5 + 2.5 = 4.0, and (2, 1)
    // receives nothing but 0.0 and is therefore not stored, which leaves two entries.
    runOnWorkers(manager, 3, [&](int id) {
        if (id == 1)
            m->add(1, 2, 1.5);
        if (id == 2)
            m->add(0, 0, 1.0);
        if (id == 3) {
            m->add(1, 2, 2.5);
            m->add(2, 1, 0.0);
        }
    });
    ASSERT_TRUE(m->endBatchInsert(false));
    const auto* layout = m->layout();
    const bool rows = TypeParam::Layout::compressedByRows;
    const std::vector<long long> linePtr(layout->linePtr(), layout->linePtr() + 4);
    const std::vector<long long> indices(layout->indices(), layout->indices() + 2);
    // The line pointers are running counts. By rows the lines hold 1, 1 and 0 entries, giving 0,
    // 1, 2, 2; by columns they hold 1, 0 and 1, giving 0, 1, 1, 2. The indices are then the
    // columns 0 and 2, or the rows 0 and 1.
    EXPECT_EQ(linePtr, rows ? (std::vector<long long>{0, 1, 2, 2}) : (std::vector<long long>{0, 1, 1, 2}));
    EXPECT_EQ(indices, rows ? (std::vector<long long>{0, 2}) : (std::vector<long long>{0, 1}));
    EXPECT_EQ(m->values()[0], 1.0);
    EXPECT_EQ(m->values()[1], 4.0);
    // Each array has one element past its regular end: a fifth line pointer with all bits set, and
    // a third index and value that are zero. Armadillo relies on them when it walks the columns.
    if (!rows) {
        // Armadillo's compressed-column shape.
        EXPECT_EQ(quint64(layout->linePtr()[4]), ~0ull);
        EXPECT_EQ(quint64(layout->indices()[2]), 0u);
        EXPECT_EQ(m->values()[2], 0.0);
    }
}

TYPED_TEST(SparseMatrices, DiscardedBatchAndEmptyMatrix)
{
    auto m = newMatrix<TypeParam>(4, OvSparseMatrixOptions(tripletList));
    ASSERT_TRUE(m->beginBatchInsert(0));
    m->add(1, 1, 2.0);
    // Passing true throws the collected adds away and still reports success; reading a position
    // that is not stored gives 0.0.
    EXPECT_TRUE(m->endBatchInsert(true));
    EXPECT_EQ(m->layoutSize(), 0);
    EXPECT_EQ(m->at(1, 1), 0.0);
    EXPECT_FALSE(m->inLayout(1, 1));

    // A matrix without lines must go through the whole batch sequence and end with a layout object
    // that reports itself empty.
    auto empty = newMatrix<TypeParam>(0, OvSparseMatrixOptions(tripletList));
    ASSERT_TRUE(empty->beginBatchInsert(0));
    EXPECT_TRUE(empty->endBatchInsert(false));
    EXPECT_TRUE(empty->layout()->empty());

    auto layoutMode = newMatrix<TypeParam>(4, OvSparseMatrixOptions(hashLayout));
    EXPECT_FALSE(layoutMode->supportsBatchInsert());
    EXPECT_TRUE(layoutMode->emptyLayout());
    // Returns true although no batch is opened, so success here does not mean that adds are being
    // collected; inBatch tells the two cases apart. Parallel adds need a lock in this mode.
    EXPECT_TRUE(layoutMode->beginBatchInsert(0));
    EXPECT_FALSE(layoutMode->inBatch());
    EXPECT_EQ(layoutMode->supportedParallelAddMode(), OvSolverMatrix::lockedParallelAdd);
}

TYPED_TEST(SparseMatrices, FullThreeByThreeClearedAtOne)
{
    for (bool keepLayout : {true, false}) {
        auto m = newMatrix<TypeParam>(3, OvSparseMatrixOptions(tripletList));
        ASSERT_TRUE(m->beginBatchInsert(0));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m->add(r, c, 1.0 + r * 3 + c);
        ASSERT_TRUE(m->endBatchInsert(false));
        m->clearLineAndColumnSet({1}, true, keepLayout);
        // Keeping the layout leaves all 9 positions with zeros in row and column 1. Compacting
        // leaves the four corners and the diagonal element (1, 1), which makes 5.
        EXPECT_EQ(m->layoutSize(), keepLayout ? 9 : 5);
        const arma::mat expected{{1, 0, 3}, {0, 1, 0}, {7, 0, 9}};
        expectEqualDense(*m, expected, "cleared");
    }
}

TYPED_TEST(SparseMatrices, ReassemblyOverAPositionThatWasZero)
{
    // First assembly: (0, 1) gets only zeros, so it is not stored. The second
    // assembly adds there from 8 threads; the triplet list gathers again.
    OvThreadManager manager(nullptr, QVariant(8));
    OvSparseMatrixOptions options(tripletList);
    options.setNumThreads(8);
    auto m = newMatrix<TypeParam>(5, options);
    fillMatrix(*m, {{0, 0, 2.0}, {0, 1, 0.0}, {3, 4, 1.0}}, 1, nullptr);
    EXPECT_FALSE(m->inLayout(0, 1));
    m->clear(true);
    // In the triplet list workers may add without a lock, even to the same position, as all eight
    // do below.
    EXPECT_EQ(m->supportedParallelAddMode(), OvSolverMatrix::unlockedParallelAdd);
    ASSERT_TRUE(m->beginBatchInsert(0));
    runOnWorkers(manager, 8, [&](int) {
        for (int k = 0; k < 1000; ++k) {
            m->add(0, 1, 0.25);
            m->add(0, 0, 1.0);
        }
    });
    ASSERT_TRUE(m->endBatchInsert(false));
    // 8 workers * 1000 adds * 0.25 = 2000. The terms and partial sums are exact in binary, so the
    // order cannot matter and equality is the right check. (0, 0) gives 8000 and not 8002 because
    // clear removed the first assembly's 2.0.
    EXPECT_EQ(m->at(0, 1), 2000.0);
    EXPECT_EQ(m->at(0, 0), 8000.0);
    EXPECT_TRUE(m->inLayout(3, 4));  // the earlier pattern stays
    EXPECT_EQ(m->at(3, 4), 0.0);
    EXPECT_EQ(m->layoutSize(), 3);

    // A discarded batch leaves the stored values as they were.
    ASSERT_TRUE(m->beginBatchInsert(0));
    m->add(0, 0, 1.0);
    // (2, 2) is not in the layout, so the count of 3 after the discard shows that the batch left
    // no new position behind.
    m->add(2, 2, 1.0);
    EXPECT_TRUE(m->endBatchInsert(true));
    EXPECT_EQ(m->at(0, 0), 8000.0);
    EXPECT_EQ(m->layoutSize(), 3);
}

TYPED_TEST(SparseMatrices, AddsOutsideTheLayoutAreCountedNotWritten)
{
    auto m = newMatrix<TypeParam>(4, OvSparseMatrixOptions(vectorLayout));
    OvSparseMatrixLayoutBuilder* builder = m->layoutBuilder();
    // In this mode the positions come from the builder, in the order begin, addEntry, end, and
    // must be complete before values are added.
    ASSERT_TRUE(builder->begin(4, 2));
    builder->addEntry(0, 0);
    builder->addEntry(3, 3);
    ASSERT_TRUE(builder->end());
    // The reported total covers one add and one set that miss, so the line can be logged only
    // after both. The collected block therefore runs on through clear(true).
    const QStringList lines = collectLines([&] {
        m->add(0, 0, 1.0);
        m->add(1, 2, 5.0);
        m->set(2, 1, 5.0);
        m->add(3, 3, 2.0);
        m->clear(true);
    });
    EXPECT_TRUE(lines.join('\n').contains("2 values outside the sparse matrix layout were ignored."))
        << lines.join('\n').toStdString();
    EXPECT_EQ(m->layoutSize(), 2);
}

TYPED_TEST(SparseMatrices, FixedDofWithoutStoredDiagonal)
{
    for (auto mode : {tripletList, hashLayout}) {
        auto k = newMatrix<TypeParam>(4, OvSparseMatrixOptions(mode));
        // Made on k while k is still empty, so the two matrices are linked before either is
        // filled.
        auto shared = newMatrix<TypeParam>(4, OvSparseMatrixOptions(mode), k.get());
        const std::vector<Entry> entries{{0, 0, 4.0}, {0, 2, 1.0}, {2, 0, 1.0}, {2, 2, 3.0}, {1, 3, 2.0}, {3, 1, 2.0}};
        fillMatrix(*k, entries, 1, nullptr);
        fillMatrix(*shared, entries, 1, nullptr);
        ASSERT_FALSE(k->inLayout(1, 1));
        // The diagonal 1.0 needs a position that the layout does not have, so it grows from 6 to 7
        // even though the layout is to be kept. (1, 3) and (3, 1) stay stored as zeros.
        k->clearLineAndColumnSet({1}, true, true);
        arma::mat expected = denseOf(4, entries);
        expected.row(1).zeros();
        expected.col(1).zeros();
        expected(1, 1) = 1.0;
        expectEqualDense(*k, expected, "fixed dof");
        EXPECT_EQ(k->layoutSize(), 7);
        // A matrix on the old layout is untouched.
        expectEqualDense(*shared, denseOf(4, entries), "sharing matrix");
        EXPECT_EQ(shared->layoutSize(), mode == tripletList ? 6 : 6);
    }
}

TYPED_TEST(SparseMatrices, SharedLayoutSurvivesEnsureDiagonal)
{
    auto k = newMatrix<TypeParam>(3, OvSparseMatrixOptions(hashLayout));
    auto c = newMatrix<TypeParam>(3, OvSparseMatrixOptions(hashLayout), k.get());
    const std::vector<Entry> entries{{0, 1, 1.0}, {1, 0, 1.0}, {2, 2, 5.0}};
    fillMatrix(*k, entries, 1, nullptr);
    fillMatrix(*c, entries, 1, nullptr);
    k->ensureDiagonal();
    // (2, 2) is present already, so (0, 0) and (1, 1) are added: 3 + 2 = 5. The additions must go
    // to a layout of k's own, or c would get positions that its values do not cover.
    EXPECT_EQ(k->layoutSize(), 5);
    EXPECT_EQ(c->layoutSize(), 3);
    EXPECT_NE(k->layout(), c->layout());
    arma::mat expected = denseOf(3, entries);
    expected(0, 0) = expected(1, 1) = 1.0;
    expectEqualDense(*k, expected, "K");
    expectEqualDense(*c, denseOf(3, entries), "C");
}

TYPED_TEST(SparseMatrices, SameCountIsNoProofOfOneLayout)
{
    // Two triplet-list matrices with equally many positions on different patterns.
    auto c = newMatrix<TypeParam>(3, OvSparseMatrixOptions(tripletList));
    auto k = newMatrix<TypeParam>(3, OvSparseMatrixOptions(tripletList));
    const std::vector<Entry> ce{{0, 0, 1.0}, {1, 2, 2.0}, {2, 1, 3.0}};
    const std::vector<Entry> ke{{0, 1, 4.0}, {1, 1, 5.0}, {2, 2, 6.0}};
    fillMatrix(*c, ce, 1, nullptr);
    fillMatrix(*k, ke, 1, nullptr);
    ASSERT_EQ(c->layoutSize(), k->layoutSize());
    // The flag claims one layout although the patterns differ. Combining the value arrays element
    // by element would add k's 4.0 at (0, 1) to c's 1.0 at (0, 0), so set has to compare the
    // patterns itself.
    c->set(c.get(), k.get(), 0.5, true);
    expectEqualDense(*c, denseOf(3, ce) + 0.5 * denseOf(3, ke), "different patterns");

    auto m = newMatrix<TypeParam>(3, OvSparseMatrixOptions(tripletList));
    std::vector<Entry> me = ke;
    for (Entry& e : me)
        e.value *= -2.0;
    fillMatrix(*m, me, 1, nullptr);
    const auto* layoutBefore = k->layout();
    // m was filled separately but has k's pattern, so here the claim holds. The result is half of
    // k, for example 4.0 + 0.25 * -8.0 = 2.0.
    k->set(k.get(), m.get(), 0.25, true);
    EXPECT_EQ(k->layout(), layoutBefore);  // combined in place, no rebuild
    expectEqualDense(*k, denseOf(3, ke) + 0.25 * denseOf(3, me), "equal patterns");
}

TYPED_TEST(SparseMatrices, MatAddStaysWithinTheWorkerSlots)
{
    // Room for one worker, while the -2 below can stand for more OpenMP threads than that. matAdd
    // must not use more per-worker storage than exists.
    OvThreadManager manager(nullptr, QVariant(1));
    OvSparseMatrixOptions options(tripletList);
    options.setNumThreads(-2);  // kept: counts as the OpenMP maximum
    ASSERT_EQ(options.numThreads(), -2);
    auto m = newMatrix<TypeParam>(40, options);
    const std::vector<Entry> entries = randomEntries(40, 300, 77);
    fillMatrix(*m, entries, 1, nullptr);
    // 40 evenly spaced points from -1 to 1 skip zero, and b is positive, so the outer product is
    // nonzero in all 1600 positions and the sparse pattern has to fill up.
    const arma::vec a = arma::linspace(-1.0, 1.0, 40);
    const arma::vec b = arma::linspace(0.5, 2.0, 40);
    m->matAdd(a, b, 0.0);
    arma::mat expected = denseOf(40, entries) + a * b.t();
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c)
            ASSERT_NEAR(m->at(r, c), expected(r, c), 1e-13);
}

TYPED_TEST(SparseMatrices, LaplacianSolvedFromEveryMode)
{
    // 5-point Laplacian on an m x m grid with u = x + y on the boundary; the
    // discrete solution is x + y exactly.
    const int g = 12;
    const int n = g * g;
    OvThreadManager manager(nullptr, QVariant(4));
    for (auto mode : {tripletList, hashLayout, vectorLayout}) {
        SCOPED_TRACE(int(mode));
        OvSparseMatrixOptions options(mode);
        options.setNumThreads(4);
        auto k = newMatrix<TypeParam>(n, options);
        std::vector<Entry> entries;
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j) {
                const int p = i * g + j;
                // At an inner point 4 * (x + y) minus the four neighbours is zero, so the
                // right-hand side starts at zero and gets its values from the boundary alone.
                entries.push_back({p, p, 4.0});
                if (i > 0) entries.push_back({p, p - g, -1.0});
                if (i < g - 1) entries.push_back({p, p + g, -1.0});
                if (j > 0) entries.push_back({p, p - 1, -1.0});
                if (j < g - 1) entries.push_back({p, p + 1, -1.0});
            }
        fillMatrix(*k, entries, 4, &manager);
        arma::vec rhs(n, arma::fill::zeros), exact(n);
        QList<int> fixed;
        std::vector<char> isFixed(n, 0);
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j) {
                exact[i * g + j] = double(i + j);
                if (i == 0 || j == 0 || i == g - 1 || j == g - 1) {
                    fixed.append(i * g + j);
                    isFixed[i * g + j] = 1;
                }
            }
        // Moves the known boundary values to the right-hand side, leaving the fixed rows out. It
        // must run before the columns are cleared, which erases the coefficients used here. Point
        // (1, 1) receives 1 + 1 = 2 from its two boundary neighbours, and indeed 4 * 2 - 3 - 3 =
        // 2.
        for (int p : fixed)
            k->columnMulAdd(p, rhs, -exact[p], reinterpret_cast<const bool*>(isFixed.data()));
        // The triplet-list matrix is compacted and the layout modes keep their zeros, so the solve
        // covers both results of the call.
        k->clearLineAndColumnSet(fixed, true, mode != tripletList);
        // Each fixed row is now a lone 1.0 on the diagonal, so the prescribed value itself is its
        // right-hand side.
        for (int p : fixed)
            rhs[p] = exact[p];
        arma::sp_mat a(n, n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (k->inLayout(r, c))
                    a(r, c) = k->at(r, c);
        arma::vec u;
        ASSERT_TRUE(arma::spsolve(u, a, rhs));
        EXPECT_LT(arma::abs(u - exact).max(), 1e-10);
        arma::vec check;
        // An independent check of the product: the exact solution times the reduced matrix must
        // give the right-hand side. The empty vector is sized by mul.
        k->mul(exact, check);
        EXPECT_LT(arma::abs(check - rhs).max(), 1e-12);
    }
}

TEST(OvSparseMatrixBatch, TripletRepeatsGiveTheSameBitsInAnyOrderAndFromAnyThreads)
{
    // Summed in the order given, these four give 1, 0 or 2: the repeats of
    // an entry must not be summed in the order the workers added them.
    const double terms[] = {1e16, 1.0, -1e16, 1.0};
    OvThreadManager manager(nullptr, QVariant(4));
    const struct
    {
        const char* kind;
        std::function<std::unique_ptr<OvSolverMatrix>()> make;
    } kinds[] = {
        {"triplets", [] { return std::make_unique<OvSparseMatrix<int, 1>>(3, nullptr, OvSparseMatrixOptions(tripletList), false); }},
        {"triplets, low memory", [] {
             OvSparseMatrixOptions options(tripletList);
             options.setLowMemory(true);
             return std::make_unique<OvSparseMatrix<int, 1>>(3, nullptr, options, false);
         }},
    };
    for (const auto& kind : kinds) {
        std::vector<double> sums;
        // 0 adds the terms as listed, 1 adds them in reverse, and 2 gives one term to each of four
        // workers, whose timing is not controlled.
        for (const int order : {0, 1, 2}) {
            auto m = kind.make();
            ASSERT_TRUE(m->beginBatchInsert(0));
            if (order == 2)
                runOnWorkers(manager, 4, [&](int id) { m->add(1, 2, terms[id - 1]); });
            else
                for (int k = 0; k < 4; ++k)
                    m->add(1, 2, terms[order == 0 ? k : 3 - k]);
            m->add(0, 0, 5.0);
            ASSERT_TRUE(m->endBatchInsert(false)) << kind.kind;
            // One add, read back: exact.
            EXPECT_EQ(m->at(0, 0), 5.0) << kind.kind;
            sums.push_back(m->at(1, 2));
        }
        // Compares the bytes because == would accept 0.0 and -0.0 as equal. Which sum comes out is
        // left open; it just has to be the same in all three runs.
        EXPECT_EQ(std::memcmp(&sums[0], &sums[1], sizeof(double)), 0) << kind.kind << ": " << sums[0] << " " << sums[1];
        EXPECT_EQ(std::memcmp(&sums[0], &sums[2], sizeof(double)), 0) << kind.kind << ": " << sums[0] << " " << sums[2];
    }
}

TEST(OvSparseMatrixBatch, ArmadilloRepeatsAreSummedPhaseByPhaseWhicheverThreadsAddThem)
{
    // Summed in this order the four give exactly 1; reversed, 0.
    const double terms[] = {1e16, 1.0, -1e16, 1.0};
    OvThreadManager manager(nullptr, QVariant(4));
    auto make = [] { return std::make_unique<OvArmadilloSparseSolverMatrix>(3, 3, OvSparseMatrixOptions(armadilloMatrix)); };
    // On the calling thread, in the order of the adds.
    auto sequential = make();
    ASSERT_TRUE(sequential->beginBatchInsert(0));
    for (const double t : terms)
        sequential->add(1, 2, t);
    ASSERT_TRUE(sequential->endBatchInsert(false));
    // Each partial sum of these integers rounds to a double, so the order
    // alone gives 1, 0 or 2: a quarter tells the orders apart.
    EXPECT_NEAR(sequential->at(1, 2), 1.0, 0.25);
    // Term k added by worker 4 - k in phase k, beside the other workers'
    // adds to entries of their own: the phases decide, not the workers.
    auto phased = make();
    ASSERT_TRUE(phased->beginBatchInsert(0));
    // Worker 4 adds the first term and worker 1 the last, so summing by worker id would reverse
    // the terms and give 0 where the phases give 1.
    for (int k = 0; k < 4; ++k) {
        runOnWorkers(manager, 4, [&](int id) {
            if (id == 4 - k)
                phased->add(1, 2, terms[k]);
            else
                phased->add(id % 3, 0, 1.0);
        });
        // Called between two runs of the workers, so that the adds of phase k are summed before
        // those of phase k + 1.
        phased->endAddPhase();
    }
    ASSERT_TRUE(phased->endBatchInsert(false));
    EXPECT_NEAR(phased->at(1, 2), 1.0, 0.25);
    // Twelve adds of 1.0, counted: exact.
    EXPECT_EQ(phased->at(0, 0) + phased->at(1, 0) + phased->at(2, 0), 12.0);
    // In one phase the workers follow each other by id: worker 1's add first.
    auto unphased = make();
    ASSERT_TRUE(unphased->beginBatchInsert(0));
    // Worker 1 adds terms[3] and worker 4 adds terms[0]. No endAddPhase is called, so the whole
    // batch is one phase and endBatchInsert alone completes it.
    runOnWorkers(manager, 4, [&](int id) { unphased->add(1, 2, terms[4 - id]); });
    ASSERT_TRUE(unphased->endBatchInsert(false));
    // The reversed order's result (see above).
    EXPECT_NEAR(unphased->at(1, 2), 0.0, 0.25);
}
