#pragma once
// Nonlinear test physics on bar2 meshes: diffusion with the conductivity
// k(T) = k0 (1 + beta T) under a uniform source s, and a softening spring
// whose force k (d - d^3 / a^2) of the elongation d has a limit point at
// d = a / sqrt(3). Both fill Fe, Fi and the tangent K from the state T;
// the diffusion also a consistent capacity matrix when capacity is set.

#include "OvpDiffusionTestPhysics.h"

#include <cmath>

class OvpNonlinearTestPhysics : public OvpDiffusionTestPhysics
{
public:
    enum Law { Conductivity, Spring };

    OvpNonlinearTestPhysics(OvSimulationData* sim, const QString& id, OvElementMesh* mesh, int baseDof, Law law,
                            double k, double parameter, double s)
        : OvpDiffusionTestPhysics(sim, id, mesh, baseDof, k, s), _law(law), _k(k), _p(parameter), _s(s),
          _coord(mesh->nodeCoordAccessor(Unit(), diffusionTestLogger())),
          _state(mesh->nodeValueAccessor(QStringLiteral("T"), Unit(), diffusionTestLogger()))
    {
    }

    FemResultType fillElementData(const OvElement* e, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override
    {
        if (e->id() == codeAt && ++_calls >= codeCall && _calls < codeCall + codeCalls)
            return FemResultType(code);
        arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
        arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
        arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
        const double x0 = _coord->value(e->nodeIndex(0))[0], x1 = _coord->value(e->nodeIndex(1))[0];
        const double t0 = *_state->value(e->nodeIndex(0)), t1 = *_state->value(e->nodeIndex(1));
        const double h = x1 - x0, d = t1 - t0;
        const arma::mat B = {{1.0, -1.0}, {-1.0, 1.0}};
        K.zeros(2, 2);
        Fe.zeros(2);
        Fi.zeros(2);
        // Like a material whose stress is not a number, element nanAt
        // poisons the internal force of its second node and keeps its tangent.
        const bool poisoned = e->id() == nanAt;
        if (_law == Spring) {
            const double f = _k * (d - d * d * d / (_p * _p));
            Fi = arma::vec({-f, poisoned ? nanValue : f});
            K = _k * (1.0 - 3.0 * d * d / (_p * _p)) * B;
            return FemOk;
        }
        if (capacity != 0.0)
            matrices.useMatrix(OVP_FEM_C_MATRIX, true, true) = capacity * h / 6.0 * arma::mat({{2.0, 1.0}, {1.0, 2.0}});
        // With T linear the flux k(T) T' is linear along the element: one
        // midpoint evaluation integrates it exactly.
        const double tm = 0.5 * (t0 + t1), g = d / h, km = _k * (1.0 + _p * tm);
        Fi = km * g * arma::vec({-1.0, 1.0});
        if (poisoned)
            Fi(1) = nanValue;
        K = km / h * B + _k * _p * g * 0.5 * arma::mat({{-1.0, -1.0}, {1.0, 1.0}});
        Fe = 0.5 * _s * h * arma::vec({1.0, 1.0});
        return FemOk;
    }

    // A constant conductivity (beta 0) is the one law whose stiffness does
    // not follow the state.
    bool tangentFollowsState() const override { return _law == Spring || _p != 0.0; }

    // The element and the call number at which the element returns code,
    // for codeCalls calls; calls() counts its calls so far.
    int codeCall = 1;
    int codeCalls = 1;
    int calls() const { return _calls; }
    double capacity = 0.0;

private:
    Law _law;
    double _k, _p, _s;
    int _calls = 0;
    std::unique_ptr<OvValueAccessor> _coord;
    std::unique_ptr<OvValueAccessor> _state;
};
