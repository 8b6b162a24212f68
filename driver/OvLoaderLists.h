#pragma once
// Reading the section lists of the Orva table. A model file may replace a
// list or put other values into one; the loaders refuse those with a
// message instead of misreading them.

class LuaTable;
class OvLogCategory;

namespace OvLoaderLists {

// The list named name: false (logged) when it is missing or not a table.
bool list(const OvLogCategory& logger, LuaTable& orva, const char* name, LuaTable& result);
// Entry i of the list: false (logged) when it is not a table.
bool entry(const OvLogCategory& logger, LuaTable& list, const char* name, int i, LuaTable& result);

}  // namespace OvLoaderLists
