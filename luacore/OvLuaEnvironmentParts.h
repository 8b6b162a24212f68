#pragma once
// Registration steps of OvLuaPrepareEnvironment that have no entry point of
// their own.

class LuaEnv;
class OvLogCategory;
class OvSimulationData;

// ValueInfo, ShapeFunction, CellGeometry, IntegrationRule,
// BorderIntegrationRule, EdgeIntegrationRule, FaceIntegrationRule,
// CellGroupSet, cellTypeList
void OvLuaRegisterConstructorFunctions(LuaEnv* env, const OvLogCategory& logger);
// undocCallPluginDataFunction, undocGetPluginDataValue
void OvLuaRegisterPluginDataFunctions(LuaEnv* env, OvSimulationData* simulation);
