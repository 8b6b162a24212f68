/*
 * Describes the properties of a fracture material, checks the values a model gives for them and
 * reads them at a point. One id per property ties this together: metadata entries, check rules and
 * getters use it, and it is also the index of the property's accessor in the base class. Each
 * getter goes through property(), which supplies 0 where there is no accessor. Constants are
 * checked by checkLoadedData and function values by checkPointValues, both through checkValues, so
 * a function value goes unchecked until checkPointValues is called for its point.
 */
#include "materials/EfemMaterial.h"

#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "physics/OvpFemPhysicsCommon.h"

#include <QObject>

#include <cmath>

namespace {

using Common = OvpFemPhysicsCommon;

// The values index propertyAc(), so a changed order has to match the ids in the metadata and the
// rules. The metadata lists its entries in another order (Gap comes last but has id 1), which
// works because each entry carries its id.
enum Property {
    SPMax = 0, Gap, Kn, Ks, Kt, Cf, Phif, Psif, Tcut, Gf, G, Gr
};

Common::Value scalar(int id, const char* key, const char* description, const char* unit,
                     const Common::RequiredIf& required)
{
    Common::ValueType type;
    type.dimType = 0;
    // The value may be given as a function too, so checkValues has to tell constants from
    // functions.
    type.functions = true;
    Common::Value v;
    v.id = id;
    v.name = QString::fromLatin1(key);
    v.description = QObject::tr(description);
    v.unit = QString::fromLatin1(unit);
    v.types = {type};
    v.required = required;
    return v;
}

// Makes an entry required depending on the model's dimension. Ge with 2 requires Ks from dimension
// 2 on, Eq with 3 requires Kt at 3 only, so a two-dimensional model needs Ks but not Kt.
Common::RequiredIf dimension(int op, int value)
{
    return Common::RequiredIf(QStringLiteral("dimension"), QString(), op, value);
}

}  // namespace

EfemMaterial::EfemMaterial(int typeIndex, QString typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

EfemMaterial::~EfemMaterial() = default;

QMap<QString, QVariant> EfemMaterial::fractureDescription()
{
    Common::registerMetaTypes();
    const Common::RequiredIf always(Common::RequiredIf::Always);
    // Marks optional entries: without an accessor checkValues skips the rule and the getter
    // returns 0.
    const Common::RequiredIf never(Common::RequiredIf::Never);
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{
                 scalar(SPMax, "SPMax", "Maximum principal stress", "kPa", always),
                 scalar(Kn, "Kn", "Normal elastic stiffness", "kPa/m", always),
                 scalar(Ks, "Ks", "Shear elastic stiffness at direction 1", "kPa/m",
                        dimension(Common::RequiredIf::Ge, 2)),
                 scalar(Kt, "Kt", "Shear elastic stiffness at direction 2", "kPa/m",
                        dimension(Common::RequiredIf::Eq, 3)),
                 scalar(Cf, "Cf", "Faul cohesion", "kPa", never),
                 scalar(Phif, "Phif", "Fault friction angle", "rad", never),
                 scalar(Psif, "Psif", "Fault dilation angle", "rad", never),
                 scalar(Tcut, "Tcut", "Tensile normal strength", "kPa", never),
                 scalar(Gf, "Gf", "Fracture energy", "kPa*m", always),
                 scalar(G, "G", "Shear Modulus", "kPa", never),
                 scalar(Gr, "gr", "Gravitational Acceleration", "m/s2", never),
                 scalar(Gap, "Gap", "Initial gap opening", "m", always)}));
    return d;
}

const QMap<QString, QVariant>* EfemMaterial::materialMetaDataMap() const
{
    // Built once, on the first call, and shared by all materials of this class, so the returned
    // pointer outlives the material it was asked from.
    static const QMap<QString, QVariant> description = fractureDescription();
    return &description;
}

const QVector<EfemMaterial::Rule>& EfemMaterial::rules() const
{
    // SPMax and Gr need only be finite, so zero and negative values pass. Angles are in radians:
    // 0.5 passes, 30 fails against pi/2 (about 1.57).
    static const QVector<Rule> fracture{{SPMax, Finite},   {Gap, Positive},  {Kn, Positive},    {Ks, Positive},
                                        {Kt, Positive},    {Cf, NonNegative}, {Phif, Angle},     {Psif, Angle},
                                        {Tcut, NonNegative}, {Gf, Positive}, {G, Positive},      {Gr, Finite}};
    return fracture;
}

bool EfemMaterial::checkLoadedData(const OvElement* e) const { return checkValues(e, nullptr, -1, true); }

bool EfemMaterial::checkPointValues(const OvElement* e, const arma::Col<double>* coord, int ip) const
{
    return checkValues(e, coord, ip, false);
}

// Stops at the first value that breaks its rule, so a call logs at most one error and later
// properties stay unchecked.
bool EfemMaterial::checkValues(const OvElement* e, const arma::Col<double>* coord, int ip, bool constants) const
{
    // Indexed by Expectation, so the texts must follow the order of that enum, one for each of its
    // values.
    static const char* const expectations[] = {"a finite number", "a positive number", "a number of at least 0",
                                               "an angle in [0, pi/2)", "a number in [0, 1]"};
    for (const Rule& r : rules()) {
        const OvCellAccessor* ac = r.id < numPropertyAc() ? propertyAc(r.id) : nullptr;
        // Skips a property that has no accessor, and one of the other kind: with constants true
        // the functions are left out, since they have no point yet (coord is null and ip is -1).
        if (!ac || constantProperty(r.id) != constants)
            continue;
        const double v = ac->scalarValueAt(e, coord, ip);
        // Infinity would pass the test v > 0, so finiteness is required under every rule; NaN
        // fails here as well.
        bool ok = std::isfinite(v);
        if (r.expected == Positive)
            ok = ok && v > 0.0;
        else if (r.expected == NonNegative)
            ok = ok && v >= 0.0;
        else if (r.expected == Angle)
            ok = ok && v >= 0.0 && v < M_PI / 2;
        else if (r.expected == Fraction)
            ok = ok && v >= 0.0 && v <= 1.0;
        if (ok)
            continue;
        // The id serves as the name if the metadata has no entry for it, as can happen when a
        // subclass overrides rules().
        QString name = QString::number(r.id);
        for (const Common::Value& value : Common::valueList(materialMetaDataMap()->value(QStringLiteral("properties"))))
            if (value.id == r.id)
                name = value.name;
        logger().log(ErrorLevel, QStringLiteral("%1: Material '%2': property '%3' of element %4 is %5; expected %6.")
                                     .arg(QStringLiteral("Efem"), typeName(), name)
                                     .arg(e ? e->id() + 1 : 0)
                                     .arg(v)
                                     .arg(QString::fromLatin1(expectations[r.expected])));
        return false;
    }
    return true;
}

// Only the upper bound of id is tested, so id must not be negative.
double EfemMaterial::property(int id, double fallback, const OvElement* e, const arma::Col<double>* coord,
                              int ip) const
{
    const OvCellAccessor* ac = id < numPropertyAc() ? propertyAc(id) : nullptr;
    return ac ? ac->scalarValueAt(e, coord, ip) : fallback;
}

double EfemMaterial::maxPrincipalStress(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(SPMax, 0.0, e, c, ip);
}

double EfemMaterial::initialGapOpening(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Gap, 0.0, e, c, ip);
}

double EfemMaterial::normalElasticStiffness(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Kn, 0.0, e, c, ip);
}

double EfemMaterial::shearElasticStiffness(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Ks, 0.0, e, c, ip);
}

// A two-dimensional model may omit Kt and then gets 0 here.
double EfemMaterial::shearElasticStiffnessTwo(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Kt, 0.0, e, c, ip);
}

double EfemMaterial::faultCohesion(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Cf, 0.0, e, c, ip);
}

// In radians; a value that passed its check is below pi/2, so its tangent is finite.
double EfemMaterial::faultFrictionAngle(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Phif, 0.0, e, c, ip);
}

double EfemMaterial::faultDilationAngle(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Psif, 0.0, e, c, ip);
}

// Tcut may be given as 0, so a result of 0 does not tell whether the model gave it.
double EfemMaterial::cutOffTension(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Tcut, 0.0, e, c, ip);
}

double EfemMaterial::fractureEnergy(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Gf, 0.0, e, c, ip);
}

// A given G must be above 0 to pass its check, so for checked data 0 means that the model left it
// out.
double EfemMaterial::shearModulus(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(G, 0.0, e, c, ip);
}

double EfemMaterial::gravitationalAcceleration(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(Gr, 0.0, e, c, ip);
}

// Ignores the simulation data. The new material is handed to the caller, and nothing here keeps a
// pointer to it.
OvpFemPhysicsCommonMaterial* EfemMaterial::instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                    const OvLogCategory& logger)
{
    return new EfemMaterial(typeIndex, typeName, logger);
}
