// CheckFemPhysics run as a physics plugin's check runs it: in a Lua state
// with the driver's check helpers and stand-in model lists.

#include "OvSimulationLoader.h"

#include "utils/OvPath.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

const char* const model = R"(
logged = {}
logMsg = function(level, text) logged[#logged + 1] = level .. ': ' .. text end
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
)";

int argc = 1;
char arg0[] = "femRun_physics_tests";

class CheckFemPhysicsTest : public ::testing::Test
{
protected:
    CheckFemPhysicsTest() : _app(argc, argv), _loader(&_paths)
    {
        _loader.setupDofile(_env, false);
        QString error;
        EXPECT_TRUE(_env.runScriptStr(QString(model), QString(), "model", error)) << error.toStdString();
        for (const char* script : {":/Orva/trUtils.lua", ":/Orva/commonLoaderUtils.lua",
                                   ":/Orva_FemRun/pluginScripts.lua"})
            EXPECT_TRUE(_env.runRsrcScript(script, QString(), error)) << script << error.toStdString();
    }
    std::string check(const char* fields)
    {
        QString error;
        _env.setTop(0);
        const QString code = QStringLiteral("logged = {} return check(%1)").arg(QString::fromLatin1(fields));
        if (!_env.runScriptStr(code, QString(), "case", error))
            return "script error: " + error.toStdString();
        return _env.toVariant(LuaEnv::KeepOnStack, 1).toString().toStdString();
    }

    char* argv[2] = {arg0, nullptr};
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

}  // namespace
