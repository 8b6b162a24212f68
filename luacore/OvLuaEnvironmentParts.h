#pragma once
// Registration steps of OvLuaPrepareEnvironment that have no entry point of
// their own.

class LuaEnv;
class OvLogCategory;
class OvSimulationData;

// ValueInfo, ShapeFunction, CellGeometry, IntegrationRule,
// BorderIntegrationRule, EdgeIntegrationRule, FaceIntegrationRule,
// CellGroupSet, StateDump, cellTypeList
void OvLuaRegisterConstructorFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger);
// The seven interpolator constructors (part of
// OvLuaRegisterInterpolatorFunctions)
void OvLuaRegisterInterpolatorConstructors(LuaEnv* env, const OvLogCategory& logger);
// undocCallPluginDataFunction, undocGetPluginDataValue
void OvLuaRegisterPluginDataFunctions(LuaEnv* env, OvSimulationData* simulation);
