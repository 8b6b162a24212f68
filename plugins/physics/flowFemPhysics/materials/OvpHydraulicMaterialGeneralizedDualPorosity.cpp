/*
 * Computes the fracture porosity, the fracture permeability and the matrix-to-fracture transfer
 * factor of a dual-porosity rock as sums over a list of arbitrarily oriented sets. The three fill
 * methods read the lists through the virtual fractureSet getters, which share listProperty, and
 * treat a spacing of 0 as an absent set. Rotation and cubic law come from the equivalent-continuum
 * material, so both materials read dip and strike the same way. Permeability and transfer report
 * unusable data by returning false, which lets them catch at a material point what checkLoadedData
 * cannot compare at load.
 */
#include "materials/OvpHydraulicMaterialGeneralizedDualPorosity.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialEquivalentContinuum.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace OvpHydraulicDescription;

// Extends the inherited property list by the four per-set lists. The numbers 20 to 23 have to
// match SetProperty, which the getters use as lookup index.
QMap<QString, QVariant> hydraulicMaterialGeneralizedDualPorosityDescription(const QMap<QString, QVariant>& base)
{
    Common::ValueList list = Common::valueList(base.value(QStringLiteral("properties")));
    const QList<Common::ValueType> sets{shape(1, -1), shape(0)};
    list << value(20, "Sfr", "Fracture set spacing", "m", sets, always())
         << value(21, "bfr", "fracture set aperture", "m", sets, always())
         << value(22, "Dip", "Fracture set Dip angle", "rad", sets, always())
         << value(23, "Strike", " Fracture set Strike angle", "rad", sets, always());
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"), QVariant::fromValue(list));
    return d;
}

}  // namespace

OvpHydraulicMaterialGeneralizedDualPorosity::OvpHydraulicMaterialGeneralizedDualPorosity(int typeIndex,
                                                                                         const QString& typeName,
                                                                                         const OvLogCategory& logger)
    : OvpHydraulicMaterialDualPorosity(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpHydraulicMaterialGeneralizedDualPorosity::instance(OvSimulationData*, int typeIndex,
                                                                                   const QString& typeName,
                                                                                   const OvLogCategory& logger)
{
    return new OvpHydraulicMaterialGeneralizedDualPorosity(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpHydraulicMaterialGeneralizedDualPorosity::materialMetaDataMap() const
{
    // Evaluated once, on the first call. The base class is named explicitly so that the call does
    // not come back to this override.
    static const QMap<QString, QVariant> description =
        hydraulicMaterialGeneralizedDualPorosityDescription(*OvpHydraulicMaterialDualPorosity::materialMetaDataMap());
    return &description;
}

bool OvpHydraulicMaterialGeneralizedDualPorosity::checkLoadedData(const OvElement* e) const
{
    const double inf = std::numeric_limits<double>::infinity();
    // Zero is accepted for both: a spacing of 0 marks an unused entry, an aperture of 0 a closed
    // set. Negative values are refused here, before the lengths are compared.
    if (!OvpHydraulicMaterialDualPorosity::checkLoadedData(e) ||
        !checkRanges(e, {{SetSpacing, 0.0, false, inf}, {SetAperture, 0.0, false, inf}}))
        return false;
    // A shorter list would be read past its end.
    OvCellAccessor* spacing = propertyAc(SetSpacing);
    // Lists given as functions are left to the length test in fillFracturePermeability and
    // fillShapeFactor, which run with an actual material point.
    if (!spacing || spacing->isFunction(e))
        return true;
    const arma::uword m = fractureSetSpacing(e, nullptr, -1).n_elem;
    for (int i : {SetAperture, SetDip, SetStrike}) {
        OvCellAccessor* ac = propertyAc(i);
        if (!ac || ac->isFunction(e))
            continue;
        // The zero fallback is off even for the strike, so an unreadable list counts as 0 entries
        // and is reported; fractureSetStrike would return its single 0 and pass for one set.
        const arma::uword n = listProperty(i, false, e, nullptr, -1).n_elem;
        if (n < m) {
            logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                         .arg(QStringLiteral("FlowFemPhysics"), propertyName(i), typeName())
                                         .arg(QStringLiteral("%1 entries for %2 fracture sets").arg(n).arg(m)));
            return false;
        }
    }
    return true;
}

// Reads one list. On failure, zeroFallback chooses between a single 0 and an empty vector: the
// first stands for one harmless entry, the second is shorter than any spacing list and so trips
// the length tests.
arma::Col<double> OvpHydraulicMaterialGeneralizedDualPorosity::listProperty(int index, bool zeroFallback,
                                                                            const OvElement* e,
                                                                            const arma::Col<double>* coords,
                                                                            int ip) const
{
    arma::vec v;
    if (!vectorPropertyValue(e, propertyAc(index), v, coords, ip))
        return zeroFallback ? arma::vec(1, arma::fill::zeros) : arma::vec();
    return v;
}

arma::Col<double> OvpHydraulicMaterialGeneralizedDualPorosity::fractureSetSpacing(const OvElement* e,
                                                                                  const arma::Col<double>* coords,
                                                                                  int ip) const
{
    // Without a readable spacing the result is one set of spacing 0, which the sums skip: no
    // porosity, permeability or transfer is added.
    return listProperty(SetSpacing, true, e, coords, ip);
}

arma::Col<double> OvpHydraulicMaterialGeneralizedDualPorosity::fractureSetAperture(const OvElement* e,
                                                                                   const arma::Col<double>* coords,
                                                                                   int ip) const
{
    return listProperty(SetAperture, false, e, coords, ip);
}

arma::Col<double> OvpHydraulicMaterialGeneralizedDualPorosity::fractureSetDip(const OvElement* e,
                                                                              const arma::Col<double>* coords,
                                                                              int ip) const
{
    return listProperty(SetDip, false, e, coords, ip);
}

arma::Col<double> OvpHydraulicMaterialGeneralizedDualPorosity::fractureSetStrike(const OvElement* e,
                                                                                 const arma::Col<double>* coords,
                                                                                 int ip) const
{
    // The fallback covers one set. With two spacings and no strike the list is too short, and
    // fillFracturePermeability returns false.
    return listProperty(SetStrike, true, e, coords, ip);
}

arma::Mat<double> OvpHydraulicMaterialGeneralizedDualPorosity::fillRotationMatrix(int d, double dip,
                                                                                  double strike) const
{
    // Virtual wrapper around the shared static, so a derived class can change the orientation used
    // by both the permeability and the transfer sums. In 2D the shared code ignores the dip.
    return OvpHydraulicMaterialEquivalentContinuum::setRotation(d, dip, strike);
}

arma::Mat<double> OvpHydraulicMaterialGeneralizedDualPorosity::fillFractureLocalPermeability(int d, double aperture,
                                                                                            double spacing) const
{
    return OvpHydraulicMaterialEquivalentContinuum::setLocalPermeability(d, aperture, spacing);
}

double OvpHydraulicMaterialGeneralizedDualPorosity::fillFracturePorosity(const OvElement* e,
                                                                         const arma::Col<double>* coords,
                                                                         int ip) const
{
    const arma::vec S = fractureSetSpacing(e, coords, ip);
    const arma::vec A = fractureSetAperture(e, coords, ip);
    double phi = 0.0;
    for (arma::uword i = 0; i < S.n_elem; ++i)
        if (S(i) > 0.0)
            phi += A.at(i) / S(i);
    return phi;
}

// Adds to whatever K holds on entry and takes the dimension from its row count, so the caller must
// size and initialize it. The terms stay pure permeabilities, b^3 / (12 s), with no unit weight or
// viscosity applied, unlike in the equivalent-continuum material.
bool OvpHydraulicMaterialGeneralizedDualPorosity::fillFracturePermeability(const OvElement* e, arma::Mat<double>& K,
                                                                           const arma::Col<double>* coords,
                                                                           int ip) const
{
    const int d = int(K.n_rows);
    const arma::vec S = fractureSetSpacing(e, coords, ip);
    const arma::vec A = fractureSetAperture(e, coords, ip);
    const arma::vec D = fractureSetDip(e, coords, ip);
    const arma::vec T = fractureSetStrike(e, coords, ip);
    // Tested before the loop so that a failure leaves K unchanged rather than holding the terms of
    // some sets.
    if (A.n_elem < S.n_elem || D.n_elem < S.n_elem || T.n_elem < S.n_elem)
        return false;
    for (arma::uword i = 0; i < S.n_elem; ++i) {
        // A spacing of 0 stands for no set.
        if (!(S(i) > 0.0))
            continue;
        const arma::mat R = fillRotationMatrix(d, D(i), T(i));
        K += R.t() * fillFractureLocalPermeability(d, A(i), S(i)) * R;
    }
    // Covers the whole tensor, including what the caller had put in: a single NaN or infinite
    // entry makes the result false.
    return K.is_finite();
}

// Km is the matrix tensor whose conductivity drives the transfer; its row count sets the
// dimension. A user-defined factor replaces sigma, whereas the other models add to the value
// passed in.
bool OvpHydraulicMaterialGeneralizedDualPorosity::fillShapeFactor(const OvElement* e, double& sigma,
                                                                  arma::Mat<double> Km,
                                                                  const arma::Col<double>* coords, int ip) const
{
    const int d = int(Km.n_rows);
    shapeFactorType type = coats;
    if (!shapeFactorModel(e, type, coords, ip))
        return false;
    // The user's number is taken as it is, without Km, spacings or angles. If the property has no
    // accessor, sigma keeps the caller's value and is merely tested for being finite.
    if (type == userDefined) {
        if (propertyAc(UserShapeFactor))
            sigma = userDefinedShapeFactor(e, coords, ip);
        return std::isfinite(sigma);
    }
    const arma::vec S = fractureSetSpacing(e, coords, ip);
    const arma::vec D = fractureSetDip(e, coords, ip);
    const arma::vec T = fractureSetStrike(e, coords, ip);
    // Apertures are not asked for, since the transfer depends on the block size and on the
    // direction across the set, not on how wide the fractures are open.
    if (D.n_elem < S.n_elem || T.n_elem < S.n_elem)
        return false;
    const int m = int(S.n_elem);
    // The Warren-Root coefficient grows with m, the length of the spacing list: 12 for one entry,
    // 32 for two, 60 for three. The other models have a coefficient that depends on the type
    // alone.
    const double c = type == warrenRoot ? double(4 * m * (m + 2)) : modelFactor(type);
    for (int i = 0; i < m; ++i) {
        // Skipping a spacing of 0 also keeps the division by its square below finite.
        if (!(S(i) > 0.0) || (d != 2 && d != 3))
            continue;
        // The conductivity across the set: along its normal, the last row of R.
        const arma::mat R = fillRotationMatrix(d, D(i), T(i));
        // Here the product goes from global to set axes, the reverse of the permeability sum, and
        // its last diagonal entry is n^T Km n. In 2D with strike 0 the normal is y: for Km =
        // diag(2, 1), c = 12 and a spacing of 0.5, the set adds 12 * 1 / 0.25 = 48.
        const arma::mat Kr = R * Km * R.t();
        sigma += c * Kr(d - 1, d - 1) / (S(i) * S(i));
    }
    return std::isfinite(sigma);
}
