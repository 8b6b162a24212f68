#pragma once
// A multifrontal numeric Cholesky factorisation into CHOLMOD's supernodal
// symbolic factor, so that CHOLMOD's solves take it unchanged. CHOLMOD's
// own factorisation works through the supernodes one after another and is
// parallel only inside each supernode's BLAS calls; this one gives the
// independent subtrees of the supernodal elimination tree to separate
// threads and then factorises the top supernodes, the large separators, a
// level of independent ones at a time, their fronts in tiles over the same
// threads. One thread runs the same fronts in a postorder of least memory,
// their updates in one stack; several threads may follow that order too,
// which holds fewer updates. Every BLAS call runs on the thread that makes
// it. The split of the tree, the tiles and the order of every sum are the
// matrix's alone: the factor has the same bits on any number of threads.

#include "OvpSupernodalTree.h"

#include <suitesparse/cholmod.h>

#include <utility>
#include <vector>

class OvpBlasThreads;

class OvpSupernodalCholesky
{
public:
    using Index = SuiteSparse_long;
    enum Result { Factorised, NotPositiveDefinite, OutOfMemory };
    // How several threads go through the tree: the bins of subtrees side by
    // side, then a level of independent top fronts at a time; or in the
    // sequence of one thread, the subtrees before each top front side by
    // side, then that front, which holds about the updates one thread
    // holds. One thread runs the sequence either way; the bits are the
    // same.
    enum Schedule { Levels, Sequence };

    // Bins and levels take a level's top fronts in groups of at least
    // groupFlops operations a thread (four of the thread rule's grains),
    // their children's updates folded before each group.
    static constexpr double groupFlopsPerThread = 2e9;

    // The schedule over the supernodes of L (a supernodal symbolic factor of
    // cholmod_l_analyze); entries: of the triangle of A that it copies (0:
    // A read in place).
    OvpSupernodalCholesky(const cholmod_factor& L, size_t entries, double groupFlops = groupFlopsPerThread);

    // Bytes the update matrices and the work arrays hold at most on the
    // given threads, beside the factor.
    double peakBytes(int threads, Schedule schedule = Levels) const;
    // The supernodes in the order one thread runs them: a postorder whose
    // children go by the peak of their subtree's updates less their own
    // update, largest first, so that the stack of updates stays lowest.
    const std::vector<Index>& sequence() const { return _sequence; }
    // The bins of independent subtrees.
    size_t subtrees() const { return _tree.subtrees.size(); }

    // Factorises A (CHOLMOD's upper triangle form, stype 1, the matrix that
    // L was analysed for) into L on the given threads, giving L its values.
    // blas is the caller's BLAS scope: held at one thread meanwhile, then
    // left at threads. On NotPositiveDefinite L->minor is the first column
    // found not positive.
    Result factorize(const cholmod_sparse& A, cholmod_factor& L, cholmod_common& c, OvpBlasThreads& blas,
                     int threads, Schedule schedule = Levels) const;
    // The same from A in compressed columns with both triangles stored
    // (L.n columns), read in place: no copy of A beside the factor. The
    // value of an entry is the one its column stores.
    struct Assembled {
        const unsigned long long *colPtr = nullptr, *rows = nullptr;
        const double* values = nullptr;
    };
    Result factorize(const Assembled& A, cholmod_factor& L, cholmod_common& c, OvpBlasThreads& blas, int threads,
                     Schedule schedule = Levels) const;

private:
    Result factorize(const cholmod_sparse* upper, const Assembled* both, cholmod_factor& L, cholmod_common& c,
                     OvpBlasThreads& blas, int threads, Schedule schedule) const;

    OvpSupernodalTree _tree;                 // split by the operations of the fronts
    std::vector<std::vector<Index>> _levels;  // the top supernodes by level, each above its children's, ascending
    std::vector<Index> _sequence;
    // Each supernode's children in the order their updates are assembled,
    // the sequence's (as _tree.children).
    std::vector<Index> _childOrder;
    // One thread's stack: the end of each update, and what each end reaches
    // from each step of the sequence on.
    std::vector<char> _side;
    std::vector<std::pair<size_t, size_t>> _reach;
    std::vector<std::vector<Index>> _bins;  // the tree's bins, each in the order of the sequence
    // The sequence for several threads: the whole subtrees that come before
    // each top front (largest first, each on one thread), then the front
    // (-1 after the last); the bytes the subtrees' updates hold once done,
    // what each one's stack holds at most beside that (largest first), and the
    // front's update and the children's it frees.
    struct Segment {
        std::vector<std::vector<Index>> subtrees;
        Index top = -1;
        double rootBytes = 0.0, topUpdate = 0.0, topRelease = 0.0;
        std::vector<double> excess;
    };
    std::vector<Segment> _segments;
    // The peak without the subtrees' own, what each bin's stack holds at
    // most beside its last updates (largest first), the peak of the
    // sequence on one thread, and the bytes of a thread's and of all
    // threads' arrays.
    double _basePeak = 0.0, _subtreeBase = 0.0, _sequentialPeak = 0.0;
    std::vector<double> _excess;
    size_t _threadStack = 0;  // values of each thread's stack on several threads
    double _threadBytes = 0.0, _sharedBytes = 0.0;
    double _groupFlops;
};
