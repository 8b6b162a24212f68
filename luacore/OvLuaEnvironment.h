#pragma once
// Entry points that give a Lua state the core's global functions. The
// logger and the simulation data are kept as upvalues and must outlive the
// state.

class LuaEnv;
class OvLogCategory;
class OvSimulationData;

// The whole environment of a simulation state: modelData, every global
// function, and on the main state (mainThread) the thread globals and
// parallel calls; then the basicDefinitions.lua script.
void OvLuaPrepareEnvironment(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger,
                             bool mainThread);
// Matrix, Vector, convert, checkUnit
void OvLuaPrepareMathEnvironment(LuaEnv* env, const OvLogCategory& logger);
// Matrix, Vector
void OvLuaRegisterMatrixFunctions(LuaEnv* env, const OvLogCategory& logger);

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
// setPreviousTime, setCurrentTimeUnit), the ghost-flag functions, the
// object constructors built so far (ValueInfo, ShapeFunction,
// CellGeometry, the four integration-rule constructors, CellGroupSet,
// StateDump, FileIO) and cellTypeList.
void OvLuaRegisterSimulationFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger);
// The seven interpolator constructors (NodeToCellPointInterpolator ...
// GaussCloudToPointInterpolator) and the ten mesh-to-mesh interpolation
// functions (meshNodesToMeshNodes ... elementBasedMeshGaussToNodes)
void OvLuaRegisterInterpolatorFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger);
// evalResults, registerResultAttribute, resultAttributeId,
// setResultAttribute, resultAttribute
void OvLuaRegisterResultFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger);
// startTimer, resetTimer, elapsedTime
void OvLuaRegisterTimeFunctions(LuaEnv* env);
