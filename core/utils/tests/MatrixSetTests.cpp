/*
 * Checks sets of matrices and vectors that share one memory block, sized ahead for the largest
 * element. After init, prepareSet gives the held types views of the element's size and clears
 * their marks; useMatrix and useVector then hand one out, zeroed and marked on request. A type
 * number is not a position: types 0 and 2 may sit at positions 0 and 1. With a thread manager,
 * threads work on copies of their own. The replaced allocation functions count calls across the
 * whole program.
 */
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"
#include "utils/OvMatrixSet.h"
#include "utils/OvVectorSet.h"

#include <qtaux/QtHardwareInfo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <thread>

// Counting replacements of the global allocation functions: preparing a set
// for an element must not allocate. (Armadillo's own buffers come from
// posix_memalign; the views are checked to point into the set's block.)
namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n)
{
    ++g_allocations;
    // This form of new must not return null, even for zero bytes, whereas malloc(0) may; hence the
    // 1.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
// The replaced new takes its memory from malloc, so the matching forms of delete have to be
// replaced too and end in free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

const QStringList kNames{QStringLiteral("K matrix"), QStringLiteral("C matrix"), QStringLiteral("M matrix")};

// Strict views keep their memory (Armadillo's mem_state 2).
bool isView(const arma::Mat<double>& m) { return m.mem_state == 2; }

// Wraps a lambda as a task. What the lambda captures by reference must live until runTasks
// returns.
class FnTask : public OvThreadTask
{
public:
    explicit FnTask(std::function<OvThreadTaskResult(const OvThread*)> fn) : _fn(std::move(fn)) {}
    OvThreadTaskResult run(const OvThread* t) override { return _fn(t); }

private:
    std::function<OvThreadTaskResult(const OvThread*)> _fn;
};

std::unique_ptr<OvThreadManager> manager(int maxThreads)
{
    QtHardwareInfo hw;
    hw.numLogicalProcessors = 8;
    return std::make_unique<OvThreadManager>(&hw, QVariant(maxThreads));
}

}  // namespace

TEST(MatrixSetTypes, HeldTypesAndPositions)
{
    OvMatrixSet set(3, kNames);
    // The arguments are the capacity, the number of types and the types themselves. Type 2 thus
    // sits at position 1, while type 1 has position -1 and an empty matrix.
    ASSERT_TRUE(set.init(4, 2, 0, 2));
    EXPECT_EQ(set.numMatrices(), 2);
    EXPECT_EQ(set.index(2), 1);
    EXPECT_EQ(set.index(1), -1);
    EXPECT_EQ(set.typeFromIndex(1), 2);
    EXPECT_FALSE(set.containsType(1));
    EXPECT_EQ(set.matrix(1).n_elem, 0u);
    EXPECT_EQ(set.numEnabledTypes(), 2);
    EXPECT_EQ(set.typeName(2), QStringLiteral("M matrix"));
    EXPECT_TRUE(set.typeName(3).isEmpty());

    set.prepareSet(4);
    set.setTypeEnabled(2, false);
    EXPECT_FALSE(set.containsType(2));
    EXPECT_EQ(set.numEnabledTypes(), 1);
    // A disabled type can still be asked for: it yields an empty matrix and leaves no mark. It
    // keeps its position, so index 1 can still be queried.
    EXPECT_EQ(set.useMatrix(2, true, false).n_elem, 0u);
    EXPECT_FALSE(set.filledFromIndex(1));
    set.setTypeEnabled(2, true);
    set.setTypeEnabled(2, true);
    EXPECT_EQ(set.numEnabledTypes(), 2);
    EXPECT_EQ(set.matrix(2).n_rows, 4u);

    set.clear();
    EXPECT_EQ(set.numMatrices(), 0);
    EXPECT_EQ(set.numEnabledTypes(), 0);
    EXPECT_EQ(set.capacity(), 0);
    EXPECT_EQ(set.typeName(0), QStringLiteral("K matrix"));
}

TEST(MatrixSetSizes, PreparingNeverAllocates)
{
    OvMatrixSet set(3, kNames);
    ASSERT_TRUE(set.init(12, 3, 0, 1, 2));
    ASSERT_TRUE(set.adjustSizes(8));
    EXPECT_EQ(set.capacity(), 12);

    // The checks up to the second comparison lie inside the counted span. A passing one allocates
    // nothing, but a failing one builds a message and can make the count differ as well.
    const long before = g_allocations.load();
    set.prepareSet(6);
    for (int t = 0; t < 3; ++t) {
        arma::Mat<double>& m = set.useMatrix(t, true, false);
        EXPECT_EQ(m.n_rows, 6u);
        EXPECT_EQ(m.n_cols, 6u);
        EXPECT_TRUE(isView(m));
        // Slot t of the block starts t x 12 x 12 doubles after slot 0.
        EXPECT_EQ(m.memptr() - set.matrix(0).memptr(), t * 144);
    }
    set.prepareSet(6);
    EXPECT_EQ(g_allocations.load(), before);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(set.filledFromIndex(i));
    EXPECT_EQ(set.matrix(1).n_rows, 6u);
    // The block is 64-byte aligned.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(set.matrix(0).memptr()) % 64, 0u);
}

TEST(MatrixSetSizes, UseZeroesAndMarks)
{
    OvMatrixSet set(3, kNames);
    ASSERT_TRUE(set.init(4, 2, 0, 1));
    set.prepareSet(3);
    // Nothing is filled yet, and an empty selection does not count as symmetric.
    EXPECT_FALSE(set.filledSymmetric());
    set.matrix(0).fill(7.0);
    // prepareSet keeps the values; useMatrix with use clears them.
    set.prepareSet(3);
    EXPECT_EQ(set.matrixFromIndex(0)(2, 2), 7.0);
    arma::Mat<double>& k = set.useMatrix(0, true, true);
    EXPECT_TRUE(arma::all(arma::vectorise(k) == 0.0));
    EXPECT_TRUE(set.filled(0));
    EXPECT_TRUE(set.symmetric(0));
    EXPECT_TRUE(set.symmetricFromIndex(0));
    EXPECT_TRUE(set.filledSymmetric());
    set.useMatrix(1, true, false);
    EXPECT_FALSE(set.filledSymmetric());

    set.prepareSet(3);
    set.matrix(1).fill(2.0);
    set.useMatrix(1);  // marks, leaves the contents
    EXPECT_TRUE(set.filled(1));
    EXPECT_FALSE(set.symmetric(1));
    EXPECT_EQ(set.matrix(1)(0, 0), 2.0);
    // Passing false for use leaves the matrix unmarked, unlike the call above with the type alone.
    set.useMatrix(0, false, true);
    EXPECT_FALSE(set.filled(0));
}

TEST(MatrixSetSizes, DetachAndReattach)
{
    OvMatrixSet set(3, kNames);
    ASSERT_TRUE(set.init(6, 2, 0, 2));
    set.prepareSet(5);
    // -1 takes the views off the block, and the matrices then manage their own memory. A strict
    // view could not take the size 9 x 9 below, as Armadillo refuses to resize it.
    set.prepareSet(-1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(set.matrixFromIndex(i).n_rows, 0u);
        EXPECT_EQ(set.matrixFromIndex(i).n_cols, 0u);
    }
    set.matrix(2).set_size(9, 9);  // own mode: freely sized
    EXPECT_EQ(set.matrix(2).n_rows, 9u);
    set.prepareSet(4);
    EXPECT_EQ(set.matrix(0).n_rows, 4u);
    EXPECT_EQ(set.matrix(2).n_cols, 4u);
    EXPECT_TRUE(isView(set.matrix(2)));
    // Type 2 is at position 1, so it starts one slot of 6 x 6 = 36 doubles after type 0, whatever
    // the current size.
    EXPECT_EQ(set.matrix(2).memptr() - set.matrix(0).memptr(), 36);
}

TEST(MatrixSetSizes, FailedGrowthResetsTheCapacity)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on an impossible allocation";
#else
    OvMatrixSet set(3, kNames);
    ASSERT_TRUE(set.init(4, 2, 0, 1));
    // Two matrices of 2^24 x 2^24 doubles need 2^52 bytes, more than can be had. The old block is
    // gone after the failure, so the next request alone decides the capacity: 3, not the former 4.
    EXPECT_FALSE(set.adjustSizes(1 << 24));
    EXPECT_EQ(set.capacity(), 0);
    EXPECT_EQ(set.matrixFromIndex(0).n_elem, 0u);  // nothing views the released block
    ASSERT_TRUE(set.adjustSizes(3));
    EXPECT_EQ(set.capacity(), 3);
    set.prepareSet(3);
    EXPECT_EQ(set.matrix(1).n_rows, 3u);
#endif
}

TEST(VectorSet, SizesAndFlags)
{
    OvVectorSet set(2, {QStringLiteral("force vector"), QStringLiteral("int. forces vector")});
    // The block follows the order of the types given: type 1 comes first, so vector(0) starts 10
    // doubles after vector(1).
    ASSERT_TRUE(set.init(10, 2, 1, 0));
    EXPECT_EQ(set.numVectors(), 2);
    EXPECT_EQ(set.typeFromIndex(0), 1);
    const long before = g_allocations.load();
    set.prepareSet(6);
    EXPECT_EQ(g_allocations.load(), before);
    EXPECT_EQ(set.vector(0).n_rows, 6u);
    EXPECT_EQ(set.vector(0).n_cols, 1u);
    EXPECT_EQ(set.vector(0).memptr() - set.vector(1).memptr(), 10);
    set.vector(1).fill(3.0);
    arma::Col<double>& f = set.useVector(1, true);
    EXPECT_EQ(arma::accu(f), 0.0);
    EXPECT_TRUE(set.filled(1));
    EXPECT_TRUE(set.filledFromIndex(0));
    EXPECT_FALSE(set.filled(0));
    set.prepareSet(-1);
    EXPECT_EQ(set.vector(0).n_rows, 0u);
    EXPECT_EQ(set.vector(0).n_cols, 1u);
}

TEST(MatrixSetThreads, OneCopyPerThread)
{
    {
        OvMatrixSet alone(3, kNames);
        EXPECT_EQ(alone.numCopies(), 1);
    }
    auto tm = manager(8);
    OvMatrixSet set(3, kNames);
    // Eight pool threads plus the main thread; without a manager, as above, one copy is enough.
    EXPECT_EQ(set.numCopies(), 9);
}

TEST(MatrixSetThreads, ThreadsFillTheirOwnCopies)
{
    auto tm = manager(8);
    OvMatrixSet set(3, kNames);
    ASSERT_TRUE(set.init(8, 2, 0, 1));
    set.setTypeEnabled(1, false);
    std::atomic<int> arrived{0};
    std::atomic<int> good{0};
    for (int w = 1; w <= 8; ++w)
        tm->addTask(new FnTask([&](const OvThread* t) {
                        const int id = t->id();
                        // Neighbouring threads use different sizes: ids 1, 2 and 3 prepare 5, 6
                        // and 4, all within the capacity 8. A shared matrix would show up as a
                        // wrong size or value.
                        set.prepareSet(id % 3 + 4);
                        set.useMatrix(0, true, id % 2 == 0).fill(id);
                        // A type the solver did not ask for: the write stays
                        // in this thread's copy.
                        arma::Mat<double>& spare = set.useMatrix(1, true, false);
                        spare.set_size(5, 5);
                        spare.fill(-id);
                        ++arrived;
                        // Nobody checks before all eight have written, so a write into another
                        // thread's copy would be seen. This needs eight tasks running at once; a
                        // pending cancel ends the wait, so a stopped run does not hang here.
                        while (arrived.load() < 8 && !t->cancelPending())
                            std::this_thread::yield();
                        const arma::Mat<double>& k = set.matrixFromIndex(0);
                        const bool ok = k.n_rows == unsigned(id % 3 + 4) && arma::all(arma::vectorise(k) == id) &&
                                        set.filledFromIndex(0) && set.symmetric(0) == (id % 2 == 0) &&
                                        !set.filledFromIndex(1) && arma::all(arma::vectorise(spare) == -id);
                        // Preparing again empties the matrix of the disabled type and clears the
                        // marks, so spare had to be checked before.
                        set.prepareSet(4);
                        if (ok && set.matrix(1).n_elem == 0 && !set.filledFromIndex(0))
                            ++good;
                        return OvTaskSuccess;
                    }),
                    w);
    ASSERT_EQ(tm->runTasks(8), OvTaskSuccess);
    EXPECT_EQ(good.load(), 8);
    EXPECT_EQ(set.matrix(1).n_elem, 0u);  // the main thread's copy is untouched
}
