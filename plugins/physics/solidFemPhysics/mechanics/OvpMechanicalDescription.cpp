/*
 * Packs call arguments into the type, value and condition records from which the physics builds
 * its metadata. A declaration is put together from the inside out: shape gives the types, the four
 * condition builders say when an entry is required, and value joins both under an id. Apart from
 * two constant name lists nothing is kept between calls.
 */
#include "OvpMechanicalDescription.h"

#include <QObject>

namespace OvpMechanicalDescription {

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
    // Translated once, when the record is built: a later change of language does not reach a
    // record already made.
    v.description = QObject::tr(description);
    v.unit = QString::fromLatin1(unit);
    v.types = types;
    v.required = required;
    return v;
}

const QStringList& stressComponents()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList names = {QStringLiteral("xx"), QStringLiteral("yy"), QStringLiteral("zz"),
                                      QStringLiteral("xy"), QStringLiteral("xz"), QStringLiteral("yz")};
    return names;
}

const QStringList& strainComponents()
{
    static const QStringList names = {QStringLiteral("xx"),  QStringLiteral("yy"),  QStringLiteral("zz"),
                                      QStringLiteral("gxy"), QStringLiteral("gxz"), QStringLiteral("gyz")};
    return names;
}

Common::Value stateReference(int id, int refId, int state)
{
    // Only the link is filled in: name, unit and types keep their defaults.
    Common::Value v;
    v.id = id;
    v.refId = refId;
    v.state = state;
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

Common::RequiredIf either(const Common::RequiredIf& a, const Common::RequiredIf& b)
{
    return Common::RequiredIf(a, Common::RequiredIf::Or, b);
}

}  // namespace OvpMechanicalDescription
