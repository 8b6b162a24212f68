/*
 * Adds the conductivity of parallel fracture sets to that of the intact rock, giving one tensor K
 * in the global axes. At load, checkLoadedData compares the lengths of the property lists; at a
 * material point, hydraulicConstitutiveModel lets the saturated base class supply K first and
 * fillFracturePermeability then adds one term per set. A term starts as a diagonal tensor in the
 * set's own axes and is turned by a rotation built from dip and strike. The lists run in parallel:
 * entry j of spacing, aperture, dip and strike describes set j, and the spacing list decides how
 * many sets there are.
 */
#include "materials/OvpHydraulicMaterialEquivalentContinuum.h"

#include "hydraulics/OvpHydraulicDescription.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <cmath>
#include <limits>

namespace {

using namespace OvpHydraulicDescription;

// Appends five properties to the inherited list. The numbers 8 to 12 have to match
// FractureProperty, because the getters look their accessors up by those enum values. The result
// carries just the "properties" key; other keys of base are not copied over.
QMap<QString, QVariant> hydraulicMaterialEquivalentContinuumDescription(const QMap<QString, QVariant>& base)
{
    Common::ValueList list = Common::valueList(base.value(QStringLiteral("properties")));
    const QList<Common::ValueType> sets{shape(1, -1), shape(0)};
    list << value(8, "Sfr", "Fracture spacing", "m", sets, always())
         << value(9, "bfr", "fracture aperture", "m", sets, always())
         << value(10, "Dip", "Angle of Dip", "rad", sets, always())
         << value(11, "Strike", "Angle of Strike", "rad", sets, always())
         << value(12, "uf", "Fracture dynamic viscosity", "kPa*s", {shape(0)}, always());
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"), QVariant::fromValue(list));
    return d;
}

}  // namespace

OvpHydraulicMaterialEquivalentContinuum::OvpHydraulicMaterialEquivalentContinuum(int typeIndex,
                                                                                 const QString& typeName,
                                                                                 const OvLogCategory& logger)
    : OvpHydraulicMaterialSaturated(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpHydraulicMaterialEquivalentContinuum::instance(OvSimulationData*, int typeIndex,
                                                                               const QString& typeName,
                                                                               const OvLogCategory& logger)
{
    return new OvpHydraulicMaterialEquivalentContinuum(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpHydraulicMaterialEquivalentContinuum::materialMetaDataMap() const
{
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. The class-qualified call is needed: an unqualified one would dispatch back to this
    // override while its static is still being initialized.
    static const QMap<QString, QVariant> description =
        hydraulicMaterialEquivalentContinuumDescription(*OvpHydraulicMaterialSaturated::materialMetaDataMap());
    return &description;
}

bool OvpHydraulicMaterialEquivalentContinuum::checkLoadedData(const OvElement* e) const
{
    const double inf = std::numeric_limits<double>::infinity();
    // The flag after the lower bound tells whether the bound itself is excluded: an aperture of 0
    // passes (a closed set, adding nothing), while a viscosity of 0 fails because
    // fillFracturePermeability divides by it.
    if (!OvpHydraulicMaterialSaturated::checkLoadedData(e) ||
        !checkRanges(e, {{FractureAperture, 0.0, false, inf}, {FractureViscosity, 0.0, true, inf}}))
        return false;
    // Each set needs its aperture, dip and strike: a shorter list would be
    // read past its end.
    OvCellAccessor* spacing = propertyAc(FractureSpacing);
    // There is no material point yet (null coords, ip -1), so the number of sets is compared for
    // plain values, not for functions.
    if (!spacing || spacing->isFunction(e))
        return true;
    const arma::vec s = fractureSpacing(e, nullptr, -1);
    for (int i : {FractureAperture, FractureDip, FractureStrike}) {
        OvCellAccessor* ac = propertyAc(i);
        if (!ac || ac->isFunction(e))
            continue;
        arma::vec v;
        vectorPropertyValue(e, ac, v, nullptr, -1);
        // Longer lists pass and their surplus entries are ignored, since the loops run over the
        // spacings. With 3 spacings, 2 dips are rejected as "2 entries for 3 fracture sets", while
        // 4 dips are accepted.
        if (v.n_elem < s.n_elem) {
            logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                         .arg(QStringLiteral("FlowFemPhysics"), propertyName(i), typeName())
                                         .arg(QStringLiteral("%1 entries for %2 fracture sets")
                                                  .arg(v.n_elem)
                                                  .arg(s.n_elem)));
            return false;
        }
    }
    return true;
}

// Common reader behind the four list getters; the caller's fallback decides what an unreadable
// property means for the sum over the sets.
arma::Col<double> OvpHydraulicMaterialEquivalentContinuum::vectorProperty(int index, const arma::Col<double>& fallback,
                                                                          const OvElement* e,
                                                                          const arma::Col<double>* coords,
                                                                          int ip) const
{
    arma::vec v;
    if (!vectorPropertyValue(e, propertyAc(index), v, coords, ip))
        return fallback;
    return v;
}

arma::Col<double> OvpHydraulicMaterialEquivalentContinuum::fractureSpacing(const OvElement* e,
                                                                           const arma::Col<double>* coords,
                                                                           int ip) const
{
    // The single 0 acts as one absent set: fillFracturePermeability skips it before touching the
    // other lists, and K stays that of the intact rock.
    return vectorProperty(FractureSpacing, arma::vec(1, arma::fill::zeros), e, coords, ip);
}

arma::Col<double> OvpHydraulicMaterialEquivalentContinuum::fractureAperture(const OvElement* e,
                                                                            const arma::Col<double>* coords,
                                                                            int ip) const
{
    return vectorProperty(FractureAperture, arma::vec(), e, coords, ip);
}

arma::Col<double> OvpHydraulicMaterialEquivalentContinuum::fracturedDip(const OvElement* e,
                                                                        const arma::Col<double>* coords,
                                                                        int ip) const
{
    return vectorProperty(FractureDip, arma::vec(), e, coords, ip);
}

arma::Col<double> OvpHydraulicMaterialEquivalentContinuum::fractureStrike(const OvElement* e,
                                                                          const arma::Col<double>* coords,
                                                                          int ip) const
{
    // The one-entry fallback serves a single set, which then has strike 0; in 2D that makes the
    // rotation the identity, with the fracture along x.
    return vectorProperty(FractureStrike, arma::vec(1, arma::fill::zeros), e, coords, ip);
}

double OvpHydraulicMaterialEquivalentContinuum::fractureViscosity(const OvElement* e,
                                                                  const arma::Col<double>* coords, int ip) const
{
    return requiredProperty(FractureViscosity, e, coords, ip);
}

void OvpHydraulicMaterialEquivalentContinuum::hydraulicConstitutiveModel(
    const OvElement* e, const arma::Col<double>* coords, int ip, const OvpHydraulic::HMaterialPointAccessors& point,
    arma::Mat<double>& K) const
{
    // The order matters: the fracture part only adds to K and takes the model dimension from its
    // row count, so K must already hold the rock's conductivity at its final size.
    OvpHydraulicMaterialSaturated::hydraulicConstitutiveModel(e, coords, ip, point, K);
    fillFracturePermeability(e, coords, ip, K);
}

bool OvpHydraulicMaterialEquivalentContinuum::fillFracturePermeability(const OvElement* e,
                                                                       const arma::Col<double>* coords, int ip,
                                                                       arma::Mat<double>& K) const
{
    const int d = int(K.n_rows);
    const arma::vec S = fractureSpacing(e, coords, ip);
    const arma::vec A = fractureAperture(e, coords, ip);
    const arma::vec D = fracturedDip(e, coords, ip);
    const arma::vec T = fractureStrike(e, coords, ip);
    // Turns permeability into conductivity. With the unit weight in kN/m3 and "uf" in kPa*s, m2
    // times this factor gives m/s. It is common to the sets, hence computed once outside the loop.
    const double scale = gammaWater(e, coords, ip) / fractureViscosity(e, coords, ip);
    for (arma::uword j = 0; j < S.n_elem; ++j) {
        // A spacing of 0 or below stands for no set.
        if (!(S(j) > 0.0))
            continue;
        // The rows of R are the set's axes expressed in global ones, so R^T k R takes the local
        // tensor to the global axes; R k R^T would turn it the wrong way.
        const arma::mat R = fillRotationMatrix(d, D(j), T(j));
        K += R.t() * fillFractureLocalPermeability(d, A(j), S(j)) * R * scale;
    }
    return true;
}

arma::Mat<double> OvpHydraulicMaterialEquivalentContinuum::fillFractureLocalPermeability(int d, double aperture,
                                                                                        double spacing) const
{
    return setLocalPermeability(d, aperture, spacing);
}

arma::Mat<double> OvpHydraulicMaterialEquivalentContinuum::setLocalPermeability(int d, double aperture,
                                                                               double spacing)
{
    arma::mat k(d, d, arma::fill::zeros);
    // Cubic law smeared over the spacing: an aperture of 0.001 m every 0.5 m gives 1e-9 / 6 =
    // 1.67e-10 m2. Doubling the aperture multiplies this by 8, doubling the spacing halves it. The
    // spacing must not be 0, which the caller's skip ensures.
    const double kf = aperture * aperture * aperture / (12.0 * spacing);
    // The last diagonal entry, along the normal, stays 0: a set adds no flow across itself. For a
    // dimension other than 2 or 3 the whole matrix stays 0.
    if (d == 2 || d == 3)
        for (int i = 0; i < d - 1; ++i)
            k(i, i) = kf;
    return k;
}

arma::Mat<double> OvpHydraulicMaterialEquivalentContinuum::fillRotationMatrix(int d, double dip, double strike) const
{
    return setRotation(d, dip, strike);
}

arma::Mat<double> OvpHydraulicMaterialEquivalentContinuum::setRotation(int d, double dip, double strike)
{
    arma::mat R(d, d, arma::fill::zeros);
    const double ca = std::cos(dip), sa = std::sin(dip), cs = std::cos(strike), ss = std::sin(strike);
    // A plane model uses the strike alone, as the angle of the fracture trace from x; the dip has
    // no effect. A strike of pi/2 gives the rows (0, 1) and (-1, 0), so the set's permeability
    // lands entirely in Kyy.
    if (d == 2) {
        R = {{cs, ss}, {-ss, cs}};
    } else if (d == 3) {
        // Strike direction, dip direction and normal, with the strike measured from y towards x.
        // Dip 0 and strike 0 give the normal (0, 0, -1), a horizontal set feeding Kxx and Kyy; dip
        // pi/2 turns the normal to (-1, 0, 0), so Kyy and Kzz gain instead. The normal's sign
        // cancels in R^T k R.
        R = {{ss, cs, 0.0}, {ca * cs, -ca * ss, -sa}, {-sa * cs, sa * ss, -ca}};
    }
    return R;
}
