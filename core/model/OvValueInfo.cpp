/*
 * Builds, copies and prints the definition of a value: its shape, unit, storage choices, default
 * and options. loadFromTable first reads the Lua fields into locals and checks the size, then
 * creates the object and fills it through the setters. The shape has to be set before the default
 * and the component names, since setDimType resets both the default numbers and the names, and the
 * tag flags are worked out last because they look at the default. print writes the options back
 * much as they are spelled in the Lua table.
 */
#include "model/OvValueInfo.h"

#include "model/OvModelData.h"

#include "utils/OvMemoryRequest.h"
#include "utils/OvParseUtils.h"

#include "luakit/LuaTable.h"

#include <lua.h>

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvValueInfo", text);
}

QString textField(LuaTable& table, const char* key)
{
    const QVariant v = table.getField(key);
    return v.isValid() ? v.toString() : QString();
}

// Returns the position of text in names, which callers cast straight to an enum, so the names must
// stay in the order of the enum values. Missing or unknown text gives fallback.
int indexOf(const QString& text, std::initializer_list<const char*> names, int fallback)
{
    int i = 0;
    for (const char* name : names) {
        if (text == QLatin1String(name))
            return i;
        ++i;
    }
    return fallback;
}

// Lua's truth test on a number or boolean.
bool isTrue(const QVariant& v)
{
    if (!v.isValid())
        return false;
    if (v.type() == QVariant::Bool)
        return v.toBool();
    return v.toDouble() != 0.0;
}

}  // namespace

// The tags are left uninitialized, so the creator must fill all numTags of them. A negative count
// gives an empty array.
OvBcTagInfo::OvBcTagInfo(int numComponents)
    : tags(new int[std::max(numComponents, 0)]), numTags(std::max(numComponents, 0)), ignoreDef(false),
      ignoreZero(false)
{
}

// Copies the array itself, since each object deletes its own tags.
OvBcTagInfo::OvBcTagInfo(const OvBcTagInfo& other)
    : tags(new int[other.numTags]), numTags(other.numTags), ignoreDef(other.ignoreDef), ignoreZero(other.ignoreZero)
{
    std::copy(other.tags, other.tags + numTags, tags);
}

OvBcTagInfo::~OvBcTagInfo()
{
    delete[] tags;
}

quint64 OvBcTagInfo::tagMask(int t)
{
    // Tag 1 gives 1, tag 3 gives 4, and zero or negative tags give no bit. The & 63 keeps the
    // shift within the 64 bits, so tags wrap around: tag 65 shares the bit of tag 1.
    return t <= 0 ? 0 : quint64(1) << ((t - 1) & 63);
}

OvValueInfo::OvValueInfo(const QString& id, const QString& description, const Unit& unit, OvValueSetKind kind,
                         OvDimType dimType, int nlin, int ncol)
    : _id(id), _description(description), _unit(unit), _kind(kind)
{
    setDimType(dimType, nlin, ncol);
}

OvValueInfo::OvValueInfo(const OvValueInfo& other)
    : _id(other._id), _description(other._description), _unit(other._unit), _kind(other._kind),
      _storageType(other._storageType), _dimType(other._dimType), _allocMode(other._allocMode),
      _allocStrategy(other._allocStrategy), _affectedNodes(other._affectedNodes),
      _defValue(new double[other.size()]), _defFunction(other._defFunction), _nlin(other._nlin),
      _ncol(other._ncol), _canStoreFunctions(other._canStoreFunctions), _history(other._history),
      _ruleSet(other._ruleSet), _tagInfo(other._tagInfo ? new OvBcTagInfo(*other._tagInfo) : nullptr),
      _fieldWidth(other._fieldWidth), _format(other._format), _precision(other._precision),
      _constantMap(other._constantMap), _components(other._components)
{
    // size() can be used here because the initializers have already copied the shape; the
    // allocation above asks other for its size instead.
    std::copy(other._defValue, other._defValue + size(), _defValue);
}

OvValueInfo::~OvValueInfo()
{
    delete[] _defValue;
    delete _tagInfo;
}

// Names are kept only if there is exactly one for each component; with any other count the list is
// emptied without an error.
void OvValueInfo::setComponents(const QStringList& names)
{
    _components = names.size() == size() ? names : QStringList();
}

// Gives the value a new shape. The old default numbers and component names no longer fit, so the
// names are dropped and the numbers start again as zeros; set both after this call. The name of a
// default function is kept.
void OvValueInfo::setDimType(OvDimType type, int nlin, int ncol)
{
    _dimType = type;
    _nlin = nlin;
    _ncol = ncol;
    _components.clear();
    delete[] _defValue;
    // The parentheses zero the array. An open dimension of -1 can make size() negative, which is
    // treated as no components.
    _defValue = new double[std::max(size(), 0)]();
}

// Reads size() doubles from v. A default is either numbers or a function, so the function name is
// cleared.
void OvValueInfo::setDefValue(const double* v)
{
    std::copy(v, v + size(), _defValue);
    _defFunction.clear();
}

// Naming a function zeroes the numeric default, so no old numbers remain beside it. An empty name
// removes the function and leaves the numbers alone.
void OvValueInfo::setDefFunction(const QString& name)
{
    _defFunction = name;
    if (!name.isEmpty())
        std::fill(_defValue, _defValue + size(), 0.0);
}

// Takes ownership of info and deletes the previous one; null removes the tags. Passing the object
// already held changes nothing.
void OvValueInfo::setTagInfo(OvBcTagInfo* info)
{
    if (info != _tagInfo)
        delete _tagInfo;
    _tagInfo = info;
}

void OvValueInfo::setFormat(int fieldWidth, char format, int precision)
{
    _fieldWidth = fieldWidth;
    _format = format;
    _precision = precision;
}

QString OvValueInfo::dataKindToStr(int kind)
{
    // The texts are indexed by the kind, so they must follow the order of the enum. The macro only
    // marks them for translation; tr() looks up the translation at each call.
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("OvValueInfo", "node coordinate"),   QT_TRANSLATE_NOOP("OvValueInfo", "node attribute"),
        QT_TRANSLATE_NOOP("OvValueInfo", "node state variable"), QT_TRANSLATE_NOOP("OvValueInfo", "cell attribute"),
        QT_TRANSLATE_NOOP("OvValueInfo", "gauss attribute"),   QT_TRANSLATE_NOOP("OvValueInfo", "property"),
        QT_TRANSLATE_NOOP("OvValueInfo", "b.c. node property"),
        QT_TRANSLATE_NOOP("OvValueInfo", "b.c. bound. property"),
        QT_TRANSLATE_NOOP("OvValueInfo", "disc. set attribute"), QT_TRANSLATE_NOOP("OvValueInfo", "user")};
    return kind >= 0 && kind < 10 ? tr(texts[kind]) : QString();
}

QString OvValueInfo::storageTypeToStr(int type)
{
    // These are the same words loadFromTable accepts in the "type" field, so they are not
    // translated.
    static const char* const texts[] = {"double", "float", "int32", "int16", "byte", "uint32", "uint16", "ubyte"};
    return type >= 0 && type < 8 ? QString::fromLatin1(texts[type]) : QString();
}

QString OvValueInfo::dimTypeToStr(int type, int nlin, int ncol)
{
    switch (type) {
    case OV_DIM_SCALAR:
        return tr("scalar");
    case OV_DIM_VECTOR:
        // A size of -1 stands for an open dimension and leaves the numbers out of the text.
        return nlin == -1 ? tr("vector") : tr("vector(%1)").arg(nlin);
    case OV_DIM_MATRIX:
        return nlin == -1 || ncol == -1 ? tr("matrix") : tr("matrix(%1,%2)").arg(nlin).arg(ncol);
    default:
        return QString();
    }
}

QString OvValueInfo::allocModeToStr(int mode)
{
    static const char* const texts[] = {QT_TRANSLATE_NOOP("OvValueInfo", "full"),
                                        QT_TRANSLATE_NOOP("OvValueInfo", "sparse"),
                                        QT_TRANSLATE_NOOP("OvValueInfo", "auto")};
    return mode >= 0 && mode < 3 ? tr(texts[mode]) : QString();
}

QString OvValueInfo::allocStrategyToStr(int strategy)
{
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("OvValueInfo", "auto"), QT_TRANSLATE_NOOP("OvValueInfo", "hash"),
        QT_TRANSLATE_NOOP("OvValueInfo", "linked"), QT_TRANSLATE_NOOP("OvValueInfo", "rle")};
    return strategy >= 0 && strategy < 4 ? tr(texts[strategy]) : QString();
}

QString OvValueInfo::affectedNodesToStr(int nodes)
{
    static const char* const texts[] = {QT_TRANSLATE_NOOP("OvValueInfo", "geometry"),
                                        QT_TRANSLATE_NOOP("OvValueInfo", "ghost"),
                                        QT_TRANSLATE_NOOP("OvValueInfo", "both")};
    return nodes >= 0 && nodes < 3 ? tr(texts[nodes]) : QString();
}

// Creates a definition from its Lua description; the caller owns the result. Unknown words for the
// storage type or allocation options fall back to a default, while a shape that is too large
// throws std::runtime_error before the object exists.
OvValueInfo* OvValueInfo::loadFromTable(LuaTable& table, OvValueSetKind kind)
{
    const LuaEnv::StackOption pop = LuaEnv::PopAndReference;
    const QString id = textField(table, "id");
    const QString description = textField(table, "description");
    const QString unitText = textField(table, "unit");
    const bool functions = table.getField("functions", pop).toBool();

    const int storage = indexOf(textField(table, "type"),
                                {"double", "float", "int32", "int16", "byte", "uint32", "uint16", "ubyte"}, 0);

    int nlin = 1, ncol = 1;
    const int dims = OvParseUtils::parseDimension(table.getField("dim", pop), &nlin, &ncol, nullptr);
    const OvDimType dimType = dims == 2 ? OV_DIM_MATRIX : dims == 1 ? OV_DIM_VECTOR : OV_DIM_SCALAR;
    // Sizes the chosen shape does not use are set back to 1, so that nlin * ncol is the component
    // count for every shape.
    if (dimType == OV_DIM_VECTOR)
        ncol = 1;
    else if (dimType == OV_DIM_SCALAR)
        nlin = ncol = 1;

    const QString mode = textField(table, "allocMode");
    const OvAllocMode allocMode = mode == QLatin1String("sparse") ? OV_ALLOC_SPARSE
                                  : mode == QLatin1String("full") ? OV_ALLOC_FULL
                                                                  : OV_ALLOC_AUTO;
    const auto strategy = OvAllocStrategy(indexOf(textField(table, "allocStrategy"), {"auto", "hash", "linked", "rle"}, 0));
    const auto affected = OvAffectedNodes(indexOf(textField(table, "affectedNodes"), {"geometry", "ghost", "both"}, 0));

    const QVariant historyField = table.getField("history", pop);
    // -1 means no history. The field true gives 0 and the number 3 gives 3, while false, 0 or a
    // missing field leave -1; print shows 0 as "true" again.
    int history = -1;
    if (isTrue(historyField))
        history = historyField.type() == QVariant::Bool ? 0 : int(historyField.toDouble());

    int width = 12, precision = 2;
    char format = 'f';
    const QString formatText = textField(table, "format");
    // A format that cannot be parsed may have changed some of the three values, so all of them are
    // set again, to 12.2f.
    if (!OvParseUtils::parseFormat(formatText, &width, &format, &precision)) {
        width = 12;
        format = 'f';
        precision = 2;
    }

    // A size no mesh could hold fails here, before the default values are made.
    const double components = double(nlin) * ncol;
    // A node holds a bounded number of dofs: a larger state variable can
    // never be added, whatever the machine.
    if (kind == OV_VK_NODE_STATE_VARIABLE && components > OvModelData::MaxStateVarDofs)
        throw std::runtime_error(tr("State variable '%1' has %2 components: a node holds at most %3 degrees of freedom.")
                                     .arg(id)
                                     .arg(components, 0, 'g', 15)
                                     .arg(OvModelData::MaxStateVarDofs)
                                     .toStdString());
    // The factor 2 covers the two arrays made below: def and the default inside the new object.
    // The count is a double because the int product could overflow: 50000 x 50000 is 2.5e9, above
    // the int maximum of 2147483647. From here on nlin * ncol is computed as int, so this check
    // has to come first.
    const QString tooLarge =
        OvMemoryRequestError(2.0 * sizeof(double) * components, QStringLiteral("the values of '%1'").arg(id),
                             2.0 * sizeof(double) * std::numeric_limits<int>::max());
    if (!tooLarge.isEmpty())
        throw std::runtime_error(tooLarge.toStdString());

    const QVariant defField = table.getField("defVal", pop);
    // At least one element is kept, so that def[0] exists for the constant lookup below.
    std::vector<double> def(std::max(nlin * ncol, 1), 0.0);
    QString defName;
    OvParseUtils::parseDefault(defField, nlin, ncol, defName, def.data());

    QMap<QString, double> constants;
    // Constants are read for scalars only, since a name stands for a single number.
    if (dimType == OV_DIM_SCALAR) {
        LuaTable constMap = table.getField("constMap", pop).value<LuaTable>();
        if (constMap.isValid()) {
            LuaEnv* env = constMap.env();
            lua_State* L = env->state();
            constMap.push();
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                // The types are tested before lua_tostring is called: on a numeric key it would
                // change the key in place and confuse the next lua_next. Pairs other than string
                // to number are skipped.
                if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
                    constants.insert(QString::fromUtf8(lua_tostring(L, -2)), lua_tonumber(L, -1));
                // Removes the value and leaves the key, which lua_next needs to go on. When the
                // loop ends the key is gone too, so the pop after it takes off the table itself.
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        // A default given as text may name a constant: with constMap = {fixed = 1} and defVal =
        // "fixed" the default becomes the number 1. A name that is not in the map is kept as a
        // function name.
        if (!defName.isEmpty() && constants.contains(defName)) {
            def[0] = constants.value(defName);
            defName.clear();
        }
    }

    auto* info = new OvValueInfo(id, description, Unit(unitText, false), kind, dimType, nlin, ncol);
    info->setStorageType(OvStorageType(storage));
    if (!defName.isEmpty())
        info->setDefFunction(defName);
    else
        info->setDefValue(def.data());
    info->setCanStoreFunctions(functions);
    info->setAllocMode(allocMode);
    info->setAllocStrategy(strategy);
    info->setFormat(width, format, precision);
    info->setHistory(history);

    if (kind == OV_VK_GAUSS_ATTRIBUTE) {
        const int ruleSet = table.getField("ruleSet", pop).toInt();
        // Lua counts rule sets from 1 and the object from 0, so 2 is stored as 1. A missing field
        // reads as 0 and leaves the initial rule set.
        if (ruleSet >= 1)
            info->setRuleSet(ruleSet - 1);
    }

    if (kind == OV_VK_BC_NODE_PROPERTY || kind == OV_VK_BC_BOUNDARY_PROPERTY) {
        LuaTable tags = table.getField("tag", pop).value<LuaTable>();
        if (tags.isValid()) {
            auto* tagInfo = new OvBcTagInfo(info->size());
            // Every component gets a tag; one missing from the table reads as 0, for which tagMask
            // gives no bit.
            for (int i = 0; i < info->size(); ++i)
                tagInfo->tags[i] = tags.getIndex(i + 1, pop).toInt();
            if (kind == OV_VK_BC_NODE_PROPERTY) {
                const QVariant ignoreDef = tags.getField("ignoreDef", pop);
                // Without an explicit flag, ignoreDef follows from whether the table has a defVal
                // at all, and ignoreZero is on for vectors and matrices but off for scalars.
                tagInfo->ignoreDef = ignoreDef.isValid() ? ignoreDef.toBool() : defField.isValid();
                const QVariant ignoreZero = tags.getField("ignoreZero", pop);
                tagInfo->ignoreZero = ignoreZero.isValid() ? ignoreZero.toBool() : !info->isScalar();
                const bool allZero = std::all_of(info->defValue(), info->defValue() + info->size(),
                                                 [](double v) { return v == 0.0; });
                // ignoreDef cannot stay on with a default function, nor when the default is all
                // zeros and zeros are not to be ignored. A scalar with defVal = 0 and no flags
                // starts with ignoreDef true and ends with false; a vector with a zero default
                // keeps it, because its ignoreZero is on.
                if (info->defIsFunction() || (!tagInfo->ignoreZero && allZero))
                    tagInfo->ignoreDef = false;
            }
            info->setTagInfo(tagInfo);
        }
    }

    LuaTable componentNames = table.getField("components", pop).value<LuaTable>();
    if (componentNames.isValid()) {
        QStringList names;
        for (int i = 1; i <= componentNames.size(); ++i)
            names << componentNames.getIndex(i, pop).toString();
        info->setComponents(names);
    }

    // The field matters for node-based kinds only; for others it is read but dropped.
    if (info->isNodeBased())
        info->setAffectedNodes(affected);
    if (!constants.isEmpty())
        info->setConstantMap(constants);
    return info;
}

// Loads the elements 1 to n in order; the caller owns the objects. An invalid table gives an empty
// list, so an absent section is no error.
QList<OvValueInfo*> OvValueInfo::loadFromTableList(LuaTable& table, OvValueSetKind kind)
{
    QList<OvValueInfo*> list;
    if (!table.isValid())
        return list;
    const int n = table.size();
    try {
        for (int i = 1; i <= n; ++i) {
            LuaTable element = table.getIndex(i).value<LuaTable>();
            list.append(loadFromTable(element, kind));
        }
    } catch (...) {
        // A refused definition leaves none of the list behind.
        qDeleteAll(list);
        // The bare throw passes on the same exception, with the message that names the refused
        // definition.
        throw;
    }
    return list;
}

// Width 12, precision 2 and 'f' give "12.2f". A zero width or precision is left out, so 0, 0 and
// 'g' give just "g".
QString OvValueInfo::formatStr() const
{
    QString text;
    if (_fieldWidth != 0)
        text += QString::number(_fieldWidth);
    if (_precision != 0)
        text += QLatin1Char('.') + QString::number(_precision);
    return text + QLatin1Char(_format);
}

// Writes one line with the id, unit, description and shape, followed by the options, most of which
// appear only if they differ from their defaults. The level is tested first, so a disabled log
// does not pay for building the text.
void OvValueInfo::print(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    const auto boolStr = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    QStringList options;
    if (_canStoreFunctions)
        options << QStringLiteral("functions=true");
    if (_storageType != OV_STORAGE_DOUBLE)
        options << QStringLiteral("type='%1'").arg(storageTypeToStr(_storageType));
    if (_allocMode != OV_ALLOC_AUTO && _kind != OV_VK_NODE_STATE_VARIABLE)
        options << QStringLiteral("allocMode='%1'").arg(allocModeToStr(_allocMode));
    if (_allocStrategy != OV_ALLOC_STRATEGY_AUTO)
        options << QStringLiteral("allocStrategy='%1'").arg(allocStrategyToStr(_allocStrategy));
    if (_history >= 0)
        options << QStringLiteral("history=%1").arg(_history == 0 ? QStringLiteral("true") : QString::number(_history));
    // Adds back the 1 that loadFromTable took off, so the log shows the number used in Lua.
    if (_kind == OV_VK_GAUSS_ATTRIBUTE)
        options << QStringLiteral("ruleSet=%1").arg(_ruleSet + 1);
    if (_affectedNodes != OV_AFFECTED_GEOMETRY)
        options << QStringLiteral("affectedNodes='%1'").arg(affectedNodesToStr(_affectedNodes));
    if (!_constantMap.isEmpty()) {
        QStringList pairs;
        for (auto it = _constantMap.cbegin(); it != _constantMap.cend(); ++it)
            pairs << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        options << QStringLiteral("constMap={%1}").arg(pairs.join(QLatin1Char(',')));
    }
    // The tags are listed beside their bit masks: tags 1 and 3 appear as tag={1,3} and
    // tagValue={1,4}. The two flags are added for b.c. node properties only, the one kind for
    // which loadFromTable sets them.
    if (_tagInfo) {
        QStringList tags, masks;
        for (int i = 0; i < _tagInfo->numTags; ++i) {
            tags << QString::number(_tagInfo->tags[i]);
            masks << QString::number(OvBcTagInfo::tagMask(_tagInfo->tags[i]));
        }
        QString flags;
        if (_kind == OV_VK_BC_NODE_PROPERTY)
            flags = QStringLiteral(",ignoreDef=%1,ignoreZero=%2").arg(boolStr(_tagInfo->ignoreDef), boolStr(_tagInfo->ignoreZero));
        options << QStringLiteral("tag={%1%2}").arg(tags.join(QLatin1Char(',')), flags);
        options << QStringLiteral("tagValue={%1}").arg(masks.join(QLatin1Char(',')));
    }
    const QString optionText = options.isEmpty() ? QString() : QStringLiteral("[%1]").arg(options.join(QStringLiteral(", ")));
    // The arg() call with several strings replaces all markers in one pass, so a "%1" inside the
    // description is printed as it stands.
    logger.log(level, tr("%1(%2) [%3] - %4 %5")
                          .arg(_id, _unit.name(), _description, dimTypeToStr(_dimType, _nlin, _ncol), optionText));
}
