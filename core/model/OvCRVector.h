/*
 * Lets a vector in foreign memory be passed to Armadillo expressions as a column. The owner of the
 * memory must keep it alive while the view, or a copy of it, is in use.
 */
#pragma once
// The column-vector form of OvCRMatrix: a read-only view of n doubles whose
// embedded arma::Col aliases the memory with strict binding.

#include <QtGlobal>

#include <armadillo>

class OvCRVector
{
public:
    OvCRVector() : _v(nullptr, 0, false, true) {}
    OvCRVector(const double* mem, int n) : n_rows(n), n_elem(n), _v(const_cast<double*>(mem), n, false, true) {}
    // Copies the view, not the values: both objects then read the same memory.
    OvCRVector(const OvCRVector& other) : OvCRVector(other.memptr(), other.n_elem) {}
    OvCRVector& operator=(const OvCRVector& other)
    {
        setMemory(other.memptr(), other.n_elem);
        return *this;
    }

    void setMemory(const double* mem, int n);

    const arma::Col<double>& v() const { return _v; }
    operator const arma::Col<double>&() const { return _v; }

    double operator[](unsigned i) const { return _v.mem[i]; }
    double at(unsigned i) const { return _v.mem[i]; }
    // Checked: throws std::logic_error.
    double operator()(unsigned i) const;

    const double* memptr() const { return _v.mem; }
    unsigned size() const { return _v.n_elem; }
    bool empty() const { return _v.n_elem == 0; }
    bool is_empty() const { return _v.n_elem == 0; }
    bool in_range(unsigned i) const { return i < _v.n_elem; }

    quint32 n_rows = 0;
    // Being const, this member rules out a generated assignment operator, so operator= is written
    // by hand and goes through setMemory.
    const quint32 n_cols = 1;
    quint32 n_elem = 0;

private:
    arma::Col<double> _v;
};
