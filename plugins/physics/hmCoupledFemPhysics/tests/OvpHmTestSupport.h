#pragma once
// Checks shared by the model tests of the plugin's physics.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "physics/OvpFemPhysicsCommon.h"

#include "mesh/OvCell.h"
#include "model/OvElementDof.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <gtest/gtest.h>

#include <armadillo>

#include <memory>
#include <vector>

namespace hmtest {

// K of one element against central differences of its internal forces, at
// random nodal values; scale[i] sizes the values of state variable i.
inline void expectStiffnessIsDerivative(OvpFemPhysicsCommon* p, const OvElement* e, const std::vector<double>& scale)
{
    const OvElementDof* map = p->dofMapping(e);
    ASSERT_NE(map, nullptr);
    const int nd = map->numDof();
    // Entry a: state variable, component.
    std::vector<std::pair<int, int>> of(nd);
    for (int a = 0; a < nd; ++a)
        for (int i = 0; i < p->svCount(); ++i)
            if (map->dof(a) >= p->baseDof(i) && map->dof(a) < p->baseDof(i) + p->svAc(i)->info()->size())
                of[a] = {i, map->dof(a) - p->baseDof(i)};
    auto set = [&](const arma::vec& x) {
        for (int a = 0; a < nd; ++a) {
            OvValueAccessor* ac = p->svAc(of[a].first);
            const int node = e->nodeIndex(map->node(a));
            arma::vec v(ac->value(node), ac->info()->size());
            v(of[a].second) = scale[of[a].first] * x(a);
            ac->setValue(node, v.memptr());
        }
    };
    OvpFemVectorSet vectors;
    vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_INTERNAL_FORCE_VECTOR));
    vectors.adjustSizes(0, 0, 64);
    OvpFemMatrixSet matrices, none;
    matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX));
    matrices.adjustSizes(0, 64, false);
    none.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 0);
    none.adjustSizes(0, 64, false);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(matrices, vectors));
    auto forces = [&](const arma::vec& x) {
        set(x);
        vectors.prepareSet(nd);
        none.prepareSet(nd);
        EXPECT_EQ(p->fillElementData(e, none, vectors), OvpFemPhysics::FemOk);
        return arma::vec(vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR));
    };
    arma::arma_rng::set_seed(7);
    const arma::vec x0 = arma::randu<arma::vec>(nd);
    set(x0);
    matrices.prepareSet(nd);
    vectors.prepareSet(nd);
    ASSERT_EQ(p->fillElementData(e, matrices, vectors), OvpFemPhysics::FemOk);
    const arma::mat K = matrices.matrix(OVP_FEM_K_MATRIX);
    ASSERT_EQ(K.n_rows, arma::uword(nd));
    const double h = 1e-4;
    for (int b = 0; b < nd; ++b) {
        arma::vec xp = x0, xm = x0;
        xp(b) += h;
        xm(b) -= h;
        const arma::vec column = (forces(xp) - forces(xm)) / (2 * h * scale[of[b].first]);
        EXPECT_LT(arma::norm(column - K.col(b)), 1e-6 * (arma::norm(K.col(b)) + 1e-12)) << "column " << b;
    }
}

}  // namespace hmtest
