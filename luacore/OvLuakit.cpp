/*
 * Carries values between the Lua stack and Qt, C++ and Armadillo types, and turns bad script input
 * into Lua errors. Stack helpers come in checking forms that raise and lenient forms that report
 * failure to the caller. Option loaders share one path: fetch the field, leave the target alone if
 * it is absent, otherwise convert, check the range and store. Errors end in raise() or in Lua's
 * own argument checks, neither of which returns, so code after a failed check does not run.
 */
#include "OvLuakit.h"

#include <cmath>
#include <cstdint>

#include <QCoreApplication>
#include <QStringList>

#include <lauxlib.h>

#include "OvLuaMatrix.h"
#include "luakit/LuaTable.h"
#include "utils/OvVectorUtils.h"

#include <new>

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuakit", text);
}

lua_State* stateOf(LuaTable& table)
{
    return table.env()->state();
}

// The order is part of the contract: loadStrategy uses position minus one as the enum value, so
// "sequential" at 1 becomes 0. The null entry ends the search in stringOptionIndex.
const char* strategyNames[] = {"default", "sequential", nullptr};

// The strategy field as a list index minus one (-1 default, 0 sequential);
// an empty or absent text leaves the target.
template <class E>
void loadStrategy(LuaTable& options, const char* field, E* target)
{
    if (!target)
        return;
    const QString text = options.getField(field).toString();
    if (!text.isEmpty())
        *target = static_cast<E>(OvLuakit::stringOptionIndex(text, strategyNames, stateOf(options), field) - 1);
}
}  // namespace

// The text becomes the error value as it is; lua_error adds no script position. Control does not
// come back, which is why callers such as stringOptionIndex can end with this call and no return
// statement.
void OvLuakit::raise(lua_State* L, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    lua_pushlstring(L, bytes.constData(), static_cast<size_t>(bytes.size()));
    lua_error(L);
    __builtin_unreachable();
}

QString OvLuakit::toText(lua_State* L, int index)
{
    size_t len = 0;
    // lua_tolstring converts a number in place, turning the stack slot itself into a string, so do
    // not use this on a key during lua_next. Values that are neither string nor number give a null
    // QString.
    const char* s = lua_tolstring(L, index, &len);
    return s ? QString::fromUtf8(s, static_cast<int>(len)) : QString();
}

QString OvLuakit::checkText(lua_State* L, int index)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, index, &len);
    return QString::fromUtf8(s, static_cast<int>(len));
}

void OvLuakit::pushText(lua_State* L, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    lua_pushlstring(L, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void OvLuakit::pushTextList(lua_State* L, const QStringList& texts)
{
    // Two slots are needed at once: the table and the text about to be stored in it.
    luaL_checkstack(L, 2, nullptr);
    lua_createtable(L, texts.size(), 0);
    for (int k = 0; k < texts.size(); ++k) {
        pushText(L, texts[k]);
        lua_rawseti(L, -2, k + 1);
    }
}

namespace
{
bool intOfNumber(double v, int* out)
{
    // The fraction is dropped towards zero before the range test: 3.9 gives 3 and -3.9 gives -3.
    // The range spans signed and unsigned 32-bit numbers, and the upper half wraps: 4294967295
    // gives -1 and 2147483649 gives -2147483647. Scripts can thus pass a number with bit 31 set,
    // which OvLuaValueAccessor::parseIndex reads as a ghost number. NaN and infinities fail.
    v = std::trunc(v);
    if (!std::isfinite(v) || v < -2147483648.0 || v >= 4294967296.0)
        return false;
    *out = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(v)));
    return true;
}
}  // namespace

int OvLuakit::checkInt(lua_State* L, int index)
{
    int v = 0;
    if (!intOfNumber(luaL_checknumber(L, index), &v))
        luaL_argerror(L, index, "number has no integer representation");
    return v;
}

bool OvLuakit::toInt(lua_State* L, int index, int* value)
{
    int isNumber = 0;
    const double v = lua_tonumberx(L, index, &isNumber);
    // On failure nothing is raised and *value is left untouched.
    return isNumber && intOfNumber(v, value);
}

namespace
{
// A Lua number or numeric string; booleans, tables and the rest are not
// numbers (a variant would read true as 1).
bool numberOf(const QVariant& v, double* out)
{
    switch (v.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        *out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        *out = v.toString().toDouble(&ok);
        // A text that is no number leaves 0 in *out, while the unsupported types do not write it
        // at all; callers therefore initialise their variable.
        return ok;
    }
    default:
        return false;
    }
}

QString numberText(double v)
{
    // Fifteen significant digits keep messages readable: 0.1 prints as 0.1, without the binary
    // rounding tail.
    return QString::number(v, 'g', 15);
}

QString boundText(double v)
{
    return std::isinf(v) ? QLatin1String(v < 0 ? "-inf" : "inf") : numberText(v);
}

[[noreturn]] void raiseFormat(lua_State* L, const char* text, const char* field)
{
    OvLuakit::raise(L, tr(text).arg(QString::fromUtf8(field)));
}

// The integer nearest to value within [low, high]; a value that is not a
// finite number raises formText.
qint64 checkInteger(lua_State* L, const QVariant& value, const char* field, qint64 low, qint64 high,
                    const char* formText)
{
    double v = 0.0;
    if (!numberOf(value, &v) || !std::isfinite(v))
        raiseFormat(L, formText, field);
    // Rounding comes before the range test, with halves going away from zero: 2.5 becomes 3, and
    // 10.6 fails against a high of 10 because it becomes 11. The comparison is made in double, so
    // a huge value is refused before the cast to qint64. The message shows the number as given,
    // not the rounded one.
    const double r = std::round(v);
    if (r < double(low) || r > double(high))
        OvLuakit::raise(L, tr("Invalid value %2 for option field %1.  Expecting an integer in [%3, %4].")
                               .arg(QString::fromUtf8(field), numberText(v))
                               .arg(low)
                               .arg(high));
    return qint64(r);
}

// The texts of a value that is no finite number, by target.
const char* intText = QT_TRANSLATE_NOOP("OvLuakit", "Invalid value for option field %1.  Expecting an integer.");
// QT_TRANSLATE_NOOP only marks the text for extraction; the translation happens in raiseFormat,
// when the error is raised.
const char* unsignedText =
    QT_TRANSLATE_NOOP("OvLuakit", "Invalid value for option field %1.  Expecting an integer (>= 0).");
const char* numberFormText = QT_TRANSLATE_NOOP("OvLuakit", "Invalid value for option field %1.  Expecting a number");

template <class T, class Read>
void loadOption(LuaTable& options, const char* field, T* target, Read read)
{
    // An absent field returns early, so the target keeps the default its caller put there.
    const QVariant v = options.getField(field);
    if (!v.isValid())
        return;
    // The readers passed in raise on a value that is no number, so the zero is what remains in the
    // target if the script catches the error. A number out of range raises before the assignment
    // and leaves the old value.
    double number = 0.0;
    if (!numberOf(v, &number))
        *target = T(0);  // as a failed variant conversion leaves it
    *target = read(stateOf(options), v);
}
}  // namespace

double OvLuakit::checkNumberValue(lua_State* L, const QVariant& value, const char* field, const NumberRange& range)
{
    double v = 0.0;
    if (!numberOf(value, &v) || !std::isfinite(v))
        raiseFormat(L, numberFormText, field);
    // Each end is open or closed on its own: with low 0 open and high 1 closed, 0 is refused, 1 is
    // accepted and the message reads "(0, 1]". Infinite ends are printed as open, since an
    // infinite value has already been refused.
    const bool inside = (range.lowOpen ? v > range.low : v >= range.low) &&
                        (range.highOpen ? v < range.high : v <= range.high);
    if (!inside)
        raise(L, tr("Invalid value %2 for option field %1.  Expecting a number in %3%4, %5%6.")
                     .arg(QString::fromUtf8(field), numberText(v),
                          QLatin1String(range.lowOpen || std::isinf(range.low) ? "(" : "["), boundText(range.low),
                          boundText(range.high),
                          QLatin1String(range.highOpen || std::isinf(range.high) ? ")" : "]")));
    return v;
}

unsigned int OvLuakit::checkCountValue(lua_State* L, const QVariant& value, const char* field, unsigned int high)
{
    // A negative value is no count at all: the form message.
    double v = 0.0;
    // The test uses the rounded value: -3 raises here, while -0.4 rounds to zero and is accepted
    // as 0.
    if (numberOf(value, &v) && std::round(v) < 0.0)
        raiseFormat(L, unsignedText, field);
    return static_cast<unsigned int>(checkInteger(L, value, field, 0, high, unsignedText));
}

void OvLuakit::checkAndLoadIntOption(LuaTable& options, const char* field, int* target, int low, int high)
{
    loadOption(options, field, target, [&](lua_State* L, const QVariant& v) {
        return static_cast<int>(checkInteger(L, v, field, low, high, intText));
    });
}

void OvLuakit::checkAndLoadUnsignedOption(LuaTable& options, const char* field, unsigned int* target,
                                          unsigned int high)
{
    loadOption(options, field, target,
               [&](lua_State* L, const QVariant& v) { return checkCountValue(L, v, field, high); });
}

void OvLuakit::checkAndLoadDoubleOption(LuaTable& options, const char* field, double* target,
                                        const NumberRange& range)
{
    loadOption(options, field, target,
               [&](lua_State* L, const QVariant& v) { return checkNumberValue(L, v, field, range); });
}

void OvLuakit::checkAndLoadTaskOptions(LuaTable& options, int* numThreads, int* numTasks,
                                       OvTaskManager::NodePartitionStrategy* nodeStrategy,
                                       OvTaskManager::CellPartitionStrategy* cellStrategy)
{
    // A null pointer means the caller does not offer that option, and its field is not read.
    if (numThreads) {
        checkAndLoadIntOption(options, "numThreads", numThreads);
        // The test looks at the stored value, so it also applies to a preset that the script did
        // not override.
        if (*numThreads < -1)
            raise(stateOf(options),
                  tr("Invalid value for option field numThreads. The value should be >= -1."));
    }
    if (numTasks)
        checkAndLoadIntOption(options, "numTasks", numTasks);
    loadStrategy(options, "nodePartitionStrategy", nodeStrategy);
    loadStrategy(options, "cellPartitionStrategy", cellStrategy);
}

int OvLuakit::stringOptionIndex(QString value, const char** list, lua_State* L, const char* field)
{
    QStringList names;
    for (int i = 0; list[i]; ++i) {
        // Matching ignores case, so "Sequential" finds "sequential". The names passed over are
        // collected on the way, which makes the list complete by the time the error needs it.
        if (value.compare(QLatin1String(list[i]), Qt::CaseInsensitive) == 0)
            return i;
        names << QString::fromUtf8(list[i]);
    }
    raise(L, tr("Unknown value for option field %1. Available options are:\n [%2]")
                 .arg(field, names.join(QStringLiteral(", "))));
}

void OvLuakit::fillVectorFromLua(lua_State* L, int index, QString funcName, arma::Col<double>& vector)
{
    // A missing or nil argument leaves the vector as the caller set it.
    if (lua_isnoneornil(L, index))
        return;
    if (lua_istable(L, index)) {
        LuaEnv env(L);
        LuaTable table(&env, index);
        OvVectorUtils::fillFromLuaTable(vector, table);
        return;
    }
    // The cast gives null both for a value that is no object and for an object of another type, so
    // one test covers both.
    auto* matrix = dynamic_cast<OvLuaMatrix*>(LuaProxy::toObject(L, index));
    if (!matrix)
        raise(L, tr("Error: Parameter %1 in call to %2 should be a table or a vector object.").arg(index).arg(funcName));
    arma::Mat<double>& m = matrix->matrix();
    if (m.n_cols != 1)
        raise(L, tr("Error: Parameter %1 in call to %2 should be a vector (not a matrix) object.")
                     .arg(index)
                     .arg(funcName));
    // Armadillo cannot re-point a vector at outside memory: rebuild it in place
    // as a strict view (no copy, never resized).
    vector.~Col<double>();
    // From here on the vector shares the matrix object's memory: writes to either show in both.
    // The matrix must outlive the vector and keep its storage while the vector is in use.
    new (&vector) arma::Col<double>(m.memptr(), m.n_rows, false, true);
}
