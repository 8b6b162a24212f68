/*
 * Fills the plain records that describe state variables, conditions and their values, and combines
 * them into larger descriptions. The small builders nest: shape() gives the types of a value(),
 * and always(), never() or equals() say when it is required. withSecondPressure uses them to
 * extend a finished base description.
 */
#include "hydraulics/OvpHydraulicDescription.h"

#include "hydraulics/OvpHydraulic.h"

#include <QObject>

namespace OvpHydraulicDescription {

Common::ValueType shape(int dimType, int dim1, int dim2, bool functions, int history, const char* format)
{
    Common::ValueType t;
    t.dimType = dimType;
    t.dim1 = dim1;
    t.dim2 = dim2;
    t.functions = functions;
    t.history = history;
    t.format = QString::fromLatin1(format);
    return t;
}

Common::Value value(int id, const char* name, const char* description, const char* unit,
                    const QList<Common::ValueType>& types, const Common::RequiredIf& required)
{
    Common::Value v;
    v.id = id;
    v.name = QString::fromLatin1(name);
    v.description = QObject::tr(description);
    v.unit = QString::fromLatin1(unit);
    v.types = types;
    v.required = required;
    return v;
}

Common::Value stateReference(int id, int refId)
{
    Common::Value v;
    v.id = id;
    v.refId = refId;
    v.state = 1;
    v.locked = true;
    v.required = always();
    return v;
}

Common::RequiredIf always() { return Common::RequiredIf(Common::RequiredIf::Always); }
Common::RequiredIf never() { return Common::RequiredIf(Common::RequiredIf::Never); }

Common::RequiredIf equals(const char* source, const char* name, const QVariant& v)
{
    return Common::RequiredIf(QString::fromLatin1(source), QString::fromLatin1(name), Common::RequiredIf::Eq, v);
}

// Both comparisons look at the source "attributes" and are joined by Or, so one match is enough.
Common::RequiredIf equalsEither(const char* name, const char* a, const char* b)
{
    return Common::RequiredIf(equals("attributes", name, a), Common::RequiredIf::Or, equals("attributes", name, b));
}

// Works on copies, so base itself is unchanged. Its "bc" list must already hold the conditions at
// NodePorePressure and NodePoreFlow.
QMap<QString, QVariant> withSecondPressure(const QMap<QString, QVariant>& base, const char* name, const char* field,
                                           const char* flow)
{
    const QString f = QString::fromLatin1(field);
    // The texts are kept in named byte arrays because value() takes const char*, and the pointers
    // from constData() must outlive those calls.
    const QByteArray state = (f.left(1).toUpper() + f.mid(1) + QLatin1String(" pore pressure")).toLatin1();
    const QByteArray fixedText = (QLatin1String("Nodal ") + f + QLatin1String(" pore pressure")).toLatin1();
    const QByteArray flowText = (QLatin1String("Nodal ") + f + QLatin1String(" pore flow")).toLatin1();
    QMap<QString, QVariant> d = base;
    Common::ValueList stateVars = Common::valueList(base.value("stateVars"));
    stateVars << value(1, name, state.constData(), "kPa", {shape(0)}, always());
    d.insert("stateVars", QVariant::fromValue(stateVars));
    Common::BcList bcs = Common::bcList(base.value("bc"));
    // Copying the existing conditions carries over every setting not replaced below. Only id, type
    // and values change, so the second field is applied in the same way as the first.
    Common::Bc fixed = bcs[OvpHydraulic::NodePorePressure], nodeFlow = bcs[OvpHydraulic::NodePoreFlow];
    fixed.id = 3;
    fixed.type = QStringLiteral("node %1 pore pressure").arg(f);
    fixed.values = {value(3, name, fixedText.constData(), "kPa", {shape(0)}, always())};
    nodeFlow.id = 4;
    nodeFlow.type = QStringLiteral("node %1 pore flow").arg(f);
    nodeFlow.values = {value(4, flow, flowText.constData(), "m3/s", {shape(0)}, always())};
    bcs << fixed << nodeFlow;
    d.insert("bc", QVariant::fromValue(bcs));
    return d;
}

}  // namespace OvpHydraulicDescription
