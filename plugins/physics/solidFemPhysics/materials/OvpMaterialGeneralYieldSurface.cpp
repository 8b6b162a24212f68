/*
 * Evaluates one smooth cone, its gradient and its Hessian in three static functions that take the
 * angle as an argument. The yield side calls them with the friction angle and the flow side with
 * the dilation angle, while cohesion and shape factors are common to both. Property values come
 * from virtual getters, so an override reaches every evaluation made through the instance methods.
 * The static functions hold no state and serve other models that bring their own parameters.
 */
#include "OvpMaterialGeneralYieldSurface.h"

#include "OvpGeneralYieldSection.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
namespace U = OvpMechanicalUtils;
using Shape = OvpMaterialGeneralYieldSurface::ShapeFactors;
using OvpGeneralYieldSection::section;

}  // namespace

// Takes the ids first to first + 3 in the order alpha, beta, gamma, A. Here first is 13, which
// gives 13 to 16 as in the Property enum; another caller needs enumerators laid out in the same
// order.
void OvpMaterialGeneralYieldSurface::appendShapeProperties(QMap<QString, QVariant>& d, int first)
{
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(first, "Alpha", "First shape factor", "", {shape(0)}, always())
               << value(first + 1, "Beta", "Second shape factor", "", {shape(0)}, always())
               << value(first + 2, "Gamma", "Third shape factor", "", {shape(0)}, always())
               << value(first + 3, "A", "Fourth shape factor", "kPa", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
}

OvpMaterialGeneralYieldSurface::OvpMaterialGeneralYieldSurface(int typeIndex, const QString& typeName,
                                                               const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialGeneralYieldSurface::instance(OvSimulationData*, int typeIndex,
                                                                      const QString& typeName,
                                                                      const OvLogCategory& logger)
{
    return new OvpMaterialGeneralYieldSurface(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialGeneralYieldSurface::materialMetaDataMap() const
{
    // The lambda runs once, for the first instance that asks, and its result serves all later
    // ones. The description must therefore not depend on anything particular to one instance.
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = frictionalDescription();
        appendShapeProperties(d, FirstShapeFactor);
        return d;
    }();
    return &description;
}

// Stops at the first group that fails, beginning with the base class. Beta stands alone in the
// last list because it is the one factor bounded in size: with beta = 1.2 and sin 3 theta = 1 the
// section would need acos(1.2), which is NaN.
bool OvpMaterialGeneralYieldSurface::checkLoadedData(const OvElement* e) const
{
    return OvpMaterialElastoplastic::checkLoadedData(e) &&
           checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle}) &&
           checkProperties(e, {FirstShapeFactor, SecondShapeFactor, ThirdShapeFactor, FourthShapeFactor}, {},
                           {SecondShapeFactor});
}

// Used by the yield surface and the plastic potential alike, so an override shifts both.
double OvpMaterialGeneralYieldSurface::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

// Enters only the yield function, its gradient and its Hessian; the flow direction does not see
// it.
double OvpMaterialGeneralYieldSurface::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

// Enters only the potential, the flow vector and its stress derivative. When it equals the
// friction angle the two surfaces coincide and the flow is associated.
double OvpMaterialGeneralYieldSurface::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::firstShapeFactor(const OvElement* e, const arma::vec* coords,
                                                        int gauss) const
{
    return propertyAc(FirstShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::secondShapeFactor(const OvElement* e, const arma::vec* coords,
                                                         int gauss) const
{
    return propertyAc(SecondShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::thirdShapeFactor(const OvElement* e, const arma::vec* coords,
                                                        int gauss) const
{
    return propertyAc(ThirdShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::fourthShapeFactor(const OvElement* e, const arma::vec* coords,
                                                         int gauss) const
{
    return propertyAc(FourthShapeFactor)->scalarValueAt(e, coords, gauss);
}

// The braces fill the struct by position, and all four members are doubles: a swapped pair would
// compile and quietly change the surface.
OvpMaterialGeneralYieldSurface::ShapeFactors
OvpMaterialGeneralYieldSurface::shapeFactors(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return {firstShapeFactor(e, coords, gauss), secondShapeFactor(e, coords, gauss),
            thirdShapeFactor(e, coords, gauss), fourthShapeFactor(e, coords, gauss)};
}

// Negative inside the surface and positive outside. At zero stress with A = 0 only the cohesive
// term remains, and f = -k.
double OvpMaterialGeneralYieldSurface::surface(const arma::vec& stress, unsigned int mask, double a, double c,
                                               const ShapeFactors& shape)
{
    return section(stress, mask, a, c, shape).value();
}

// Chain rule over the invariants. I1 enters f linearly, so its factor is the constant M / 3; the
// factors of the J2 and J3 gradients depend on the stress and come from the section.
void OvpMaterialGeneralYieldSurface::surfaceGradient(const arma::vec& stress, unsigned int mask, bool ps, double a,
                                                     double c, const ShapeFactors& shape, arma::vec& out)
{
    const auto& v = section(stress, mask, a, c, shape);
    const auto d = v.first(v.S);
    OvpGeneralYieldSection::invariantGradient(stress, mask, ps, v.M / 3.0, d.c2, d.c3, out);
}

// The I1 term is linear and separate from the others, so the second derivatives of f with respect
// to the invariants involve J2 and J3 alone. The first derivatives c2 and c3 are still passed on,
// because J2 and J3 are themselves curved functions of the stress and their own Hessians
// contribute.
void OvpMaterialGeneralYieldSurface::surfaceHessian(const arma::vec& stress, unsigned int mask, bool ps, double a,
                                                    double c, const ShapeFactors& shape, arma::mat& out)
{
    const auto& v = section(stress, mask, a, c, shape);
    const auto d = v.second(v.S);
    OvpGeneralYieldSection::invariantHessian(stress, mask, ps, {0.0, 0.0, 0.0, d.c22, d.c23, d.c33, d.c2, d.c3}, out);
}

double OvpMaterialGeneralYieldSurface::yieldCriterion(const OvElement* e, const arma::vec& stress,
                                                      const arma::vec* coords, int gauss, unsigned int mask) const
{
    return surface(stress, mask, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss),
                   shapeFactors(e, coords, gauss));
}

// Goes through the virtual yieldCriterion, so a subclass that changes the criterion changes this
// output with it. The value is in stress units and not a quotient.
double OvpMaterialGeneralYieldSurface::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                          const arma::vec* coords, int gauss,
                                                          unsigned int mask) const
{
    return yieldCriterion(e, stress, coords, gauss, mask);
}

// Keeps the cohesion and shape of the yield surface and changes the angle alone. Its gradient must
// remain what flowVector returns.
double OvpMaterialGeneralYieldSurface::plasticFPotential(const OvElement* e, const arma::vec& stress,
                                                         const arma::vec* coords, int gauss,
                                                         unsigned int mask) const
{
    return surface(stress, mask, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss),
                   shapeFactors(e, coords, gauss));
}

// Derivative of yieldCriterion at the same parameters. There is no failure path: the result is
// true whatever the stress.
bool OvpMaterialGeneralYieldSurface::yieldStressGradient(const OvElement* e, arma::vec& out,
                                                         const arma::vec& stress, const arma::vec* coords,
                                                         int gauss, unsigned int mask, bool ps) const
{
    surfaceGradient(stress, mask, ps, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss),
                    shapeFactors(e, coords, gauss), out);
    return true;
}

// Gives the direction of plastic strain. A smaller dilation angle lowers the I1 part of this
// vector and with it the plastic volume change.
bool OvpMaterialGeneralYieldSurface::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                const arma::vec* coords, int gauss, unsigned int mask,
                                                bool ps) const
{
    surfaceGradient(stress, mask, ps, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss),
                    shapeFactors(e, coords, gauss), out);
    return true;
}

// Derivative of yieldStressGradient, hence the friction angle and the same ps flag; a change to
// one has to be made in the other.
bool OvpMaterialGeneralYieldSurface::yieldHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                  const arma::vec* coords, int gauss, unsigned int mask,
                                                  bool ps) const
{
    surfaceHessian(stress, mask, ps, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss),
                   shapeFactors(e, coords, gauss), out);
    return true;
}

// Derivative of flowVector. It has to use the dilation angle and the same ps flag, or it would no
// longer describe how that vector turns with the stress.
bool OvpMaterialGeneralYieldSurface::flowVectorStressGradient(const OvElement* e, arma::mat& out,
                                                              const arma::vec& stress, const arma::vec* coords,
                                                              int gauss, unsigned int mask, bool ps) const
{
    surfaceHessian(stress, mask, ps, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss),
                   shapeFactors(e, coords, gauss), out);
    return true;
}
