#pragma once
// The diffusion test physics with a capacity: c dT/dt - div(k grad T) = s,
// with C = sum of c N N^T beside K and F over each element's rule.

#include "OvpDiffusionTestPhysics.h"

class OvpTransientTestPhysics : public OvpDiffusionTestPhysics
{
public:
    OvpTransientTestPhysics(OvSimulationData* sim, const QString& id, OvElementMesh* mesh, int baseDof, double k,
                            double c, double s)
        : OvpDiffusionTestPhysics(sim, id, mesh, baseDof, k, s), _k(k), _c(c), _s(s),
          _coord(mesh->nodeCoordAccessor(Unit(), diffusionTestLogger()))
    {
    }

    FemResultType fillElementData(const OvElement* e, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override
    {
        if (e->id() == codeAt)
            return FemResultType(code);
        arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, true);
        arma::mat& C = matrices.useMatrix(OVP_FEM_C_MATRIX, true, true);
        arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
        const OvShape* shape = e->shape();
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        arma::mat X, J, dN, dNc;
        arma::vec nat, N;
        e->fillNodeMatrix(_coord.get(), X, true, FILL_NODES);
        const int n = e->numNodes();
        // A type left out of the assembly hands out a scratch of any size.
        K.zeros(n, n);
        C.zeros(n, n);
        F.zeros(n);
        for (int p = 0; p < rule->numPoints(); ++p) {
            double w = 0.0;
            rule->integrationPoint(p, nat, &w);
            shape->jacobianAndPartials(nat, X, J, dN);
            shape->shapeCartesianPartialsFromPJ(dN, J, dNc);
            shape->shapeValues(nat, N);
            const double f = w * shape->scaledJacobianDet(J);
            for (int a = 0; a < n; ++a) {
                F(a) += f * _s * N(a);
                for (int b = 0; b < n; ++b) {
                    K(a, b) += f * _k * arma::dot(dNc.row(a), dNc.row(b));
                    C(a, b) += f * _c * N(a) * N(b);
                }
            }
        }
        return FemOk;
    }

private:
    double _k, _c, _s;
    std::unique_ptr<OvValueAccessor> _coord;
};
