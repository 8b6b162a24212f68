/*
 * Compiles the dense matrix template's member bodies.
 */
#include "OvpDenseMatrix.h"

#include "solver/OvDirectSolverMatrixBaseImpl.h"

// The header's extern declaration makes its includers link to this.
template class OvDirectSolverMatrixBase<arma::Mat<double>>;
