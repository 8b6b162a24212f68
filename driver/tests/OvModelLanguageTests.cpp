// The checking helpers of the model-file language, run as model files run
// them: in a Lua state with the driver's dofile, with stand-ins for the
// core bindings' logMsg, checkUnit and convert.

#include "OvDriverTestSupport.h"
#include "OvSimulationLoader.h"

#include "utils/OvPath.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* const bindings = R"(
logged = {}
logMsg = function(level, text) logged[#logged + 1] = level .. ': ' .. text end
checkUnit = function(unit) return unit == 'm' or unit == 'kPa' or unit == 'degC' end
convert = function(value, from, to) if from == to or (from == 'kPa' and to == 'Pa') then return value end end
Orva = { SharedCode = { insideSharedCode = false } }
)";

// One Lua state with the language helpers loaded, kept for the whole test, so globals set by one
// snippet are still there for the next. The member order matters: the application is built first
// and destroyed last, the paths exist before the loader that points to them, and the Lua state
// closes before the loader that set up its dofile.
class LanguageTest : public ::testing::Test
{
protected:
    LanguageTest() : _app(testArgc, testArgv), _loader(&_paths)
    {
        // The driver's dofile has to be in place before any script runs, so that a script which
        // loads another one goes through it. Tracking is off, so nested files are not recorded.
        _loader.setupDofile(_env, false);
        QString error;
        EXPECT_TRUE(_env.runScriptStr(QString(bindings), QString(), "bindings", error)) << error.toStdString();
        for (const char* script : {":/Orva/trUtils.lua", ":/Orva/commonLoaderUtils.lua"})
            EXPECT_TRUE(_env.runRsrcScript(script, QString(), error)) << error.toStdString();
        _env.setTop(0);
    }
    // The snippet's results joined by ","; or "error: " and the Lua message.
    std::string run(const QString& code)
    {
        QString error;
        // Whatever an earlier snippet left on the stack would be counted as a result of this one,
        // because the loop below reads every slot from 1 to the top.
        _env.setTop(0);
        if (!_env.runScriptStr(code, QString(), "model.lua", error))
            return "error: " + error.toStdString();
        QStringList results;
        // Each value becomes text through QVariant, so true reads "true", the number 2 reads "2"
        // and nil reads as an empty string. A snippet that returns nil and 'a' therefore gives
        // ",a", and one that returns nothing gives "".
        for (int i = 1; i <= _env.top(); ++i)
            results << _env.toVariant(LuaEnv::KeepOnStack, i).toString();
        return results.join(',').toStdString();
    }

    QCoreApplication _app;
    OvPath _paths;
    OvSimulationLoader _loader;
    AutoLuaEnv _env;
};

TEST_F(LanguageTest, HelpersLoadFromTheirResourcesWithPlainNames)
{
    // Loading the two scripts must be enough to define all four functions. The first result is a
    // comparison and so reads "true", the next two are type names, and tr returns its text
    // unchanged when there is no translation.
    EXPECT_EQ(run("return type(equal) == 'function', type(warn), type(OrvaCheckCommonValueInfoFields), tr('x')"),
              "true,function,function,x");
    // Error positions name the script without its resource prefix.
    EXPECT_EQ(run("OrvaCheckRequiredFields({}, 'id', 'Mesh')").rfind("error: [string \"commonLoaderUtils.lua\"]:", 0), 0u)
        << run("OrvaCheckRequiredFields({}, 'id', 'Mesh')");
}

TEST_F(LanguageTest, MessageBuilding)
{
    // str, int and num fill the first placeholder only, so '%1|%1' keeps its second one, while
    // strs fills several in one go and leaves a '%' inside an inserted value alone. Placeholders
    // are matched by rank, not by their number: in '%10 and %9' the lowest, %9, takes the first
    // argument 'nine' and %10 takes 'ten', which also shows that %10 is not read as %1 followed by
    // a zero. A negative width pads on the right: 'ab' with -4 gives "ab  ".
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"return ('b=%2 a=%1'):strs('x', 'y')", "b=y a=x"},
        {"return ('v=%1 w=%2'):strs('50%', 2)", "v=50% w=2"},
        {"return ('%1|%1'):str('a')", "a|%1"},
        {"return ('[%1]'):int(7, 3)", "[  7]"},
        {"return ('[%1]'):num(2.5, 6, 2)", "[  2.50]"},
        {"return ('[%1]'):num(1500, nil, 1, 'e')", "[1.5e+03]"},
        {"return ('[%1]'):str('ab', -4)", "[ab  ]"},
        {"return ('%10 and %9'):strs('nine', 'ten')", "ten and nine"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.code;
    // A text without a placeholder is an error rather than a silently dropped argument.
    EXPECT_NE(run("return ('no placeholder'):str('x')").find("string.arg: the text holds no placeholder"),
              std::string::npos);
}

TEST_F(LanguageTest, DimensionValues)
{
    // The first result is the number of dimensions and the sizes follow: ' 2 x3 ' gives 2, then 2
    // and 3, and a plain 3 gives 1, then 3. Any invalid value gives a lone 0, be it a zero size, a
    // missing size, trailing text or a table. Three sizes are valid only when the second argument
    // is true, so '2x3x4' gives 3,2,3,4 with it and 0 without.
    const struct {
        const char* args;
        const char* result;
    } cases[] = {
        {"' 2 x3 '", "2,2,3"}, {"'2x0'", "0"},          {"0", "0"},           {"3", "1,3"},
        {"'4'", "1,4"},        {"'2x3x4', true", "3,2,3,4"}, {"'2x3x4'", "0"}, {"'2x3', true", "2,2,3"},
        {"'2x3x0', true", "0"}, {"'x3'", "0"},          {"'2 x 3 y'", "0"},    {"{}", "0"},
    };
    // The text is pasted into the call as Lua source, which is why the strings in the table carry
    // their own quotes.
    for (const auto& c : cases)
        EXPECT_EQ(run(QString("return OrvaCheckDimensionValue(%1)").arg(c.args)), c.result) << c.args;
}

TEST_F(LanguageTest, ObjectChecks)
{
    // The cases share one Lua state. The one that sets insideSharedCode comes last because nothing
    // sets the flag back, and it would still be true for any case added after it.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"OrvaCheckCommonObjectAttributes(3, {}, 'Mesh', 'mesh')", "Invalid argument type to Mesh. Expecting a table."},
        {"OrvaCheckCommonObjectAttributes({}, {}, 'Mesh', 'mesh')", "Missing required mesh field: id"},
        {"OrvaCheckCommonObjectAttributes({id = 1}, {}, 'Mesh', 'mesh')",
         "Invalid mesh field type (id). Expected string got number"},
        {"OrvaCheckCommonObjectAttributes({id = 'a'}, {{id = 'b'}, {id = 'a'}}, 'Mesh', 'mesh')",
         "All mesh id values must be unique (a)"},
        {"OrvaCheckCommonObjectAttributes({id = 'a'}, {}, 'Mesh', 'mesh', true)",
         "Missing required mesh field: typeName"},
        {"OrvaCheckOptionalFields({a = 1, b = 'x'}, {'a', 'b'}, 'mesh', 'number')",
         "Invalid mesh optional field type (b). Expected number got string"},
        {"Orva.SharedCode.insideSharedCode = true; OrvaCheckOutsideSharedBlock('Mesh')",
         "Mesh objects can not be defined inside a shared block"},
    };
    for (const auto& c : cases) {
        const std::string result = run(c.code);
        // Lua puts the script name and line in front of a message, so only the end of the result
        // is compared. The min keeps the start position from going below zero: with a result of 4
        // characters and a message of 30 it is 4 - 4 = 0, and the test reports a mismatch instead
        // of substr throwing.
        EXPECT_EQ(result.substr(result.size() - std::min(result.size(), strlen(c.message))), c.message) << result;
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test. It also proves that the check itself raised the error and not the snippet,
        // whose chunk is named model.lua.
        EXPECT_EQ(result.rfind("error: [string \"commonLoaderUtils.lua\"]:", 0), 0u) << result;
    }
    // The search is case-sensitive and returns a position counted from 1, so 'a' is found at 2,
    // behind 'A'. An id that is not in the list gives nil.
    EXPECT_EQ(run("return OrvaFindObjectInList({{id = 'A'}, {id = 'a'}}, 'a', 'id'), "
                  "OrvaFindObjectInList({}, 'a', 'id') == nil"),
              "2,true");
}

TEST_F(LanguageTest, UnitWarnings)
{
    // Five calls, two warnings. 'furlong' is unknown to checkUnit, and 'm' is known but convert
    // has no way from it to 'Pa'. The known unit, the empty unit and the convertible pair kPa to
    // Pa must stay silent, so the count guards against extra warnings as much as against missing
    // ones.
    EXPECT_EQ(run("OrvaWarnOnUnknownUnit('furlong', 'state variable', 'T'); OrvaWarnOnUnknownUnit('m', 'x', 'y');"
                  "OrvaWarnOnUnknownUnit('', 'x', 'y'); OrvaCheckUnit('kPa', 'Pa', 'x', 'y');"
                  "OrvaCheckUnit('m', 'Pa', 'property', 'E'); return #logged, logged[1], logged[2]"),
              "2,warning: Unknown unit [furlong] for state variable T,"
              "warning: Incompatiible unit [m] for property E.  The provided unit should be convertible to 'Pa'");
}

// (definition, flags matrices/functions/sparse/history, mesh) -> the normalised fields or the error.
TEST_F(LanguageTest, ValueDefinitionChecks)
{
    // A row passes either by its error or by what the expression reads from the definition
    // afterwards. Some refused options are errors and others are only corrected with a log entry.
    // When sparse values are not allowed, a definition without allocMode becomes 'full' silently,
    // while an explicit 'auto' becomes 'full' with one entry. In the same way, functions = true
    // turns into false with one entry when functions are not allowed, but a text default value
    // that then has no const map entry is an error.
    const struct {
        const char* def;
        const char* flags;
        const char* result;  // "error: <end of message>" or the returned expression's value
        const char* expression;
    } cases[] = {
        {"{id = 'T', type = 'long'}", "true, true, true, true", "error: Expecting \"double\", \"float\", \"int32\", "
         "\"int16\", \"byte\", \"uint32\", \"uint16\" or \"ubyte\".", ""},
        {"{id = 'T', dim = '2x0'}", "true, true, true, true", "error: Invalid dimension value for state variable T",
         ""},
        {"{id = 'T', dim = '2x2'}", "false, true, true, true",
         "error: The definition of a state variable does not allow matrix values.", ""},
        {"{id = 'T', sparse = false}", "true, true, true, true",
         "error: A false value should be replaced by 'full' and a true value by 'sparse'.", ""},
        {"{id = 'T'}", "true, true, false, true", "full,0", "d.allocMode, #logged"},
        {"{id = 'T', allocMode = 'auto'}", "true, true, false, true", "full,1", "d.allocMode, #logged"},
        {"{id = 'T', allocMode = 'auto'}", "true, true, true, true", "auto,0", "d.allocMode, #logged"},
        {"{id = 'T', allocMode = 'lazy'}", "true, true, true, true",
         "error: Expecting \"sparse\", \"full\", or \"auto\".", ""},
        {"{id = 'T', allocStrategy = 'tree'}", "true, true, true, true",
         "error: Expecting \"auto\", \"hash\", \"linked\", or \"rle\".", ""},
        {"{id = 'T', defVal = 'cold', constMap = {cold = 1}}", "true, true, true, true", "cold", "d.defVal"},
        {"{id = 'T', defVal = 'cold'}", "true, true, true, true",
         "error: functions are disabled / not allowed and the value is not a const map entry", ""},
        {"{id = 'T', defVal = 'f', functions = true}", "true, true, true, true", "f", "d.defVal"},
        {"{id = 'T', defVal = 'f', functions = true}", "true, false, true, true",
         "error: functions are disabled / not allowed and the value is not a const map entry", ""},
        {"{id = 'T', functions = true}", "true, false, true, true", "false,1", "d.functions, #logged"},
        {"{id = 'T', dim = 3, defVal = {1, 2}}", "true, true, true, true",
         "error: Invalid default value size for state variable T", ""},
        {"{id = 'T', dim = '2x2', defVal = {{1, 2}, {3}}}", "true, true, true, true",
         "error: Invalid default value matrix number of columns for state variable T", ""},
        {"{id = 'T', dim = 3, defVal = {{1, 2}}}", "true, true, true, true",
         "error: Matrix format is incompatible with dim.", ""},
        {"{id = 'T', dim = '2x2', defVal = {1, 2, 3, 4}}", "true, true, true, true", "4", "#d.defVal"},
        {"{id = 'T', history = true}", "true, true, true, false", "false,1", "d.history, #logged"},
        {"{id = 'T', history = 'yes'}", "true, true, true, true", "error: Invalid history value for state variable T",
         ""},
        {"{id = 'T', history = -1}", "true, true, true, true",
         "error: Invalid number of histories for state variable T", ""},
        {"{id = 'T', storage = true}", "true, true, true, true", "error: by the new 'affectedNodes' option.", ""},
        {"{id = 'T', affectedNodes = 'all'}", "true, true, true, true",
         "error: Expecting \"geometry\", \"ghost\" or \"both\".", ""},
        {"{id = 'T', ruleSet = 0}", "true, true, true, true", "error: Invalid ruleSet number for state variable T",
         ""},
        {"{id = 'T', dim = 3, constMap = {}}", "true, true, true, true", "1", "#logged"},
        {"{id = 'T', unit = 'furlong'}", "true, true, true, true",
         "warning: Unknown unit [furlong] for state variable T", "logged[1]"},
        {"{id = 'S', dim = 4, components = {'xx', 'yy', 'zz', 'xy'}}", "true, true, true, true", "0", "#logged"},
        {"{id = 'M', dim = '2x2', components = {'a', 'b', 'c', 'd'}}", "true, true, true, true", "0", "#logged"},
        {"{id = 'u', dim = 2, components = {'x'}}", "true, true, true, true",
         "error: Invalid components for state variable u. Expecting a table of one distinct name per component.", ""},
        {"{id = 'u', dim = 2, components = {'x', 'x'}}", "true, true, true, true",
         "error: Expecting a table of one distinct name per component.", ""},
        {"{id = 'u', dim = 2, components = {'x', 2}}", "true, true, true, true",
         "error: Expecting a table of one distinct name per component.", ""},
        {"{id = 'u', components = 'x'}", "true, true, true, true",
         "error: Expecting a table of one distinct name per component.", ""},
    };
    for (const auto& c : cases) {
        // The log is emptied for each row, so #logged counts the entries of that row alone. The
        // definition sits in a local that the checker changes in place, which lets the expression
        // read the normalised fields. Error rows have no expression and return true instead, so a
        // definition that is wrongly accepted gives "true" and fails the prefix test below.
        const QString code = QString("logged = {}; local d = %1\n"
                                     "OrvaCheckCommonValueInfoFields(d, {}, 'StateVar', 'state variable', %2)\n"
                                     "return %3")
                                 .arg(c.def, c.flags, *c.expression ? c.expression : "true");
        const std::string result = run(code);
        const std::string expected = c.result;
        if (expected.rfind("error: ", 0) == 0) {
            EXPECT_EQ(result.rfind("error: [string \"commonLoaderUtils.lua\"]:", 0), 0u) << c.def << " " << result;
            // The 7 is the length of "error: ", which marks the row as an error and is not part of
            // the message looked for. For "error: by the new 'affectedNodes' option." with its 41
            // characters, the last 34 of the result are compared, and the script name and line in
            // front of them may vary.
            EXPECT_EQ(result.substr(result.size() - std::min(result.size(), expected.size() - 7)), expected.substr(7))
                << c.def << " " << result;
        } else {
            EXPECT_EQ(result, expected) << c.def;
        }
    }
}

TEST_F(LanguageTest, BoundaryConditionTags)
{
    // Returns the definition after the check, so that a case can read the tags as they were
    // normalised. A case that names no mesh uses the global caseMesh, which the loop sets.
    const char* const check =
        "local function bc(def, mesh) OrvaCheckCommonValueInfoFields(def, {}, 'BoundaryCondition', "
        "'boundary condition', true, true, true, true, mesh or caseMesh); return def end\n";
    // A single tag is repeated for every component: dim = 2 with tag = 3 gives {3, 3}. Tags run
    // from 0 to 53, so 0 passes and 54 does not. A repeated tag gives one warning, and only within
    // the same mesh. A table that is too short is an error, as {1, 2} for dim = 3, but one that is
    // too long is cut: {1, 2, 3} for a single value keeps 1 and the ignoreZero field. The last
    // case passes no mesh, and tag 60 then stays as it is, unchecked.
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"local d = bc({id = 'p', dim = 2, tag = 3}); return #d.tag, d.tag[1], d.tag[2], #logged", "2,3,3,0"},
        {"bc({id = 'p', dim = 2, tag = 3}); bc({id = 'q', dim = 2, tag = 3}); return #logged, logged[1]",
         "1,warning: Duplicate tag value found for boundary condition q. Bcs with the same tag are "
         "indistinguishable in the exported model file."},
        {"bc({id = 'p', tag = 3}); bc({id = 'q', tag = 3}, 'm2'); return #logged", "0"},
        {"local d = bc({id = 'p', tag = {1, 2, 3, ignoreZero = true}}); return #d.tag, d.tag[1], d.tag.ignoreZero",
         "1,1,true"},
        {"local d = bc({id = 'p', tag = 0}); return d.tag[1]", "0"},
        {"bc({id = 'p', tag = 54})", "Invalid tag number for boundary condition p. Value must be >= 0 and <= 53"},
        {"bc({id = 'p', dim = 3, tag = {1, 2}})",
         "Invalid tag table size for boundary condition p. Table size should be equal to the value size"},
        {"bc({id = 'p', tag = 'x'})", "Invalid tag for boundary condition p"},
        {"local d = {id = 'p', tag = 60}; OrvaCheckCommonValueInfoFields(d, {}, 'Bc', 'bc', true, true, true, true)"
         " return d.tag",
         "60"},
    };
    int index = 0;
    // The number is put into the first piece only, before the helper and the case are appended, so
    // a percent sign in a case would not be touched. The meshes are named case1, case2 and so on,
    // which keeps a tag used in one case from counting as a duplicate in the next.
    for (const auto& c : cases) {
        // The tag registry lives as long as the state: one mesh per case.
        const std::string result = run(QString("logged = {}; caseMesh = 'case%1'\n").arg(++index) + check + c.code);
        const std::string expected = c.result;
        // Comparing the end of the text serves both kinds of row: for an error it skips the
        // position Lua adds, and for returned values it covers the listed results.
        EXPECT_EQ(result.substr(result.size() - std::min(result.size(), expected.size())), expected)
            << c.code << "\n" << result;
    }
}

// The section functions, run with the entry script as a model load runs it.
class SectionTest : public LanguageTest
{
protected:
    // The base constructor has already set up dofile and loaded the helper scripts, which the
    // entry script needs.
    SectionTest() { prepare(); }
    // A fresh Orva table, tag registry and log, as in a new load.
    void prepare()
    {
        QString error;
        EXPECT_TRUE(_env.runScriptStr(QString(bindings), QString(), "bindings", error)) << error.toStdString();
        // The globals the entry script and its sections work with, set before it runs.
        // OrvaCurrentFile is the file name that ends up in the shared-code records, the empty
        // defBCTagValues table leaves every boundary condition property without a known tag, and
        // OrvaSectionParsed stands in for the driver's callback and notes the section names in
        // their order.
        EXPECT_TRUE(_env.runScriptStr(QString("options = { defBCTagValues = {} }\nconstants = {}\n"
                                              "OrvaCurrentFile = 'model.lua'\nparsed = {}\n"
                                              "OrvaSectionParsed = function(n) parsed[#parsed + 1] = n end\n"),
                                      QString(), "globals", error))
            << error.toStdString();
        EXPECT_TRUE(_env.runRsrcScript(":/Orva/simulationLoader.lua", QString(), error)) << error.toStdString();
        _env.setTop(0);
    }
};

TEST_F(SectionTest, SectionChecks)
{
    // Interpolation names ignore case, but the parameter depends on the type: 'NN' takes 3 and
    // refuses 2.5, which 'mls' accepts. A function's own type field is overwritten with cell or
    // node. Three node values are an error for a local contact condition and fine for a global
    // one. Integer options must fit an int, so -2^31 passes and 2^31 does not. The text expected
    // for 0/0 starts after the value, because NaN prints differently from platform to platform.
    const struct {
        const char* code;
        const char* result;  // the snippet's results, or a part of its error
    } cases[] = {
        {"StateVar{ id = 'T' }\nMesh{ id = 'm', typeName = 'x', stateVars = { 'T', 'u' } }",
         "Mesh m referenced an unknown state variable (u)"},
        {"StateVar{ id = 'T' }\nMesh{ id = 'm', typeName = 'x', stateVars = { 'T', 'T' } }",
         "Mesh m references the same state variable more than once (T)"},
        {"Mesh{ id = 'm' }", "Missing required mesh field: typeName"},
        {"SharedCodeBegin()\nNumericalSolver{ id = 's', typeName = 'x' }",
         "NumericSolver objects can not be defined inside a shared block"},
        {"PhysicalMethod{ id = 'p', typeName = 'x' }", "Missing physical method type field. Expecting a string."},
        {"NodeFunction{ id = 'f', parameters = {}, method = print }\n"
         "CellFunction{ id = 'f', parameters = {}, method = print }",
         "All cell function id values must be unique (f)"},
        {"CellFunction{ id = 'c', parameters = { { src = 'T', interpType = 'NN', interpParam = 3 },\n"
         "  { src = 'T', interpType = 'mls', interpParam = 2.5 } }, method = print, type = 'x' }\n"
         "NodeFunction{ id = 'n', parameters = { { src = 'T', interpType = 'any' } }, method = print }\n"
         "return Orva.UserFunctionList[1].type, Orva.UserFunctionList[2].type, #Orva.SharedCode",
         "cell,node,2"},
        {"CellFunction{ id = 'c', parameters = { { src = 'T', interpType = 'nn', interpParam = 2.5 } }, "
         "method = print }",
         "Invalid 'parameters' field entry 1 for CellFunction: c. Interpolation parameter is not valid."},
        {"CellFunction{ id = 'c', parameters = { { src = 'T', interpType = 'near' } }, method = print }",
         "Invalid 'parameters' field entry 1 for CellFunction: c. Unknown interpolation type."},
        {"NodeFunction{ id = 'f', parameters = {} }",
         "Missing function definition for NodeFunction: f. Fields method or typeName + methodName should be present."},
        {"NodeFunction{ id = 'f', parameters = { 3 }, method = print }",
         "Invalid 'parameters' field entry 1 for NodeFunction: f. Expecting a table."},
        {"ProbeData = function(d) PluginData(d, 'ProbeData') end\nProbeData{ id = 'p', typeName = 'y' }",
         "Invalid field for object 'p'. A PluginData (ProbeData) object can not have a field named 'typeName'."},
        {"BoundaryCondition{ id = 'b', type = 't', mesh = 'm' }",
         "Boundary condition 'b' references an unknown mesh ('m')."},
        {"Mesh{ id = 'm', typeName = 'x' }\nBoundaryCondition{ id = 'b', type = 't', mesh = 'm', properties = {} }",
         "Boundary condition 'b' does not define any properties."},
        {"Mesh{ id = 'm', typeName = 'x' }\nBoundaryCondition{ id = 'b', type = 't', mesh = 'm',\n"
         "  properties = { { id = 'p' } }, nodeValues = {}, cellValues = {} }",
         "Boundary condition 'b' must specify one of the following tables: 'nodeValues', 'cellValues', 'edgeValues' "
         "or 'faceValues'"},
        {"Mesh{ id = 'm', typeName = 'x' }\nBoundaryCondition{ id = 'b', type = 't', mesh = 'm',\n"
         "  properties = { { id = 'p' } } }",
         "Boundary condition 'b' must specify one of the following tables"},
        {"Mesh{ id = 'm', typeName = 'x' }\nBoundaryCondition{ id = 'b', type = 't', mesh = 'm',\n"
         "  properties = { { id = 'p', tag = true } }, nodeValues = {} }\nreturn Orva.BoundaryConditionsList[1]."
         "properties[1].tag, logged[1]",
         ",warning: Boundary condition 'b', property 'p', tag will be ignored since the (bc type, property id) pair "
         "was not found on the defBCTagValues configuration option table."},
        {"Mesh{ id = 'm', typeName = 'x' }\nContactBoundaryCondition{ id = 'c', type = 't', mesh = 'm', global = true,\n"
         "  properties = { { id = 'k' } }, materialList = { 1 }, propertyValues = { 1 }, nodeValues = { 1, 2, 3 } }\n"
         "return #Orva.ContactBoundaryConditionsList",
         "1"},
        {"Mesh{ id = 'm', typeName = 'x' }\nContactBoundaryCondition{ id = 'c', type = 't', mesh = 'm',\n"
         "  properties = { { id = 'k' } }, materialList = { 1 }, propertyValues = { 1 }, nodeValues = { 1, 2, 3 } }",
         "Local contact boundary condition 'c' must specify an even number of entries in its values table"},
        {"Mesh{ id = 'm', typeName = 'x' }\nContactBoundaryCondition{ id = 'c', type = 't', mesh = 'm',\n"
         "  properties = { { id = 'id' } }, materialList = {}, propertyValues = {}, nodeValues = {} }",
         "Contact boundary condition c can not have a property named \"id\"."},
        {"Mesh{ id = 'm', typeName = 'x' }\nDiscontinuitySet{ id = 'd', mesh = 'm', discontinuityData = {\n"
         "  { id = 'a', polyline = { 1 } }, { id = 'b', edgeList = { 1 } } } }",
         "All discontinuity entries from set 'd' must share the same type of geometric data."},
        {"Mesh{ id = 'm', typeName = 'x' }\nDiscontinuitySet{ id = 'd', mesh = 'm', discontinuityData = {\n"
         "  { id = 'a', polyline = { 1 }, edgeList = { 1 } } } }",
         "Discontinuity entry 'a' from set 'd' must specify exactly one of the following tables: 'polyline', "
         "'surfaceData', 'edgeList' or 'faceList'"},
        {"Mesh{ id = 'm', typeName = 'x' }\nDiscontinuitySet{ id = 'd', mesh = 'm', index = 'i', "
         "discontinuityData = {} }",
         "Discontinuity set 'd' references an unknown spatial index ('i')."},
        {"MonitorRule{ id = 'r', nodeData = {} }",
         "Monitor rule 'r' defines at least one of the following fields nodeData, cellData or gaussData without "
         "defining the mesh name."},
        {"MonitorRule{ id = 'r', gaussEvalSet = {} }",
         "Monitor rule 'r' defines gaussEvalSet without defining the gaussData field."},
        {"Mesh{ id = 'm', typeName = 'x' }\nMonitorRule{ id = 'r', mesh = 'm', nodeData = {}, "
         "nodeEvalSet = { points = 3 } }",
         "Unexpected type in Monitor rule 'r'. The nodeEvalSet.points field should be a table."},
        {"Simulation{ name = 's', options = { a = 1 }, constants = { b = 2 } }\n"
         "return options.a, constants.b, Orva.SimulationInfo.name, #Orva.SaveRuleList",
         "1,2,s,0"},
        {"Simulation{ name = 's' }\nSimulation{ name = 't' }", "Simulation should be called only once."},
        {"Simulation{ name = 's', options = 3 }",
         "Invalid 'options' simulation field. When present this field should contain a table."},
        // numeric system options: finite, and counts integers within int
        {"Simulation{ name = 's', options = { maxThreads = 2^31 } }",
         "Invalid value 2147483648 for simulation option maxThreads. Expecting an integer."},
        {"Simulation{ name = 's', options = { maxThreads = 0/0 } }", "for simulation option maxThreads. Expecting an integer."},
        {"Simulation{ name = 's', options = { defNumTasks = 2.5 } }",
         "Invalid value 2.5 for simulation option defNumTasks. Expecting an integer."},
        {"Simulation{ name = 's', options = { maxThreads = true } }",
         "Invalid value true for simulation option maxThreads. Expecting an integer."},
        {"Simulation{ name = 's', options = { defCtoNGradTol = 1/0 } }",
         "Invalid value inf for simulation option defCtoNGradTol. Expecting a finite number."},
        {"Simulation{ name = 's', options = { maxThreads = -2, defNumTasks = -2^31, defCtoNGradTol = 1e-9 } }\n"
         "return options.maxThreads, options.defNumTasks, options.defCtoNGradTol",
         "-2,-2147483648,1e-09"},
        {"SharedCodeEnd()", "A shared code block end found without a matching open block."},
        {"SharedCodeBegin()\nSharedCodeBegin()", "Shared code blocks can not be nested."},
        {"Orva = nil\nSharedCodeBegin()",
         "Shared code block begin can not be called inside the orchestration script."},
        {"Orva = nil\nSharedCodeEnd()", "Shared code block end can not be called inside the orchestration script."},
        {"SharedCodeBegin({}, 'xx')", "invalid shared code origin: xx"},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh load: many define the same mesh 'm', Simulation may be called
        // only once, and some cases set Orva to nil.
        prepare();
        const std::string result = run(c.code);
        // An error only has to contain the expected text, since Lua adds the position and the text
        // may be just a part of the message. Results must match in full. A snippet that should
        // fail but runs through lands in the second branch and fails there, as its results differ
        // from the message.
        if (result.rfind("error: ", 0) == 0)
            EXPECT_NE(result.find(c.result), std::string::npos) << c.code << "\n" << result;
        else
            EXPECT_EQ(result, c.result) << c.code;
    }
}

TEST_F(SectionTest, ErrorsNameTheSectionScript)
{
    // The position names the script that holds the failing check. A wrong id type is caught by the
    // common helpers and a wrong stateVars type by the model-data script, and neither error points
    // into the model text.
    EXPECT_EQ(run("StateVar{ id = 3 }").rfind("error: [string \"commonLoaderUtils.lua\"]:", 0), 0u);
    EXPECT_EQ(run("Mesh{ id = 'm', typeName = 'x', stateVars = 3 }").rfind("error: [string \"modelDataLoader.lua\"]:", 0),
              0u);
}

TEST_F(SectionTest, SharedBlocksRecordTheModelLines)
{
    // The expected records hold line numbers of this text, so a line added or removed above a
    // recorded call changes them. Each record is the file, the first line and, for a
    // SharedCodeBegin block only, the last line.
    const std::string records =
        "NodeFunction{ id = 'f', parameters = {},\n"            // line 1
        "  method = function() end }\n"                           // line 2
        "SharedCodeBegin()\n"                                     // line 3
        "x = 1\n"                                                 // line 4
        "SharedCodeEnd()\n"                                       // line 5
        "ProbeData = function(d) PluginData(d, 'ProbeData') end\n"  // line 6
        "ProbeData{ id = 'p',\n"                                  // line 7
        "  g = function() end }\n"                                // line 8
        "PluginData{ id = 'q', h = print }\n"                     // line 9
        "PluginData{ id = 'r', v = 1 }\n"                         // line 10: no function, no block
        "local out = {}\n"
        "for _, r in ipairs(Orva.SharedCode) do out[#out + 1] = r[1] .. ':' .. r[2] .. ':' .. tostring(r[3]) end\n"
        "return table.concat(out, ' '), table.concat(parsed, ' ')";
    EXPECT_EQ(run(QString::fromStdString(records)),
              "model.lua:1:nil model.lua:3:5 model.lua:7:nil model.lua:9:nil,UserFunction PluginData PluginData "
              "PluginData");
}

}  // namespace

namespace {

// A worker state: the replacement section functions, then the shared code.
TEST(WorkerStateTest, SharedCodeCollectsTheFunctions)
{
    QCoreApplication app(testArgc, testArgv);
    OvPath paths;
    OvSimulationLoader loader(&paths);
    AutoLuaEnv env;
    loader.setupDofile(env, false);
    QString error;
    ASSERT_TRUE(env.runScriptStr(QString(bindings), QString(), "bindings", error)) << error.toStdString();
    // None of the helper scripts is run here first, so the last value checked below, the type of
    // equal, shows that this script brings in the helpers it needs.
    ASSERT_TRUE(env.runRsrcScript(":/Orva/sharedBlocksLoader.lua", QString(), error)) << error.toStdString();
    // Covers what a worker must keep and drop: user functions, a plugin object with a function
    // next to plain data, one without any function, a block that defines a global helper, a
    // function that relies on that helper, and an object made through an alias.
    const QString sharedCode = "NodeFunction{ id = 'f', method = function(x) return 2 * x end }\n"
                               "PluginData{ id = 'p', typeName = 'x', g = function() return 1 end, v = 3 }\n"
                               "PluginData{ id = 'q', v = 1 }\n"
                               "SharedCodeBegin()\nfunction helper() return 5 end\nSharedCodeEnd()\n"
                               "CellFunction{ id = 'c', method = function() return helper() end }\n"
                               "AlphaData({ id = 'd', h = function() return 7 end }, 'AlphaData')\n";
    // The shared code calls AlphaData, so the alias has to exist before that code runs.
    ASSERT_TRUE(env.runScriptStr("AlphaData = function(def) return PluginData(def, 'AlphaData') end", QString(),
                                 "alias", error));
    ASSERT_TRUE(env.runScriptStr(sharedCode, QString(), "shared", error)) << error.toStdString();
    env.setTop(0);
    // User functions are stored as {id, function} and plugin objects as {id, type name,
    // functions}. The calls prove that the stored functions work: f(3) gives 6, c gives 5 through
    // helper(), g gives 1 and h gives 7. Only two plugin objects are kept, because 'q' has no
    // function, and the plain value v of 'p' is left out. The alias passes its own name, so the
    // second object has the type AlphaData.
    ASSERT_TRUE(env.runScriptStr(QString("local u, p = OrvaUserFunctions, OrvaPluginData\n"
                                         "return #u, u[1][1], u[1][2](3), u[2][1], u[2][2](), #p, p[1][1], p[1][2],"
                                         " p[1][3].g(), p[1][3].v == nil, p[2][2], p[2][3].h(),"
                                         " type(equal) == 'function'"),
                                 QString(), "check", error))
        << error.toStdString();
    QStringList results;
    for (int i = 1; i <= env.top(); ++i)
        results << env.toVariant(LuaEnv::KeepOnStack, i).toString();
    EXPECT_EQ(results.join(',').toStdString(), "2,f,6,c,5,2,p,PluginData,1,true,AlphaData,7,true");
    // A user function that comes without a Lua method stops the worker's script, and the error
    // gives its id.
    EXPECT_FALSE(env.runScriptStr(QString("NodeFunction{ id = 'n' }"), QString(), "shared", error));
    EXPECT_NE(error.indexOf("user function n has no Lua method"), -1) << error.toStdString();
}

}  // namespace

namespace {

// Files named like system scripts in the working directory never replace them.
TEST(SystemScriptTest, PlantedFilesNeverRun)
{
    QCoreApplication app(testArgc, testArgv);
    QTemporaryDir dir;
    for (const char* name : {"trUtils.lua", "logUtils.lua", "compare.lua", "commonLoaderUtils.lua",
                             "sharedBlocksLoader.lua"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed and its text written out when it leaves scope at the end of each
        // round, so all files are complete before any script is looked up.
        file.write("error('planted file ran')\n");
    }
    const QString previous = QDir::currentPath();
    // The working directory belongs to the whole process, so it must be put back at the end. From
    // here on the checks are EXPECT and not ASSERT: a failing ASSERT would return at once and
    // leave the other tests in the temporary folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    OvPath paths;
    OvSimulationLoader loader(&paths);
    AutoLuaEnv env;
    loader.setupDofile(env, false);
    QString error;
    EXPECT_TRUE(env.runScriptStr(QString(bindings), QString(), "bindings", error));
    // Each script is asked for by its resource path, and the scripts it loads in turn must come
    // from the resources too. If any of them were taken from the working directory, the planted
    // error would make the run fail.
    for (const char* script : {":/Orva/trUtils.lua", ":/Orva/commonLoaderUtils.lua", ":/Orva/sharedBlocksLoader.lua"})
        EXPECT_TRUE(env.runRsrcScript(script, QString(), error)) << script << ": " << error.toStdString();
    // A model's own dofile still finds its files in the working directory first.
    EXPECT_FALSE(env.runScriptStr(QString("dofile('compare.lua')"), QString(), "model.lua", error));
    // The planted text in the error also shows that the files could be found from here, so the
    // successes above are not due to files that were never in reach.
    EXPECT_NE(error.indexOf("planted file ran"), -1) << error.toStdString();
    // This has to come before the temporary folder is removed at the end of the test, since
    // Windows does not delete a folder that is a process's working directory.
    QDir::setCurrent(previous);
}

}  // namespace
