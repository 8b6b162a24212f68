#pragma once
// Entry points that give a Lua state the core's global functions. The
// logger and the simulation data are kept as upvalues and must outlive the
// state.

class LuaEnv;
class OvLogCategory;
class OvSimulationData;

// convert, checkUnit
void OvLuaRegisterConvFunctions(LuaEnv* env);
// logMsg, logMemory
void OvLuaRegisterLoggerFunctions(LuaEnv* env, const OvLogCategory& logger);
// translatePath (with the simulation's path macros), cleanPath
void OvLuaRegisterPathFunctions(LuaEnv* env, OvSimulationData* simulation);
// checkForCancelation; simulation may be null for a state that runs only on
// the main thread
void OvLuaRegisterCancelationFunctions(LuaEnv* env, OvSimulationData* simulation);
// Main state only: maxWorkerThreads, maxProcThreads, numProcCores,
// parallelCall, lastParallelCallAffinity, threadGlobal, setThreadGlobal
void OvLuaRegisterThreadFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger);
// The simulation clock (currentTime, previousTime, setCurrentTime,
// setPreviousTime, setCurrentTimeUnit) and the ghost-flag functions. The
// object constructors, cellTypeList and StateDump join this entry point with
// their objects.
void OvLuaRegisterSimulationFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger);
// startTimer, resetTimer, elapsedTime
void OvLuaRegisterTimeFunctions(LuaEnv* env);
