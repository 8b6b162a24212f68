/*
 * Turns the spacings and apertures of up to three fracture sets into a porosity, a permeability
 * tensor and a matrix-fracture transfer coefficient. The fill methods read their inputs through
 * virtual getters, then let setfrac replace absent sets by neutral numbers and flags before they
 * divide by a spacing. A directly given porosity or conductivity bypasses this geometry, and the
 * shape-factor type selects the formula for the transfer coefficient. checkLoadedData tests the
 * ranges on which these formulas rely.
 */
#include "materials/OvpHydraulicMaterialDualPorosity.h"

#include "hydraulics/OvpHydraulicDescription.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <cmath>
#include <limits>

namespace {

using namespace OvpHydraulicDescription;

// Appends to a copy of the base list, so the base map stays unchanged. Only the "properties" entry
// is carried over into the new map.
QMap<QString, QVariant> hydraulicMaterialDualPorosityDescription(const QMap<QString, QVariant>& base)
{
    Common::ValueList list = Common::valueList(base.value(QStringLiteral("properties")));
    const QList<Common::ValueType> scalar{shape(0)};
    // The ids 8 to 19 must follow the order of the enum DualProperty, because the getters look
    // properties up by those enum values.
    list << value(8, "Sx", "Fracture spacing along x", "m", scalar, never())
         << value(9, "bx", "Fracture aperture along x", "m", scalar, never())
         << value(10, "Sy", "Fracture spacing along y", "m", scalar, never())
         << value(11, "by", "Fracture aperture along y", "m", scalar, never())
         << value(12, "Sz", "Fracture spacing along z", "m", scalar, never())
         << value(13, "bz", "Fracture aperture along z", "m", scalar, never())
         << value(14, "Bpf", "Pore compressibility of fracture", "1/kPa", scalar, never())
         << value(15, "uf", "Dynamic fluid viscosity", "kPa*s", scalar, always())
         << value(16, "shpFacType", "Shape factor type", " ", scalar, always())
         << value(17, "Kff", "Fracture hydraulic conductivity", "m/s", {shape(2, -2, -2), shape(1, -2), shape(0)},
                  never())
         << value(18, "PorF", "User defined fracture porosity", " ", scalar, never())
         << value(19, "Wff", "User defined shape factor", " ", scalar, never());
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"), QVariant::fromValue(list));
    return d;
}

double cube(double a) { return std::pow(a, 3.0); }

}  // namespace

OvpHydraulicMaterialDualPorosity::OvpHydraulicMaterialDualPorosity(int typeIndex, const QString& typeName,
                                                                   const OvLogCategory& logger)
    : OvpHydraulicMaterialSaturated(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpHydraulicMaterialDualPorosity::instance(OvSimulationData*, int typeIndex,
                                                                        const QString& typeName,
                                                                        const OvLogCategory& logger)
{
    return new OvpHydraulicMaterialDualPorosity(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpHydraulicMaterialDualPorosity::materialMetaDataMap() const
{
    // The base call is qualified because an unqualified one would come back to this override.
    static const QMap<QString, QVariant> description =
        hydraulicMaterialDualPorosityDescription(*OvpHydraulicMaterialSaturated::materialMetaDataMap());
    return &description;
}

bool OvpHydraulicMaterialDualPorosity::checkLoadedData(const OvElement* e) const
{
    const double inf = std::numeric_limits<double>::infinity();
    // The base check runs first and ends the test when it fails. The third entry of a range is
    // true where the lower bound itself is excluded: a viscosity of 0 is refused, while a spacing
    // of 0 is allowed and marks an absent set.
    if (!OvpHydraulicMaterialSaturated::checkLoadedData(e) ||
        !checkRanges(e, {{SpacingX, 0.0, false, inf},
                         {ApertureX, 0.0, false, inf},
                         {SpacingY, 0.0, false, inf},
                         {ApertureY, 0.0, false, inf},
                         {SpacingZ, 0.0, false, inf},
                         {ApertureZ, 0.0, false, inf},
                         {FracturePoreCompressibility, 0.0, false, inf},
                         {FractureViscosity, 0.0, true, inf},
                         {UserFractureConductivity, 0.0, false, inf},
                         {UserFracturePorosity, 0.0, false, 1.0},
                         {UserShapeFactor, 0.0, false, inf}}))
        return false;
    OvCellAccessor* type = propertyAc(ShapeFactorType);
    // A function has no single value to test here, so its type is judged only when fillShapeFactor
    // evaluates it. A constant is read without coordinates and with point index -1.
    if (type && !type->isFunction(e)) {
        shapeFactorType t = coats;
        if (!shapeFactorModel(e, t, nullptr, -1)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                         .arg(QStringLiteral("FlowFemPhysics"), propertyName(ShapeFactorType),
                                              typeName())
                                         .arg(type->scalarValueAt(e, nullptr, -1)));
            return false;
        }
    }
    return true;
}

double OvpHydraulicMaterialDualPorosity::fractureSpacingX(const OvElement* e, const arma::Col<double>* coords,
                                                          int ip) const
{
    // The fallback 0 is what setfrac takes as an absent set; the Y and Z spacings work the same
    // way.
    return optionalProperty(SpacingX, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialDualPorosity::fractureApertureX(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip) const
{
    // An aperture of 0 adds no porosity or permeability, but its set still counts for the shape
    // factor as long as its spacing is not 0.
    return optionalProperty(ApertureX, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialDualPorosity::fractureSpacingY(const OvElement* e, const arma::Col<double>* coords,
                                                          int ip) const
{
    return optionalProperty(SpacingY, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialDualPorosity::fractureApertureY(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip) const
{
    return optionalProperty(ApertureY, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialDualPorosity::fractureSpacingZ(const OvElement* e, const arma::Col<double>* coords,
                                                          int ip) const
{
    return optionalProperty(SpacingZ, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialDualPorosity::fractureApertureZ(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip) const
{
    return optionalProperty(ApertureZ, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialDualPorosity::fracturePoreCompressibility(const OvElement* e,
                                                                     const arma::Col<double>* coords, int ip) const
{
    return optionalProperty(FracturePoreCompressibility, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialDualPorosity::fractureViscosity(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip) const
{
    return requiredProperty(FractureViscosity, e, coords, ip);
}

double OvpHydraulicMaterialDualPorosity::userDefinedFracturePorosity(const OvElement* e,
                                                                     const arma::Col<double>* coords, int ip) const
{
    return requiredProperty(UserFracturePorosity, e, coords, ip);
}

void OvpHydraulicMaterialDualPorosity::userDefinedFracturePermeability(const OvElement* e,
                                                                       const arma::Col<double>* coords, int ip,
                                                                       arma::Mat<double>& K) const
{
    OvpFemPhysicsCommon::fillMatrixFromPropertyAc(propertyAc(UserFractureConductivity), e, coords, ip, K);
}

double OvpHydraulicMaterialDualPorosity::userDefinedShapeFactor(const OvElement* e, const arma::Col<double>* coords,
                                                                int ip) const
{
    return requiredProperty(UserShapeFactor, e, coords, ip);
}

bool OvpHydraulicMaterialDualPorosity::shapeFactorModel(const OvElement* e, shapeFactorType& type,
                                                        const arma::Col<double>* coords, int ip) const
{
    OvCellAccessor* ac = propertyAc(ShapeFactorType);
    if (!ac) {
        type = coats;
        return true;
    }
    // Values are compared exactly with the consecutive enum values: 3.0 selects coats, while 2.5
    // or NaN match nothing and end in false.
    const double v = ac->scalarValueAt(e, coords, ip);
    for (int k = warrenRoot; k <= noTransfer; ++k) {
        if (v == double(k)) {
            type = shapeFactorType(k);
            return true;
        }
    }
    return false;
}

// The flags must come in as 1, since they are only ever cleared here. With spacings 2, 0 and 4 the
// flags become 1, 0, 1, the middle spacing becomes 1, n is 2 and L = 2 / (1/2 + 1/4) = 2.67, the
// harmonic mean of the present spacings.
void OvpHydraulicMaterialDualPorosity::setfrac(double& sX, double& sY, double& sZ, int& fX, int& fY, int& fZ, int& n,
                                               double& L) const
{
    for (auto set : {std::make_pair(&sX, &fX), std::make_pair(&sY, &fY), std::make_pair(&sZ, &fZ)}) {
        // The spacing of 1 only keeps later divisions defined; the flag of 0 is what removes the
        // term.
        if (*set.first == 0.0) {
            *set.second = 0;
            *set.first = 1.0;
        }
    }
    n = fX + fY + fZ;
    // No set: no characteristic length (and no transfer, see fillShapeFactor).
    L = n > 0 ? n / (fX / sX + fY / sY + fZ / sZ) : 0.0;
}

double OvpHydraulicMaterialDualPorosity::fillFracturePorosity(const OvElement* e, const arma::Col<double>* coords,
                                                              int ip) const
{
    // A given "PorF" takes precedence, and the geometry is then not read.
    if (propertyAc(UserFracturePorosity))
        return userDefinedFracturePorosity(e, coords, ip);
    double sX = fractureSpacingX(e, coords, ip), sY = fractureSpacingY(e, coords, ip),
           sZ = fractureSpacingZ(e, coords, ip);
    int fX = 1, fY = 1, fZ = 1, n = 0;
    double L = 0.0;
    setfrac(sX, sY, sZ, fX, fY, fZ, n, L);
    // Each present set contributes aperture over spacing: 0.001 m every 0.5 m gives 0.002. The
    // sets are simply summed, without deducting the volume they share where they cross.
    return fY * fractureApertureY(e, coords, ip) / sY + fX * fractureApertureX(e, coords, ip) / sX +
           fZ * fractureApertureZ(e, coords, ip) / sZ;
}

bool OvpHydraulicMaterialDualPorosity::fillFracturePermeability(const OvElement* e, arma::Mat<double>& K,
                                                                const arma::Col<double>* coords, int ip) const
{
    const arma::uword d = K.n_rows;
    if (propertyAc(UserFractureConductivity)) {
        // "Kff" is a conductivity (m/s): the physics divides by the viscosity.
        userDefinedFracturePermeability(e, coords, ip, K);
        // Viscosity over the unit weight of water turns m/s into m2: 1e-5 m/s with 1e-6 kPa*s and
        // 10 kN/m3 gives 1e-12.
        K *= fractureViscosity(e, coords, ip) / gammaWater(e, coords, ip);
        return K.is_finite();
    }
    double sX = fractureSpacingX(e, coords, ip), sY = fractureSpacingY(e, coords, ip),
           sZ = fractureSpacingZ(e, coords, ip);
    const double aX = fractureApertureX(e, coords, ip), aY = fractureApertureY(e, coords, ip),
                 aZ = fractureApertureZ(e, coords, ip);
    int fX = 1, fY = 1, fZ = 1, n = 0;
    double L = 0.0;
    setfrac(sX, sY, sZ, fX, fY, fZ, n, L);
    // A plane gap of aperture b conducts b^2 / 12 and fills b / s of the volume, hence b^3 / (12
    // s): b = 0.001 and s = 0.5 give 1.67e-10 m2.
    const double kX = fX * cube(aX) / (12.0 * sX), kY = fY * cube(aY) / (12.0 * sY),
                 kZ = fZ * cube(aZ) / (12.0 * sZ);
    if (d == 3) {
        // A set conducts along its plane and not along its normal, so the x entry takes the Y and
        // Z sets and leaves out kX. Off-diagonal entries are not written and rely on the zeroed K.
        K(0, 0) = kY + kZ;
        K(1, 1) = kZ + kX;
        K(2, 2) = kY + kX;
    } else if (d == 2) {
        // An absent set conducts nothing in 2D either.
        K(0, 0) = kY;
        K(1, 1) = kX;
    }
    return K.is_finite();
}

double OvpHydraulicMaterialDualPorosity::modelFactor(shapeFactorType type)
{
    switch (type) {
    case kazemi:
        return 4.0;
    case limAziz:
        return 9.869604401089358;
    case coats:
        return 8.0;
    default:
        // fillShapeFactor gets here for noTransfer, which makes sigma 0; it handles warrenRoot and
        // userDefined in branches of their own.
        return 0.0;
    }
}

bool OvpHydraulicMaterialDualPorosity::fillShapeFactor(const OvElement* e, double& sigma, arma::Mat<double> Km,
                                                       const arma::Col<double>* coords, int ip) const
{
    const arma::uword d = Km.n_rows;
    shapeFactorType type = coats;
    if (!shapeFactorModel(e, type, coords, ip))
        return false;
    if (type == userDefined) {
        // Without "Wff" sigma keeps the value it came in with, so the caller has to initialise it.
        if (propertyAc(UserShapeFactor))
            sigma = userDefinedShapeFactor(e, coords, ip);
        return std::isfinite(sigma);
    }
    double sX = fractureSpacingX(e, coords, ip), sY = fractureSpacingY(e, coords, ip),
           sZ = fractureSpacingZ(e, coords, ip);
    double kxx = 0.0, kyy = 0.0, kzz = 0.0, kbar = 0.0;
    if (d == 3) {
        kxx = Km(0, 0);
        kyy = Km(1, 1);
        kzz = Km(2, 2);
        // Geometric mean of the diagonal entries, used only by the Warren-Root branch.
        kbar = std::pow(kyy * kxx * kzz, 0.3333333333333333);
    } else if (d == 2) {
        kxx = Km(0, 0);
        kyy = Km(1, 1);
        kbar = std::sqrt(kyy * kxx);
        // Must precede setfrac: the spacing of 0 drops the z set, which could otherwise still
        // count in n and L.
        sZ = 0.0;
    }
    int fX = 1, fY = 1, fZ = 1, n = 0;
    double L = 0.0;
    setfrac(sX, sY, sZ, fX, fY, fZ, n, L);
    if (type == warrenRoot) {
        // With three spacings of 2 and kbar = 1, n is 3 and L is 2, which gives 4 * 3 * 5 / 4 =
        // 15. The test on n avoids dividing by L = 0.
        sigma = n > 0 ? 4.0 * kbar * n * (n + 2) / (L * L) : 0.0;
    } else {
        // For the same spacings and unit conductivities S is 3 / 4, so sigma is 3 for kazemi,
        // about 7.4 for limAziz and 6 for coats.
        const double S = fY * kyy / (sY * sY) + fX * kxx / (sX * sX) + fZ * kzz / (sZ * sZ);
        sigma = modelFactor(type) * S;
    }
    return std::isfinite(sigma);
}
