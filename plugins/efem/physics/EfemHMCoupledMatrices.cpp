// The per-point blocks of the coupled physics: storage, couplings, flow,
// the thermal and the two-phase terms.

#include "physics/EfemHMCoupled.h"
#include "physics/EfemHMCoupledAlgebra.h"

#include "materials/EfemHydroMechanicalMaterial.h"
#include "mesh/EfemMesh.h"

#include "hydraulics/OvpHydraulic.h"
#include "log/OvLogCategory.h"
#include "materials/OvpHydraulicMaterial.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "model/OvGaussAccessor.h"

#include <QObject>

#include <algorithm>
#include <cmath>

using namespace EfemHMAlgebra;

namespace {

// Weights for strain rows ordered with the three normal components first and the three shear ones
// after. Weighting Bu or BuJ with them leaves the volumetric strain, so shear rows add nothing to
// the couplings.
const double kVolumetric[6] = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};


// Porosity-weighted mixture values at one point, before any integration weight or aperture is
// applied.
struct ThermalValues {
    double capacity, expansion, conductivity;
};

}  // namespace

// Resolves the element's material into the three typed pointers that the blocks read. On false, m
// may hold null pointers, so callers must return before using it; the matrix blocks hand back
// zeros in that case.
bool EfemHMCoupled::materials(const OvElement* element, Materials& m) const
{
    // The casts of the last element's material, per thread and assembly:
    // the blocks of one point ask for them a dozen times.
    struct Last {
        const EfemHMCoupled* owner = nullptr;
        quint64 generation = 0;
        const OvElement* element = nullptr;
        Materials m;
    };
    // One copy per thread needs no lock, but the copy is shared by all instances on that thread,
    // which is why the owner is part of the key.
    thread_local Last last;
    // A generation of 0 switches the cache off. A hit returns the stored pointers without asking
    // for the material again, so the generation has to change whenever an element's material may
    // have changed.
    if (last.owner == this && last.generation == _generation && _generation != 0 && last.element == element) {
        m = last.m;
        return true;
    }
    const OvpFemPhysicsCommonMaterial* given = material(element);
    m.coupled = dynamic_cast<const EfemHydroMechanicalMaterial*>(given);
    m.elastic = m.coupled ? dynamic_cast<const OvpMechanicalMaterialElastic*>(m.coupled->mechanicalMaterial) : nullptr;
    m.hydraulic = m.coupled ? dynamic_cast<const OvpHydraulicMaterial*>(m.coupled->hydraulicMaterial) : nullptr;
    // The order matters: a null coupled material also leaves elastic and hydraulic null, so
    // testing it first makes the message name the real cause.
    const char* error = !m.coupled ? "%1: Unexpected hydroMechanical efem material type."
                        : !m.elastic ? "%1: Unexpected mechanical material type in coupledEfem"
                        : !m.hydraulic ? "%1: Unexpected hydraulic material type in coupledEfem"
                                       : nullptr;
    if (error) {
        logger().log(ErrorLevel, QObject::tr(error).arg(plugin()));
        return false;
    }
    // Reached only after all three casts succeeded, so a failure is not cached and the next call
    // for that element checks and logs again.
    last = Last{this, _generation, element, m};
    return true;
}

// Computes alpha = 1 - K / Ks from the drained and the solid bulk modulus: K = 10 and Ks = 40 give
// 0.75. It dereferences m unchecked, so materials() must have returned true first.
double EfemHMCoupled::biot(const Materials& m, const OvElement* element, const arma::vec& point, int ip) const
{
    // A point's blocks ask for it four times: kept per thread for the last
    // point of this assembly.
    struct Last {
        const EfemHMCoupled* owner = nullptr;
        quint64 generation = 0;
        const OvElement* element = nullptr;
        int ip = -1;
        double x[3] = {0, 0, 0};
        double value = 0.0;
    };
    thread_local Last last;
    const arma::uword n = std::min<arma::uword>(point.n_elem, 3);
    // The coordinates belong to the key along with ip, so a different position passed under the
    // same index is computed anew. They are compared exactly, without a tolerance.
    bool same = _generation != 0 && last.owner == this && last.generation == _generation && last.element == element &&
                last.ip == ip;
    for (arma::uword k = 0; same && k < n; ++k)
        same = last.x[k] == point(k);
    if (same)
        return last.value;
    const double value =
        1.0 - m.elastic->bulkModulus(element, &point, ip) / m.coupled->solidBulkModulus(element, &point, ip);
    last.owner = this;
    last.generation = _generation;
    last.element = element;
    last.ip = ip;
    // Missing coordinates are stored as zero, so nothing of an earlier point with more coordinates
    // stays in the key.
    for (arma::uword k = 0; k < 3; ++k)
        last.x[k] = k < n ? point(k) : 0.0;
    last.value = value;
    return value;
}

void EfemHMCoupled::fillStorageCompMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& S,
                                          const arma::vec& Np, double w) const
{
    Materials m;
    // Sized and zeroed before the lookup, so a failed material still yields a block of the right
    // shape that adds nothing.
    S.zeros(Np.n_elem, Np.n_elem);
    if (!materials(element, m))
        return;
    const double alpha = biot(m, element, point, ip);
    const double phi = m.hydraulic->porosity(element, &point, ip);
    // The pore space changes through the solid grains and through the water. With alpha = 0.75,
    // phi = 0.25, Ks = 40 and Kw = 2 this is 0.5 / 40 + 0.25 / 2 = 0.1375.
    const double inverseM = (alpha - phi) / m.coupled->solidBulkModulus(element, &point, ip) +
                            phi / m.hydraulic->waterBulkModulus(element, &point, ip);
    storage(S, w * inverseM, Np);
}

// Writes either the full product c Np Np^T or its lumped diagonal. Where the shape functions sum
// to one, both hold the same total: Np = (0.25, 0.75) and c = 4 give consistent row sums of 1 and
// 3, which are the lumped diagonal entries.
void EfemHMCoupled::storage(arma::mat& S, double c, const arma::vec& Np) const
{
    if (_flow->attribute(OvpHydraulic::UseConsistentMatrix).toBool()) {
        outer(S, c, Np, Np);
        return;
    }
    // The loop below writes the diagonal only, so the other entries must be cleared here.
    S.zeros(Np.n_elem, Np.n_elem);
    for (arma::uword i = 0; i < Np.n_elem; ++i)
        S(i, i) = c * Np(i);
}

void EfemHMCoupled::fillCouplingMecHydMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Q,
                                             const arma::vec& Np, const arma::mat& Bu, double w) const
{
    Materials m;
    // set_size leaves the contents undefined. The failure path therefore clears Q itself, and the
    // normal path relies on the product writing every entry.
    Q.set_size(Bu.n_cols, Np.n_elem);
    if (!materials(element, m)) {
        Q.zeros();
        return;
    }
    // Builds alpha w Bu^T m Np^T with m the volumetric weights: displacement unknowns on the rows,
    // pressure unknowns on the columns.
    weightedOuter(Q, biot(m, element, point, ip) * w, Bu, kVolumetric, Np, false);
}

void EfemHMCoupled::fillCouplingHydMecMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Qt,
                                             const arma::vec& Np, const arma::mat& Bu, double w) const
{
    Materials m;
    Qt.set_size(Np.n_elem, Bu.n_cols);
    if (!materials(element, m)) {
        Qt.zeros();
        return;
    }
    // The same factor and vectors as in fillCouplingMecHydMatrix with the last flag turned, which
    // puts pressure on the rows. The two blocks stay transposes of each other only while both use
    // the same factor.
    weightedOuter(Qt, biot(m, element, point, ip) * w, Bu, kVolumetric, Np, true);
}

void EfemHMCoupled::fillCouplingCrackMecHydMatrix(const OvElement* element, const arma::vec& point, int ip, double w,
                                                  const arma::vec& Nc, arma::mat& Qc, const arma::vec& n,
                                                  const arma::mat& NuJ) const
{
    Materials m;
    Qc.set_size(NuJ.n_cols, Nc.n_elem);
    if (!materials(element, m)) {
        Qc.zeros();
        return;
    }
    // The vector n takes the place of the volumetric weights, so only the part of NuJ along n
    // couples to the pressure. It goes in as a bare pointer and has to supply one weight for each
    // row of NuJ.
    weightedOuter(Qc, biot(m, element, point, ip) * w, NuJ, n.memptr(), Nc, false);
}

void EfemHMCoupled::fillCouplingCrackHydMecMatrix(const OvElement* element, const arma::vec& point, int ip,
                                                  arma::mat& Q1, const arma::vec& Nc, const arma::mat& BuJ, double w,
                                                  double an, arma::mat& Q2, const arma::vec& n,
                                                  const arma::mat& NuJ) const
{
    Materials m;
    Q1.set_size(Nc.n_elem, BuJ.n_cols);
    Q2.set_size(Nc.n_elem, NuJ.n_cols);
    if (!materials(element, m)) {
        Q1.zeros();
        Q2.zeros();
        return;
    }
    const double alpha = biot(m, element, point, ip);
    // Q1 takes the volumetric part of BuJ and is scaled by an; Q2 takes the part of NuJ along n
    // and is not. With alpha = 0.5, w = 2 and an = 0.01 the factors are 0.01 and 1.
    weightedOuter(Q1, alpha * w * an, BuJ, kVolumetric, Nc, true);
    weightedOuter(Q2, alpha * w, NuJ, n.memptr(), Nc, true);
}

bool EfemHMCoupled::fillPorePressureStress(const OvElement* element, const arma::vec& point, int ip, arma::vec& s,
                                           const arma::vec& Np, const arma::vec& v) const
{
    Materials m;
    // This keeps the size of s, so the caller must have sized it. On failure it stays zero.
    s.zeros();
    if (!materials(element, m))
        return false;
    // The nodal values v are interpolated to the point, and alpha p then goes with a positive sign
    // into the normal components alone. Any sign change for the stress balance is left to the
    // caller.
    const double p = arma::dot(Np, v);
    const double alpha = biot(m, element, point, ip);
    for (arma::uword k = 0; k < s.n_elem && k < 3; ++k)
        s(k) = alpha * p;
    return true;
}

void EfemHMCoupled::fillFlowMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& H,
                                   const arma::mat& Bp, double w) const
{
    Materials m;
    H.set_size(Bp.n_cols, Bp.n_cols);
    if (!materials(element, m)) {
        H.zeros();
        return;
    }
    // A stack buffer for the conductivity tensor, which avoids a heap allocation per point. Within
    // this method the name hides the member function storage().
    arma::mat::fixed<3, 3> storage;
    // Kh uses the buffer's memory without copying and with a fixed size. The buffer holds nine
    // values, so Bp may have at most three rows.
    arma::mat Kh(storage.memptr(), Bp.n_rows, Bp.n_rows, false, true);
    // Entries that the constitutive model does not write stay zero.
    Kh.zeros();
    m.hydraulic->hydraulicConstitutiveModel(element, &point, ip, _flow->hydraulicMaterialPoint(), Kh);
    // Dividing by the unit weight of water turns a conductivity defined for heads into one that
    // acts on pressure gradients.
    quadratic(H, w / m.hydraulic->gammaWater(element, &point, ip), Bp, Kh);
}

namespace {

// cT = (1 - phi) rhos cts + phi rhow ctw, beta = (alpha - phi) Bts + phi Btw,
// lambda = (1 - phi) Kts + phi Ktw.
ThermalValues thermalValues(const EfemHydroMechanicalMaterial* m, const OvpHydraulicMaterial* h, double alpha,
                      const OvElement* e, const arma::vec& x, int ip)
{
    const double phi = h->porosity(e, &x, ip);
    ThermalValues t;
    // Solid and fluid are weighted by their volume shares: phi = 0.25 counts the solid with 0.75
    // and the fluid with 0.25.
    t.capacity = (1.0 - phi) * m->solidDensity(e, &x, ip) * m->solidSpecificHeat(e, &x, ip) +
                 phi * m->wettingFluidDensity(e, &x, ip) * m->wettingSpecificHeat(e, &x, ip);
    // Here the solid's weight is alpha - phi, not 1 - phi, so the two weights add up to alpha: 0.5
    // and 0.25 for alpha = 0.75 and phi = 0.25.
    t.expansion = (alpha - phi) * m->solidThermalExpansion(e, &x, ip) + phi * m->wettingThermalExpansion(e, &x, ip);
    t.conductivity = (1.0 - phi) * m->solidThermalConductivity(e, &x, ip) +
                     phi * m->wettingThermalConductivity(e, &x, ip);
    return t;
}

}  // namespace

void EfemHMCoupled::fillHeatCapacityMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Ch,
                                           const arma::vec& Np, double w) const
{
    Materials m;
    Ch.set_size(Np.n_elem, Np.n_elem);
    if (!materials(element, m)) {
        Ch.zeros();
        return;
    }
    const ThermalValues t = thermalValues(m.coupled, m.hydraulic, biot(m, element, point, ip), element, point, ip);
    // Uses the full product directly, so the UseConsistentMatrix choice made in storage() does not
    // affect the heat terms.
    outer(Ch, w * t.capacity, Np, Np);
}

void EfemHMCoupled::fillCrackHeatCapacityMatrix(const OvElement* element, const arma::vec& point, int ip,
                                                arma::mat& Cc, const arma::vec& Nc, double w, double a) const
{
    // The crack block is the bulk block with a folded into the weight, so a change to the bulk
    // formula reaches both. The other crack heat methods work the same way.
    fillHeatCapacityMatrix(element, point, ip, Cc, Nc, w * a);
}

void EfemHMCoupled::fillThermalExpansionMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& E,
                                               const arma::vec& Np, double w) const
{
    Materials m;
    E.set_size(Np.n_elem, Np.n_elem);
    if (!materials(element, m)) {
        E.zeros();
        return;
    }
    const ThermalValues t = thermalValues(m.coupled, m.hydraulic, biot(m, element, point, ip), element, point, ip);
    outer(E, w * t.expansion, Np, Np);
}

void EfemHMCoupled::fillCrackThermalExpansionMatrix(const OvElement* element, const arma::vec& point, int ip,
                                                    arma::mat& Ec, const arma::vec& Nc, double w, double a) const
{
    fillThermalExpansionMatrix(element, point, ip, Ec, Nc, w * a);
}

void EfemHMCoupled::fillCouplingThermoMecMatrix(const OvElement* element, const arma::vec& point, int ip,
                                                arma::mat& Ctu, const arma::vec& Np, const arma::mat& Bu, double w,
                                                double T) const
{
    Materials m;
    Ctu.set_size(Np.n_elem, Bu.n_cols);
    if (!materials(element, m)) {
        Ctu.zeros();
        return;
    }
    // The factor is proportional to T, so this block has to be refilled whenever the temperature
    // at the point changes.
    const double c = m.coupled->wettingFluidDensity(element, &point, ip) *
                     m.coupled->wettingSpecificHeat(element, &point, ip) * w * T;
    weightedOuter(Ctu, c, Bu, kVolumetric, Np, true);
}

void EfemHMCoupled::fillConductivityMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& L,
                                           const arma::mat& Bp, double w) const
{
    Materials m;
    L.set_size(Bp.n_cols, Bp.n_cols);
    if (!materials(element, m)) {
        L.zeros();
        return;
    }
    const ThermalValues t = thermalValues(m.coupled, m.hydraulic, biot(m, element, point, ip), element, point, ip);
    // The mixture conductivity is a single number, equal in all directions, so Bp^T Bp suffices
    // and no tensor is needed as in fillFlowMatrix.
    gram(L, w * t.conductivity, Bp);
}

void EfemHMCoupled::fillCrackConductivityMatrix(const OvElement* element, const arma::vec& point, int ip,
                                                arma::mat& Lc, const arma::mat& Bc, double w, double a) const
{
    fillConductivityMatrix(element, point, ip, Lc, Bc, w * a);
}

void EfemHMCoupled::fillStorageCompMatrixMP(const OvElement* element, const arma::vec& point, int ip, arma::mat& Sww,
                                            arma::mat& Swc, arma::mat& Scc, arma::mat& Scw, const arma::vec& Np,
                                            double w, double Sw) const
{
    Materials m;
    for (arma::mat* s : {&Sww, &Swc, &Scc, &Scw})
        s->zeros(Np.n_elem, Np.n_elem);
    if (!materials(element, m))
        return;
    const double alpha = biot(m, element, point, ip);
    const double phi = m.hydraulic->porosity(element, &point, ip);
    // At Sw = 1 both Sn and B vanish: Swc, Scc and Scw become zero and Sww reduces to the
    // single-phase value of fillStorageCompMatrix. The terms hold compressibilities only; the
    // slope dSw from retention() does not enter.
    const double Sn = 1.0 - Sw;
    const double A = (alpha - phi) / m.coupled->solidBulkModulus(element, &point, ip);
    const double B = Sn * phi / m.coupled->nonWettingBulkModulus(element, &point, ip);
    storage(Sww, w * (Sw * phi / m.hydraulic->waterBulkModulus(element, &point, ip) + A + B), Np);
    storage(Swc, w * (Sn * A + B), Np);
    storage(Scc, w * (Sn * Sn * A + B), Np);
    storage(Scw, w * (Sn * A + B), Np);
}

// Goes from capillary pressure to effective saturation Se, then to Sw and the relative
// permeabilities, and carries each slope along by the chain rule, so the slopes in r are all with
// respect to pc. On false, r is left as it was.
bool EfemHMCoupled::retention(const OvElement* element, const arma::vec& point, int ip, double pc,
                              Retention& r, bool store) const
{
    Materials m;
    if (!materials(element, m))
        return false;
    const double Srw = m.coupled->residualWaterSaturation(element, &point, ip);
    const double Pbb = m.coupled->bubblingPressure(element, &point, ip);
    // The comparisons are negated so that a NaN property is rejected too.
    if (!(Srw < 1.0) || !(m.coupled->nonWettingFluidViscosity(element, &point, ip) > 0.0) ||
        !(m.coupled->nonWettingSpecificWeight(element, &point, ip) > 0.0)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Material '%2' lacks valid two-phase properties (Srw < 1, "
                                                "Ufnw > 0, gnw > 0).")
                                     .arg(plugin(), m.coupled->typeName()));
        return false;
    }
    // Checked even when store is off, so a missing attribute shows up at the first evaluation and
    // not at the first write.
    OvGaussAccessor* saturation = gaussAttrAc(0);
    if (!saturation) {
        logger().log(ErrorLevel, QStringLiteral("%1: The multiphase kernel needs the Gauss attribute 'Sw'.").arg(plugin()));
        return false;
    }
    const bool vanGenuchten = coupledMesh()->vanGenuchtenMualemModel();
    // Se(pc) and dSe / dpc; saturated (Se = 1, no slope) up to the entry
    // pressure, so the law is continuous where it joins the curve.
    constexpr double n = 1.0 / 0.435, mv = 0.565, lambda = 3.0;
    // These defaults cover every pc at or below the entry value, negative ones included, for which
    // the fractional powers below would not be real.
    double Se = 1.0, dSe = 0.0;
    if (vanGenuchten && pc > 0.0) {
        // Here Pbb is a scale, not a threshold: desaturation starts at pc = 0, and pc = Pbb gives
        // u = 1 and Se = 2^-0.565, about 0.676. The constants are tied by mv = 1 - 1 / n.
        const double u = std::pow(pc / Pbb, n);
        Se = std::pow(1.0 + u, -mv);
        dSe = -mv * n * u / pc * Se / (1.0 + u);
    } else if (!vanGenuchten && pc > Pbb) {
        // Pbb = 2 and pc = 4 give Se = 0.5^3 = 0.125 and dSe = -3 * 0.125 / 4 = -0.09375. With Srw
        // = 0.2 that becomes Sw = 0.3 and dSw = -0.075.
        Se = std::pow(Pbb / pc, lambda);
        dSe = -lambda * Se / pc;
    }
    // Keeps rounding from pushing Se outside the range in which the roots and powers of 1 - Se and
    // 1 - l are real.
    Se = std::clamp(Se, 0.0, 1.0);
    r.Sw = Srw + (1.0 - Srw) * Se;
    r.dSw = (1.0 - Srw) * dSe;
    // kr(Se) and dkr / dSe; the slopes that grow without bound at Se = 1
    // (van Genuchten) meet dSe = 0 there.
    double dkrw = 0.0, dkrn = 0.0;
    if (vanGenuchten) {
        const double l = std::pow(Se, 1.0 / mv), f = 1.0 - std::pow(1.0 - l, mv);
        r.krw = std::sqrt(Se) * f * f;
        r.krn = std::sqrt(1.0 - Se) * std::pow(1.0 - l, 2.0 * mv);
        // At the ends the slopes would divide by zero, and an infinite slope times dSe = 0 would
        // be NaN. Skipping them leaves zero slopes there.
        if (Se > 0.0 && Se < 1.0) {
            const double dl = l / (mv * Se);
            dkrw = 0.5 / std::sqrt(Se) * f * f + std::sqrt(Se) * 2.0 * f * mv * std::pow(1.0 - l, mv - 1.0) * dl;
            dkrn = -0.5 / std::sqrt(1.0 - Se) * std::pow(1.0 - l, 2.0 * mv) -
                   std::sqrt(1.0 - Se) * 2.0 * mv * std::pow(1.0 - l, 2.0 * mv - 1.0) * dl;
        }
    } else {
        // The exponents follow from lambda = 3: 5/3 is (2 + lambda) / lambda and 11/3 is (2 + 3
        // lambda) / lambda. Changing lambda means changing these and the exponents in both slopes
        // as well.
        const double s53 = std::pow(Se, 5.0 / 3.0);
        r.krw = std::pow(Se, 11.0 / 3.0);
        r.krn = (1.0 - Se) * (1.0 - Se) * (1.0 - s53);
        dkrw = 11.0 / 3.0 * std::pow(Se, 8.0 / 3.0);
        dkrn = -2.0 * (1.0 - Se) * (1.0 - s53) - (1.0 - Se) * (1.0 - Se) * 5.0 / 3.0 * std::pow(Se, 2.0 / 3.0);
    }
    r.dkrw = dkrw * dSe;
    r.dkrn = dkrn * dSe;
    // The only write to the model here. With store off, a trial pressure can be evaluated without
    // touching the stored saturation.
    if (store)
        saturation->setValue(element, ip, &r.Sw);
    return true;
}

// Returns the pressure at which retention() starts to desaturate, so its two cases must match the
// conditions there. Pbb is read without a point, so one value stands for the whole element. The
// band scales with Pbb in both laws: 5000 gives 5e-6.
double EfemHMCoupled::entryPressure(const Materials& m, const OvElement* element, double& band) const
{
    const double Pbb = m.coupled->bubblingPressure(element, nullptr, -1);
    // Wide enough for the rounding of a value the hold has set, far below
    // where either law's saturation moves.
    band = 1e-9 * std::abs(Pbb);
    return coupledMesh()->vanGenuchtenMualemModel() ? 0.0 : Pbb;
}

bool EfemHMCoupled::calcSaturationAndRelPermeability(const OvElement* element, const arma::vec& point, int ip,
                                                     const arma::vec& s, double& Sw, double& krw, double& krn) const
{
    Materials m;
    Retention r;
    // s(0) is taken as alpha times the pressure, the form fillPorePressureStress writes, so
    // dividing by alpha recovers pc: 4000 / 0.8 = 5000. This needs a nonzero alpha. The short
    // circuit matters, since biot() may run only after materials() has filled m.
    if (!materials(element, m) || !retention(element, point, ip, s(0) / biot(m, element, point, ip), r))
        return false;
    Sw = r.Sw;
    krw = r.krw;
    krn = r.krn;
    return true;
}

void EfemHMCoupled::fillFlowMatrixMP(const OvElement* element, const arma::vec& point, int ip, arma::mat& H,
                                     const arma::mat& Bp, double w, double krw, double krn) const
{
    Materials m;
    H.set_size(Bp.n_cols, Bp.n_cols);
    if (!materials(element, m)) {
        H.zeros();
        return;
    }
    // The sum of the phases' mobilities: the first equation balances both.
    const double k = m.coupled->intrinsicPermeability(element, &point, ip);
    // krw and krn come from the caller and must belong to this point's saturation. At full
    // saturation krn is zero and only the wetting term remains.
    const double c = k * krn / m.coupled->nonWettingFluidViscosity(element, &point, ip) +
                     k * krw / m.coupled->fluidViscosity(element, &point, ip);
    gram(H, w * c, Bp);
}

void EfemHMCoupled::fillNonWettingFlowMatrixMP(const OvElement* element, const arma::vec& point, int ip, arma::mat& Hn,
                                               const arma::mat& Bp, double w, double krn) const
{
    Materials m;
    Hn.set_size(Bp.n_cols, Bp.n_cols);
    if (!materials(element, m)) {
        Hn.zeros();
        return;
    }
    const double k = m.coupled->intrinsicPermeability(element, &point, ip);
    const double gn = m.coupled->nonWettingSpecificWeight(element, &point, ip);
    const double c = k * krn * gn / m.coupled->nonWettingFluidViscosity(element, &point, ip);
    // gn is a factor of c and is divided out again, so the net factor is w k krn over the
    // non-wetting viscosity, the first term in fillFlowMatrixMP. It must still be nonzero, which
    // retention() checks but this method does not.
    gram(Hn, w / gn * c, Bp);
}
