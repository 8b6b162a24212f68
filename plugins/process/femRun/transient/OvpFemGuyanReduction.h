#pragma once
// Static condensation of the last equations of a sparse system: the
// interior unknowns are eliminated, the reduced system for the others is
// solved directly and the interior ones are recovered from it.

#include <armadillo>

enum class OvpFemGuyanResult { Solved, BadPartition, InteriorSingular, ReducedSingular, OutOfMemory };

// Solves A x = F with the last m equations condensed:
// S = A11 - A12 A22^-1 A21, b = F1 - A12 A22^-1 F2, S x1 = b,
// x2 = A22^-1 (F2 - A21 x1); the unconnected parts of A22 are inverted
// one by one. x is written only when the result is Solved.
OvpFemGuyanResult ovpFemGuyanReduction(const arma::SpMat<double>& A, const arma::Col<double>& F, arma::uword m,
                                       arma::Col<double>& x);
