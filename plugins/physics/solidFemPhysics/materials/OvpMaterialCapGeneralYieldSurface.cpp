/*
 * Computes a two-surface plasticity model: surface 0 is a shear surface in the stress invariants,
 * surface 1 an elliptical cap that closes it on the low-I1 side and moves with the hardening
 * variable kappa. mechanicalConstitutiveModel opens a CallConstants scope and hands over to the
 * implicit return, for which the surface operations are defined here. They evaluate a section or a
 * Cap, at the friction angle for yield and at the dilation angle for flow, and turn invariant
 * slopes into stress vectors and matrices. Inside the scope the point's constants and the last two
 * caps are shared; outside it an operation reads and evaluates its own.
 */
#include "OvpMaterialCapGeneralYieldSurface.h"

#include "OvpCallConstants.h"
#include "OvpGeneralYieldSection.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace OvpMechanicalDescription;
namespace U = OvpMechanicalUtils;
using Shape = OvpMaterialGeneralYieldSurface::ShapeFactors;
using OvpGeneralYieldSection::InvariantDerivatives;
using OvpGeneralYieldSection::Section;
using OvpGeneralYieldSection::section;
using Material = OvpMaterialCapGeneralYieldSurface;

QMap<QString, QVariant> materialCapGeneralYieldSurfaceDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    // Ids count up from Cohesion, so the Property enum must keep the order in which
    // appendCapProperties lays them out.
    Material::appendCapProperties(d, Material::Cohesion);
    // A copy of the stored list: base stays unchanged, and the extended list must be inserted
    // again to take effect.
    Common::ValueList attributes = d.value("gaussAttributes").value<Common::ValueList>();
    attributes << value(5, "DLamb", "Plastic Multipliers", "", {shape(1, 2, -1, false, 1, "12.4f")}, always());
    d.insert("gaussAttributes", QVariant::fromValue(attributes));
    return d;
}

// The cap root Hc = sqrt(((I1 - L) / Rc)^2 + J2 R^2 + A^2 M^2) over the
// section of the shear surface and c1 = dHc/dI1; once asked for, Hc's J2
// and J3 derivatives with the mixed second ones, and the compaction law's
// factors at the cap centre L: u = exp(D (X(L) - X(kappa0))) with X(y) = y -
// Rc (k - M y / 3), and cc = dX/dy.
struct Cap {
    // Fills in the value's terms and the first slope only; slopes() and compaction() add the rest
    // on demand and need this to have run. With Rc = 2, S = 3 and d = -8, H = sqrt(16 + 9) = 5 and
    // c1 = -8 / (4 * 5) = -0.4.
    void evaluate(const arma::vec& s, unsigned int mask, double a, double c, const Shape& shape, double kappa0,
                  double Rc, double kappa)
    {
        // Copied, not referenced: a later section() call may replace what this one returned, while
        // yieldSurfaces, surfaceTerms and residualFunction still read the section from the cap.
        sec = section(s, mask, a, c, shape);
        this->Rc = Rc;
        I1 = sec.I1;
        M = sec.M;
        kk = sec.k;
        // The centre never lies above kappa0: with kappa0 = -100, kappa = -150 gives L = -150, but
        // kappa = -80 gives L = -100.
        L = std::min(kappa0, kappa);
        d = I1 - L;
        H = std::sqrt(d * d / (Rc * Rc) + sec.S * sec.S);
        c1 = d / (Rc * Rc * H);
        // Marks the parts computed on demand as stale. Without this a kept cap evaluated at a new
        // stress would hand out the slopes and compaction factors of the previous one.
        sloped = compacted = false;
    }
    // Differentiates c1 = d / (Rc^2 H), where H itself varies with each invariant. With Rc = 2, H
    // = 5 and c1 = -0.4, c11 = (0.25 - 0.16) / 5 = 0.018.
    void slopes()
    {
        // J2 and J3 enter the cap through the same S^2 as in the shear surface, but under the root
        // H, so the section's slopes are formed with H in place of S.
        dS = sec.second(H);
        c11 = (1.0 / (Rc * Rc) - c1 * c1) / H;
        c12 = -c1 * dS.c2 / H;
        c13 = -c1 * dS.c3 / H;
        sloped = true;
    }
    void compaction(double kappa0, double D)
    {
        auto X = [&](double y) { return y - Rc * (kk - M * y / 3.0); };
        // kk cancels in the difference, leaving u = exp(D cc (L - kappa0)). A cap still at kappa0
        // has u = 1; with cc = 2, D = 0.001 and L 50 below kappa0, u = exp(-0.1), about 0.905.
        u = std::exp(D * (X(L) - X(kappa0)));
        cc = 1.0 + M * Rc / 3.0;
        compacted = true;
    }
    // Inactive (exactly -1) on the shear side of its centre.
    double value() const { return !(I1 <= L) ? -1.0 : M * L / 3.0 - kk + H; }

    // Set by evaluate() and the two above, left unset before: each surface
    // operation has a cap of its own to evaluate into.
    Section sec;
    OvpGeneralYieldSection::Slopes dS;
    double Rc, I1, M, kk, L, d, H, c1, c11, c12, c13, u, cc;
    bool sloped, compacted;
};

// A cap kept with the stress and kappa it was evaluated at, bit for bit.
struct KeptCap {
    // Zero means empty: a stress that has components cannot match it, so resetting n is enough to
    // discard the entry.
    arma::uword n = 0;
    unsigned int mask = 0;
    // The bit pattern of kappa, not its value: a NaN matches itself and -0.0 does not match 0.0,
    // so a hit means the very same input.
    std::uint64_t kappa = 0;
    // Six components are the limit of what is kept; both lookups test for it before they compare
    // or copy, and longer stresses go to the caller's own cap.
    double s[6] = {};
    Cap cap;
};

// The properties of one point: read by every operation, but within a
// call's scope (Material::CallConstants) once, at its start.
struct Constants {
    Constants() = default;
    Constants(const Material* m, const OvElement* e, const arma::vec* coords, int gauss);
    // Makes eleven property lookups, which a scope does once for a whole return. It leaves kept
    // alone, so constants read outside a scope keep it null and their caps are evaluated in local
    // storage.
    void read(const Material* m, const OvElement* e, const arma::vec* coords, int gauss)
    {
        phi = m->frictionAngle(e, coords, gauss);
        psi = m->dilationAngle(e, coords, gauss);
        c = m->cohesion(e, coords, gauss);
        shape = {m->firstShapeFactor(e, coords, gauss), m->secondShapeFactor(e, coords, gauss),
                 m->thirdShapeFactor(e, coords, gauss), m->fourthShapeFactor(e, coords, gauss)};
        kappa0 = m->initialCenterEllipse(e, coords, gauss);
        Rc = m->ratioSemiaxes(e, coords, gauss);
        W = m->maxVolumetricStrain(e, coords, gauss);
        D = m->volumetricStrainRate(e, coords, gauss);
    }
    // Left unset by the default constructor: read() sets them all.
    double phi, psi, c;
    Shape shape;
    double kappa0, Rc;
    // The compaction law's W and D.
    double W, D;
    // A call's scope only: the thread's last cap at the friction angle (0)
    // and at the dilation angle (1), emptied when the scope opens.
    KeptCap* kept = nullptr;
};

using PointConstants = OvpCallConstants<Material, Constants>;

Constants::Constants(const Material* m, const OvElement* e, const arma::vec* coords, int gauss)
{
    // A scope already open for the same material, element, coordinates and point supplies a copy;
    // the properties are read only when there is none.
    if (const Constants* k = PointConstants::find(m, e, coords, gauss))
        *this = *k;
    else
        read(m, e, coords, gauss);
}

// Out of the constants, which a scope copies when it opens and clears when
// it closes.
[[gnu::noinline]] KeptCap* threadCaps()
{
    // One pair per thread, so that points integrated in parallel do not overwrite each other's
    // caps. The storage lasts as long as the thread, so the pointer held in the constants does not
    // dangle when a call ends.
    thread_local KeptCap caps[2];
    return caps;
}

Constants scopedConstants(const Material* m, const OvElement* e, const arma::vec* coords, int gauss)
{
    Constants k(m, e, coords, gauss);
    k.kept = threadCaps();
    // A kept cap is recognised by stress, mask and kappa, not by the properties. One left by
    // another point with the same stress, say both at zero, would match with the wrong strengths,
    // so both entries are emptied here.
    k.kept[0].n = k.kept[1].n = 0;
    return k;
}

// The open call's constants, not copied, else `own` read: a return asks for
// them in every surface operation.
const Constants& constantsAt(const Material* m, const OvElement* e, const arma::vec* coords, int gauss, Constants& own)
{
    // The result refers either to the scope's constants or to own, so own must live as long as the
    // result is used; the operations declare both side by side.
    if (const Constants* k = PointConstants::find(m, e, coords, gauss))
        return *k;
    own.read(m, e, coords, gauss);
    return own;
}

// The values are indices into the two kept caps and must stay 0 and 1. Friction serves the yield
// surface and the hardening law, Dilation the plastic potential.
enum class Angle { Friction = 0, Dilation = 1 };
// What an operation reads of a cap beyond its value and c1.
enum Needs { Value = 0, Slopes = 1, Compaction = 2 };

// The cap at (s, kappa) with what is needed, evaluated: in a call's scope
// into the one kept, else into own.
[[gnu::noinline]] const Cap& evaluatedCap(const arma::vec& s, unsigned int mask, Angle angle, const Constants& k,
                                          double kappa, Cap& own, int needs)
{
    const double a = angle == Angle::Friction ? k.phi : k.psi;
    const arma::uword n = s.n_elem;
    Cap* cap = &own;
    // Without a scope, or with more components than a KeptCap holds, the caller's own cap is
    // filled, and the returned reference is good for as long as that variable lives.
    if (!k.kept || n > 6) {
        own.evaluate(s, mask, a, k.c, k.shape, k.kappa0, k.Rc, kappa);
    } else {
        KeptCap& kc = k.kept[int(angle)];
        cap = &kc.cap;
        std::uint64_t kb;
        std::memcpy(&kb, &kappa, sizeof kb);
        // Compared again although capAt has just looked: it also comes here with a matching cap
        // that merely lacks slopes or compaction factors, and then evaluate() need not run a
        // second time.
        if (!(kc.n == n && kc.mask == mask && kc.kappa == kb &&
              OvpGeneralYieldSection::sameBits(kc.s, s.memptr(), n))) {
            // Nothing kept until every value is in.
            kc.n = 0;
            kc.cap.evaluate(s, mask, a, k.c, k.shape, k.kappa0, k.Rc, kappa);
            std::copy(s.memptr(), s.memptr() + n, kc.s);
            kc.mask = mask;
            kc.kappa = kb;
            kc.n = n;
        }
    }
    // Missing parts are added in place to whichever cap was chosen. A cap first used for its value
    // and later for its gradient gains the slopes without being moved, so a reference to it
    // obtained earlier stays good.
    if ((needs & Slopes) && !cap->sloped)
        cap->slopes();
    if ((needs & Compaction) && !cap->compacted)
        cap->compaction(k.kappa0, k.D);
    return *cap;
}

// The cap at (s, kappa) with what is needed: in a call's scope the one kept,
// else evaluated into own. Valid until the next call for the same angle.
// The kept one with all that is needed returns inline: most of a return's
// surface operations find it.
inline const Cap& capAt(const arma::vec& s, unsigned int mask, Angle angle, const Constants& k, double kappa,
                        Cap& own, int needs = Value)
{
    const arma::uword n = s.n_elem;
    if (k.kept && n <= 6) {
        const KeptCap& kc = k.kept[int(angle)];
        std::uint64_t kb;
        std::memcpy(&kb, &kappa, sizeof kb);
        // The two flags belong to the match: a cap with the right key but without the parts asked
        // for must go through evaluatedCap, or the caller would read unset slopes or factors. The
        // stress components are compared last, after the cheaper tests.
        if (kc.n == n && kc.mask == mask && kc.kappa == kb && (!(needs & Slopes) || kc.cap.sloped) &&
            (!(needs & Compaction) || kc.cap.compacted) && OvpGeneralYieldSection::sameBits(kc.s, s.memptr(), n))
            return kc.cap;
    }
    return evaluatedCap(s, mask, angle, k, kappa, own, needs);
}

// The invariants' derivatives at s (with their Hessians when asked for),
// looked up once by an operation that forms several gradients there.
const InvariantDerivatives* derivativesAt(const arma::vec& s, unsigned int mask, bool hessians)
{
    // The Hessians are asked for only when a second-derivative matrix follows; gradients get by
    // with the first derivatives.
    return OvpGeneralYieldSection::derivatives(s, mask, hessians);
}

// Applies the chain rule with the cap's slopes in I1, J2 and J3 to the invariants' derivatives.
// The cap must have been obtained with Slopes, since c1 is set by evaluate() but dS only by
// slopes().
void capGradient(const InvariantDerivatives* d, const arma::vec& s, unsigned int mask, bool ps, const Cap& cap,
                 arma::vec& out)
{
    OvpGeneralYieldSection::invariantGradient(d, s, mask, ps, cap.c1, cap.dS.c2, cap.dS.c3, out);
}

// d with its Hessians.
void capHessian(const InvariantDerivatives* d, const arma::vec& s, unsigned int mask, bool ps, const Cap& cap,
                arma::mat& out)
{
    // The six second slopes multiply products of invariant gradients, while c2 and c3 multiply the
    // Hessians of J2 and J3. I1 is linear in stress and has no Hessian, so c1 is not passed.
    const OvpGeneralYieldSection::Slopes& v = cap.dS;
    OvpGeneralYieldSection::invariantHessian(d, s, mask, ps,
                                             {cap.c11, cap.c12, cap.c13, v.c22, v.c23, v.c33, v.c2, v.c3}, out);
}

void capGradient(const arma::vec& s, unsigned int mask, bool ps, Angle a, const Constants& k, double kappa,
                 arma::vec& out)
{
    // Backs the reference below when no scope is open, so it has to be declared here and not
    // inside a helper that returns the cap.
    Cap own;
    const Cap& cap = capAt(s, mask, a, k, kappa, own, Slopes);
    capGradient(derivativesAt(s, mask, false), s, mask, ps, cap, out);
}

void capHessian(const arma::vec& s, unsigned int mask, bool ps, Angle a, const Constants& k, double kappa,
                arma::mat& out)
{
    Cap own;
    const Cap& cap = capAt(s, mask, a, k, kappa, own, Slopes);
    // The true matters: the matrix needs the invariants' own second derivatives, which the lookup
    // for a gradient does not request.
    capHessian(derivativesAt(s, mask, true), s, mask, ps, cap, out);
}

// The cap's hardening modulus hc and the factor 3 / (D W u cc) of its
// derivatives: cap at the friction angle, with its compaction factors.
double capHardeningFactor(const Cap& cap, const Constants& k) { return 3.0 / (k.D * k.W * cap.u * cap.cc); }
// The change of kappa per unit of plastic multiplier: the volumetric part 3 c1 of the cap gradient
// over D W u cc, the derivative of W u with respect to L. With c1 = -0.4, D = 0.001, W = 0.1, u =
// 1 and cc = 2 it is -1.2 / 0.0002 = -6000. On the active side c1 <= 0, so for positive factors
// kappa falls and the cap moves outwards.
double capHardening(const Cap& cap, const Constants& k) { return 3.0 * cap.c1 / (k.D * k.W * cap.u * cap.cc); }

// dhc/dsigma: the I1 row of the cap's second derivatives over the law's slope.
void capHardeningGradient(const InvariantDerivatives* d, const arma::vec& s, unsigned int mask, bool ps,
                          const Cap& cap, const Constants& k, arma::vec& out)
{
    // Only c1 is differentiated, which gives the row c11, c12, c13; u and cc enter through the
    // common factor. The gradient is formed with ps false, and the third component is cleared
    // after the scaling when ps is set.
    OvpGeneralYieldSection::invariantGradient(d, s, mask, false, cap.c11, cap.c12, cap.c13, out);
    out *= capHardeningFactor(cap, k);
    if (ps)
        out(2) = 0.0;
}

// Two effects of kappa on capHardening: c1 changes by -c11, and 1 / u changes by -D cc / u, where
// D and cc cancel against the denominator. With c11 = 0.018 and the values used for capHardening,
// the terms are -270 and +12, together -258.
double capHardeningSlope(const Cap& cap, const Constants& k)
{
    return -3.0 * cap.c11 / (k.D * k.W * cap.u * cap.cc) - 3.0 * cap.c1 / (k.W * cap.u);
}

// d(gc gradient)/dkappa: minus the I1 row of the cap's second derivatives.
void capFlowSlope(const InvariantDerivatives* d, const arma::vec& s, unsigned int mask, bool ps, const Cap& cap,
                  arma::vec& out)
{
    // The cap's slopes depend on I1 and L only through d = I1 - L, so a step in kappa acts on them
    // like the opposite step in I1. Hence the minus signs on the whole row.
    OvpGeneralYieldSection::invariantGradient(d, s, mask, ps, -cap.c11, -cap.c12, -cap.c13, out);
}

// The cap's slope in kappa.
double capGradientHardening(const Cap& cap) { return cap.M / 3.0 - cap.c1; }

// The shear surface's gradient at the section's angle, with its slopes;
// its Hessian with the second ones (d with its Hessians).
void shearGradient(const InvariantDerivatives* d, const arma::vec& s, unsigned int mask, bool ps, const Section& v,
                   const OvpGeneralYieldSection::Slopes& dv, arma::vec& out)
{
    // The shear surface is linear in I1 with slope M / 3; its J2 and J3 slopes come from dv, which
    // the caller must have formed from the same section v.
    OvpGeneralYieldSection::invariantGradient(d, s, mask, ps, v.M / 3.0, dv.c2, dv.c3, out);
}

void shearHessian(const InvariantDerivatives* d, const arma::vec& s, unsigned int mask, bool ps,
                  const OvpGeneralYieldSection::Slopes& dv, arma::mat& out)
{
    // The three leading zeros are the I1 row: the slope M / 3 does not vary with I1, J2 or J3, so
    // only the J2 and J3 terms curve the surface.
    OvpGeneralYieldSection::invariantHessian(d, s, mask, ps, {0.0, 0.0, 0.0, dv.c22, dv.c23, dv.c33, dv.c2, dv.c3},
                                             out);
}

// The shear surface at angle a (the friction or the dilation angle).
void shearGradient(const arma::vec& s, unsigned int mask, bool ps, double a, const Constants& k, arma::vec& out)
{
    // The slopes are taken at the section's own root S, whereas the cap takes them at its larger
    // root H.
    const Section& v = section(s, mask, a, k.c, k.shape);
    shearGradient(derivativesAt(s, mask, false), s, mask, ps, v, v.first(v.S), out);
}

void shearHessian(const arma::vec& s, unsigned int mask, bool ps, double a, const Constants& k, arma::mat& out)
{
    const Section& v = section(s, mask, a, k.c, k.shape);
    shearHessian(derivativesAt(s, mask, true), s, mask, ps, v.second(v.S), out);
}

}  // namespace

// Takes eleven consecutive ids from first: the frictional properties, four shape factors from
// first + 3 and four cap properties from first + 7. With first = 10 the shape factors start at 13
// and the centre of the ellipse is 17.
void OvpMaterialCapGeneralYieldSurface::appendCapProperties(QMap<QString, QVariant>& d, int first)
{
    appendFrictionalProperties(d, first);
    OvpMaterialGeneralYieldSurface::appendShapeProperties(d, first + 3);
    // Read only after both helpers have added their entries to d; a list taken earlier would wipe
    // those entries out when it is inserted below.
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(first + 7, "InitialCenter", "Initial center of the ellipse", "kPa", {shape(0)}, always())
               << value(first + 8, "Ratio", "Ratio between the semiaxes", "", {shape(0)}, always())
               << value(first + 9, "MaxVolStrain", "Ultimate compressive volumetric strain", "", {shape(0)}, never())
               << value(first + 10, "VolStrainRate",
                        "Volumetric strain rate with respect to the compressive hydrostatic strain", "1/kPa",
                        {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
}

OvpMaterialCapGeneralYieldSurface::OvpMaterialCapGeneralYieldSurface(int typeIndex, const QString& typeName,
                                                                     const OvLogCategory& logger)
    : OvpMaterialElastoplasticMultiSurface(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialCapGeneralYieldSurface::instance(OvSimulationData*, int typeIndex,
                                                                         const QString& typeName,
                                                                         const OvLogCategory& logger)
{
    return new OvpMaterialCapGeneralYieldSurface(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialCapGeneralYieldSurface::materialMetaDataMap() const
{
    // Built once, on the first call, from the elastoplastic description; later calls from any
    // instance return the same map, which the caller must not delete.
    static const QMap<QString, QVariant> description =
        materialCapGeneralYieldSurfaceDescription(*OvpMaterialElastoplastic::materialMetaDataMap());
    return &description;
}

bool OvpMaterialCapGeneralYieldSurface::checkLoadedData(const OvElement* e) const
{
    // The tests run in order and stop at the first failure, so the shape and cap properties are
    // looked at only when the elastic and frictional ones have passed. Ratio, MaxVolStrain and
    // VolStrainRate form a list of their own; the cap and its hardening law divide by all three.
    return OvpMaterialElastoplastic::checkLoadedData(e) &&
           checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle}) &&
           checkProperties(e,
                           {FirstShapeFactor, SecondShapeFactor, ThirdShapeFactor, FourthShapeFactor, InitialCenter,
                            Ratio, MaxVolStrain, VolStrainRate},
                           {Ratio, MaxVolStrain, VolStrainRate}, {SecondShapeFactor});
}

// scopedConstants runs first, so the thread's kept caps are already empty when the scope opens.
// owner_ holds the outcome of open(), and the destructor closes the scope only when it is set.
OvpMaterialCapGeneralYieldSurface::CallConstants::CallConstants(const OvpMaterialCapGeneralYieldSurface* m,
                                                                const OvElement* e, const arma::vec* coords, int gauss)
    : owner_(PointConstants::open(m, e, coords, gauss, scopedConstants(m, e, coords, gauss)))
{
}

OvpMaterialCapGeneralYieldSurface::CallConstants::~CallConstants()
{
    // Reached on every way out of the call, exceptions included, so this point's constants are not
    // left open behind it.
    if (owner_)
        PointConstants::close();
}

bool OvpMaterialCapGeneralYieldSurface::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D,
                                                                    const OvpMechanicPoint* mp, const arma::vec* coords,
                                                                    const arma::vec&, unsigned int mask, bool ps) const
{
    // Has to be a named object: a temporary would close the scope before the return below starts.
    // mp->ip is part of the lookup key, so operations called with another Gauss index miss the
    // scope and read the properties themselves.
    const CallConstants constants(this, e, coords, mp->ip);
    return multiSurfaceImplicitReturn(e, D, mp, coords, mask, ps);
}

bool OvpMaterialCapGeneralYieldSurface::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                             const arma::vec* coords, unsigned int mask) const
{
    // kappa starts at the initial centre, so at first L = kappa0 and the compaction factor u is 1.
    return setInitialHardening(e, mp, coords, mask, initialCenterEllipse(e, coords, mp->ip));
}

// This and the following property reads take the value at the given coordinates and Gauss point,
// so it may vary within an element. Constants::read gathers them, and the surface operations use
// that set instead of calling these one by one.
double OvpMaterialCapGeneralYieldSurface::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapGeneralYieldSurface::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapGeneralYieldSurface::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapGeneralYieldSurface::firstShapeFactor(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FirstShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapGeneralYieldSurface::secondShapeFactor(const OvElement* e, const arma::vec* coords,
                                                            int gauss) const
{
    return propertyAc(SecondShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapGeneralYieldSurface::thirdShapeFactor(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(ThirdShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapGeneralYieldSurface::fourthShapeFactor(const OvElement* e, const arma::vec* coords,
                                                            int gauss) const
{
    return propertyAc(FourthShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapGeneralYieldSurface::initialCenterEllipse(const OvElement* e, const arma::vec* coords,
                                                               int gauss) const
{
    // Serves twice: as the starting value of kappa in setInitialConditions and as kappa0, the
    // upper bound of the cap's centre.
    return propertyAc(InitialCenter)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapGeneralYieldSurface::ratioSemiaxes(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Ratio)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapGeneralYieldSurface::maxVolumetricStrain(const OvElement* e, const arma::vec* coords,
                                                              int gauss) const
{
    // 1e10 is the fallback value. W divides the hardening modulus, so with it kappa hardly moves:
    // c1 = -0.4, D = 0.001, u = 1 and cc = 2 give hc = -1.2 / 2e7 = -6e-8.
    return scalarProperty(MaxVolStrain, e, coords, gauss, 1e10);
}

double OvpMaterialCapGeneralYieldSurface::volumetricStrainRate(const OvElement* e, const arma::vec* coords,
                                                               int gauss) const
{
    // The fallback 0.001 is per kPa: a fall of 100 kPa in X then takes u from 1 to exp(-0.1),
    // about 0.905.
    return scalarProperty(VolStrainRate, e, coords, gauss, 0.001);
}

// ---- shear surface ----

double OvpMaterialCapGeneralYieldSurface::yieldCriterion(const OvElement* e, const arma::vec& stress,
                                                         const arma::vec* coords, int gauss, unsigned int mask) const
{
    // Filled only when no scope is open for this point; otherwise k refers to the scope's
    // constants and own stays unset.
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    return section(stress, mask, k.phi, k.c, k.shape).value();
}

double OvpMaterialCapGeneralYieldSurface::plasticFPotential(const OvElement* e, const arma::vec& stress,
                                                            const arma::vec* coords, int gauss, unsigned int mask) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    // The same section as in yieldCriterion, but at the dilation angle. With psi = phi the
    // potential and the yield surface coincide and the plastic flow is associated.
    return section(stress, mask, k.psi, k.c, k.shape).value();
}

bool OvpMaterialCapGeneralYieldSurface::yieldStressGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                            const arma::vec* coords, int gauss, unsigned int mask,
                                                            bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    shearGradient(stress, mask, ps, k.phi, k, out);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                   const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    // Differs from yieldStressGradient only in the angle, so the two vectors are equal when psi =
    // phi.
    shearGradient(stress, mask, ps, k.psi, k, out);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::yieldHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                     const arma::vec* coords, int gauss, unsigned int mask,
                                                     bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    shearHessian(stress, mask, ps, k.phi, k, out);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::flowVectorStressGradient(const OvElement* e, arma::mat& out,
                                                                 const arma::vec& stress, const arma::vec* coords,
                                                                 int gauss, unsigned int mask, bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    // The derivative of flowVector and therefore at psi; yieldHessian is its counterpart at phi.
    shearHessian(stress, mask, ps, k.psi, k, out);
    return true;
}

double OvpMaterialCapGeneralYieldSurface::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                             const arma::vec* coords, int gauss,
                                                             unsigned int mask) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Section& v = section(stress, mask, k.phi, k.c, k.shape);
    const double r = v.M * v.I1 / 3.0 - v.k;
    // At yield the root S equals -r, and S^2 = R^2 J2 + A^2 M^2, so P is the value R^2 J2 would
    // have there at the same I1.
    const double P = r * r - k.shape.A * k.shape.A * v.M * v.M;
    // The ratio of the present deviatoric stress to that at yield: r = -5 and A M = 3 give P = 25
    // - 9 = 16, so R sqrt(J2) = 2 yields 2 / 4 = 0.5. Where P is not positive there is no such
    // strength to compare with, and the ratio is set to 1.
    return P > 0.0 ? v.R * std::sqrt(v.J2) / std::sqrt(P) : 1.0;
}

bool OvpMaterialCapGeneralYieldSurface::yieldGradient_Hardening(const OvElement*, arma::vec& out, const arma::vec&,
                                                                const arma::vec*, int, unsigned int) const
{
    // The shear surface does not depend on kappa. zeros() without an argument keeps the size, so
    // out must arrive with the length the caller needs.
    out.zeros();
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::flowVectorDerivative_Hardening(const OvElement*, arma::vec& out,
                                                                       const arma::vec& stress, const arma::vec*, int,
                                                                       unsigned int) const
{
    // Unlike the other hardening results of the shear surface, this one is sized here, one entry
    // for each stress component.
    out.zeros(stress.n_elem);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::hardeningEvolution(const OvElement*, arma::vec& out, const arma::vec&, double,
                                                           const arma::vec*, int, unsigned int) const
{
    // Shear flow leaves kappa unchanged; only the cap's multiplier moves it. The two derivatives
    // of this law below are zero for the same reason, and all three keep the size out came in
    // with.
    out.zeros();
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::hardeningEvolutionDerivative_Stress(const OvElement*, arma::vec& out,
                                                                            const arma::vec&, double, const arma::vec*,
                                                                            int, unsigned int) const
{
    out.zeros();
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::hardeningEvolutionDerivative_Hardening(const OvElement*, arma::mat& out,
                                                                               const arma::vec&, double,
                                                                               const arma::vec*, int,
                                                                               unsigned int) const
{
    out.zeros();
    return true;
}

// ---- cap ----

double OvpMaterialCapGeneralYieldSurface::capSurfaceCriterion(const OvElement* e, const arma::vec& stress, double kappa,
                                                              const arma::vec* coords, int gauss,
                                                              unsigned int mask) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    // Used only when the cap cannot be kept; within a scope the operations that follow at the same
    // stress and kappa find this evaluation again.
    Cap fresh;
    return capAt(stress, mask, Angle::Friction, k, kappa, fresh).value();
}

double OvpMaterialCapGeneralYieldSurface::capSurfacePlasticFPotential(const OvElement* e, const arma::vec& stress,
                                                                      double kappa, const arma::vec* coords, int gauss,
                                                                      unsigned int mask) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    Cap fresh;
    // The potential's cap has the entry of the dilation angle to itself, so evaluating it does not
    // displace the yield cap at the friction angle.
    return capAt(stress, mask, Angle::Dilation, k, kappa, fresh).value();
}

bool OvpMaterialCapGeneralYieldSurface::capSurfaceGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                           double kappa, const arma::vec* coords, int gauss,
                                                           unsigned int mask, bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    capGradient(stress, mask, ps, Angle::Friction, k, kappa, out);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::capSurfacePlasticFGradient(const OvElement* e, arma::vec& out,
                                                                   const arma::vec& stress, double kappa,
                                                                   const arma::vec* coords, int gauss,
                                                                   unsigned int mask, bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    // The cap's flow vector: like capSurfaceGradient, but at psi, so it takes the second kept cap.
    capGradient(stress, mask, ps, Angle::Dilation, k, kappa, out);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::capSurfaceHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                          double kappa, const arma::vec* coords, int gauss,
                                                          unsigned int mask, bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    capHessian(stress, mask, ps, Angle::Friction, k, kappa, out);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::capSurfacePlasticFHessian(const OvElement* e, arma::mat& out,
                                                                  const arma::vec& stress, double kappa,
                                                                  const arma::vec* coords, int gauss, unsigned int mask,
                                                                  bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    capHessian(stress, mask, ps, Angle::Dilation, k, kappa, out);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::capSurfaceGradient_Hardening(const OvElement* e, arma::vec& out,
                                                                     const arma::vec& stress, double kappa,
                                                                     const arma::vec* coords, int gauss,
                                                                     unsigned int mask) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    Cap fresh;
    const Cap& cap = capAt(stress, mask, Angle::Friction, k, kappa, fresh);
    // at() makes no bounds check, so out must already have an element. With M = 0.9 and c1 = -0.4
    // the slope is 0.3 + 0.4 = 0.7: lowering kappa lowers the cap's value, which is how the cap
    // hardens.
    out.at(0) = capGradientHardening(cap);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::capSurfaceFlowVectorDerivative_Hardening(const OvElement* e, arma::vec& out,
                                                                                 const arma::vec& stress, double kappa,
                                                                                 const arma::vec* coords, int gauss,
                                                                                 unsigned int mask, bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    Cap fresh;
    // Taken at the dilation angle because it is the flow vector, not the yield gradient, that is
    // differentiated. Slopes is required, as the result is built from c11, c12 and c13.
    capFlowSlope(derivativesAt(stress, mask, false), stress, mask, ps,
                 capAt(stress, mask, Angle::Dilation, k, kappa, fresh, Slopes), out);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::capSurfaceHardeningEvolution(const OvElement* e, arma::vec& out,
                                                                     const arma::vec& stress, double kappa,
                                                                     const arma::vec* coords, int gauss,
                                                                     unsigned int mask) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    Cap fresh;
    // The law takes c1 from the cap at the friction angle even though the flow is at the dilation
    // angle. surfaceTerms and residualFunction make the same choice, and all three must agree or
    // the return's residual and its derivatives would belong to different laws.
    out.at(0) = capHardening(capAt(stress, mask, Angle::Friction, k, kappa, fresh, Compaction), k);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::capSurfaceHardeningEvolutionDerivative_Stress(
    const OvElement* e, arma::vec& out, const arma::vec& stress, double kappa, const arma::vec* coords, int gauss,
    unsigned int mask, bool ps) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    Cap fresh;
    // Needs both parts: the c11, c12, c13 row from slopes() and u and cc from compaction().
    const Cap& cap = capAt(stress, mask, Angle::Friction, k, kappa, fresh, Slopes | Compaction);
    capHardeningGradient(derivativesAt(stress, mask, false), stress, mask, ps, cap, k, out);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::capSurfaceHardeningEvolutionDerivative_Hardening(
    const OvElement* e, arma::mat& out, const arma::vec& stress, double kappa, const arma::vec* coords, int gauss,
    unsigned int mask) const
{
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    Cap fresh;
    const Cap& cap = capAt(stress, mask, Angle::Friction, k, kappa, fresh, Slopes | Compaction);
    // Scalar hardening, so only the first entry is written; out must come in with at least one row
    // and column.
    out.at(0, 0) = capHardeningSlope(cap, k);
    return true;
}

// ---- surfaces by index ----

bool OvpMaterialCapGeneralYieldSurface::yieldSurfaces(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                      double kappa, const arma::vec* coords, int gauss,
                                                      unsigned int mask) const
{
    // One lookup of the constants for both; the shear surface from the
    // section the cap at the friction angle holds.
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    Cap fresh;
    const Cap& cap = capAt(stress, mask, Angle::Friction, k, kappa, fresh);
    // The order fixes the surface numbers: 0 for shear, 1 for the cap, as in the selecting
    // functions below. out must already have two entries.
    out.at(0) = cap.sec.value();
    out.at(1) = cap.value();
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::flowVectors(const OvElement* e, arma::vec& out, int i, const arma::vec& stress,
                                                    double kappa, const arma::vec* coords, int gauss, unsigned int mask,
                                                    bool ps) const
{
    // Index 0 selects the shear surface and 1 the cap. Any other index returns true with out
    // untouched, here and in the selecting functions that follow, so the result is then whatever
    // the caller had put in. kappa is not passed on for shear, which does not depend on it.
    if (i == 0)
        return flowVector(e, out, stress, coords, gauss, mask, ps);
    if (i == 1)
        return capSurfacePlasticFGradient(e, out, stress, kappa, coords, gauss, mask, ps);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::hardeningLaws(const OvElement* e, arma::vec& out, int i,
                                                      const arma::vec& stress, double kappa, const arma::vec* coords,
                                                      int gauss, unsigned int mask) const
{
    // The shear law fills out with zeros, so its multiplier adds nothing to kappa whatever its
    // size.
    if (i == 0)
        return hardeningEvolution(e, out, stress, kappa, coords, gauss, mask);
    if (i == 1)
        return capSurfaceHardeningEvolution(e, out, stress, kappa, coords, gauss, mask);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::gradientVectors_Stress(const OvElement* e, arma::vec& out, int i,
                                                               const arma::vec& stress, double kappa,
                                                               const arma::vec* coords, int gauss, unsigned int mask,
                                                               bool ps) const
{
    if (i == 0)
        return yieldStressGradient(e, out, stress, coords, gauss, mask, ps);
    if (i == 1)
        return capSurfaceGradient(e, out, stress, kappa, coords, gauss, mask, ps);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::gradientVectors_Hardening(const OvElement* e, arma::vec& out, int i,
                                                                  const arma::vec& stress, double kappa,
                                                                  const arma::vec* coords, int gauss,
                                                                  unsigned int mask) const
{
    // Neither kappa nor a section is needed for shear, whose slope in kappa is zero; for the cap
    // it is M / 3 - c1.
    if (i == 0)
        return yieldGradient_Hardening(e, out, stress, coords, gauss, mask);
    if (i == 1)
        return capSurfaceGradient_Hardening(e, out, stress, kappa, coords, gauss, mask);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::flowVectorDerivatives_Stress(const OvElement* e, arma::mat& out, int i,
                                                                     const arma::vec& stress, double kappa,
                                                                     const arma::vec* coords, int gauss,
                                                                     unsigned int mask, bool ps) const
{
    if (i == 0)
        return flowVectorStressGradient(e, out, stress, coords, gauss, mask, ps);
    if (i == 1)
        return capSurfacePlasticFHessian(e, out, stress, kappa, coords, gauss, mask, ps);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::flowVectorDerivatives_Hardening(const OvElement* e, arma::vec& out, int i,
                                                                        const arma::vec& stress, double kappa,
                                                                        const arma::vec* coords, int gauss,
                                                                        unsigned int mask, bool ps) const
{
    // The shear branch sizes out from the stress and needs no ps, since all its entries are zero.
    if (i == 0)
        return flowVectorDerivative_Hardening(e, out, stress, coords, gauss, mask);
    if (i == 1)
        return capSurfaceFlowVectorDerivative_Hardening(e, out, stress, kappa, coords, gauss, mask, ps);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::hardeningLawDerivatives_Stress(const OvElement* e, arma::vec& out, int i,
                                                                       const arma::vec& stress, double kappa,
                                                                       const arma::vec* coords, int gauss,
                                                                       unsigned int mask, bool ps) const
{
    // ps goes to the cap only: it clears the third component there, while the shear derivative is
    // zero throughout.
    if (i == 0)
        return hardeningEvolutionDerivative_Stress(e, out, stress, kappa, coords, gauss, mask);
    if (i == 1)
        return capSurfaceHardeningEvolutionDerivative_Stress(e, out, stress, kappa, coords, gauss, mask, ps);
    return true;
}

bool OvpMaterialCapGeneralYieldSurface::hardeningLawDerivatives_Hardening(const OvElement* e, arma::mat& out, int i,
                                                                          const arma::vec& stress, double kappa,
                                                                          const arma::vec* coords, int gauss,
                                                                          unsigned int mask) const
{
    if (i == 0)
        return hardeningEvolutionDerivative_Hardening(e, out, stress, kappa, coords, gauss, mask);
    if (i == 1)
        return capSurfaceHardeningEvolutionDerivative_Hardening(e, out, stress, kappa, coords, gauss, mask);
    return true;
}

// ---- a closest-point pass's terms and the line search's merit ----

void OvpMaterialCapGeneralYieldSurface::surfaceTerms(const OvElement* e, int i, const arma::vec& stress, double kappa,
                                                     const arma::vec* coords, int gauss, unsigned int mask, bool ps,
                                                     bool derivatives, arma::vec& m, arma::vec& nv, double& fk,
                                                     double& h, arma::mat& dms, arma::vec& dmk, arma::vec& dhs,
                                                     double& dhk) const
{
    // Indices other than the two surfaces go to the base class, so the code below may take
    // anything that is not 0 to be the cap.
    if (i < 0 || i > 1) {
        OvpMaterialElastoplasticMultiSurface::surfaceTerms(e, i, stress, kappa, coords, gauss, mask, ps, derivatives,
                                                           m, nv, fk, h, dms, dmk, dhs, dhk);
        return;
    }
    // The operations' values one by one, each kept value found once; the
    // shear surface's hardening terms stay the zeros they came in as.
    Constants own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    // One lookup serves m, nv and the matrices; the Hessians are included only when dms is going
    // to be formed.
    const InvariantDerivatives* d = derivativesAt(stress, mask, derivatives);
    if (i == 0) {
        // Each section read before the next is asked for.
        const Section& g = section(stress, mask, k.psi, k.c, k.shape);
        // second() supplies c2 and c3 along with the second slopes, so one set serves both the
        // gradient and the Hessian. dg is a value, so it is still good after capAt below has asked
        // for another section.
        const OvpGeneralYieldSection::Slopes dg = derivatives ? g.second(g.S) : g.first(g.S);
        shearGradient(d, stress, mask, ps, g, dg, m);
        if (derivatives)
            shearHessian(d, stress, mask, ps, dg, dms);
        Cap ownF;
        // The yield section comes out of the cap at the friction angle, so in a scope it is shared
        // with yieldSurfaces at the same stress and kappa. ownF has to outlive f, which may refer
        // into it.
        const Section& f = capAt(stress, mask, Angle::Friction, k, kappa, ownF).sec;
        shearGradient(d, stress, mask, ps, f, f.first(f.S), nv);
        // h and fk are always written, dhk only with derivatives. dmk and dhs are not written for
        // shear, so the caller must pass them in as zeros.
        h = fk = 0.0;
        if (derivatives)
            dhk = 0.0;
        return;
    }
    // Two separate caps: g and f are used side by side, and outside a scope a shared one would be
    // overwritten by the second evaluation. Within a scope the two angles have separate entries,
    // so both references hold.
    Cap ownG, ownF;
    const Cap& g = capAt(stress, mask, Angle::Dilation, k, kappa, ownG, Slopes);
    // Asks for all parts at once: the slopes give nv and dhs, the compaction factors give h, dhs
    // and dhk.
    const Cap& f = capAt(stress, mask, Angle::Friction, k, kappa, ownF, Slopes | Compaction);
    capGradient(d, stress, mask, ps, g, m);
    h = capHardening(f, k);
    capGradient(d, stress, mask, ps, f, nv);
    fk = capGradientHardening(f);
    // From here on the outputs exist only for a caller that asked for derivatives; otherwise dms,
    // dmk, dhs and dhk keep what they held.
    if (!derivatives)
        return;
    capHessian(d, stress, mask, ps, g, dms);
    // Uses g and not f, as dmk must be the derivative of the flow vector m formed from g.
    capFlowSlope(d, stress, mask, ps, g, dmk);
    capHardeningGradient(d, stress, mask, ps, f, k, dhs);
    dhk = capHardeningSlope(f, k);
}

// Returns half the sum of squares of what a finished return brings to zero: the flow residual Rs,
// the hardening residual Rk and the values of the active surfaces. It is never negative for finite
// input, so a line search can compare trial states by this one number.
double OvpMaterialCapGeneralYieldSurface::residualFunction(const OvElement* e, const arma::mat& C,
                                                           const OvpMechanicPoint* mp, const arma::vec* coords,
                                                           const arma::vec& act, const arma::vec& sigmaTrial,
                                                           const arma::vec& sigma, double kappaN, double kappa,
                                                           const arma::vec& DLamb, unsigned int mask, bool ps) const
{
    // The terms of yieldSurfaces, flowVectors and hardeningLaws in their
    // order, one constants lookup for all.
    Constants own;
    const Constants& k = constantsAt(this, e, coords, mp->ip, own);
    const arma::uword n = sigma.n_elem;
    Cap ownF, ownG;
    // The compaction factors are requested here because capHardening needs them in the loop. fc
    // stays valid there: the later capAt call is for the dilation angle and uses the other kept
    // entry, or ownG.
    const Cap& fc = capAt(sigma, mask, Angle::Friction, k, kappa, ownF, Compaction);
    const double F[2] = {fc.sec.value(), fc.value()};
    const InvariantDerivatives* d = derivativesAt(sigma, mask, false);
    // Stack storage for at most 16 stress components; n must not exceed that, as nothing below
    // checks it.
    double rs[16], mv[16], diff[16];
    // Both vectors work directly on the buffers: false avoids a copy and true fixes the size. What
    // squareProduct writes to rs therefore shows in Rs, and the gradients written to m land in mv.
    arma::vec Rs(rs, n, false, true), m(mv, n, false, true);
    for (arma::uword j = 0; j < n; ++j)
        diff[j] = sigma[j] - sigmaTrial[j];
    // The elastic part C (sigma - sigmaTrial) has to be in place before the loop adds the flow of
    // each active surface to it.
    U::squareProduct(C, diff, rs);
    // Rk is zero when kappa = kappaN + the sum of l h. With kappaN = -100, l = 0.001 and h =
    // -6000, kappa = -106 gives -100 + 106 - 6 = 0.
    double Rk = kappaN - kappa, sumF2 = 0.0;
    for (arma::uword j = 0; j < act.n_elem; ++j) {
        // act stores surface numbers as doubles. They must be 0 or 1: F has two entries, and
        // anything but 0 takes the cap branch.
        const int i = int(act.at(j));
        double h = 0.0;
        if (i == 0) {
            // Read in full within this block, before another section is asked for; the first
            // slopes are enough, as only the flow vector is needed.
            const Section& g = section(sigma, mask, k.psi, k.c, k.shape);
            shearGradient(d, sigma, mask, ps, g, g.first(g.S), m);
        } else {
            capGradient(d, sigma, mask, ps, capAt(sigma, mask, Angle::Dilation, k, kappa, ownG, Slopes), m);
            h = capHardening(fc, k);
        }
        // Indexed by surface number, not by position in act: with act = {1} the multiplier is
        // DLamb(1), not DLamb(0).
        const double l = DLamb.at(arma::uword(i));
        for (arma::uword r = 0; r < n; ++r)
            Rs[r] += m[r] * l;
        Rk += l * h;
        // Only active surfaces count. An inactive one may be well below zero, and squaring its
        // value would penalise an admissible state.
        sumF2 += F[i] * F[i];
    }
    return 0.5 * (arma::dot(Rs, Rs) + Rk * Rk + sumF2);
}
