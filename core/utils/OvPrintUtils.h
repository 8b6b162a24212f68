#pragma once
// The printer of aligned value tables into the log: option flags, parsing
// of the Lua arguments that choose values, options and widths, column
// layout and headers, and the progress line.

#include "log/OvLogCategory.h"

#include <QList>
#include <QString>
#include <QStringList>

class LuaTable;
class Unit;
struct lua_State;

enum OvPrintUtilsFlags {
    PrintUnits = 0x1,
    PrintUnitLine = 0x2,
    PrintEvalFunctions = 0x4,
    PrintDefNil = 0x8,
    PrintLineNumbers = 0x10,
    PrintClipTitle = 0x20,
    PrintCellType = 0x40,
    PrintCellNodes = 0x80,
    PrintPropertySets = 0x100,
    PrintEvalPoint = 0x200,
    PrintCellActive = 0x400,
    PrintNodeGeometry = 0x800,
    PrintNodeGhost = 0x1000,
    PrintMarkGhost = 0x2000,
    PrintHeaderTitle = 0x4000,
    PrintTrailler = 0x8000,
    PrintActiveOnly = 0x10000,
    PrintConstMap = 0x20000
    // Bits from 0x40000 on are the callers' own.
};

class OvPrintUtils
{
public:
    OvPrintUtils(const OvLogCategory& logger, OvLogLevel level, int options);

    void setOption(OvPrintUtilsFlags flag, bool on);
    void setOptions(int options) { _options = options; }
    int options() const { return _options; }
    // Linear index of the first ghost node of the printed mesh, -1 for none.
    void setFirstGhostIndex(int index) { _firstGhostIndex = index; }

    // Parsers of the arguments of Lua print functions. A wrong argument type
    // raises a Lua error naming the argument and callName; an absent or nil
    // argument leaves the defaults.
    static void parsePrintOptions(lua_State* L, int index, const QString& callName, int& options, int* state);
    static QList<int> parseColumnWidths(lua_State* L, int index, const QString& callName, int numColumns);
    // Ids may carry a unit, "displ (mm)"; one Unit per id is appended.
    static bool parseValueIds(lua_State* L, int index, const QString& callName, QStringList& ids,
                              QList<Unit>& units);

    // Logs "  p%" on the logger's info level each time i of n reaches the
    // next threshold, then moves it on by step.
    static void progressBar(int i, int n, int& next, const OvLogCategory& logger, int step);

    // The text centred in width, the odd space on the right; a longer text
    // is cut with PrintClipTitle and kept whole otherwise.
    QString center(const QString& text, int width) const;

protected:
    static void checkOption(LuaTable& table, const char* key, int& options, int flag);

    bool isOn(int flag) const { return (_options & flag) != 0; }

    const OvLogCategory* _logger;
    OvLogLevel _level;
    int _options;
    int _firstGhostIndex = -1;
};
