/*
 * Checks how a plugin's Lua information file becomes an OvPluginInfo, and how a bad file is
 * refused. Each fixture test writes a script to a temporary p.lua, parses it, then compares both
 * the returned object and the captured log lines. The log is part of the contract: a refused file
 * gives a null result and one error line. Captured lines pile up within a test, so a test that
 * reads several files clears them before counting.
 */
#include "OvPluginTestSupport.h"

#include "plugin/OvPluginInfo.h"

#include <memory>

namespace {

class OvPluginInfoTest : public OvPluginLogTest
{
protected:
    // Rewrites the same p.lua on each call, so a test can parse several scripts in turn. The
    // library path is just a string here; no p.so is written.
    std::unique_ptr<OvPluginInfo> read(const QString& text)
    {
        folder.write("p.lua", text);
        return std::unique_ptr<OvPluginInfo>(OvPluginInfo::instance(folder.file("p.lua"), "/lib/p.so", logger));
    }
    QString errorFor(const char* message) const { return QString("[Error] ") + message; }

    OvLogCategory logger{"orva.pluginInfo.test"};
    PluginFolder folder;
};

}  // namespace

TEST_F(OvPluginInfoTest, SingleCategory)
{
    // A single category given as a string goes with a flat list of types. The dependencies are
    // deliberately a string, not a table: the file is still accepted and the list comes out empty.
    auto info = read("pluginName = 'OrvaMesh'\npluginCategory = 'Mesh'\nobjectTypes = {'elem', 'grid'}\n"
                     "pluginVersion = '1.2'\npluginDependencies = 'notATable'\npluginRsrc = ':/r/s.lua'\n"
                     "checkAttributesFunction = 'Check'\ncheckPluginDataFunction = 'CheckData'\n"
                     "pluginDataAliases = {'MeshData'}\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name(), "OrvaMesh");
    EXPECT_EQ(info->path(), "/lib/p.so");
    EXPECT_EQ(info->version(), "1.2");
    EXPECT_EQ(info->categoryList(), QStringList({"Mesh"}));
    EXPECT_EQ(info->typeList(0), QStringList({"elem", "grid"}));
    EXPECT_TRUE(info->dependencies().isEmpty());
    EXPECT_EQ(info->pluginLuaRsrc(), ":/r/s.lua");
    EXPECT_EQ(info->checkAttributesFunction(), "Check");
    EXPECT_EQ(info->pluginDataCheckFunction(), "CheckData");
    EXPECT_EQ(info->pluginDataAliases(), QStringList({"MeshData"}));
    EXPECT_EQ(info->categoryIndex("Mesh"), 0);
    // Category lookup is case-sensitive, and a miss gives -1, not an error.
    EXPECT_EQ(info->categoryIndex("mesh"), -1);
    EXPECT_EQ(info->typeIndex(0, "grid"), 1);
    EXPECT_EQ(info->typeIndex(0, "x"), -1);
    EXPECT_EQ(info->typeName(0, 1), "OrvaMesh.grid");
    EXPECT_EQ(info->pluginLuaTableName(), "OrvaMeshPlugin");
    // Comparing the whole log also proves that the ignored dependency string produced neither a
    // dependency line nor an error.
    EXPECT_EQ(logged(), QStringList({"Plugin name    : OrvaMesh", "Plugin category: Mesh", "Plugin types   : {elem, grid}"}));
}

TEST_F(OvPluginInfoTest, SeveralCategoriesDependenciesAndAttributes)
{
    // With a table of categories, objectTypes holds one inner table per category, matched by
    // position: Physics gets {a, b} and Mesh, at index 1, gets {c}.
    auto info = read("pluginName = 'P'\npluginCategory = {'Physics', 'Mesh'}\nobjectTypes = {{'a', 'b'}, {'c'}}\n"
                     "pluginDependencies = {'x', 'y'}\n"
                     "pluginAttributes = {constants = {materialModels = {elastic = 1}}, list = {1, 2}, "
                     "f = function() end}\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->categoryStr(), "Physics, Mesh");
    EXPECT_EQ(info->typeList(1), QStringList({"c"}));
    EXPECT_EQ(info->dependencies(), QStringList({"x", "y"}));
    EXPECT_EQ(info->attributes().value("constants").toMap().value("materialModels").toMap().value("elastic").toInt(), 1);
    // Keyed tables arrive as maps and sequences as lists, with their numbers as doubles. The
    // function entry below has no variant form and is dropped without failing the file.
    EXPECT_EQ(info->attributes().value("list").toList(), QVariantList({1.0, 2.0}));
    EXPECT_FALSE(info->attributes().value("f").isValid());
    EXPECT_TRUE(hasLine("Plugin types   : {{a, b}, {c}}"));
    EXPECT_TRUE(hasLine("Plugin dependencies : {x, y}"));

    // A number is taken as its text.
    info = read("pluginName = 'N'\npluginCategory = 5\nobjectTypes = {'t'}\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->categoryList(), QStringList({"5"}));
}

TEST_F(OvPluginInfoTest, RejectedFiles)
{
    // Each script breaks one rule, and %1 stands for the file path. The shape of objectTypes
    // depends on that of pluginCategory: {'a'} suits the string 'Mesh', but with the table
    // {'Mesh'} the sizes agree at 1 and the entry 'a' is still refused because it is not a table.
    const QList<QPair<QString, const char*>> cases{
        {"pluginCategory = 'Mesh'\nobjectTypes = {'a'}", "Undefined plugin name while reading [%1]."},
        {"pluginName = ''\npluginCategory = 'Mesh'\nobjectTypes = {'a'}", "Undefined plugin name while reading [%1]."},
        {"pluginName = 'P'\nobjectTypes = {'a'}", "Undefined plugin category while reading [%1]."},
        {"pluginName = 'P'\npluginCategory = {}\nobjectTypes = {'a'}", "Invalid plugin category list while reading [%1]."},
        {"pluginName = 'P'\npluginCategory = {'Mesh', ''}\nobjectTypes = {{'a'}, {'b'}}",
         "Invalid plugin category while reading [%1]."},
        {"pluginName = 'P'\npluginCategory = 'Mesh'\nobjectTypes = 'a'", "Undefined object types table while reading [%1]."},
        {"pluginName = 'P'\npluginCategory = {'Mesh', 'Physics'}\nobjectTypes = {{'a'}}",
         "Object types table should have the same size as the category table while reading [%1]."},
        {"pluginName = 'P'\npluginCategory = {'Mesh'}\nobjectTypes = {'a'}", "Invalid object types table while reading [%1]."},
        {"pluginName = 'P'\npluginCategory = 'Mesh'\nobjectTypes = {}",
         "Object types table must contain at least one entry for each category while reading [%1]."},
        {"pluginName = 'P'\npluginCategory = {'Mesh', 'Physics'}\nobjectTypes = {{'a'}, {}}",
         "Object types table must contain at least one entry for each category while reading [%1]."},
    };
    for (const auto& c : cases) {
        lines.clear();
        EXPECT_FALSE(read(c.first)) << c.first.toStdString();
        // Exact equality means that a refused file logs its error alone, without the plugin name
        // and category lines of an accepted one.
        EXPECT_EQ(logged(), QStringList({QString("[Error] ") + QString(c.second).arg(folder.file("p.lua"))}))
            << c.first.toStdString();
    }
}

TEST_F(OvPluginInfoTest, BrokenScriptsFailWithTheirMessage)
{
    EXPECT_FALSE(read("pluginName = 'P'\nthis is not Lua"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("[Error] ") && lines[0].contains("p.lua")) << lines[0].toStdString();

    // A strict-globals guard raises on the first missing key read afterwards.
    lines.clear();
    // The guard is installed last, after the three required globals are set, so those reads
    // succeed and the optional pluginVersion is the first to raise. The Lua error must end as a
    // null result and a log line, not escape to the caller.
    EXPECT_FALSE(read("pluginName = 'P'\npluginCategory = 'Mesh'\nobjectTypes = {'a'}\n"
                      "setmetatable(_G, {__index = function(t, k) error('undefined global ' .. k) end})"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("undefined global pluginVersion")) << lines[0].toStdString();

    lines.clear();
    // Here the length operator itself returns a string, so taking the size of objectTypes must
    // fail cleanly as well. Just the error prefix is checked, leaving the wording free.
    EXPECT_FALSE(read("pluginName = 'P'\npluginCategory = {'Mesh'}\n"
                      "objectTypes = setmetatable({}, {__len = function() return 'x' end})"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("[Error] ")) << lines[0].toStdString();
}

TEST(OvPluginInfoStaticTest, SplitTypeName)
{
    // Each row is input, plugin, type. The split is at the first dot, so "a.b.c" gives "a" and
    // "b.c"; without a dot the whole text is the plugin.
    const QList<QStringList> cases{{"a.b.c", "a", "b.c"}, {"a", "a", ""}, {".b", "", "b"}, {"", "", ""}};
    for (const QStringList& c : cases) {
        // Both outputs start as "x" so that a call leaving one unassigned is caught: "a" must
        // reset the type to empty.
        QString plugin = "x", type = "x";
        OvPluginInfo::splitTypeName(c[0], plugin, type);
        EXPECT_EQ(plugin, c[1]) << c[0].toStdString();
        EXPECT_EQ(type, c[2]) << c[0].toStdString();
    }
}
