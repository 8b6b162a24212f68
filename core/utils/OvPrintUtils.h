#pragma once
// The printer of aligned value tables into the log: option flags, parsing
// of the Lua arguments that choose values, options and widths, column
// layout and headers, and the progress line.

#include "log/OvLogCategory.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class LuaTable;
class OvCellAccessor;
class OvCellMesh;
class OvElementMesh;
class OvGaussAccessor;
class OvValueAccessor;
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

    // A text column for printValueTable; the strings must outlive the
    // accessor, which the caller deletes.
    OvValueAccessor* valueAccessorForStringColumn(const QString& name, const QStringList& strings, int width) const;

    // One row per node (or entry) of the accessors; widths are empty or one
    // per accessor, a width below 1 keeping the computed one.
    void printValueTable(const QList<OvValueAccessor*>& accessors, const QString& title, const QList<int>& widths);
    // One row per cell; evalPoint -1 evaluates functions at the cell's
    // centre, p >= 0 at point p of the element's rule of rule set 0.
    void printCellTable(const OvCellMesh* mesh, const QList<OvCellAccessor*>& accessors, const QString& title,
                        const QList<int>& widths, int evalPoint);
    // One row per integration point of every element.
    void printGaussTable(const OvElementMesh* mesh, const QList<OvGaussAccessor*>& accessors, const QString& title,
                         const QList<int>& widths);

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
    // Layout helpers over the accessor kinds OvValueAccessor, OvCellAccessor
    // and OvGaussAccessor.
    template <class A>
    void addDataColumnSizes(const QList<A*>& accessors, const QList<int>& userWidths, QList<int>& sizes) const;
    template <class A>
    void buildReverseConstMaps(const QList<A*>& accessors, QList<QMap<double, QString>>& maps) const;
    // Logs the title block and the header lines; returns the table width.
    template <class A>
    int printColumnHeaders(const QString& title, const QStringList& leadingHeaders, const QList<A*>& accessors,
                           const QList<int>& widths) const;

    static void checkOption(LuaTable& table, const char* key, int& options, int flag);

    bool isOn(int flag) const { return (_options & flag) != 0; }
    void logLine(const QString& line) const;
    // The start and end markers, in the first column, with logger decorations.
    void logMarker(const QString& marker) const;
    // The closing line of T "="; the cell and integration-point tables add an
    // empty line.
    void logTrailer(int tableWidth, bool emptyLine) const;

    const OvLogCategory* _logger;
    OvLogLevel _level;
    int _options;
    int _firstGhostIndex = -1;
};
