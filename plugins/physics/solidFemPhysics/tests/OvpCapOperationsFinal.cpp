// Compiled only by the test solidFemPhysics_cap_operations_final, which
// expects an error on each line marked "refused" and on no other. Each class there redeclares one surface operation of a cap model,
// which the model's returns also form inline; the classes that redeclare a
// property, which a derived model may replace, compile.

#include "materials/OvpMaterialCapGeneralYieldSurface.h"
#include "materials/OvpMaterialCapModel.h"

#include <armadillo>

namespace {

// Checks at compile time which member functions of the two cap models a derived class can still
// override. A pair of templates turns a pointer to a member function into its bare function type,
// and each small struct uses that type to declare a function of the same name in a class derived
// from the model. Such a declaration matches the base's signature exactly, so it overrides a
// virtual function, and is an error where that function is final. Nothing here is defined,
// instantiated or run; the result is the set of lines on which the compiler reports an error. Each
// struct therefore stays on one line together with its marker.
template <class Member>
struct FunctionOf;
// Matches a pointer to member and keeps F, dropping the class C. For a function, F includes the
// parameter list, the return type and a trailing const or noexcept: double (M::*)(double) const
// gives double(double) const. Losing the const would make the redeclaration a different function,
// which hides the base's one instead of overriding it and so compiles. C is the class that
// declares the member, which may be a base of the one named in the expression, so inherited
// functions work too. Other types find just the undefined primary template and fail.
template <class C, class F>
struct FunctionOf<F C::*> {
    using type = F;
};
// The type of member function m: a declaration of this type and m's name in
// a derived class overrides m.
template <auto m>
using Redeclared = typename FunctionOf<decltype(m)>::type;

using M = OvpMaterialCapModel;
using G = OvpMaterialCapGeneralYieldSurface;
// residualFunction is overloaded: the one to redeclare, by its type.
using Merit = double(const OvElement*, const arma::mat&, const OvpMechanicPoint*, const arma::vec*, const arma::vec&,
                     const arma::vec&, const arma::vec&, double, double, const arma::vec&, unsigned int, bool) const;

// The control cases, M0 and M1 here and G0 and G1 below, use the same construction as the refused
// lines but must compile. They show that an error further down comes from the function redeclared
// there and not from the templates or from deriving from the model. Making one of these functions
// final in the model would put an error on an unmarked line.
struct M0 : M { Redeclared<&M::alphaParameter> alphaParameter; };
struct M1 : M { Redeclared<&M::volumetricStrainRate> volumetricStrainRate; };
// The same control for the second model, whose replaceable property here is cohesion where the
// first has alphaParameter; volumetricStrainRate stays open in both.
struct G0 : G { Redeclared<&G::cohesion> cohesion; };
struct G1 : G { Redeclared<&G::volumetricStrainRate> volumetricStrainRate; };

// From here to M46 each line must fail. An override would be seen by virtual calls but not by the
// returns' inline forms, so one surface would get two different answers. If the model's function
// loses its final, the line compiles and the expected error is missing. With G2 to G36 there are
// 45 + 35 = 80 such lines, so the compiler must not stop early; clang, for one, gives up after 20
// errors by default.
struct M2 : M { Redeclared<&M::yieldCriterion> yieldCriterion; };  // refused
struct M3 : M { Redeclared<&M::yieldStressGradient> yieldStressGradient; };  // refused
struct M4 : M { Redeclared<&M::flowVector> flowVector; };  // refused
struct M5 : M { Redeclared<&M::flowVectorStressGradient> flowVectorStressGradient; };  // refused
struct M6 : M { Redeclared<&M::capSurfaceCriterion> capSurfaceCriterion; };  // refused
struct M7 : M { Redeclared<&M::capSurfaceGradient> capSurfaceGradient; };  // refused
struct M8 : M { Redeclared<&M::capSurfaceGradient_Hardening> capSurfaceGradient_Hardening; };  // refused
struct M9 : M { Redeclared<&M::capSurfaceHessian> capSurfaceHessian; };  // refused
struct M10 : M { Redeclared<&M::capSurfaceFlowVectorDerivative_Hardening> capSurfaceFlowVectorDerivative_Hardening; };  // refused
struct M11 : M { Redeclared<&M::capSurfaceHardeningEvolution> capSurfaceHardeningEvolution; };  // refused
struct M12 : M { Redeclared<&M::capSurfaceHardeningEvolutionDerivative_Stress> capSurfaceHardeningEvolutionDerivative_Stress; };  // refused
struct M13 : M { Redeclared<&M::capSurfaceHardeningEvolutionDerivative_Hardening> capSurfaceHardeningEvolutionDerivative_Hardening; };  // refused
// The tensionCutOff operations, eleven in all (M14 to M16, M22 to M24 and M30 to M34), are checked
// on this model alone; the G list has no counterpart.
struct M14 : M { Redeclared<&M::tensionCutOffCriterion> tensionCutOffCriterion; };  // refused
struct M15 : M { Redeclared<&M::tensionCutOffGradient> tensionCutOffGradient; };  // refused
struct M16 : M { Redeclared<&M::tensionCutOffHessian> tensionCutOffHessian; };  // refused
struct M17 : M { Redeclared<&M::yieldHessian> yieldHessian; };  // refused
struct M18 : M { Redeclared<&M::plasticFPotential> plasticFPotential; };  // refused
struct M19 : M { Redeclared<&M::capSurfacePlasticFPotential> capSurfacePlasticFPotential; };  // refused
struct M20 : M { Redeclared<&M::capSurfacePlasticFGradient> capSurfacePlasticFGradient; };  // refused
struct M21 : M { Redeclared<&M::capSurfacePlasticFHessian> capSurfacePlasticFHessian; };  // refused
struct M22 : M { Redeclared<&M::tensionCutOffPlasticFPotential> tensionCutOffPlasticFPotential; };  // refused
struct M23 : M { Redeclared<&M::tensionCutOffPlasticFGradient> tensionCutOffPlasticFGradient; };  // refused
struct M24 : M { Redeclared<&M::tensionCutOffPlasticFHessian> tensionCutOffPlasticFHessian; };  // refused
struct M25 : M { Redeclared<&M::yieldGradient_Hardening> yieldGradient_Hardening; };  // refused
struct M26 : M { Redeclared<&M::flowVectorDerivative_Hardening> flowVectorDerivative_Hardening; };  // refused
struct M27 : M { Redeclared<&M::hardeningEvolution> hardeningEvolution; };  // refused
struct M28 : M { Redeclared<&M::hardeningEvolutionDerivative_Stress> hardeningEvolutionDerivative_Stress; };  // refused
struct M29 : M { Redeclared<&M::hardeningEvolutionDerivative_Hardening> hardeningEvolutionDerivative_Hardening; };  // refused
struct M30 : M { Redeclared<&M::tensionCutOffGradient_Hardening> tensionCutOffGradient_Hardening; };  // refused
struct M31 : M { Redeclared<&M::tensionCutOffFlowVectorDerivative_Hardening> tensionCutOffFlowVectorDerivative_Hardening; };  // refused
struct M32 : M { Redeclared<&M::tensionCutOffHardeningEvolution> tensionCutOffHardeningEvolution; };  // refused
struct M33 : M { Redeclared<&M::tensionCutOffHardeningEvolutionDerivative_Stress> tensionCutOffHardeningEvolutionDerivative_Stress; };  // refused
struct M34 : M { Redeclared<&M::tensionCutOffHardeningEvolutionDerivative_Hardening> tensionCutOffHardeningEvolutionDerivative_Hardening; };  // refused
struct M35 : M { Redeclared<&M::surfaceTerms> surfaceTerms; };  // refused
// An auto template parameter cannot choose among overloads, so the cast picks the one whose type
// is Merit, including its trailing const. An operation that gains a second overload needs the same
// treatment, since its plain address would no longer name one function and the line would fail for
// that reason instead.
struct M36 : M { Redeclared<static_cast<Merit M::*>(&M::residualFunction)> residualFunction; };  // refused
struct M37 : M { Redeclared<&M::surfaceCount> surfaceCount; };  // refused
struct M38 : M { Redeclared<&M::yieldSurfaces> yieldSurfaces; };  // refused
struct M39 : M { Redeclared<&M::flowVectors> flowVectors; };  // refused
struct M40 : M { Redeclared<&M::hardeningLaws> hardeningLaws; };  // refused
struct M41 : M { Redeclared<&M::gradientVectors_Stress> gradientVectors_Stress; };  // refused
struct M42 : M { Redeclared<&M::gradientVectors_Hardening> gradientVectors_Hardening; };  // refused
struct M43 : M { Redeclared<&M::flowVectorDerivatives_Stress> flowVectorDerivatives_Stress; };  // refused
struct M44 : M { Redeclared<&M::flowVectorDerivatives_Hardening> flowVectorDerivatives_Hardening; };  // refused
struct M45 : M { Redeclared<&M::hardeningLawDerivatives_Stress> hardeningLawDerivatives_Stress; };  // refused
struct M46 : M { Redeclared<&M::hardeningLawDerivatives_Hardening> hardeningLawDerivatives_Hardening; };  // refused

// The operations of M2 to M46 again for the second model, without the tensionCutOff ones and in a
// slightly different order: 45 - 11 = 34 lines, with G36 as the 35th. A new final operation that
// both models have needs a line in each list.
struct G2 : G { Redeclared<&G::yieldCriterion> yieldCriterion; };  // refused
struct G3 : G { Redeclared<&G::yieldStressGradient> yieldStressGradient; };  // refused
struct G4 : G { Redeclared<&G::flowVector> flowVector; };  // refused
struct G5 : G { Redeclared<&G::flowVectorStressGradient> flowVectorStressGradient; };  // refused
struct G6 : G { Redeclared<&G::yieldGradient_Hardening> yieldGradient_Hardening; };  // refused
struct G7 : G { Redeclared<&G::yieldHessian> yieldHessian; };  // refused
struct G8 : G { Redeclared<&G::capSurfaceCriterion> capSurfaceCriterion; };  // refused
struct G9 : G { Redeclared<&G::capSurfaceGradient> capSurfaceGradient; };  // refused
struct G10 : G { Redeclared<&G::capSurfaceGradient_Hardening> capSurfaceGradient_Hardening; };  // refused
struct G11 : G { Redeclared<&G::capSurfaceHessian> capSurfaceHessian; };  // refused
struct G12 : G { Redeclared<&G::plasticFPotential> plasticFPotential; };  // refused
struct G13 : G { Redeclared<&G::flowVectorDerivative_Hardening> flowVectorDerivative_Hardening; };  // refused
struct G14 : G { Redeclared<&G::capSurfacePlasticFPotential> capSurfacePlasticFPotential; };  // refused
struct G15 : G { Redeclared<&G::capSurfacePlasticFGradient> capSurfacePlasticFGradient; };  // refused
struct G16 : G { Redeclared<&G::capSurfacePlasticFHessian> capSurfacePlasticFHessian; };  // refused
struct G17 : G { Redeclared<&G::capSurfaceFlowVectorDerivative_Hardening> capSurfaceFlowVectorDerivative_Hardening; };  // refused
struct G18 : G { Redeclared<&G::hardeningEvolution> hardeningEvolution; };  // refused
struct G19 : G { Redeclared<&G::hardeningEvolutionDerivative_Stress> hardeningEvolutionDerivative_Stress; };  // refused
struct G20 : G { Redeclared<&G::hardeningEvolutionDerivative_Hardening> hardeningEvolutionDerivative_Hardening; };  // refused
struct G21 : G { Redeclared<&G::capSurfaceHardeningEvolution> capSurfaceHardeningEvolution; };  // refused
struct G22 : G { Redeclared<&G::capSurfaceHardeningEvolutionDerivative_Stress> capSurfaceHardeningEvolutionDerivative_Stress; };  // refused
struct G23 : G { Redeclared<&G::capSurfaceHardeningEvolutionDerivative_Hardening> capSurfaceHardeningEvolutionDerivative_Hardening; };  // refused
struct G24 : G { Redeclared<&G::surfaceCount> surfaceCount; };  // refused
struct G25 : G { Redeclared<&G::yieldSurfaces> yieldSurfaces; };  // refused
struct G26 : G { Redeclared<&G::flowVectors> flowVectors; };  // refused
struct G27 : G { Redeclared<&G::hardeningLaws> hardeningLaws; };  // refused
struct G28 : G { Redeclared<&G::gradientVectors_Stress> gradientVectors_Stress; };  // refused
struct G29 : G { Redeclared<&G::gradientVectors_Hardening> gradientVectors_Hardening; };  // refused
struct G30 : G { Redeclared<&G::flowVectorDerivatives_Stress> flowVectorDerivatives_Stress; };  // refused
struct G31 : G { Redeclared<&G::flowVectorDerivatives_Hardening> flowVectorDerivatives_Hardening; };  // refused
struct G32 : G { Redeclared<&G::hardeningLawDerivatives_Stress> hardeningLawDerivatives_Stress; };  // refused
struct G33 : G { Redeclared<&G::hardeningLawDerivatives_Hardening> hardeningLawDerivatives_Hardening; };  // refused
struct G34 : G { Redeclared<&G::surfaceTerms> surfaceTerms; };  // refused
// Merit serves both models because it names no class; the cast adds G. If the overload's signature
// changes in the model, Merit must change with it, or the cast finds no match.
struct G35 : G { Redeclared<static_cast<Merit G::*>(&G::residualFunction)> residualFunction; };  // refused
// The one redeclaration with its signature written out, so it does not follow the model by itself.
// It has to repeat the parameters and the const exactly: with either changed it would declare a
// new function that hides the model's, and the line would compile.
struct G36 : G { bool meritIsPassResidual() const; };  // refused

}  // namespace
