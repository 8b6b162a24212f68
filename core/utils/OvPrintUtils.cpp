#include "utils/OvPrintUtils.h"

#include "log/OvLog.h"
#include "log/OvLogIdenter.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>
#include <unit/Unit.h>

#include <QObject>
#include <QRegularExpression>

#include <algorithm>

#include <lauxlib.h>
#include <lua.h>

namespace {

// Raises a Lua error with a finished text; does not return.
void raise(lua_State* L, const QString& text)
{
    luaL_error(L, "%s", text.toUtf8().constData());
}

void checkTableOrNil(lua_State* L, int index, const QString& callName)
{
    if (!lua_istable(L, index))
        raise(L, QObject::tr("Parameter %1 in call to %2 should be a table or nil.").arg(index).arg(callName));
}

int toIntOrZero(const QVariant& v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : 0;
}

} // namespace

OvPrintUtils::OvPrintUtils(const OvLogCategory& logger, OvLogLevel level, int options)
    : _logger(&logger), _level(level), _options(options)
{
}

void OvPrintUtils::setOption(OvPrintUtilsFlags flag, bool on)
{
    _options = on ? _options | flag : _options & ~flag;
}

void OvPrintUtils::checkOption(LuaTable& table, const char* key, int& options, int flag)
{
    const QVariant v = table.getField(key);
    if (!v.isValid() || v.isNull())
        return;
    options = v.toBool() ? options | flag : options & ~flag;
}

void OvPrintUtils::parsePrintOptions(lua_State* L, int index, const QString& callName, int& options, int* state)
{
    if (lua_isnoneornil(L, index))
        return;
    checkTableOrNil(L, index, callName);
    static const struct {
        const char* key;
        int flag;
    } keys[] = {{"unit_line", PrintUnitLine},       {"units", PrintUnits},
                {"eval_functions", PrintEvalFunctions}, {"def_nil", PrintDefNil},
                {"const_map", PrintConstMap},       {"line_numbers", PrintLineNumbers},
                {"active_only", PrintActiveOnly},   {"clip_title", PrintClipTitle},
                {"header_title", PrintHeaderTitle}, {"trailler", PrintTrailler},
                {"node_geometry", PrintNodeGeometry}, {"node_ghost", PrintNodeGhost},
                {"mark_ghost", PrintMarkGhost}};
    LuaEnv env(L);
    LuaStackBalancer balance(&env);
    LuaTable table(&env, lua_absindex(L, index));
    for (const auto& k : keys)
        checkOption(table, k.key, options, k.flag);
    *state = std::max(toIntOrZero(table.getField("state")), 0);
}

QList<int> OvPrintUtils::parseColumnWidths(lua_State* L, int index, const QString& callName, int numColumns)
{
    QList<int> widths;
    if (lua_isnoneornil(L, index))
        return widths;
    checkTableOrNil(L, index, callName);
    LuaEnv env(L);
    LuaStackBalancer balance(&env);
    LuaTable table(&env, lua_absindex(L, index));
    for (int i = 1; i <= numColumns; ++i)
        widths.append(toIntOrZero(table.getIndex(i)));
    return widths;
}

bool OvPrintUtils::parseValueIds(lua_State* L, int index, const QString& callName, QStringList& ids,
                                 QList<Unit>& units)
{
    const int type = lua_type(L, index);
    int first = 0;
    if (type == LUA_TNONE || type == LUA_TNIL)
        return false;
    if (type == LUA_TTABLE) {
        LuaEnv env(L);
        LuaStackBalancer balance(&env);
        LuaTable table(&env, lua_absindex(L, index));
        ids = table.toStringList();
    } else if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        first = ids.size();
        ids.append(QString::fromUtf8(lua_tostring(L, index)));
    } else {
        raise(L, QObject::tr("Parameter %1 in call to %2 should be a string, a table or nil.").arg(index).arg(callName));
    }

    static const QRegularExpression withUnit(QStringLiteral("^(\\w*)\\s*\\((.*)\\)$"));
    for (int i = first; i < ids.size(); ++i) {
        QString& id = ids[i];
        const QRegularExpressionMatch m = withUnit.match(id);
        if (m.hasMatch()) {
            units.append(Unit(m.captured(2), false));
            id = m.captured(1);
        } else {
            units.append(Unit());
        }
    }
    return true;
}

void OvPrintUtils::progressBar(int i, int n, int& next, const OvLogCategory& logger, int step)
{
    if (n < 2)
        return;
    const int p = static_cast<int>(i * 100.0 / (n - 1));
    if (p < next)
        return;
    // The text is a format of the translation tables, where %% is one sign.
    OV_LOG(logger, InfoLevel, QObject::tr("  %1%%").arg(p).replace(QLatin1String("%%"), QLatin1String("%")));
    next += step;
}

QString OvPrintUtils::center(const QString& text, int width) const
{
    const int length = text.size();
    if (length < width) {
        const int left = (width - length) / 2;
        return QString(left, QLatin1Char(' ')) + text + QString(width - length - left, QLatin1Char(' '));
    }
    return isOn(PrintClipTitle) ? text.left(width) : text;
}

void OvPrintUtils::logLine(const QString& line) const
{
    OV_LOG(*_logger, _level, line);
}

void OvPrintUtils::logMarker(const QString& marker) const
{
    if (!OvLoggerDecorations())
        return;
    OvLogIdentClearer firstColumn;
    logLine(marker);
}

void OvPrintUtils::logTrailer(int tableWidth, bool emptyLine) const
{
    if (!isOn(PrintTrailler))
        return;
    logLine(QString(tableWidth, QLatin1Char('=')));
    if (emptyLine)
        logLine(QString());
}

