#pragma once
// OvLuakit: how the functions exposed to Lua read their arguments and raise
// their errors, the same way everywhere. Every failure raises a Lua error;
// on bad input these functions do not return.

#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>

#include <lua.h>

#include "thread/OvTaskManager.h"

class LuaTable;
class QVariant;

namespace arma
{
template <typename eT>
class Col;
}

namespace OvLuakit
{
// Raises text as the Lua error (UTF-8, no position prefix).
[[noreturn]] void raise(lua_State* L, const QString& text);

// Texts cross in UTF-8 both ways.
QString toText(lua_State* L, int index);
QString checkText(lua_State* L, int index);
void pushText(lua_State* L, const QString& text);
// A new Lua array of the texts.
void pushTextList(lua_State* L, const QStringList& texts);

// A number or numeric string, truncated toward zero; not finite or outside
// [-2^31, 2^32) is an argument error. The low 32 bits as a signed int, so
// both forms of a ghost-flagged index read alike.
int checkInt(lua_State* L, int index);
// The same reading without raising: false where checkInt raises.
bool toInt(lua_State* L, int index, int* value);

// The interval a numeric option must lie in; an open end excludes its bound.
struct NumberRange
{
    double low = -HUGE_VAL;
    double high = HUGE_VAL;
    bool lowOpen = false;
    bool highOpen = false;
};
constexpr NumberRange anyNumber{};
constexpr NumberRange positiveNumber{0.0, HUGE_VAL, true, false};
constexpr NumberRange nonNegativeNumber{0.0, HUGE_VAL, false, false};

// Option fields: an absent field leaves the target as preset. A value is a
// Lua number or a numeric string (a boolean is not); it must be finite and lie
// in the range given, else the error names the field. Integers round to the
// nearest (2.5 gives 3) and must fit the target; a value that is not a number
// at all leaves 0 in the target.
void checkAndLoadIntOption(LuaTable& options, const char* field, int* target,
                           int low = std::numeric_limits<int>::min(), int high = std::numeric_limits<int>::max());
void checkAndLoadUnsignedOption(LuaTable& options, const char* field, unsigned int* target,
                                unsigned int high = std::numeric_limits<unsigned int>::max());
void checkAndLoadDoubleOption(LuaTable& options, const char* field, double* target,
                              const NumberRange& range = anyNumber);
// The same reading of a value taken from elsewhere (a sub-table entry, an
// argument); a nil value is refused as not a number.
double checkNumberValue(lua_State* L, const QVariant& value, const char* field, const NumberRange& range = anyNumber);
unsigned int checkCountValue(lua_State* L, const QVariant& value, const char* field,
                             unsigned int high = std::numeric_limits<unsigned int>::max());
// "numThreads", "numTasks", "nodePartitionStrategy", "cellPartitionStrategy";
// a null target skips its option.
void checkAndLoadTaskOptions(LuaTable& options, int* numThreads, int* numTasks,
                             OvTaskManager::NodePartitionStrategy* nodeStrategy,
                             OvTaskManager::CellPartitionStrategy* cellStrategy);
// The 0-based index of value in the null-terminated list, compared without
// regard to case.
int stringOptionIndex(QString value, const char** list, lua_State* L, const char* field);

// A point or vector argument: nil or none leaves vector as it is; a table
// gives a new vector of its entries; a one-column matrix object makes vector
// a fixed-size view of the matrix's storage, valid for the current call only.
void fillVectorFromLua(lua_State* L, int index, QString funcName, arma::Col<double>& vector);
}  // namespace OvLuakit
