#pragma once
// The element arrays of one element as the assembly prepares them: a
// stiffness matrix (and a damping one where asked) and the external and
// internal force vectors, room kept for capacity dofs.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"

struct EfemElementSets {
    explicit EfemElementSets(int n, bool damping = false, int capacity = 64)
    {
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 2, int(OVP_FEM_FORCE_VECTOR),
                          int(OVP_FEM_INTERNAL_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, capacity);
        vectors.prepareSet(n);
        if (damping)
            matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 2, int(OVP_FEM_K_MATRIX),
                               int(OVP_FEM_C_MATRIX));
        else
            matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX));
        matrices.adjustSizes(0, capacity, false);
        matrices.prepareSet(n);
    }
    arma::mat K() { return matrices.matrix(OVP_FEM_K_MATRIX); }
    arma::mat C() { return matrices.matrix(OVP_FEM_C_MATRIX); }
    arma::vec F() { return vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR); }
    OvpFemVectorSet vectors;
    OvpFemMatrixSet matrices;
};
