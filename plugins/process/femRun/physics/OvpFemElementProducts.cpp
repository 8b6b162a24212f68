/*
 * Multiplies small dense matrices and vectors with a scale factor, running along Armadillo's
 * column-major storage. The functions named add… sum into a result that must already have its
 * size, while the others overwrite theirs. The matrix products that work on rows take them in
 * pairs through a two-double vector type and finish the odd rows one by one. Results are written
 * while the inputs are still being read, so an output must not share memory with an input. Raw
 * pointer arguments carry no length, which the caller must get right.
 */
#include "physics/OvpFemElementProducts.h"

#include <stdexcept>

namespace OvpFemElementProducts
{
namespace {

// A mismatch is a programming error and throws before anything is read through the column
// pointers.
void check(bool sizesMatch)
{
    if (!sizesMatch)
        throw std::logic_error("element product of mismatched sizes");
}

// A vector extension of GCC and Clang: two doubles on which + and * work entry by entry.
typedef double Pair __attribute__((vector_size(16)));

Pair load(const double* p)
{
    Pair v;
    // Copying the bytes sets no alignment demand on p, which may point at an odd row of a column.
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

double dot(const double* a, const double* b, arma::uword n)
{
    double sum = 0.0;
    for (arma::uword k = 0; k < n; ++k)
        sum += a[k] * b[k];
    return sum;
}

}  // namespace

// Adds f A B to C. Keeping the running sums in registers saves loading and storing C for each
// term.
void addProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, double f)
{
    check(A.n_cols == B.n_rows && C.n_rows == A.n_rows && C.n_cols == B.n_cols);
    const arma::uword m = A.n_rows, inner = A.n_cols;
    for (arma::uword j = 0; j < B.n_cols; ++j) {
        double* c = C.colptr(j);
        const double* b = B.colptr(j);
        // With 19 rows the blocks cover 0 to 7 and 8 to 15, and the scalar loop takes 16 to 18.
        arma::uword i0 = 0;
        // Eight entries of the column in registers over the whole sum.
        for (; i0 + 8 <= m; i0 += 8) {
            Pair s0 = load(c + i0), s1 = load(c + i0 + 2), s2 = load(c + i0 + 4), s3 = load(c + i0 + 6);
            for (arma::uword r = 0; r < inner; ++r) {
                const double* a = A.colptr(r) + i0;
                const Pair v = {f * b[r], f * b[r]};
                s0 += load(a) * v;
                s1 += load(a + 2) * v;
                s2 += load(a + 4) * v;
                s3 += load(a + 6) * v;
            }
            __builtin_memcpy(c + i0, &s0, sizeof s0);
            __builtin_memcpy(c + i0 + 2, &s1, sizeof s1);
            __builtin_memcpy(c + i0 + 4, &s2, sizeof s2);
            __builtin_memcpy(c + i0 + 6, &s3, sizeof s3);
        }
        for (arma::uword i = i0; i < m; ++i) {
            double sum = c[i];
            for (arma::uword r = 0; r < inner; ++r)
                sum += A.at(i, r) * (f * b[r]);
            c[i] = sum;
        }
    }
}

void transposedProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, double f)
{
    C.set_size(A.n_cols, B.n_cols);
    // set_size() does not clear the memory, and the function called next adds to what it finds.
    C.zeros();
    addTransposedProduct(A, B, C, f);
}

void addTransposedProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, double f)
{
    check(A.n_rows == B.n_rows && C.n_rows == A.n_cols && C.n_cols == B.n_cols);
    for (arma::uword j = 0; j < B.n_cols; ++j) {
        const double* b = B.colptr(j);
        double* c = C.colptr(j);
        // Each entry is the dot product of a column of A with one of B, so both are read
        // contiguously and no transposed copy is needed.
        for (arma::uword i = 0; i < A.n_cols; ++i)
            c[i] += f * dot(A.colptr(i), b, A.n_rows);
    }
}

// Overwrites the block of C whose upper left corner is (r, k) and leaves the rest alone. A 3-row A
// and a 2-column B at r = 1, k = 4 fill rows 1 to 3 of columns 4 and 5.
void blockProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, arma::uword r, arma::uword k, double f)
{
    check(A.n_cols == B.n_rows && r + A.n_rows <= C.n_rows && k + B.n_cols <= C.n_cols);
    const arma::uword m = A.n_rows;
    for (arma::uword j = 0; j < B.n_cols; ++j) {
        const double* b = B.colptr(j);
        double* c = C.colptr(k + j) + r;
        arma::uword i = 0;
        // Two rows of the block in a register over the whole sum.
        for (; i + 2 <= m; i += 2) {
            Pair sum = {0.0, 0.0};
            for (arma::uword l = 0; l < A.n_cols; ++l) {
                const Pair v = {b[l], b[l]};
                sum += load(A.colptr(l) + i) * v;
            }
            // The factor is applied once to the finished sum, not to each term.
            const Pair scaled = sum * Pair{f, f};
            __builtin_memcpy(c + i, &scaled, sizeof scaled);
        }
        for (; i < m; ++i) {
            double sum = 0.0;
            for (arma::uword l = 0; l < A.n_cols; ++l)
                sum += A.at(i, l) * b[l];
            c[i] = f * sum;
        }
    }
}

// Sizes y itself and overwrites it. x must hold A.n_cols values.
void product(const arma::mat& A, const double* x, arma::vec& y, double f)
{
    y.set_size(A.n_rows);
    for (arma::uword i = 0; i < A.n_rows; ++i) {
        double sum = 0.0;
        for (arma::uword l = 0; l < A.n_cols; ++l)
            sum += A.at(i, l) * x[l];
        y[i] = f * sum;
    }
}

void addTransposedProduct(const arma::mat& A, const double* x, arma::vec& y, double f)
{
    // Only y can be checked. x must hold A.n_rows values.
    check(y.n_elem == A.n_cols);
    for (arma::uword j = 0; j < A.n_cols; ++j)
        y[j] += f * dot(A.colptr(j), x, A.n_rows);
}

}  // namespace OvpFemElementProducts
