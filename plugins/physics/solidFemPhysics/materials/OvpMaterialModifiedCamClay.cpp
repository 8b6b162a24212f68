/*
 * Integrates a pressure-dependent elastoplastic law whose yield surface is an ellipse that grows
 * or shrinks with the preconsolidation pressure pc. Stresses are positive in tension, so pc is
 * negative. The constitutive call updates the void ratio from the old strain, builds the elastic
 * matrix from the old stress, tests a trial stress and, if it lies outside the surface, solves for
 * stress, pc and plastic multiplier together by Newton passes. Ellipse supplies the surface and
 * its derivatives to that loop. The public query methods build the same ellipse from the stored pc
 * and void ratio, so their answers depend on what was last written at the point.
 */
#include "OvpMaterialModifiedCamClay.h"

#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <cmath>
#include <limits>

namespace {

using namespace OvpMechanicalDescription;
namespace U = OvpMechanicalUtils;
using OvpGaussVector::readVector;

// The same bound serves the elastic test on f, which is dimensionless, and the norm of the Newton
// residual, which mixes strain entries with one entry in units of pc.
const double kTolerance = 1e-6;
const int kMaxPasses = 10;

QMap<QString, QVariant> materialModifiedCamClayDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    // beta is the one entry declared with never(); its readers accept a missing accessor and fall
    // back to 1, while the other four are read without such a test.
    properties << value(10, "M", "Critical friction slope", " ", {shape(0)}, always())
               << value(11, "l", "Isotropic compression line slope", " ", {shape(0)}, always())
               << value(12, "k", "Reloading line slope", " ", {shape(0)}, always())
               << value(13, "e0", "Initial void ratio", " ", {shape(0)}, always())
               << value(14, "beta", "Constant for the wet side", " ", {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
    Common::ValueList attributes = d.value("gaussAttributes").value<Common::ValueList>();
    attributes << value(5, "void", "Current void ratio", " ", {shape(0, -1, -1, false, 1, "12.4f")}, always());
    d.insert("gaussAttributes", QVariant::fromValue(attributes));
    return d;
}

}  // namespace

// The surface at (stress, pc) with its derivatives in stress and pc; beta
// is a constant of the stress.
struct OvpMaterialModifiedCamClay::Ellipse {
    // The order matters: m and mp feed H, Hs and Hp, so the plane-stress reduction has to come
    // between them. Q is bound to the member array q with strict size, so assignments to it write
    // into that array.
    Ellipse(const arma::vec& s, unsigned int mask, bool ps, double pc, double M, double beta, double slopes,
            double voidRatio)
        : g1(s.n_elem, arma::fill::zeros), gJ2(s.n_elem, arma::fill::zeros), Q(q, s.n_elem, s.n_elem, false, true)
    {
        const double I1 = U::firstInvariant(s, mask), J2 = U::secondDeviatoricInvariant(s, mask);
        U::SmallMatrix HJ2(s.n_elem);
        U::firstInvariantGradient(s, mask, g1);
        U::secondDeviatoricInvariantGradient(s, mask, gJ2);
        U::secondDeviatoricInvariantHessian(s, mask, HJ2.m);
        // r is the distance from the centre of the ellipse along the pressure axis, scaled to 1 at
        // its ends. With pc = -100 and I1 = -150 the mean stress is -50, so r = 0, and f vanishes
        // when sqrt(3 J2) equals 50 M. With J2 = 0 and beta = 1, f is zero at mean stresses 0 and
        // -100.
        const double M2 = M * M, b2 = beta * beta, r = 2.0 * I1 / (3.0 * pc) - 1.0;
        f = 12.0 * J2 / (M2 * pc * pc) + r * r / b2 - 1.0;
        // m is the gradient of f in stress and Q, assembled next, its second derivative; beta is
        // not differentiated although its choice depends on the stress.
        m = 12.0 / (M2 * pc * pc) * gJ2 + 4.0 * r / (3.0 * b2 * pc) * g1;
        Q = 12.0 / (M2 * pc * pc) * HJ2.m;
        U::addOuter(Q, 8.0 / (9.0 * b2 * pc * pc), g1, g1);
        // fp and mp are the derivatives of f and of m in pc at fixed stress. Any change to f or m
        // must be carried into both, or the Newton matrix no longer matches its residual.
        fp = 4.0 * I1 * (1.0 - 2.0 * I1 / (3.0 * pc)) / (3.0 * b2 * pc * pc) - 24.0 * J2 / (M2 * pc * pc * pc);
        mp = (12.0 * M2 * (pc - 4.0 * I1 / 3.0) * g1 - 216.0 * b2 * gJ2) / (9.0 * b2 * M2 * pc * pc * pc);
        // Component 2 is the out-of-plane normal one; clearing it keeps the flow direction and its
        // pc derivative from driving that stress.
        if (ps) {
            m(2) = mp(2) = 0.0;
            U::planeStressHessian(Q);
        }
        // a turns plastic volume change into a change of pc. With voidRatio = 1 and slopes = 0.15,
        // a = -13.3; at pc = -100 and a purely volumetric stress of mean -100 with beta = 1, the
        // trace of m is -0.04 and H = -53.3. Compaction thus makes pc more negative and enlarges
        // the ellipse.
        const double a = -(1.0 + voidRatio) / slopes;
        H = a * pc * arma::dot(g1, m);
        // Hs and Hp differentiate H in stress and in pc. Hp has two terms because pc appears both
        // as a factor of H and inside m.
        Hs = a * pc * (Q * g1);
        if (ps)
            Hs(2) = 0.0;
        Hp = a * (arma::dot(g1, m) + pc * arma::dot(g1, mp));
    }
    // Q lives in the object (n <= 6): copies take the values, not the storage.
    Ellipse(const Ellipse& o)
        : g1(o.g1), gJ2(o.gJ2), f(o.f), fp(o.fp), H(o.H), Hp(o.Hp), m(o.m), mp(o.mp), Hs(o.Hs),
          Q(q, o.Q.n_rows, o.Q.n_cols, false, true)
    {
        // The initializer has bound the new Q to this object's own array; this line then fills it.
        // A member-wise copy of Q would not give that guarantee.
        Q = o.Q;
    }
    Ellipse& operator=(const Ellipse& o)
    {
        // q is not assigned separately, because assigning Q at the end writes through to it. The
        // array keeps its fixed size, so both ellipses must have the same number of stress
        // components.
        g1 = o.g1;
        gJ2 = o.gJ2;
        f = o.f;
        fp = o.fp;
        H = o.H;
        Hp = o.Hp;
        m = o.m;
        mp = o.mp;
        Hs = o.Hs;
        Q = o.Q;
        return *this;
    }
    arma::vec g1, gJ2;
    double f, fp, H, Hp;
    arma::vec m, mp, Hs;
    // Declared before Q, which uses it as storage; 36 entries hold the largest 6 by 6 matrix.
    double q[36];
    arma::mat Q;
};

OvpMaterialModifiedCamClay::OvpMaterialModifiedCamClay(int typeIndex, const QString& typeName,
                                                       const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialModifiedCamClay::instance(OvSimulationData*, int typeIndex,
                                                                  const QString& typeName,
                                                                  const OvLogCategory& logger)
{
    return new OvpMaterialModifiedCamClay(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialModifiedCamClay::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialModifiedCamClayDescription(*OvpMaterialElastoplastic::materialMetaDataMap());
    return &description;
}

bool OvpMaterialModifiedCamClay::checkLoadedData(const OvElement* e) const
{
    // The inherited check comes first, before the properties are read. The values are then sampled
    // at point 0 of the element without coordinates.
    if (!OvpMaterialElastoplastic::checkLoadedData(e))
        return false;
    const double M = CriticalFrictionSlope(e, nullptr, 0), l = IsotropicLineSlope(e, nullptr, 0);
    const double k = ReloadingLineSlope(e, nullptr, 0), e0 = InitialVoidRatio(e, nullptr, 0);
    const OvCellAccessor* betaAc = propertyAc(WetSideBeta);
    const double beta = betaAc ? betaAc->scalarValueAt(e, nullptr, 0) : 1.0;
    // Written to pass NaN nowhere.
    if (!(M > 0.0 && k > 0.0 && e0 > 0.0 && beta > 0.0 && l > k && std::isfinite(M) && std::isfinite(l) &&
          std::isfinite(e0) && std::isfinite(beta))) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error Cam-Clay parameters: M, k, e0 and beta must be positive "
                                                "and l greater than k.")
                                     .arg(typeName()));
        return false;
    }
    return true;
}

bool OvpMaterialModifiedCamClay::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                      const arma::vec* coords, unsigned int mask) const
{
    if (!OvpMaterialElastoplastic::setInitialConditions(e, mp, coords, mask))
        return false;
    const double pc = gaussAttrAc(OldHardening)->scalarValueAt(e, mp->ip, coords);
    // pc divides every term of the ellipse and its sign fixes the compressive side, so zero is
    // refused as well as positive values; the negated form also catches NaN. The test follows the
    // inherited initialization because it reads the stored old hardening value.
    if (!(pc < 0.0)) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Error preconsolidation pressure 'Hd' must be negative at element %2, "
                                    "point %3.")
                         .arg(typeName())
                         .arg(e->id() + 1)
                         .arg(mp->ip + 1));
        return false;
    }
    return true;
}

double OvpMaterialModifiedCamClay::CriticalFrictionSlope(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(CriticalSlope)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialModifiedCamClay::IsotropicLineSlope(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(CompressionSlope)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialModifiedCamClay::ReloadingLineSlope(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(ReloadingSlope)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialModifiedCamClay::InitialVoidRatio(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(InitialVoid)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialModifiedCamClay::BetaParameter(const OvElement* e, const arma::vec& stress,
                                                 const arma::vec* coords, int gauss, unsigned int mask) const
{
    const OvCellAccessor* ac = propertyAc(WetSideBeta);
    // Without the property the ellipse keeps beta = 1, which makes its two halves symmetric about
    // the centre.
    if (!ac)
        return 1.0;
    const double q = std::sqrt(3.0 * U::secondDeviatoricInvariant(stress, mask));
    return -U::firstInvariant(stress, mask) / 3.0 > -CriticalFrictionSlope(e, coords, gauss) * q
               ? ac->scalarValueAt(e, coords, gauss)
               : 1.0;
}

double OvpMaterialModifiedCamClay::storedPc(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return gaussAttrAc(Hardening)->scalarValueAt(e, gauss, coords);
}

double OvpMaterialModifiedCamClay::storedVoid(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return gaussAttrAc(VoidRatio)->scalarValueAt(e, gauss, coords);
}

OvpMaterialModifiedCamClay::Ellipse OvpMaterialModifiedCamClay::ellipse(const OvElement* e, const arma::vec& stress,
                                                                        double pc, double voidRatio,
                                                                        const arma::vec* coords, int gauss,
                                                                        unsigned int mask, bool ps) const
{
    // Both slopes enter through their difference alone, which checkLoadedData requires to be
    // positive at the point it samples. pc and the void ratio are parameters so that the stress
    // return can pass iterates that have not been stored.
    return Ellipse(stress, mask, ps, pc, CriticalFrictionSlope(e, coords, gauss),
                   BetaParameter(e, stress, coords, gauss, mask),
                   IsotropicLineSlope(e, coords, gauss) - ReloadingLineSlope(e, coords, gauss), voidRatio);
}

double OvpMaterialModifiedCamClay::yieldCriterion(const OvElement* e, const arma::vec& stress,
                                                  const arma::vec* coords, int gauss, unsigned int mask) const
{
    // Uses the pc and void ratio stored at the point, and the full form without the plane-stress
    // reduction. The result is negative inside the surface and zero on it.
    return ellipse(e, stress, storedPc(e, coords, gauss), storedVoid(e, coords, gauss), coords, gauss, mask, false).f;
}

double OvpMaterialModifiedCamClay::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                      const arma::vec* coords, int gauss, unsigned int mask) const
{
    // The value is f itself, not a quotient of stresses: the surface is at 0, not at 1.
    return yieldCriterion(e, stress, coords, gauss, mask);
}

bool OvpMaterialModifiedCamClay::yieldStressGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                     const arma::vec* coords, int gauss, unsigned int mask,
                                                     bool ps) const
{
    out = ellipse(e, stress, storedPc(e, coords, gauss), storedVoid(e, coords, gauss), coords, gauss, mask, ps).m;
    return true;
}

bool OvpMaterialModifiedCamClay::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                            const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    // The flow is associated: plastic strain follows the normal of the yield surface. The stress
    // return relies on this too, as it uses m both as flow direction and as gradient of f.
    return yieldStressGradient(e, out, stress, coords, gauss, mask, ps);
}

bool OvpMaterialModifiedCamClay::flowVectorStressGradient(const OvElement* e, arma::mat& out,
                                                          const arma::vec& stress, const arma::vec* coords,
                                                          int gauss, unsigned int mask, bool ps) const
{
    // Copied from a named ellipse: moved out of a temporary, the matrix would
    // keep the temporary's storage.
    const Ellipse s =
        ellipse(e, stress, storedPc(e, coords, gauss), storedVoid(e, coords, gauss), coords, gauss, mask, ps);
    out = s.Q;
    return true;
}

double OvpMaterialModifiedCamClay::yielddP(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                           int gauss, unsigned int mask) const
{
    return ellipse(e, stress, storedPc(e, coords, gauss), storedVoid(e, coords, gauss), coords, gauss, mask, false).fp;
}

bool OvpMaterialModifiedCamClay::plasticdsdp(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                             const arma::vec* coords, int gauss, unsigned int mask) const
{
    out = ellipse(e, stress, storedPc(e, coords, gauss), storedVoid(e, coords, gauss), coords, gauss, mask, false).mp;
    return true;
}

double OvpMaterialModifiedCamClay::CamClayHardeningLaw(const OvElement* e, const arma::vec& stress,
                                                       const arma::vec* coords, int gauss, unsigned int mask) const
{
    return ellipse(e, stress, storedPc(e, coords, gauss), storedVoid(e, coords, gauss), coords, gauss, mask, false).H;
}

bool OvpMaterialModifiedCamClay::CamClayHardeningGradient(const OvElement* e, arma::vec& out,
                                                          const arma::vec& stress, const arma::vec* coords,
                                                          int gauss, unsigned int mask) const
{
    out = ellipse(e, stress, storedPc(e, coords, gauss), storedVoid(e, coords, gauss), coords, gauss, mask, false).Hs;
    return true;
}

double OvpMaterialModifiedCamClay::CamClayHardeningGradientP(const OvElement* e, const arma::vec& stress,
                                                             const arma::vec* coords, int gauss,
                                                             unsigned int mask) const
{
    return ellipse(e, stress, storedPc(e, coords, gauss), storedVoid(e, coords, gauss), coords, gauss, mask, false).Hp;
}

void OvpMaterialModifiedCamClay::ElasticModulus(const OvElement* e, const OvpMechanicPoint* mp, arma::mat& D,
                                                const arma::vec* coords, unsigned int mask, bool ps) const
{
    const int n = U::componentCount(mask);
    // The old stress fixes the stiffness for the whole step, so D does not change while the new
    // stress is sought. The void ratio is read from storage, so voidratio must have run for this
    // step beforehand.
    const arma::vec oldStress = readVector(mp->savedAc(OvpMechanicPoint::oldStress), e, mp->ip, coords, n);
    // The positive part makes the stiffness zero under zero or tensile mean stress. For a void
    // ratio of 1, a mean stress of -100 and k = 0.05, K = 2 * 100 / 0.05 = 4000.
    const double K = (1.0 + storedVoid(e, coords, mp->ip)) * U::macaulay(-U::firstInvariant(oldStress, mask) / 3.0) /
                     ReloadingLineSlope(e, coords, mp->ip);
    const double nu = poissonRatio(e, coords, mp->ip);
    if (ps) {
        U::elasticMatrixFromBulkShear(D, K, 3.0 * K * (1.0 - 2.0 * nu) / (2.0 * (1.0 + nu)), mask, true);
        return;
    }
    // The usual isotropic constants written from K and nu. K = 4000 and nu = 0.25 give d11 = 7200,
    // d12 = 2400 and d44 = 2400; as a check, (d11 + 2 d12) / 3 returns 4000.
    const double d11 = 3.0 * K * (1.0 - nu) / (1.0 + nu), d12 = d11 * nu / (1.0 - nu);
    const double d44 = d11 * (1.0 - 2.0 * nu) / (2.0 * (1.0 - nu));
    // A full 6 by 6 table by rows, normal components first and shear ones after them; the mask
    // then picks the components in use.
    double table[36] = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            table[i * 6 + j] = i == j ? d11 : d12;
        table[(i + 3) * 6 + i + 3] = d44;
    }
    U::maskedMatrixFromTable(table, D, mask, 1.0);
}

arma::vec OvpMaterialModifiedCamClay::I2(unsigned int mask)
{
    // The first invariant is linear in the stress, so its gradient is the same at any stress and
    // zero serves as the point of evaluation. The result has ones at the normal components and
    // zeros at the shear ones.
    const arma::vec s(U::componentCount(mask), arma::fill::zeros);
    arma::vec g(s.n_elem, arma::fill::zeros);
    U::firstInvariantGradient(s, mask, g);
    return g;
}

arma::mat OvpMaterialModifiedCamClay::I4symm(unsigned int mask)
{
    // The shear entries are halved, which turns an engineering shear strain into its tensor
    // component.
    const double table[6] = {1, 1, 1, 0.5, 0.5, 0.5};
    arma::vec d(U::componentCount(mask));
    U::maskedVectorFromTable(table, d, mask, 1.0);
    return arma::diagmat(d);
}

double OvpMaterialModifiedCamClay::voidratio(const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords,
                                             unsigned int mask) const
{
    const int n = U::componentCount(mask);
    const arma::vec oldStrain = readVector(mp->savedAc(OvpMechanicPoint::oldStrain), e, mp->ip, coords, n);
    // The strain is logarithmic in volume: e0 = 1 and an old volumetric strain of -0.1 give 2
    // exp(-0.1) - 1 = 0.81. Since the old strain is used, the ratio stays constant through the
    // step. It is stored as well as returned, because the elastic modulus and the query methods
    // read it back.
    const double v = (1.0 + InitialVoidRatio(e, coords, mp->ip)) * std::exp(U::firstInvariant(oldStrain, mask)) - 1.0;
    gaussAttrAc(VoidRatio)->setScalarValue(e, mp->ip, v);
    return v;
}

bool OvpMaterialModifiedCamClay::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D,
                                                             const OvpMechanicPoint* mp, const arma::vec* coords,
                                                             const arma::vec&, unsigned int mask, bool ps) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip, n = U::componentCount(mask);
    const arma::vec residual = readVector(mp->savedAc(P::residualStress), e, ip, coords, n);
    const double pcOld = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    const arma::vec epOld = readVector(gaussAttrAc(OldPlasticStrain), e, ip, coords, n);
    const arma::vec sigmaOld = readVector(mp->savedAc(P::oldStress), e, ip, coords, n);
    const arma::vec epsOld = readVector(mp->savedAc(P::oldStrain), e, ip, coords, n);
    // The state is stored as a double. This function writes 0 for a point that has stayed elastic,
    // 1 for one that yields in this step, 2 for an elastic step after an earlier nonzero state,
    // and keeps 3 as it is.
    const int oldState = int(std::trunc(mp->savedAc(P::oldState)->scalarValueAt(e, ip, coords)));
    // This call must precede ElasticModulus, which reads the stored ratio. The local copy feeds
    // the ellipses of the stress return.
    const double voidRatio = voidratio(e, mp, coords, mask);
    const arma::vec epsNew = readVector(mp->savedAc(P::newStrain), e, ip, coords, n);
    auto write = [&](const arma::vec& sigma, double pc, const arma::vec& ep, double dl, double state) {
        mp->savedAc(P::newStress)->setValue(e, ip, sigma.memptr());
        gaussAttrAc(Hardening)->setScalarValue(e, ip, pc);
        gaussAttrAc(PlasticStrain)->setValue(e, ip, ep.memptr());
        gaussAttrAc(Multiplier)->setScalarValue(e, ip, dl);
        mp->savedAc(P::newState)->setScalarValue(e, ip, state);
    };
    // A point in state 3 carries neither stress nor stiffness, whatever its strain. Writing 3
    // again keeps it so, while pc and the plastic strain are carried over.
    if (oldState == 3) {
        D.zeros();
        write(arma::vec(n, arma::fill::zeros), pcOld, epOld, 0.0, 3.0);
        return true;
    }
    ElasticModulus(e, mp, D, coords, mask, ps);
    // The whole strain increment is taken as elastic, and the residual stress is added to the
    // result.
    const arma::vec trial = sigmaOld + D * (epsNew - epsOld) + residual;
    auto surface = [&](const arma::vec& s, double pc) { return ellipse(e, s, pc, voidRatio, coords, ip, mask, ps); };
    auto writeRatio = [&](double f) {
        // The ratio is optional output: without an accessor it is skipped.
        if (OvGaussAccessor* ysr = mp->savedAc(P::newYSR))
            ysr->setScalarValue(e, ip, f);
    };
    const double fTrial = surface(trial, pcOld).f;
    // The trial stress is accepted unchanged, so D stays the elastic matrix and pc and the plastic
    // strain keep their old values.
    if (fTrial < kTolerance) {
        write(trial, pcOld, epOld, 0.0, oldState != 0 ? 2.0 : 0.0);
        writeRatio(fTrial);
        return true;
    }
    // Newton on (sigma, pc, dl): the strain residual C (sigma - trial) + dl m,
    // the hardening residual dl H + pcOld - pc and f = 0.
    // Inverses on the stack; one at round-off of singular (no elastic
    // stiffness at zero mean stress) is the pseudo-inverse's.
    const double roundOff = double(n + 1) * std::numeric_limits<double>::epsilon();
    const arma::uword un = arma::uword(n);
    U::SmallMatrix c(un), a(un + 1), x(un + 1);
    arma::mat &C = c.m, &A = a.m, &X = x.m;
    if (!U::invert(D, C, roundOff))
        C = U::roundOffPseudoInverse(D);
    // R starts at zero rightly: with sigma at the trial stress, ep at its old value and dl = 0,
    // the strain and hardening residuals both vanish, leaving f as the sole error.
    arma::vec sigma = trial, ep = epOld, R(n + 1, arma::fill::zeros);
    double pc = pcOld, dl = 0.0;
    Ellipse s = surface(sigma, pc);
    for (int pass = 0; pass <= kMaxPasses; ++pass) {
        // A is the derivative of the two residuals in (sigma, pc). On the first pass dl = 0, so it
        // reduces to C and a final entry of -1. Its inverse X is formed before the convergence
        // test because the tangent needs it too.
        A.submat(0, 0, n - 1, n - 1) = C + dl * s.Q;
        A.submat(0, n, n - 1, n) = dl * s.mp;
        A.submat(n, 0, n, n - 1) = dl * s.Hs.t();
        A(n, n) = dl * s.Hp - 1.0;
        if (!U::invert(A, X, roundOff))
            X = U::roundOffPseudoInverse(A);
        // gbar is the gradient of f in (sigma, pc), and hbar the derivative of the residuals in
        // dl.
        const arma::vec gbar = arma::join_cols(s.m, arma::vec{s.fp}), hbar = arma::join_cols(s.m, arma::vec{s.H});
        if (arma::norm(R) < kTolerance && std::abs(s.f) < kTolerance) {
            // The consistent tangent of the converged system.
            const arma::vec Xh = X * hbar;
            const arma::rowvec gX = gbar.t() * X;
            const double d = arma::dot(gX, hbar);
            // The tangent is the stress block of X less a rank-one term that keeps the linearized
            // stress and pc on the surface. The loops stop at n, leaving out the row and column of
            // pc, though pc still acts through X and the products.
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    D(i, j) = X(i, j) - Xh(i) * gX(j) / d;
            write(sigma, pc, ep, dl, 1.0);
            writeRatio(s.f);
            return true;
        }
        // The last round only tests, so at most kMaxPasses corrections are made.
        if (pass == kMaxPasses)
            break;
        // Follows from requiring f + gbar . dx = 0 with dx = -X (R + ddl hbar). On the first pass
        // R is zero and ddl is f over the denominator.
        const double ddl = (s.f - arma::dot(gbar, X * R)) / arma::dot(gbar, X * hbar);
        dl += ddl;
        const arma::vec dx = -X * (R + ddl * hbar);
        sigma += dx.head(n);
        pc += dx(n);
        // The total strain is fixed during the iteration, so any elastic strain released by the
        // stress change becomes plastic strain.
        ep -= C * dx.head(n);
        // The surface must be refreshed before the residuals, which use m and H at the new stress
        // and pc. The difference epOld - ep equals the accumulated C (sigma - trial).
        s = surface(sigma, pc);
        R.head(n) = epOld - ep + dl * s.m;
        R(n) = dl * s.H + pcOld - pc;
    }
    // On this path D still holds the elastic matrix and the new stress, pc, plastic strain and
    // state have not been written; the void ratio has already been updated.
    logger().log(ErrorLevel, QStringLiteral("%1: the stress return did not converge in %2 passes at element %3, "
                                            "point %4.")
                                 .arg(typeName())
                                 .arg(kMaxPasses)
                                 .arg(e->id() + 1)
                                 .arg(ip + 1));
    return false;
}
