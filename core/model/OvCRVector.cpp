/*
 * Re-points the vector view and provides its bounds-checked element read.
 */
#include "model/OvCRVector.h"

#include <new>
#include <stdexcept>

// Rebuilt in place, as OvCRMatrix::setMemory.
void OvCRVector::setMemory(const double* mem, int n)
{
    n_rows = n;
    n_elem = n;
    _v.~Col();
    // The flags mean no copy of mem and no later change of size.
    new (&_v) arma::Col<double>(const_cast<double*>(mem), n, false, true);
}

double OvCRVector::operator()(unsigned i) const
{
    if (i >= _v.n_elem)
        throw std::logic_error("Mat::operator(): index out of bounds");
    return _v.mem[i];
}
