#pragma once
// OvLuakit: how the functions exposed to Lua read their arguments and raise
// their errors, the same way everywhere. Every failure raises a Lua error;
// on bad input these functions do not return.

#include <QString>
#include <QStringList>

#include <lua.h>

#include "thread/OvTaskManager.h"

class LuaTable;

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

// Option fields: an absent field leaves the target as preset.
void checkAndLoadIntOption(LuaTable& options, const char* field, int* target);
void checkAndLoadUnsignedOption(LuaTable& options, const char* field, unsigned int* target);
void checkAndLoadDoubleOption(LuaTable& options, const char* field, double* target);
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
