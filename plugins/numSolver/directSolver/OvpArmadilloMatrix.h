#pragma once
// The compressed-column matrix of the sparse layout modes. Its layout keeps
// Armadillo's sentinels, so a solve copies the three arrays into an
// Armadillo matrix once and never writes back.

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
