#pragma once
// dgssvx called directly, kept apart from Armadillo, whose headers declare
// SuperLU's types in a namespace of their own.

// Solves the n x n compressed-column system with the direct solver's
// settings: indices converted to int and values and right-hand side copied
// (dgssvx scales them) inside the call. Returns dgssvx's info (0 solved).
int superluSolve(int n, int nnz, const unsigned long long* colPtr, const unsigned long long* rows, const double* values,
                 const double* rhs, double* x, bool symmetric);
