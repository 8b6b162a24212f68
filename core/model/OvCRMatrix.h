#pragma once
// A read-only view of nlin x ncol doubles (column-major) owned by someone
// else: a value in storage, a per-thread conversion slice. Re-pointing costs
// a few stores; the embedded Armadillo matrix aliases the memory with strict
// binding, so Armadillo expressions use it without a copy. A view never
// writes, allocates or frees.

#include <QtGlobal>

#include <armadillo>

class OvCRMatrix
{
public:
    OvCRMatrix() : _m(nullptr, 0, 0, false, true) {}
    OvCRMatrix(const double* mem, int nRows, int nCols)
        : n_rows(nRows), n_cols(nCols), n_elem(nRows * nCols),
          _m(const_cast<double*>(mem), nRows, nCols, false, true)
    {
    }
    OvCRMatrix(const OvCRMatrix& other) : OvCRMatrix(other.memptr(), other.n_rows, other.n_cols) {}
    OvCRMatrix& operator=(const OvCRMatrix& other)
    {
        setMemory(other.memptr(), other.n_rows, other.n_cols);
        return *this;
    }

    void setMemory(const double* mem, int nRows, int nCols);

    const arma::Mat<double>& m() const { return _m; }
    operator const arma::Mat<double>&() const { return _m; }

    double operator[](unsigned i) const { return _m.mem[i]; }
    double at(unsigned i) const { return _m.mem[i]; }
    double at(unsigned r, unsigned c) const { return _m.mem[r + c * _m.n_rows]; }
    // Checked: throw std::logic_error.
    double operator()(unsigned i) const;
    double operator()(unsigned r, unsigned c) const;

    const double* colptr(unsigned c) const { return _m.mem + c * _m.n_rows; }
    const double* memptr() const { return _m.mem; }
    unsigned size() const { return _m.n_elem; }
    bool empty() const { return _m.n_elem == 0; }
    bool is_empty() const { return _m.n_elem == 0; }
    bool in_range(unsigned i) const { return i < _m.n_elem; }
    bool in_range(unsigned r, unsigned c) const { return r < _m.n_rows && c < _m.n_cols; }
    bool is_colvec() const { return _m.n_cols == 1; }
    bool is_rowvec() const { return _m.n_rows == 1; }
    bool is_square() const { return _m.n_rows == _m.n_cols; }
    bool is_vec() const { return _m.n_rows == 1 || _m.n_cols == 1; }

    quint32 n_rows = 0;
    quint32 n_cols = 0;
    quint32 n_elem = 0;

private:
    arma::Mat<double> _m;
};
