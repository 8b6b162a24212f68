#include "model/OvCRMatrix.h"

#include <new>
#include <stdexcept>

namespace {

[[noreturn]] void outOfBounds()
{
    throw std::logic_error("Mat::operator(): index out of bounds");
}

}  // namespace

// Armadillo has no re-pointing call for auxiliary memory: the object is
// rebuilt in place. The cast only feeds the constructor; nothing writes.
void OvCRMatrix::setMemory(const double* mem, int nRows, int nCols)
{
    n_rows = nRows;
    n_cols = nCols;
    n_elem = nRows * nCols;
    _m.~Mat();
    new (&_m) arma::Mat<double>(const_cast<double*>(mem), nRows, nCols, false, true);
}

double OvCRMatrix::operator()(unsigned i) const
{
    if (i >= _m.n_elem)
        outOfBounds();
    return _m.mem[i];
}

double OvCRMatrix::operator()(unsigned r, unsigned c) const
{
    if (r >= _m.n_rows || c >= _m.n_cols)
        outOfBounds();
    return _m.mem[r + c * _m.n_rows];
}
