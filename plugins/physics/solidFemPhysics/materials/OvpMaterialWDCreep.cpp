#include "OvpMaterialWDCreep.h"

#include "OvpCreepSupport.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> makeDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(4, "A", "first parameter of primary creep", "kPa", {shape(0)}, always())
               << value(5, "B", "second parameter of primary creep", "(kPa*s)", {shape(0)}, always())
               << value(6, "C1", "secondary creep parameter", "(kPa*s)", {shape(0)}, always())
               << value(7, "C2", "tertiary creep parameter", "(kPa*s)", {shape(0)}, always())
               << value(9, "F", "first damage parameter", "(kPa*s)", {shape(0)}, always())
               << value(10, "R", "second damage parameter", "", {shape(0)}, always())
               << value(8, "N", "stress exponential", "", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    Common::ValueList attributes{
        value(0, "Ec", "Creep strain", "", {shape(1, -3, -1, false, 2, "12.4f")}, always()), stateReference(1, 0),
        value(2, "Sdv", "scalar damage variable", "", {shape(0, -1, -1, false, 2)}, always()), stateReference(3, 2)};
    // Declared only: they keep their initial values.
    static const char* const unused[] = {"MISES", "F",    "R",     "N",         "C2",        "C1",        "SIGMAEQ",
                                         "D",     "DELTAD", "MEAN", "exp_aux5c", "exp_aux4a", "exp_aux4b", "exp_aux4c"};
    int id = 4;
    for (const char* name : unused)
        attributes << value(id++, name, name, "", {shape(0, -1, -1, false)}, always());
    d.insert("gaussAttributes", QVariant::fromValue(attributes));
    // A restart goes on from the damage reached.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{3}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

}  // namespace

OvpMaterialWDCreep::OvpMaterialWDCreep(int typeIndex, const QString& typeName, const OvLogCategory& logger,
                                       const OvSimulationData* sim)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger), _sim(sim)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialWDCreep::instance(OvSimulationData* simData, int typeIndex,
                                                          const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialWDCreep(typeIndex, typeName, logger, simData);
}

const QMap<QString, QVariant>* OvpMaterialWDCreep::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        makeDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

bool OvpMaterialWDCreep::checkLoadedData(const OvElement* e) const
{
    return OvpCreepSupport::requireElasticConstants(this) && OvpMechanicalMaterialElastic::checkLoadedData(e) &&
           OvpCreepSupport::finiteProperties(this, e, FirstPrimary, SecondDamage);
}

void OvpMaterialWDCreep::elasticStiffness(const OvElement* e, unsigned int mask, arma::mat& D, const arma::vec* coords,
                                          bool ps, int ip) const
{
    const double E = elasticModulus(e, coords, ip), nu = poissonRatio(e, coords, ip);
    OvpMechanicalUtils::elasticMatrixFromLame(D, OvpMechanicalUtils::lameLambda(E, nu),
                                              OvpMechanicalUtils::shearModulus(E, nu), mask, ps);
}

bool OvpMaterialWDCreep::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                     const OvpMechanicPoint* mp, const arma::vec* coords,
                                                     const arma::vec& times, unsigned int mask, bool ps) const
{
    const int ip = mp->ip;
    if (!compressible(e, coords, ip, mask, ps))
        return false;
    double t = 0.0, tPrev = 0.0;
    if (!OvpCreepSupport::convertTimes(this, _sim, times, QStringLiteral("s"), t, tPrev))
        return false;
    elasticStiffness(e, mask, D, coords, ps, ip);
    const OvpCreepSupport::DamagedCreepLaw law{firstprimarycreepConstant(e, coords, ip),
                                               secondprimarycreepConstant(e, coords, ip),
                                               secondarycreepConstant(e, coords, ip),
                                               tertiarycreepConstant(e, coords, ip),
                                               stressExponential(e, coords, ip),
                                               firstdamageConstant(e, coords, ip),
                                               seconddamageConstant(e, coords, ip),
                                               poissonRatio(e, coords, ip),
                                               shearModulus(e, coords, ip),
                                               1.0};
    return OvpCreepSupport::damagedCreepStep(this, e, D, mp, coords, t, tPrev, mask, ps, law);
}

double OvpMaterialWDCreep::firstprimarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstPrimary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::secondprimarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(SecondPrimary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::secondarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(Secondary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::tertiarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(Tertiary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::stressExponential(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(StressExponent)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::firstdamageConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstDamage)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::seconddamageConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(SecondDamage)->scalarValueAt(e, c, ip);
}
