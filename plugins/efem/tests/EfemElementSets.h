#pragma once
// The element arrays of one element as the assembly prepares them: a
// stiffness matrix and the external and internal force vectors.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"

struct EfemElementSets {
    explicit EfemElementSets(int n)
    {
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 2, int(OVP_FEM_FORCE_VECTOR),
                          int(OVP_FEM_INTERNAL_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 64);
        vectors.prepareSet(n);
        matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX));
        matrices.adjustSizes(0, 64, false);
        matrices.prepareSet(n);
    }
    arma::mat K() { return matrices.matrix(OVP_FEM_K_MATRIX); }
    arma::vec F() { return vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR); }
    OvpFemVectorSet vectors;
    OvpFemMatrixSet matrices;
};
