#pragma once
// A supernodal Cholesky factorisation through CHOLMOD for the systems the
// assembler marks symmetric: CHOLMOD's analysis, then CHOLMOD's
// factorisation where every thread setting gives one thread, else on any
// number of threads the multifrontal factorisation of OvpSupernodalCholesky
// into CHOLMOD's factor, the same bits on every count; the solves are
// OvpSupernodalSolve's (SuperLU's LU runs on one). Whatever it cannot take (values not symmetric, not
// positive definite, ill-conditioned, any CHOLMOD failure) it reports, and
// the caller solves the system by LU, which keeps its own reports.
// It keeps the analysis while the pattern it was made of is the same and
// the factor while the matrix is (a digest of its pattern and values): the
// same matrix solved again, as a nonlinear solver's iteration solves it for
// two right-hand sides, costs one solve.

#include "utils/OvAvailableMemory.h"

#include <QtGlobal>

#include <memory>
#include <mutex>

class OvpCholmodSolver
{
public:
    enum Result {
        Solved,
        NotSymmetric,         // a pair of entries differs by more than rounding
        NotPositiveDefinite,  // a diagonal entry or a pivot not positive
        IllConditioned,       // reciprocal condition number below the working precision
        Failed                // out of memory, or any other CHOLMOD error
    };

    struct Outcome {
        Result result = Failed;
        double rcond = 0.0;          // of the Jacobi-scaled matrix, estimated in the 1-norm
        long long factorEntries = 0;  // entries of L
        double flops = 0.0;          // of the numeric factorisation, from the analysis
        int blasThreads = 1;         // the factorisation ran on
        bool blockOrdering = false;  // ordered on the graph of the equations' blocks (nodes)
        // Bins of subtrees of the elimination tree factorised side by side
        // (0: CHOLMOD's factorisation, one supernode at a time: below the
        // multifrontal operations, or where the multifrontal arrays do not
        // fit).
        int subtrees = 0;
        // Several threads went through the tree in one thread's sequence
        // (the subtrees before each top front side by side, then the
        // front): the bins and levels did not fit.
        bool frontsInSequence = false;
        // Bytes the factorisation and the solves hold at most beside the
        // factor, as the memory rule counts them.
        double workBytes = 0.0;
        // Wall seconds of the ordering and symbolic factorisation, of the
        // numeric factorisation, and of the condition estimate and the solve.
        double analysisSeconds = 0.0, factorSeconds = 0.0, solveSeconds = 0.0;
        // Whether this solve analysed and factorised, or took the kept
        // analysis or factor (then its seconds are 0).
        bool analysed = false, factorised = false;
    };

    // memory: the files the memory rule reads (empty: the real ones).
    explicit OvpCholmodSolver(OvAvailableMemory::Reader memory = {});
    ~OvpCholmodSolver();
    OvpCholmodSolver(const OvpCholmodSolver&) = delete;
    OvpCholmodSolver& operator=(const OvpCholmodSolver&) = delete;

    // The floating-point operations of the factorisation per thread: from
    // two of them (1e9 operations: the hex8 cube from 13^3 cells) the
    // multifrontal factorisation on two threads beats CHOLMOD's on one, and
    // on four twice so at 14^3; below, the team costs more than it gives.
    static constexpr double flopsPerBlasThread = 5e8;
    // The BLAS threads of a factorisation of that many operations, at most
    // limit: 1 below two grains, and no more than the processors idle now.
    static int factorThreads(double flops, int limit);
    // The operations that pay for a byte the bins and levels hold beyond
    // the sequence of one thread. The hex8 cube at n = 20 (1.3e10
    // operations, 73 MB more, 178 a byte) keeps them: through the sequence
    // its eight threads took twice the time (0.23 s against 0.12); at
    // n = 40 (7.7e11, 822 MB more) they are 1.5-2 s faster.
    static constexpr double opsPerWorkspaceByte = 100.0;
    // Where the bins and levels do not pay, the operations from which the
    // rule's threads go through the sequence, below which one thread runs
    // it as fast: the cube at n = 16 (3.4e9) took 0.23-0.25 s on six
    // threads against 0.20-0.23 on one, n = 17 (4.8e9) 0.30 s either way,
    // n = 20 (1.3e10) 0.23 s on eight against 0.38 on one.
    static constexpr double sequenceFlops = 1e10;

    // Solves the n x n system (compressed columns as OvpSuperLUSolver takes
    // them, both triangles stored) into x, on blasThreads threads (0:
    // factorThreads of its operations, at most the worker threads and the
    // physical cores; fewer where the multifrontal arrays of more do not
    // fit in memory); x is written only when solved, rhs is not changed. From
    // multifrontalFlops operations of the factorisation, or on more than
    // one thread, the multifrontal factorisation, on one thread too (below,
    // CHOLMOD's). The same matrix again (pattern and every value's bits)
    // takes the kept factor and condition estimate, the same pattern the
    // kept analysis; a solution has the same bits either way. One solve at
    // a time. Throws std::bad_alloc when its work arrays do not fit in memory.
    Outcome solve(long long n, const unsigned long long* colPtr, const unsigned long long* rows,
                  const double* values, const double* rhs, double* x, int blasThreads,
                  double multifrontalFlops = 2.0 * flopsPerBlasThread);

    // Gives back the kept factor and the digest it is recognised by, and
    // unless keepAnalysis the analysis too (then nothing is kept).
    void release(bool keepAnalysis);
    // Bytes kept between solves: the factor with its scaling, and the analysis.
    quint64 keptBytes() const;
    // Whether a factor is kept for the next solve of the same matrix.
    bool factorKept() const;
    // The stored entries of the matrix whose factor is kept (0: none).
    quint64 keptEntries() const;
    // The files the memory rule reads from now on (empty: the real ones).
    void setMemoryReader(OvAvailableMemory::Reader memory);

private:
    struct Kept;
    // The kept factor given back on another solver's word;
    // false while a solve or a release of this one holds it.
    bool giveBackFactor();
    // The system of the last solve and its analysis, and its factor where
    // that factorisation succeeded; null after a refusal.
    std::unique_ptr<Kept> _kept;
    mutable std::mutex _mutex;
    OvAvailableMemory::Reader _memory;
};
