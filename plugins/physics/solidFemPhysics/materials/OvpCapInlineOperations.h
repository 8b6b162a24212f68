#pragma once
// The virtual operations whose formulas both cap models also form inline in
// their returns (pass terms, merit, residual). A model takes the inline
// terms only while its object's class overrides none of them; each model
// names its own further operations in more and keeps the answer (once).

#include "materials/OvpVirtualOverrides.h"

template <class Model, class... More>
bool capOperationsOverridden(const OvpVirtualOverrides& table, const Model* model, More... more)
{
    using M = Model;
    return table.anyOverridden(
        model, &M::surfaceTerms, &M::yieldSurfaces, &M::flowVectors, &M::hardeningLaws, &M::gradientVectors_Stress,
        &M::gradientVectors_Hardening, &M::flowVectorDerivatives_Stress, &M::flowVectorDerivatives_Hardening,
        &M::hardeningLawDerivatives_Stress, &M::hardeningLawDerivatives_Hardening, &M::flowVector,
        &M::yieldStressGradient, &M::flowVectorStressGradient, &M::yieldGradient_Hardening,
        &M::flowVectorDerivative_Hardening, &M::hardeningEvolution, &M::hardeningEvolutionDerivative_Stress,
        &M::hardeningEvolutionDerivative_Hardening, &M::capSurfaceGradient, &M::capSurfaceGradient_Hardening,
        &M::capSurfacePlasticFGradient, &M::capSurfacePlasticFHessian, &M::capSurfaceFlowVectorDerivative_Hardening,
        &M::capSurfaceHardeningEvolution, &M::capSurfaceHardeningEvolutionDerivative_Stress,
        &M::capSurfaceHardeningEvolutionDerivative_Hardening, more...);
}
