/*
 * Supplies small elastoplastic materials whose yield value, gradient and flow derivative can be
 * worked out by hand. A model adds its own constants to the base's description through
 * withProperties() and reads them back through property() under the same index, 10 or 11, so the
 * two places must agree. The single-surface models have associated flow: flowVector() hands over
 * to yieldStressGradient(). Counters and probe settings are static, hence shared by all instances
 * and kept from one test to the next until a test resets them.
 */
#pragma once
// Yield-surface models of the elastoplastic tests, registered under test
// names: von Mises (f = q - Sy, associated; above "qSwitch" its flow
// gradient is not finite, which forces substeps), an ellipse
// (f = q^2 / M^2 + p (p - pc), p the pressure, pc fixed), a multi-surface
// model with only the pure operations, and a probe whose yield value and
// merit profile the test sets.

#include "OvpTestMaterials.h"

#include "materials/OvpMaterialElastoplastic.h"
#include "materials/OvpMaterialElastoplasticMultiSurface.h"
#include "materials/OvpMechanicalUtils.h"

#include <cmath>
#include <functional>
#include <limits>

namespace solidtest {

// A factory function for any model with the (index, name, logger) constructor, which the classes
// below inherit with their using declarations. Each call allocates a new object and keeps no
// pointer to it; the simulation data is not used.
template <class M>
OvpFemPhysicsCommonMaterial* create(OvSimulationData*, int index, const QString& name, const OvLogCategory& logger)
{
    return new M(index, name, logger);
}

// The base's description with the model's properties from index 10 on.
inline QMap<QString, QVariant> withProperties(const QMap<QString, QVariant>& base,
                                              const OvpFemPhysicsCommon::ValueList& extra)
{
    // Works on a copy, so the description of the base class, which other models share, stays as it
    // is. The list taken out of the QVariant is a copy as well, which is why it has to be inserted
    // again after the append.
    QMap<QString, QVariant> d = base;
    OvpFemPhysicsCommon::ValueList properties = d.value("properties").value<OvpFemPhysicsCommon::ValueList>();
    properties << extra;
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

// Reads one constant at an integration point. A model that does not give the constant has no
// accessor for it and gets the fallback, so each caller picks a fallback that keeps its formula
// defined.
inline double property(const OvpFemPhysicsCommonMaterial* m, int i, const OvElement* e, const arma::vec* coords,
                       int gauss, double fallback)
{
    return m->propertyAc(i) ? m->propertyAc(i)->scalarValueAt(e, coords, gauss) : fallback;
}

class TestVonMises : public OvpMaterialElastoplastic
{
public:
    using OvpMaterialElastoplastic::OvpMaterialElastoplastic;
    // The map is built on the first call and lives until the program ends, so the returned pointer
    // stays valid and all instances share one description.
    const QMap<QString, QVariant>* materialMetaDataMap() const override
    {
        using namespace OvpMechanicalDescription;
        static const QMap<QString, QVariant> d =
            withProperties(*OvpMaterialElastoplastic::materialMetaDataMap(),
                           {value(10, "Sy", "yield stress", "kPa", {shape(0)}, always()),
                            value(11, "qSwitch", "largest q of a finite flow gradient", "kPa", {shape(0)}, never())});
        return &d;
    }
    // The von Mises stress sqrt(3 J2). In pure shear tau J2 is tau^2, so tau = 100 gives q =
    // 173.2.
    static double q(const arma::vec& s, unsigned int mask)
    {
        return std::sqrt(3.0 * OvpMechanicalUtils::secondDeviatoricInvariant(s, mask));
    }
    double yieldCriterion(const OvElement* e, const arma::vec& s, const arma::vec* coords, int gauss,
                          unsigned int mask) const override
    {
        return q(s, mask) - property(this, 10, e, coords, gauss, 0.0);
    }
    // Since q^2 = 3 J2, dq/ds is 3 / (2 q) times dJ2/ds, the factor 1.5 / qs below. At q = 0 the
    // direction is undefined: the method reports success and leaves out as the caller passed it,
    // so the caller has to hand in a vector of the right size with usable content.
    bool yieldStressGradient(const OvElement*, arma::vec& out, const arma::vec& s, const arma::vec*, int,
                             unsigned int mask, bool) const override
    {
        const double qs = q(s, mask);
        if (qs == 0.0)
            return true;
        OvpMechanicalUtils::secondDeviatoricInvariantGradient(s, mask, out);
        out *= 1.5 / qs;
        return true;
    }
    bool flowVector(const OvElement* e, arma::vec& out, const arma::vec& s, const arma::vec* coords, int gauss,
                    unsigned int mask, bool ps) const override
    {
        return yieldStressGradient(e, out, s, coords, gauss, mask, ps);
    }
    // The second derivative of q. Differentiating 1.5 / q * g, with g = dJ2/ds, gives 1.5 / q
    // times the Hessian of J2 minus 2.25 / q^3 * g g^T. At q = 0 out is left untouched, as in the
    // gradient.
    bool flowVectorStressGradient(const OvElement* e, arma::mat& out, const arma::vec& s, const arma::vec* coords,
                                  int gauss, unsigned int mask, bool) const override
    {
        const double qs = q(s, mask);
        // The fallback is infinite, so a model without qSwitch never takes this branch. Above the
        // switch the failure is signalled twice, by the NaN entries and by the return value.
        if (qs > property(this, 11, e, coords, gauss, std::numeric_limits<double>::infinity())) {
            out.fill(std::numeric_limits<double>::quiet_NaN());
            return false;
        }
        if (qs == 0.0)
            return true;
        arma::vec g(s.n_elem, arma::fill::zeros);
        OvpMechanicalUtils::secondDeviatoricInvariantGradient(s, mask, g);
        // out holds the Hessian of J2 first and is then turned into that of q in place. That works
        // because each entry reads only its own old value, while g is kept in a separate vector.
        OvpMechanicalUtils::secondDeviatoricInvariantHessian(s, mask, out);
        // Entry by entry: no temporary matrix.
        for (arma::uword i = 0; i < out.n_rows; ++i)
            for (arma::uword j = 0; j < out.n_cols; ++j)
                out(i, j) = 1.5 / qs * out(i, j) - 2.25 / (qs * qs * qs) * g(i) * g(j);
        return true;
    }
    // 1 on the surface and below 1 inside it. The fallback of 1 avoids a division by zero when Sy
    // is not given.
    double yieldStrengthRatio(const OvElement* e, const arma::vec& s, const arma::vec* coords, int gauss,
                              unsigned int mask) const override
    {
        return q(s, mask) / property(this, 10, e, coords, gauss, 1.0);
    }
    bool setInitialConditions(const OvElement*, OvpMechanicPoint*, const arma::vec*, unsigned int) const override
    {
        // Only counts the calls and leaves the point as it is, so a test can tell how often the
        // hook ran. Nothing in this class sets the counter back.
        ++initialized;
        return true;
    }
    static inline int initialized = 0;
};

class TestEllipse : public OvpMaterialElastoplastic
{
public:
    using OvpMaterialElastoplastic::OvpMaterialElastoplastic;
    const QMap<QString, QVariant>* materialMetaDataMap() const override
    {
        using namespace OvpMechanicalDescription;
        static const QMap<QString, QVariant> d =
            withProperties(*OvpMaterialElastoplastic::materialMetaDataMap(),
                           {value(10, "M", "slope of the critical state line", "", {shape(0)}, always()),
                            value(11, "pc", "preconsolidation pressure", "kPa", {shape(0)}, always())});
        return &d;
    }
    // Stresses are positive in tension, so the sign is turned to make p positive in compression.
    // The ellipse runs from p = 0 to p = pc and is highest midway: with M = 1 and pc = 100, p = 50
    // and q = 50 give 2500 + 50 * (50 - 100) = 0.
    double yieldCriterion(const OvElement* e, const arma::vec& s, const arma::vec* coords, int gauss,
                          unsigned int mask) const override
    {
        const double M = property(this, 10, e, coords, gauss, 1.0), pc = property(this, 11, e, coords, gauss, 0.0);
        const double p = -OvpMechanicalUtils::meanStress(s, mask);
        return 3.0 * OvpMechanicalUtils::secondDeviatoricInvariant(s, mask) / (M * M) + p * (p - pc);
    }
    // By the chain rule, with p = -I1 / 3: 3 / M^2 times dJ2/ds plus (2 p - pc) times -1/3 dI1/ds.
    // Nothing is divided by q, so unlike the von Mises model this one needs no special case on the
    // hydrostatic axis.
    bool yieldStressGradient(const OvElement* e, arma::vec& out, const arma::vec& s, const arma::vec* coords,
                             int gauss, unsigned int mask, bool) const override
    {
        const double M = property(this, 10, e, coords, gauss, 1.0), pc = property(this, 11, e, coords, gauss, 0.0);
        const double p = -OvpMechanicalUtils::meanStress(s, mask);
        arma::vec gJ(s.n_elem, arma::fill::zeros), gI(s.n_elem, arma::fill::zeros);
        OvpMechanicalUtils::secondDeviatoricInvariantGradient(s, mask, gJ);
        OvpMechanicalUtils::firstInvariantGradient(s, mask, gI);
        out = 3.0 / (M * M) * gJ - (2.0 * p - pc) / 3.0 * gI;
        return true;
    }
    bool flowVector(const OvElement* e, arma::vec& out, const arma::vec& s, const arma::vec* coords, int gauss,
                    unsigned int mask, bool ps) const override
    {
        return yieldStressGradient(e, out, s, coords, gauss, mask, ps);
    }
    // I1 is linear in the stress and has no second derivative, so the pressure part leaves 2 *
    // (1/3)^2 = 2/9 times gI gI^T.
    bool flowVectorStressGradient(const OvElement* e, arma::mat& out, const arma::vec& s, const arma::vec* coords,
                                  int gauss, unsigned int mask, bool) const override
    {
        const double M = property(this, 10, e, coords, gauss, 1.0);
        arma::vec gI(s.n_elem, arma::fill::zeros);
        OvpMechanicalUtils::firstInvariantGradient(s, mask, gI);
        OvpMechanicalUtils::secondDeviatoricInvariantHessian(s, mask, out);
        for (arma::uword i = 0; i < out.n_rows; ++i)
            for (arma::uword j = 0; j < out.n_cols; ++j)
                out(i, j) = 3.0 / (M * M) * out(i, j) + 2.0 / 9.0 * gI(i) * gI(j);
        return true;
    }
    double yieldStrengthRatio(const OvElement*, const arma::vec&, const arma::vec*, int, unsigned int) const override
    {
        return 0.0;
    }
};

// The pure operations and nothing else.
class TestMultiSurface : public OvpMaterialElastoplasticMultiSurface
{
public:
    using OvpMaterialElastoplasticMultiSurface::OvpMaterialElastoplasticMultiSurface;
    // A constant positive value: every stress counts as lying outside the surface.
    double yieldCriterion(const OvElement*, const arma::vec&, const arma::vec*, int, unsigned int) const override
    {
        return 1.0;
    }
    // Reports success without writing to out, as do the two methods below, so the numbers after a
    // call are whatever the caller put there.
    bool yieldStressGradient(const OvElement*, arma::vec&, const arma::vec&, const arma::vec*, int, unsigned int,
                             bool) const override
    {
        return true;
    }
    bool flowVector(const OvElement*, arma::vec&, const arma::vec&, const arma::vec*, int, unsigned int,
                    bool) const override
    {
        return true;
    }
    bool flowVectorStressGradient(const OvElement*, arma::mat&, const arma::vec&, const arma::vec*, int,
                                  unsigned int, bool) const override
    {
        return true;
    }
    double yieldStrengthRatio(const OvElement*, const arma::vec&, const arma::vec*, int, unsigned int) const override
    {
        return 0.0;
    }
};

// A constant yield value with gradient and flow along xx, and a merit
// that is profile(t) along a unit step from a zero stress (t = stress(0)).
class TestProbe : public OvpMaterialElastoplastic
{
public:
    using OvpMaterialElastoplastic::OvpMaterialElastoplastic;
    double yieldCriterion(const OvElement*, const arma::vec&, const arma::vec*, int, unsigned int) const override
    {
        return yield;
    }
    // Writes the first entry only. The vector must already have its size, and its other entries
    // must be zero for the direction to be purely xx.
    bool yieldStressGradient(const OvElement*, arma::vec& out, const arma::vec&, const arma::vec*, int, unsigned int,
                             bool) const override
    {
        out(0) = 1.0;
        return true;
    }
    bool flowVector(const OvElement* e, arma::vec& out, const arma::vec& s, const arma::vec* coords, int gauss,
                    unsigned int mask, bool ps) const override
    {
        return yieldStressGradient(e, out, s, coords, gauss, mask, ps);
    }
    bool flowVectorStressGradient(const OvElement*, arma::mat&, const arma::vec&, const arma::vec*, int,
                                  unsigned int, bool) const override
    {
        return true;
    }
    double yieldStrengthRatio(const OvElement*, const arma::vec&, const arma::vec*, int, unsigned int) const override
    {
        return 0.0;
    }
    // Counts each evaluation of the merit, then returns the profile's value if one is set. An
    // empty std::function tests as false and lets the base's own merit through.
    double residualFunction(const OvElement* e, arma::mat& Ce, arma::vec& s, const arma::vec& trial,
                            const OvpMechanicPoint* mp, const arma::vec* coords, double multiplier, unsigned int mask,
                            bool ps) const override
    {
        ++merits;
        return profile ? profile(s(0))
                       : OvpMaterialElastoplastic::residualFunction(e, Ce, s, trial, mp, coords, multiplier, mask,
                                                                    ps);
    }
    static inline double yield = 1.0;
    // Stays set after the test that assigned it. A later test that needs the real merit has to
    // clear it first.
    static inline std::function<double(double)> profile;
    static inline int merits = 0;
};

}  // namespace solidtest
