/*
 * Computes the stress of an ageing viscoelastic material whose delayed strain is held as one
 * strain vector per Kelvin unit. The constitutive update converts the times to days, divides the
 * strain increment by the ageing factor and hands it to strainInteg with the old stress and unit
 * strains. That routine condenses the units into one effective modulus, solves for the new stress
 * and then advances the unit strains. The results go to the new slots while the old unit strains
 * are left untouched, so a repeated call does not accumulate creep.
 */
#include "OvpMaterialSolidifyingKelvinChain.h"

#include "OvpCreepSupport.h"
#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

// Builds the map from nothing instead of extending a base map, so the ids start at 0 and must
// match the enums in the header. The meta types are registered before the first list is wrapped in
// a QVariant.
QMap<QString, QVariant> materialSolidifyingKelvinChainDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(0, "E0", "Elastic modulus of outer spring", "kPa", {shape(0)}, always()),
                 value(1, "nu", "Poisson ratio", "", {shape(0)}, always()),
                 value(2, "Ei", "Elastic modulus of kelvin chain", "kPa", {shape(1, -1), shape(0)}, always()),
                 value(3, "tau", "Retardation times of kelvin chain", "day", {shape(1, -1), shape(0)}, always()),
                 value(4, "alpha", "Aging alpha factor", "", {shape(0)}, always())}));
    // One column per entry of "Ei".
    Common::ValueType ecc = shape(2, -3, -4, false, 2, "12.4f");
    // Ties the column count of the stored creep strains to the length of "Ei", so each unit has
    // its own column.
    ecc.dim2Source = QStringLiteral("properties");
    ecc.dim2Name = QStringLiteral("Ei");
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{value(0, "Ecc", "Concrete creep strain", "", {ecc}, always()),
                                                   stateReference(1, 0)}));
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{1}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

}  // namespace

// The simulation pointer is kept but not owned. It is handed to the time conversion in each
// constitutive update, so it has to outlive that use.
OvpMaterialSolidifyingKelvinChain::OvpMaterialSolidifyingKelvinChain(int typeIndex, const QString& typeName,
                                                                     const OvLogCategory& logger,
                                                                     const OvSimulationData* sim)
    : OvpMechanicalMaterial(typeIndex, typeName, logger), _sim(sim)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialSolidifyingKelvinChain::instance(OvSimulationData* simData, int typeIndex,
                                                                         const QString& typeName,
                                                                         const OvLogCategory& logger)
{
    return new OvpMaterialSolidifyingKelvinChain(typeIndex, typeName, logger, simData);
}

const QMap<QString, QVariant>* OvpMaterialSolidifyingKelvinChain::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = materialSolidifyingKelvinChainDescription();
    return &description;
}

double OvpMaterialSolidifyingKelvinChain::elasticModulus(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(OuterModulus)->scalarValueAt(e, c, ip);
}

double OvpMaterialSolidifyingKelvinChain::poissonRatio(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(PoissonRatio)->scalarValueAt(e, c, ip);
}

arma::vec OvpMaterialSolidifyingKelvinChain::elasticModulusChain(const OvElement* e, const arma::vec* c, int ip) const
{
    arma::vec v;
    vectorPropertyValue(e, propertyAc(ChainModuli), v, c, ip);
    return v;
}

arma::vec OvpMaterialSolidifyingKelvinChain::retardationTimeChain(const OvElement* e, const arma::vec* c, int ip) const
{
    arma::vec v;
    vectorPropertyValue(e, propertyAc(RetardationTimes), v, c, ip);
    return v;
}

double OvpMaterialSolidifyingKelvinChain::alphaAging(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(Ageing)->scalarValueAt(e, c, ip);
}

// Refuses values the integration would divide by or that would make a stiffness meaningless. A
// length mismatch between the two chain vectors gives a warning and not a refusal, and entries
// beyond the shorter one are not checked because strainInteg does not use them.
bool OvpMaterialSolidifyingKelvinChain::checkLoadedData(const OvElement* e) const
{
    auto error = [&](const char* text) {
        logger().log(ErrorLevel, QString::fromLatin1(text).arg(typeName()));
        return false;
    };
    const double E0 = elasticModulus(e, nullptr, 0), nu = poissonRatio(e, nullptr, 0), alpha = alphaAging(e, nullptr, 0);
    const arma::vec Ei = elasticModulusChain(e, nullptr, 0), tau = retardationTimeChain(e, nullptr, 0);
    if (!std::isfinite(E0))
        return OvpCreepSupport::refuse(this, OuterModulus, E0);
    if (E0 <= 0.0)
        return error("%1: Error 'E0' property data. Value must be greater than zero.");
    // The unit stiffness divides by (1 + nu) (1 - 2 nu).
    if (!(nu > -1.0 && nu < 0.5))
        return OvpCreepSupport::refuse(this, PoissonRatio, nu);
    if (!std::isfinite(alpha))
        return OvpCreepSupport::refuse(this, Ageing, alpha);
    if (alpha < 0.0)
        return error("%1: Error 'alpha' property data. Value must be greater than or equal to zero.");
    if (Ei.n_elem != tau.n_elem)
        logger().log(WarningLevel,
                     QStringLiteral("%1: Incompatibility between 'Ei' and 'tau' vectors. The smallest dimension will "
                                    "be used!")
                         .arg(typeName()));
    const arma::uword m = std::min(Ei.n_elem, tau.n_elem);
    for (arma::uword k = 0; k < m; ++k) {
        if (!std::isfinite(Ei(k)))
            return OvpCreepSupport::refuse(this, ChainModuli, Ei(k));
        if (Ei(k) <= 0.0)
            return error("%1: Error 'Ei' property data. All values must be greater than zero.");
        if (!std::isfinite(tau(k)))
            return OvpCreepSupport::refuse(this, RetardationTimes, tau(k));
        if (tau(k) <= 0.0)
            return error("%1: Error 'tau' property data. All values must be greater than zero.");
    }
    return true;
}

// Total strain is A sigma / E0 plus the sum of the unit strains. With stress linear over the step,
// each unit ends at beta eps + (b A sigmaOld + a A sigmaNew) / Ei. Putting this into the strain
// increment leaves one equation for sigmaNew, so no iteration is needed. A is the compliance for
// unit modulus and B its inverse. The vectors need at least three components, the first three
// being the normal ones.
void OvpMaterialSolidifyingKelvinChain::strainInteg(double E0, double nu, const arma::vec& Ei, const arma::vec& tau,
                                                    double dt, const arma::vec& deps, const arma::vec& sigmaOld,
                                                    bool ps, double& Eeff, arma::vec& sigmaNew, arma::mat& eps) const
{
    const arma::uword n = deps.n_elem, m = std::min(Ei.n_elem, tau.n_elem);
    arma::mat A(n, n, arma::fill::zeros), B(n, n, arma::fill::zeros);
    // These two factors let one loop fill both forms of B. For nu = 0.2 the diagonal normal term
    // is 0.8 / (1.2 * 0.6) = 1.11 in the full form and 1 / (1.2 * 0.8) = 1.04 in plane stress.
    const double g = ps ? 1.0 - nu : 1.0 - 2.0 * nu, d = ps ? 1.0 : 1.0 - nu;
    for (arma::uword i = 0; i < 3; ++i)
        for (arma::uword j = 0; j < 3; ++j) {
            A(i, j) = i == j ? 1.0 : -nu;
            B(i, j) = i == j ? d : nu;
        }
    for (arma::uword i = 3; i < n; ++i) {
        A(i, i) = 2.0 * (1.0 + nu);
        B(i, i) = g / 2.0;
    }
    B *= 1.0 / ((1.0 + nu) * g);
    // Plane stress uncouples component 2 from the in-plane ones. The unit diagonal keeps B the
    // inverse of A, and it is set after the scaling so that it stays 1.
    if (ps) {
        A(0, 2) = A(1, 2) = A(2, 0) = A(2, 1) = 0.0;
        B(0, 2) = B(1, 2) = B(2, 0) = B(2, 1) = 0.0;
        B(2, 2) = 1.0;
    }
    arma::vec M1(n, arma::fill::zeros), M2(n, arma::fill::zeros);
    arma::vec a(m, arma::fill::zeros), b(m, arma::fill::zeros), beta(m, arma::fill::ones);
    const arma::vec Asig = A * sigmaOld;
    double S = 0.0;
    for (arma::uword k = 0; k < m; ++k) {
        // Skipping a unit avoids dividing by zero, and it then adds neither compliance nor creep
        // strain. The update loop below applies the same condition.
        if (Ei(k) == 0.0 || tau(k) == 0.0)
            continue;
        // lambda = (1 - beta) tau / dt without the 0/0 of a zero step,
        // where it is 1: the step is elastic.
        const double x = dt / tau(k);
        // expm1 keeps precision for steps much shorter than tau, where 1 - exp(-x) would lose
        // digits. For dt = tau, lambda = 0.632 and beta = 0.368, giving a = 0.368 and b = 0.264.
        const double lambda = x == 0.0 ? 1.0 : -std::expm1(-x) / x;
        beta(k) = std::exp(-x);
        a(k) = 1.0 - lambda;
        b(k) = lambda - beta(k);
        // M1 is the change of the unit strains if no stress acted, M2 the part driven by the old
        // stress. Both are known before the solve. S collects what depends on the new stress.
        M1 += (beta(k) - 1.0) * eps.col(k);
        M2 += (b(k) / Ei(k)) * Asig;
        S += E0 * a(k) / Ei(k);
    }
    // With E0 = 30 and one unit of Ei = 60 at dt = tau, S = 30 * 0.368 / 60 = 0.184 and Eeff = 30
    // / 1.184 = 25.3. A zero step gives S = 0 and Eeff = E0.
    Eeff = E0 / (1.0 + S);
    sigmaNew = Eeff * B * (deps + Asig / E0 - M1 - M2);
    const arma::vec AsigNew = A * sigmaNew;
    // The unit strains are overwritten last, because M1 needs their values from the start of the
    // step and this update needs the new stress.
    for (arma::uword k = 0; k < m; ++k)
        if (Ei(k) != 0.0 && tau(k) != 0.0)
            eps.col(k) = beta(k) * eps.col(k) + (b(k) * Asig + a(k) * AsigNew) / Ei(k);
}

bool OvpMaterialSolidifyingKelvinChain::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                                    const OvpMechanicPoint* mp,
                                                                    const arma::vec* coords, const arma::vec& times,
                                                                    unsigned int mask, bool ps) const
{
    const int ip = mp->ip;
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    double t = 0.0, tPrev = 0.0;
    if (!OvpCreepSupport::convertTimes(this, _sim, times, QStringLiteral("day"), t, tPrev))
        return false;
    const double E0 = elasticModulus(e, coords, ip), nu = poissonRatio(e, coords, ip);
    const double alpha = alphaAging(e, coords, ip);
    const arma::vec Ei = elasticModulusChain(e, coords, ip), tau = retardationTimeChain(e, coords, ip);
    const double dt = t - tPrev;
    double af = 1.0;
    // An alpha of 0 switches ageing off and keeps the factor at 1. Otherwise the age is taken at
    // mid-step and must be positive for the root and the division. With alpha = 0.5, tPrev = 3 and
    // dt = 2, the age is 4 and af = 1 + 1 / (0.5 * 2) = 2.
    if (alpha != 0.0) {
        const double age = tPrev + dt / 2.0;
        if (!(age > 0.0)) {
            logger().log(ErrorLevel,
                         QStringLiteral("%1: Error material age t_prev + dt/2 must be positive when 'alpha' is not 0.")
                             .arg(typeName()));
            return false;
        }
        af = 1.0 + 1.0 / (alpha * std::sqrt(age));
    }
    auto read = [&](int code) { return arma::vec(mp->savedAc(code)->valueAt(e, ip, coords), n); };
    arma::vec epsOld = read(OvpMechanicPoint::oldStrain), epsNew = read(OvpMechanicPoint::newStrain);
    // In plane stress this method stores a thickness strain in component 2 at its end. Left in the
    // old strain, it would enter deps and, through B(2, 2) = 1, the out-of-plane stress.
    if (ps)
        epsOld(2) = 0.0;
    const arma::vec deps = (epsNew - epsOld) / af;
    const arma::vec sigmaOld = read(OvpMechanicPoint::oldStress);
    OvGaussAccessor* stored = gaussAttrAc(OldUnitCreepStrains);
    const arma::uword rows = arma::uword(stored->info()->nlin()), cols = arma::uword(stored->info()->ncol());
    // Columns past the chain's m units stay as they are.
    arma::mat all(stored->valueAt(e, ip, coords), rows, cols);
    const arma::uword m = std::min({cols, Ei.n_elem, tau.n_elem});
    // Without units, m - 1 would wrap around in the unsigned type, so an empty matrix is used and
    // the step is purely elastic.
    arma::mat eps = m ? arma::mat(all.submat(0, 0, n - 1, m - 1)) : arma::mat(n, 0);
    double Eeff = E0;
    arma::vec sigmaNew;
    strainInteg(E0, nu, Ei, tau, dt, deps, sigmaOld, ps, Eeff, sigmaNew, eps);
    if (m)
        all.submat(0, 0, n - 1, m - 1) = eps;
    gaussAttrAc(UnitCreepStrains)->setValue(e, ip, all.memptr());
    OvpGaussVector::writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, sigmaNew);
    // The strain increment was divided by af, so the derivative of stress with respect to the
    // actual strain carries the same divisor.
    const double Et = Eeff / af;
    OvpMechanicalUtils::elasticMatrixFromBulkShear(D, Et / (3.0 * (1.0 - 2.0 * nu)), Et / (2.0 * (1.0 + nu)), mask,
                                                   ps);
    if (ps) {
        // Elastic and creep strains share the same nu, so the thickness strain follows from the
        // total in-plane strains. For nu = 0.2 and in-plane strains summing to 0.004 it is -0.2 *
        // 0.004 / 0.8 = -0.001.
        epsNew(2) = -nu * (epsNew(0) + epsNew(1)) / (1.0 - nu);
        OvpGaussVector::writeVector(mp->savedAc(OvpMechanicPoint::newStrain), e, ip, epsNew);
    }
    return true;
}
