#pragma once
// SuperLU's expert driver dgssvx called directly on a compressed-column
// system, so that it can take a column ordering of our own: a nested
// dissection of A + A^T from METIS when the structure is (nearly) symmetric (the
// assembled stiffness of every element physics), COLAMD otherwise. Kept apart
// from Armadillo, whose headers declare SuperLU's types in a namespace of
// their own.
// It keeps the factor of the last solve while the matrix is the same: a
// nonlinear solver's iteration solves it for two right-hand sides, and the
// second costs the triangular solves alone.

#include <QtGlobal>

#include <memory>
#include <mutex>

class OvpSuperLUSolver
{
public:
    enum Ordering {
        Automatic,         // nested dissection for a nearly symmetric structure, else COLAMD
        Colamd,            // SuperLU's COLAMD
        NestedDissection,  // METIS on A + A^T
        MinimumDegree      // SuperLU's minimum degree on A + A^T, where METIS refuses
    };

    struct Settings {
        Ordering ordering = Automatic;
        bool symmetricMode = false;   // SuperLU's symmetric mode (diagonal pivots preferred)
        double pivotThreshold = 1.0;  // 1.0 is partial pivoting
    };

    struct Outcome {
        // dgssvx's info: 0 solved, 1..n zero pivot in that column, n + 1
        // singular to working precision, above n + 1 out of memory (bytes + n),
        // negative a bad argument.
        int info = 0;
        Ordering ordering = Colamd;  // the one used
        double rcond = 0.0;
        long long factorEntries = 0;  // entries of L + U (the diagonal once)
        // Whether this solve ordered and factorised the system, or took the
        // factor kept from the last (neither: no equation, or the kept
        // factor alone was asked and did not hold; then x is no solution).
        bool factorised = false, kept = false;
        double keptSolveSeconds = 0.0;  // wall seconds of the solve by the kept factor
    };

    OvpSuperLUSolver();
    ~OvpSuperLUSolver();
    OvpSuperLUSolver(const OvpSuperLUSolver&) = delete;
    OvpSuperLUSolver& operator=(const OvpSuperLUSolver&) = delete;

    // Solves the n x n system (columns colPtr[0..n], rows ascending or not,
    // 64-bit indices as the layouts hold them) into x; rhs is not changed.
    // Indices are converted to SuperLU's int and values copied (dgssvx
    // scales them), stored zeros left out. n and the entry count must fit in
    // an int. The same matrix as the last solve's (the stored pattern, every
    // value's bits and the settings) takes its kept factor, the solution
    // with the same bits; anything else drops it first, and with keptOnly
    // returns unsolved. The factor of a solved system is kept, and of one
    // singular to working precision only (info n + 1). One solve at
    // a time. Throws std::bad_alloc when its work arrays do not fit in memory.
    Outcome solve(int n, const unsigned long long* colPtr, const unsigned long long* rows, const double* values,
                  const double* rhs, double* x, const Settings& settings, bool keptOnly = false);

    // Gives back the kept factor.
    void release();
    // Bytes kept between solves: the factor and what its solve reads.
    quint64 keptBytes() const;
    // The stored entries of the matrix whose factor is kept (0: none).
    quint64 keptEntries() const;

private:
    struct Kept;
    // The kept factor given back on another solver's word; false while a
    // solve or a release of this one holds it.
    bool giveBack();
    std::unique_ptr<Kept> _kept;  // null after a zero pivot or a failure
    mutable std::mutex _mutex;
};
