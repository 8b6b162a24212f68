#pragma once
// Runs the built-in ":/OrvaLuaCore/basicDefinitions.lua" (the type()
// override) in env's global environment. The script is opened by its full
// resource path, never searched for, so a file of that name in the working
// directory cannot replace it; its chunk name stays "basicDefinitions.lua".
// A failure is logged (the error text on the error level, then "Could not
// load Basic Lua definitions." on the fatal level) and returns false.

class LuaEnv;
class OvLogCategory;

bool OvLuaRunBasicDefinitions(LuaEnv* env, const OvLogCategory& logger);
