#pragma once
// The dense matrix of the direct solver: the core's solver-matrix template
// over arma::Mat<double>, instantiated once in this plugin.

#include "solver/OvDirectSolverMatrixBase.h"

extern template class OvDirectSolverMatrixBase<arma::Mat<double>>;
using OvpDenseMatrix = OvDirectSolverMatrixBase<arma::Mat<double>>;
