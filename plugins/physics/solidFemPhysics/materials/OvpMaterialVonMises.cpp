#include "OvpMaterialVonMises.h"

#include "OvpConeSurface.h"
#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpEmbeddedFractureGeometry.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
using OvpGaussVector::readVector;
using OvpGaussVector::writeVector;
using OvpMechanicalUtils::invert;
using OvpMechanicalUtils::secondDeviatoricInvariant;
using OvpMechanicalUtils::SmallMatrix;

const int kNewtonPasses = 50;
// Keeps q and its derivatives finite at a zero deviator.
const double kJ2Floor = 1e-6;

QMap<QString, QVariant> materialVonMisesDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(10, "Sy0", "Initial yield stress", "kPa", {shape(0)}, always())
               << value(11, "K", "Plastic modulus", "kPa", {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

double floorJ2(const arma::vec& s, unsigned int mask)
{
    return std::max(secondDeviatoricInvariant(s, mask), kJ2Floor);
}

// q over the yield stress; 1 when that is exactly 0.
double strengthRatio(const arma::vec& s, unsigned int mask, double strength)
{
    return strength == 0.0 ? 1.0 : std::sqrt(3.0 * floorJ2(s, mask)) / strength;
}

// df/dsigma at s, J2 floored; zz 0 under plane stress.
void gradient(const arma::vec& s, unsigned int mask, bool ps, arma::vec& n)
{
    n.zeros(s.n_elem);
    OvpMechanicalUtils::secondDeviatoricInvariantGradient(s, mask, n);
    n *= 0.5 * std::sqrt(3.0 / floorJ2(s, mask));
    if (ps)
        n(2) = 0.0;
}

}  // namespace

OvpMaterialVonMises::OvpMaterialVonMises(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialVonMises::instance(OvSimulationData*, int typeIndex,
                                                           const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialVonMises(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialVonMises::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialVonMisesDescription(*OvpMaterialElastoplastic::materialMetaDataMap());
    return &description;
}

bool OvpMaterialVonMises::checkLoadedData(const OvElement* e) const
{
    if (!OvpMaterialElastoplastic::checkLoadedData(e))
        return false;
    const double sy0 = initialYieldStress(e, nullptr, 0);
    if (!(std::isfinite(sy0) && sy0 > 0.0))
        return invalidProperty(InitialYieldStress, sy0);
    const double k = plasticModulus(e, nullptr, 0);
    if (!std::isfinite(k))
        return invalidProperty(PlasticModulus, k);
    return true;
}

double OvpMaterialVonMises::initialYieldStress(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(InitialYieldStress)->scalarValueAt(e, coords, ip);
}

double OvpMaterialVonMises::plasticModulus(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(PlasticModulus, e, coords, ip, 0.0);
}

double OvpMaterialVonMises::vonMisesCriterion(const OvElement* e, arma::vec stress, double alpha,
                                              const arma::vec* coords, int ip, unsigned int mask) const
{
    return std::sqrt(3.0 * floorJ2(stress, mask)) -
           (plasticModulus(e, coords, ip) * alpha + initialYieldStress(e, coords, ip));
}

bool OvpMaterialVonMises::vonMisesStressGradient(const OvElement*, arma::vec& out, arma::vec stress, double,
                                                 const arma::vec*, int, unsigned int mask, bool ps) const
{
    gradient(stress, mask, ps, out);
    return true;
}

bool OvpMaterialVonMises::vonMisesHardeningGradient(const OvElement* e, arma::vec& out, arma::vec, double,
                                                    const arma::vec* coords, int ip, unsigned int, bool) const
{
    out(0) = -plasticModulus(e, coords, ip);
    return true;
}

bool OvpMaterialVonMises::vonMisesflowVectorStressGradient(const OvElement*, arma::mat& out, arma::vec stress,
                                                           double, const arma::vec*, int, unsigned int mask,
                                                           bool ps) const
{
    OvpConeSurface::hessian(stress, mask, ps, out, kJ2Floor);
    return true;
}

bool OvpMaterialVonMises::vonMisesflowVectorHardeningGradient(const OvElement*, arma::vec& out, arma::vec stress,
                                                              double, const arma::vec*, int, unsigned int,
                                                              bool) const
{
    out.zeros(stress.n_elem);
    return true;
}

double OvpMaterialVonMises::hardeningLaw(const OvElement*, arma::vec, double, const arma::vec*, int, unsigned int,
                                         bool) const
{
    return 1.0;
}

bool OvpMaterialVonMises::hardeningLawStressGradient(const OvElement* e, arma::vec& out, arma::vec stress,
                                                     double alpha, const arma::vec* coords, int ip,
                                                     unsigned int mask, bool ps) const
{
    return vonMisesflowVectorHardeningGradient(e, out, stress, alpha, coords, ip, mask, ps);
}

bool OvpMaterialVonMises::hardeningLawHardeningGradient(const OvElement*, arma::vec& out, arma::vec, double,
                                                        const arma::vec*, int, unsigned int, bool) const
{
    out(0) = 0.0;
    return true;
}

double OvpMaterialVonMises::yieldStrengthRatio(const OvElement* e, arma::vec stress, double alpha,
                                               const arma::vec* coords, int ip, unsigned int mask) const
{
    return strengthRatio(stress, mask, plasticModulus(e, coords, ip) * alpha + initialYieldStress(e, coords, ip));
}

bool OvpMaterialVonMises::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                      const OvpMechanicPoint* mp, const arma::vec* coords,
                                                      const arma::vec&, unsigned int mask, bool ps) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    const double oldState = std::trunc(mp->savedAc(P::oldState)->scalarValueAt(e, ip, coords));
    const arma::vec sigR = readVector(mp->savedAc(P::residualStress), e, ip, coords, int(n));
    const double alpha0 = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    const arma::vec ep0 = readVector(gaussAttrAc(OldPlasticStrain), e, ip, coords, int(n));
    OvGaussAccessor* newState = mp->savedAc(P::newState);
    OvGaussAccessor* ysr = mp->savedAc(P::newYSR);

    if (oldState == 3.0) {
        D.zeros();
        writeVector(mp->savedAc(P::newStress), e, ip, arma::vec(n, arma::fill::zeros));
        writeVector(gaussAttrAc(PlasticStrain), e, ip, ep0);
        gaussAttrAc(Hardening)->setScalarValue(e, ip, alpha0);
        newState->setScalarValue(e, ip, 3.0);
        if (ysr)
            ysr->setScalarValue(e, ip, 1.0);
        return true;
    }
    if (!compressible(e, coords, ip, mask, ps))
        return false;

    const arma::vec sig0 = readVector(mp->savedAc(P::oldStress), e, ip, coords, int(n));
    const arma::vec dEps = readVector(mp->savedAc(P::newStrain), e, ip, coords, int(n)) -
                           readVector(mp->savedAc(P::oldStrain), e, ip, coords, int(n));
    // Every matrix of the return lives on the stack (at most 7 x 7, stress
    // and alpha): a plastic call asks the heap for nothing.
    const arma::uword N1 = n + 1;
    SmallMatrix de(n), ce(n), h(n), kb(n), ki(n), a(N1), ai(N1), b(N1), mm(n);
    arma::mat &De = de.m, &Ce = ce.m, &H = h.m, &Kb = kb.m, &Ki = ki.m, &A = a.m, &Ai = ai.m, &B = b.m;
    arma::mat& M = mm.m;
    stiffness(e, mask, De, coords, ps, ip);
    flexibility(e, mask, Ce, coords, ps, ip);
    const double FTol = yieldTolerance(e, coords, ip);
    const double STol = stressTolerance(e, coords, ip);
    const double HTol = hardeningTolerance(e, coords, ip);
    const bool sub = substepping(e, coords, ip);
    const double Sy0 = initialYieldStress(e, coords, ip);
    const double Kp = plasticModulus(e, coords, ip);
    auto criterion = [&](const arma::vec& s, double alpha) {
        return std::sqrt(3.0 * floorJ2(s, mask)) - (Kp * alpha + Sy0);
    };

    OvGaussAccessor* counters[3] = {mp->savedAc(P::iteration), mp->savedAc(P::substep), mp->savedAc(P::linesearch)};
    const bool counted = counters[0] && counters[1] && counters[2];
    double iterations = counted ? std::trunc(counters[0]->scalarValueAt(e, ip, coords)) : 0.0;
    double substeps = counted ? std::trunc(counters[1]->scalarValueAt(e, ip, coords)) : 0.0;

    D.zeros(n, n);
    // d(alpha)/d(strain increment), chained with the stress tangent.
    arma::rowvec R(n, arma::fill::zeros);
    // The residual stress enters once, at the start of the first substep.
    arma::vec sk = sig0 + sigR, epk = ep0, s, ep, m(n), Rs(n);
    double alphak = alpha0, L = 0.0, X = 0.0, W = 1.0;
    bool failed = false, started = false;
    arma::vec g(N1), hh(N1), d(N1), x(N1);
    // A = [C + dl dm/dsigma, 0; 0, -1]: the hardening law is 1 and m does not
    // depend on alpha.
    // Block by block: the inverse of the stress block, and -1.
    // The first pass (dl = 0) inverts C itself: that is De.
    auto assemble = [&](double dl) {
        Kb = Ce + dl * H;
        if (!Kb.is_finite())
            return false;
        if (dl == 0.0)
            Ki = De;
        // C + dl dm/dsigma is symmetric, and positive definite unless dl < 0
        // makes it otherwise.
        else if (!OvpMechanicalUtils::invertSymmetricPositive(Kb, Ki) && !invert(Kb, Ki)) {
            A.zeros();
            A.submat(0, 0, n - 1, n - 1) = Kb;
            A(n, n) = -1.0;
            Ai = OvpMechanicalUtils::pseudoInverse(A);
            return true;
        }
        Ai.zeros();
        Ai.submat(0, 0, n - 1, n - 1) = Ki;
        Ai(n, n) = -1.0;
        return true;
    };
    // Products of the small matrices term by term: a BLAS call costs more
    // than the few dozen operations.
    using OvpEmbeddedFractureGeometry::multiply;
    arma::vec t(N1), u(N1), dEpsE(n);
    multiply(De, dEps, dEpsE);
    while (true) {
        s = sk + W * dEpsE;
        const double Z = X + W;
        double f = criterion(s, alphak);
        double next = 0.0;
        if (f < FTol) {
            D += W * De;
            started = true;
            sk = s;
            newState->setScalarValue(e, ip, oldState != 0.0 ? 2.0 : 0.0);
            next = nextSubstepSize(W, Z, 0, SubstepOutcome::Elastic);
            X = Z;
        } else {
            newState->setScalarValue(e, ip, 1.0);
            ep = epk;
            double alpha = alphak, dl = 0.0;
            vonMisesStressGradient(e, m, s, alpha, coords, ip, mask, ps);
            vonMisesflowVectorStressGradient(e, H, s, alpha, coords, ip, mask, ps);
            g.head(n) = m;
            g(n) = -Kp;
            hh.head(n) = m;
            hh(n) = 1.0;
            d.zeros();
            int passes = 0;
            for (int k = 1; k <= kNewtonPasses; ++k) {
                iterations += 1.0;
                if (!assemble(dl))
                    break;
                multiply(Ai, d, t);
                multiply(Ai, hh, u);
                const double ddl = (f - arma::dot(g, t)) / arma::dot(g, u);
                x = -(t + ddl * u);
                s += x.head(n);
                const arma::vec xs = x.head(n);
                multiply(Ce, xs, t);
                ep -= t.head(n);
                alpha += x(n);
                vonMisesStressGradient(e, m, s, alpha, coords, ip, mask, ps);
                vonMisesflowVectorStressGradient(e, H, s, alpha, coords, ip, mask, ps);
                if (!H.is_finite())
                    break;
                g.head(n) = m;
                hh.head(n) = m;
                f = criterion(s, alpha);
                dl += ddl;
                Rs = epk - ep + dl * m;
                const double Ra = dl + alphak - alpha;
                d.head(n) = Rs;
                d(n) = Ra;
                if (std::abs(f) < FTol && arma::norm(Rs) < STol && std::abs(Ra) < HTol && dl > 0.0) {
                    passes = k;
                    break;
                }
            }
            if (passes > 0 && assemble(dl)) {
                arma::vec Aih(N1);
                multiply(Ai, hh, Aih);
                arma::rowvec gAi(N1);
                for (arma::uword j = 0; j < N1; ++j) {
                    double sum = 0.0;
                    for (arma::uword i = 0; i < N1; ++i)
                        sum += g[i] * Ai.at(i, j);
                    gAi[j] = sum;
                }
                const double gAih = arma::dot(g, Aih);
                for (arma::uword j = 0; j < N1; ++j)
                    for (arma::uword i = 0; i < N1; ++i)
                        B.at(i, j) = Ai.at(i, j) - (Aih[i] * gAi[j]) / gAih;
                // Chained through the substep's start: d(sigma_k)/d(eps) is the
                // tangent so far, d(alpha_k)/d(eps) the row R so far. Before
                // any substep both are zero and the chain is W B.
                if (started) {
                    multiply(Ce, D, M);
                    M.diag() += W;
                    OvpMechanicalUtils::chainSubstep(B, M, D, R);
                } else {
                    for (arma::uword j = 0; j < n; ++j) {
                        for (arma::uword i = 0; i < n; ++i)
                            D.at(i, j) = B.at(i, j) * W;
                        R[j] = B.at(n, j) * W;
                    }
                }
                if (ps)
                    D(2, 2) = 1.0;
                started = true;
                sk = s;
                epk = ep;
                alphak = alpha;
                L += dl;
                next = nextSubstepSize(W, Z, passes, SubstepOutcome::Plastic);
                X = Z;
            } else {
                if (!sub)
                    return false;
                failed = true;
                next = nextSubstepSize(W, X, 0, SubstepOutcome::Failed);
            }
            if (failed)
                substeps += 1.0;
        }
        if (next < 0.0)
            return false;
        if (next == 0.0)
            break;
        W = next;
    }

    if (ysr)
        ysr->setScalarValue(e, ip, strengthRatio(sk, mask, Kp * alphak + Sy0));
    writeVector(mp->savedAc(P::newStress), e, ip, sk);
    gaussAttrAc(Hardening)->setScalarValue(e, ip, alphak);
    gaussAttrAc(Multiplier)->setScalarValue(e, ip, L);
    writeVector(gaussAttrAc(PlasticStrain), e, ip, epk);
    if (counted) {
        counters[0]->setScalarValue(e, ip, iterations);
        counters[1]->setScalarValue(e, ip, substeps);
    }
    return true;
}
