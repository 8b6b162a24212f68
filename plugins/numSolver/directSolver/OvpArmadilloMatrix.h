#pragma once
// The compressed-column matrix of the sparse layout modes. The solver reads
// its layout's arrays in place; the layout keeps Armadillo's sentinels, so
// the arrays also give an Armadillo matrix in one copy.

#include "solver/OvSparseMatrix.h"

class OvpArmadilloMatrix : public OvSparseMatrix<quint64, 0>
{
public:
    // Square of order n; shares layoutSource's layout unless the options'
    // mode is tripletList.
    OvpArmadilloMatrix(int n, const OvSparseMatrix<quint64, 0>* layoutSource, OvSparseMatrixOptions options);

    // The current values as an Armadillo matrix (all zero while the layout
    // is not complete).
    arma::SpMat<double> armadilloCopy() const;
};
