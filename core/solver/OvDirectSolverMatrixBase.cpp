/*
 * Compiles the sparse instantiation that the class header declares extern.
 */
#include "solver/OvDirectSolverMatrixBaseImpl.h"

template class OvDirectSolverMatrixBase<arma::SpMat<double>>;
