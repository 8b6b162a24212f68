#pragma once
// The diffusion test physics with a capacity: c dT/dt - div(k grad T) = s,
// with C = sum of c N N^T beside K and F over each element's rule, and
// the internal forces K T of the current state; first-order hierarchical
// quadrilaterals assemble as quad4.

#include "OvpDiffusionTestPhysics.h"

class OvpTransientTestPhysics : public OvpDiffusionTestPhysics
{
public:
    OvpTransientTestPhysics(OvSimulationData* sim, const QString& id, OvElementMesh* mesh, int baseDof, double k,
                            double c, double s)
        : OvpDiffusionTestPhysics(sim, id, mesh, baseDof, k, s), _k(k), _c(c), _s(s),
          _coord(mesh->nodeCoordAccessor(Unit(), diffusionTestLogger())),
          _state(mesh->nodeValueAccessor(QStringLiteral("T"), Unit(), diffusionTestLogger()))
    {
    }

    const OvElementDof* dofMapping(OvCellType type) const override
    {
        return OvpDiffusionTestPhysics::dofMapping(type == OV_HQUADP ? OV_QUAD4 : type);
    }

    FemResultType fillElementData(const OvElement* e, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override
    {
        // codeAt stops its assembly after codeSkip of them, codeTimes times (-1: always).
        if (e->id() == codeAt && codeSkip-- <= 0 && codeTimes != 0) {
            codeTimes -= codeTimes > 0 ? 1 : 0;
            return FemResultType(code);
        }
        // A cell without stiffness or capacity (E = 0): its nodes get nothing of it.
        if (e->id() == emptyAt)
            return FemOk;
        // Hierarchical quadrilaterals of first order carry their vertex
        // functions only: the bilinear ones.
        const bool hierarchical = e->type() == OV_HQUADP;
        const OvShape* shape = hierarchical ? OvShape::shapeFromElementType(OV_QUAD4, 0, 0) : e->shape();
        const OvIntegrationRule* rule = elementIntegrationRule(hierarchical ? OV_QUAD4 : e->type());
        arma::mat X, J, dN, dNc;
        arma::vec nat, N;
        e->fillNodeMatrix(_coord.get(), X, true, FILL_NODES);
        const int n = e->numNodes();
        // Built apart: types left out of the assembly may share one scratch.
        arma::mat K(n, n, arma::fill::zeros), C(n, n, arma::fill::zeros);
        arma::vec F(n, arma::fill::zeros);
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
        // Internal forces of the current state: Fi = K T.
        arma::vec T(n);
        for (int b = 0; b < n; ++b)
            T(b) = *_state->value(e->nodeIndex(b));
        matrices.useMatrix(OVP_FEM_K_MATRIX, true, true) = K;
        matrices.useMatrix(OVP_FEM_C_MATRIX, true, true) = C;
        vectors.useVector(OVP_FEM_FORCE_VECTOR, true) = F;
        vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true) = K * T;
        return FemOk;
    }

    int emptyAt = -1;
    int codeSkip = 0;
    int codeTimes = -1;

private:
    double _k, _c, _s;
    std::unique_ptr<OvValueAccessor> _coord;
    std::unique_ptr<OvValueAccessor> _state;
};
