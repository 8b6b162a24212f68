/*
 * Integrates a single stress component against a yield limit that changes linearly with
 * accumulated plastic strain. The description map fixes the ids through which properties and Gauss
 * values are reached, and checkLoadedData screens the loaded numbers. The constitutive update then
 * reads the old stress, strains and history, forms an elastic trial, corrects it if it exceeds the
 * limit, and writes the new values. It never writes the old slots, so repeating a call with the
 * same inputs starts from the same history.
 */
#include "OvpMaterialOneDimPlasticity.h"

#include "OvpMechanicPoint.h"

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

// Extends a copy of the elastic map, so the elastic properties keep their entries. The ids given
// here must match the Property and GaussAttribute enums, since accessors are fetched by those
// numbers.
QMap<QString, QVariant> materialOneDimPlasticityDescription(const QMap<QString, QVariant>& elastic)
{
    QMap<QString, QVariant> d = elastic;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(4, "Sy0", "Initial yield stress", "kPa", {shape(0)}, always())
               << value(5, "K", "Plastic modulus", "kPa", {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Ep", "Plastic strain", "", {shape(1, -3, -1, false, 2, "12.4f")}, always()),
                 stateReference(1, 0), value(2, "Hd", "Hardening", "", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(3, 2), value(4, "Dlam", "PlasticMult", "", {shape(0, -1, -1, false, 2)}, always())}));
    // The history a restart needs.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{1, 3}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

// The axial value first, zeros in the rest of the stored column.
bool writeAxial(OvGaussAccessor* ac, const OvElement* e, int ip, double v)
{
    // setValue gets a bare pointer, so the buffer is as long as the stored value and not just one
    // entry. The lower bound of 1 keeps stored(0) valid.
    arma::vec stored(std::max(1, ac->info()->size()), arma::fill::zeros);
    stored(0) = v;
    return ac->setValue(e, ip, stored.memptr());
}

double axial(const OvGaussAccessor* ac, const OvElement* e, int ip, const arma::vec* coords)
{
    return ac->valueAt(e, ip, coords)[0];
}

}  // namespace

OvpMaterialOneDimPlasticity::OvpMaterialOneDimPlasticity(int typeIndex, const QString& typeName,
                                                         const OvLogCategory& logger)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialOneDimPlasticity::instance(OvSimulationData*, int typeIndex,
                                                                   const QString& typeName,
                                                                   const OvLogCategory& logger)
{
    return new OvpMaterialOneDimPlasticity(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialOneDimPlasticity::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialOneDimPlasticityDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

// Tests the values at point 0 without coordinates. The negated comparisons also refuse NaN, which
// would pass a plain "<= 0" test. A negative K is accepted here because the update has branches
// for softening.
bool OvpMaterialOneDimPlasticity::checkLoadedData(const OvElement* e) const
{
    auto refuse = [&](int property, double v) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error invalid value %2 of property '%3'.")
                                     .arg(typeName())
                                     .arg(v)
                                     .arg(propertyAc(property) ? propertyAc(property)->info()->id()
                                                               : QStringLiteral("E")));
        return false;
    };
    const double E = elasticModulus(e, nullptr, 0);
    if (!(std::isfinite(E) && E > 0.0))
        return refuse(YoungModulus, E);
    const double sy0 = initialYieldStress(e, nullptr, 0);
    if (!(std::isfinite(sy0) && sy0 > 0.0))
        return refuse(InitialYieldStress, sy0);
    const double k = plasticModulus(e, nullptr, 0);
    if (!std::isfinite(k))
        return refuse(PlasticModulus, k);
    return true;
}

double OvpMaterialOneDimPlasticity::initialYieldStress(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(InitialYieldStress)->scalarValueAt(e, coords, ip);
}

double OvpMaterialOneDimPlasticity::plasticModulus(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(PlasticModulus, e, coords, ip, 0.0);
}

bool OvpMaterialOneDimPlasticity::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                              const OvpMechanicPoint* mp, const arma::vec* coords,
                                                              const arma::vec&, unsigned int, bool) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    // A point whose old state truncates to 3 gets zero stress and stiffness, and the state is
    // passed on, so it stays that way in later steps.
    if (std::trunc(mp->savedAc(P::oldState)->scalarValueAt(e, ip, coords)) == 3.0) {
        writeAxial(mp->savedAc(P::newStress), e, ip, 0.0);
        D.zeros();
        mp->savedAc(P::newState)->setScalarValue(e, ip, 3.0);
        return true;
    }
    const double E = elasticModulus(e, coords, ip);
    const double K = plasticModulus(e, coords, ip);
    const double Sy0 = initialYieldStress(e, coords, ip);
    const double alpha0 = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    const double ep0 = axial(gaussAttrAc(OldPlasticStrain), e, ip, coords);
    const double trial = axial(mp->savedAc(P::oldStress), e, ip, coords) +
                         E * (axial(mp->savedAc(P::newStrain), e, ip, coords) -
                              axial(mp->savedAc(P::oldStrain), e, ip, coords));
    // A positive f is the part of the trial stress beyond the current limit. The limit uses the
    // old hardening value, so f <= 0 leaves the step elastic with the defaults set below.
    const double f = std::abs(trial) - (K * alpha0 + Sy0);
    double s = trial, ep = ep0, alpha = alpha0, dl = 0.0, Et = E;
    if (f > 0.0) {
        const double sign = trial > 0.0 ? 1.0 : -1.0;
        // Solves |trial| - E dl = Sy0 + K (alpha0 + dl). With E = 200, K = 50, Sy0 = 10, alpha0 =
        // 0 and trial = 12, f = 2 and dl = 2 / 250 = 0.008.
        dl = f / (K + E);
        if (Sy0 + K * (alpha0 + dl) < 0.0) {
            // Softened past zero strength: the bar carries nothing more and
            // the whole trial stress turns into plastic strain.
            dl = std::abs(trial) / E;
            // For -E < K < 0 the hardening value stored with this result leaves the limit
            // negative, so the next step has f > 0 even at zero trial stress and ends here again.
            s = 0.0;
            Et = 0.0;
        } else if (K <= -E) {
            logger().log(ErrorLevel, QStringLiteral("MaterialOneDimPlasticity: Invalid Plastic Modulus"));
            return false;
        } else {
            // Scales the trial back to the limit and keeps its sign. In the example above s = 12 -
            // 200 * 0.008 = 10.4, which equals 10 + 50 * 0.008, and the tangent is 50 * 200 / 250
            // = 40.
            s = (1.0 - dl * E / std::abs(trial)) * trial;
            Et = K * E / (K + E);
        }
        // alpha grows by dl whatever the loading direction, while the plastic strain follows the
        // sign of the stress. Reversed loading therefore hardens further but can undo plastic
        // strain.
        alpha = alpha0 + dl;
        ep = ep0 + dl * sign;
    }
    D(0) = Et;
    writeAxial(mp->savedAc(P::newStress), e, ip, s);
    writeAxial(gaussAttrAc(PlasticStrain), e, ip, ep);
    gaussAttrAc(Multiplier)->setScalarValue(e, ip, dl);
    gaussAttrAc(Hardening)->setScalarValue(e, ip, alpha);
    return true;
}
