// CheckFemPhysics run as a physics plugin's check runs it: in a Lua state
// with the driver's check helpers and stand-in model lists.

#include "OvpFemTestCommandLine.h"

#include "OvSimulationLoader.h"

#include "utils/OvPath.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

const char* const model = R"(
logged = {}
logMsg = function(level, text) logged[#logged + 1] = level .. ': ' .. text end
checkUnit = function(unit) return unit == 'kPa' end
Orva = { SharedCode = { insideSharedCode = false },
         MeshList = { { id = 'm' } },
         BoundaryConditionsList = { { id = 'bc1' } },
         ContactBoundaryConditionsList = { { id = 'c1' } },
         DiscontinuitySetList = { { id = 'ds' } } }
function check(fields)
  local def = { id = 'p', type = 'fem', mesh = 'm' }
  for k, v in pairs(fields) do def[k] = v end
  if fields.mesh == false then def.mesh = nil end
  local ok, err = pcall(CheckFemPhysics, def)
  if ok then return table.concat(logged, '|') end
  return (string.gsub(err, '^.-:%d+: ', ''))
end
function checkMap(map)
  local ok, err = pcall(CheckFemUserMaterial, { metadataMap = map })
  if ok then return table.concat(logged, '|') end
  return (string.gsub(err, '^.-:%d+: ', ''))
end
)";

class CheckFemPhysicsTest : public ::testing::Test
{
protected:
    CheckFemPhysicsTest() : _app(testArgc, argv), _loader(&_paths)
    {
        _loader.setupDofile(_env, false);
        QString error;
        EXPECT_TRUE(_env.runScriptStr(QString(model), QString(), "model", error)) << error.toStdString();
        for (const char* script : {":/Orva/trUtils.lua", ":/Orva/commonLoaderUtils.lua",
                                   ":/Orva_FemRun/pluginScripts.lua"})
            EXPECT_TRUE(_env.runRsrcScript(script, QString(), error)) << script << error.toStdString();
    }
    std::string check(const char* fields, const char* function = "check")
    {
        QString error;
        _env.setTop(0);
        const QString code =
            QStringLiteral("logged = {} return %1(%2)").arg(QString::fromLatin1(function), QString::fromLatin1(fields));
        if (!_env.runScriptStr(code, QString(), "case", error))
            return "script error: " + error.toStdString();
        return _env.toVariant(LuaEnv::KeepOnStack, 1).toString().toStdString();
    }

    char* argv[2] = {testArg0, nullptr};
    QCoreApplication _app;
    OvPath _paths;
    OvSimulationLoader _loader;
    AutoLuaEnv _env;
};

TEST_F(CheckFemPhysicsTest, TableOfCases)
{
    const struct {
        const char* fields;
        const char* result;
    } cases[] = {
        {"{}", ""},
        {"{ type = 'FEM' }", "Physical method 'p' is not a 'fem' physics. Expecting type attribute to be equal to 'fem'."},
        {"{ mesh = false }", "Missing required physics field: mesh"},
        {"{ mesh = 3 }", "Invalid physics field type (mesh). Expected string got number"},
        {"{ mesh = 'x' }", "Physical method 'p' references an unknown mesh ('x')"},
        {"{ elementGroups = 'a' }", "Invalid physical method field type (elementGroups). Expected table got string"},
        {"{ elementGroups = { disjoint = 1 } }",
         "Invalid physical method field type (elementGroups.disjoint). Expected a boolean value"},
        {"{ elementGroups = { 'a', disjoint = false } }", ""},
        {"{ stateVars = 3 }", "Invalid physical method field type (stateVars). Expected table got number"},
        {"{ gaussAttributes = true }",
         "Invalid physical method field type (gaussAttributes). Expected table got boolean"},
        {"{ ruleSet = 0 }", "Invalid physical method field type (ruleSet). Expected a number greater than 0"},
        {"{ ruleSet = '1' }", "Invalid physical method field type (ruleSet). Expected a number greater than 0"},
        {"{ ruleSet = 2 }", ""},
        {"{ boundaryConditions = { 'bc1', 'bc2' } }",
         "Physical method 'p' references an unknown boundary condition ('bc2')"},
        {"{ contactConditions = { 'bc1' } }",
         "Physical method 'p' references an unknown contact boundary condition ('bc1')"},
        {"{ contactConditions = { 'c1' }, boundaryConditions = { 'bc1' } }", ""},
        {"{ externalLoads = 1 }", "Invalid physical method field type (externalLoads). Expected table got number"},
        {"{ externalLoadRegions = { f = { 'a' } } }",
         "warning: Invalid field f in externalLoadRegions table (missing pair in externalLoads). Field will be "
         "ignored."},
        {"{ externalLoads = { f = 'load' }, externalLoadRegions = { f = { 'a' } } }", ""},
        {"{ discontinuitySet = 2 }",
         "Invalid physical method field type (discontinuitySet). Expected string got number"},
        {"{ discontinuitySet = 'none' }", "Physical method 'p' references an unknown discontinuity set ('none')"},
        {"{ discontinuitySet = 'ds' }", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check(c.fields), c.result) << c.fields;
}

TEST_F(CheckFemPhysicsTest, UserMaterialMetadataMaps)
{
    const char* const invalid = "Invalid value for metadata map ";
    const struct {
        const char* map;
        std::string result;
    } cases[] = {
        {"nil", "Missing metadata map."},
        {"{}", "Invalid metadata map. Missing the properties, nodeAttributes and/or gaussAttributes table"},
        {"{ gaussAttributes = { { id = 's' } } }", ""},
        {"{ gaussAttributes = { { id = 's', saved = true } }, savedGaussAttributesPrefix = '' }",
         "Invalid metadata map. The gaussAttributes table contains saved attributes but the "
         "savedGaussAttributesPrefix value was not filled."},
        {"{ properties = 3 }", "Unexpected type for metadata map field properties. Expecting a table."},
        {"{ properties = { 3 } }", "Unexpected type for entry 1 of the metadata map properties table. Expecting a table."},
        {"{ properties = { {} } }", "Missing id or id not unique for entry 1 of the metadata map properties table."},
        {"{ properties = { { id = 'a' }, { id = 'a' } } }",
         "Missing id or id not unique for entry 2 of the metadata map properties table."},
        {"{ properties = { { id = 'a', unit = 'xyz' } } }", "warning: Unknown unit [xyz] for properties a"},
        {"{ properties = { { id = 'a', dim = 0 } } }", std::string(invalid) + "properties table, id a: Invalid dimension."},
        {"{ properties = { { id = 'a', dim = 'e' } } }", std::string(invalid) + "properties table, id a: Invalid dimension."},
        {"{ properties = { { id = 'a', dim = '2x3x4' } } }",
         std::string(invalid) + "properties table, id a: Invalid dimension."},
        {"{ properties = { { id = 'a', dim = 'nd x 2' } } }",
         std::string(invalid) + "properties table, id a: Invalid dimension."},
        {"{ properties = { { id = 'a', dim = { 3, '3', 'd2', '3x3', '2 x d', 'dxd', 's' } } } }", ""},
        {"{ properties = { { id = 'a', required = { 'attributes', 'p', 'gt' } } } }",
         std::string(invalid) + "properties table, id a: Invalid required field."},
        {"{ properties = { { id = 'a', required = { 'stateVars', 'u', 'EXISTS' } } } }", ""},
        {"{ properties = { { id = 'a', required = { 'StateVars', 'u', 'exists' } } } }",
         std::string(invalid) + "properties table, id a: Invalid required field."},
        {"{ properties = { { id = 'a', required = { { 'dimension', 'eq', 2 }, 'OR', { 'attributes', 'p', 'eq', 1 } } } } }",
         ""},
        {"{ properties = { { id = 'a', functions = 1 } } }",
         std::string(invalid) + "properties table, id a: Invalid type for the functions field."},
        {"{ gaussAttributes = { { id = 'a', history = -2 } } }",
         std::string(invalid) + "gaussAttributes table, id a: Invalid history value."},
        {"{ properties = { { id = 'a', history = 1, format = '8.3f' } } }",
         "warning: The history field is not necessary for property metadata map definitions. The field will be "
         "ignored.|warning: The format field is not necessary for property metadata map definitions. The field will "
         "be ignored."},
        {"{ gaussAttributes = { { id = 'a', refid = 'b', state = 1 }, { id = 'b' } } }",
         std::string(invalid) + "gaussAttributes table, id a: The history refid field references an unknown id."},
        {"{ gaussAttributes = { { id = 'a', refid = 'a', state = 1 } } }", ""},
        {"{ gaussAttributes = { { id = 'b' }, { id = 'a', refid = 'b', state = -1 } } }",
         std::string(invalid) + "gaussAttributes table, id a: Invalid or missing state value."},
        {"{ nodeAttributes = { { id = 'a', interpType = 'cubic' } } }",
         std::string(invalid) + "nodeAttributes table, id a. Unknown interpolation type."},
        {"{ nodeAttributes = { { id = 'a', interpType = 'nn', interpParam = 2.5 } } }",
         std::string(invalid) + "nodeAttributes table, id a. Interpolation parameter is not valid."},
        {"{ nodeAttributes = { { id = 'a', interpType = 'IDW', interpParam = 2.5 } } }", ""},
        {"{ nodeAttributes = { { id = 'a', interpType = 'idw', interpParam = 11 } } }",
         std::string(invalid) + "nodeAttributes table, id a. Interpolation parameter is not valid."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check(c.map, "checkMap"), c.result) << c.map;
}

}  // namespace
