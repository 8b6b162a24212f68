#include "OvPluginTestSupport.h"

#include "plugin/OvCoreLibVersion.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginLoader.h"
#include "plugin/OvPluginObject.h"
#include "plugin/OvPluginObjectFactory.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuakitVersion.h>
#include <qtaux/QtauxVersion.h>
#include <unit/UnitLibVersion.h>

#include <memory>

namespace {

// Information file of a fixture plugin.
QString info(const QString& name, const QString& categories, const QString& types, const QString& extra = QString())
{
    return QString("pluginName = '%1'\npluginCategory = %2\nobjectTypes = %3\n%4\n").arg(name, categories, types, extra);
}

const QString alphaInfo = info("fixtureAlpha", "{'Physics', 'Mesh'}", "{{'a', 'b', 'none1'}, {'m'}}",
                               "pluginRsrc = ':/orvaFixture/checks.lua'\ncheckAttributesFunction = 'CheckFixture'\n"
                               "checkPluginDataFunction = 'CheckFixtureData'\npluginDataAliases = {'AlphaData'}");

class Collector
{
public:
    ~Collector() { qDeleteAll(objects); }
    void add(OvPluginObject* object) { objects << object; }
    QList<OvPluginObject*> objects;
};

// Expects objects of a class no fixture plugin creates.
class OtherObject : public OvPluginObject
{
public:
    using OvPluginObject::OvPluginObject;
};
class OtherOwner
{
public:
    void add(OtherObject*) {}
};

class OvPluginLoaderTest : public OvPluginLogTest
{
protected:
    void SetUp() override
    {
        OvPluginLogTest::SetUp();
        lua.setRsrcPath({":/"});
        QString error;
        ASSERT_TRUE(lua.runScriptStr(QString("Orva = {}"), QString(), error)) << error.toStdString();
        orva = lua.getGlobal("Orva").value<LuaTable>();
    }
    void TearDown() override
    {
        orva = LuaTable();
        OvPluginLogTest::TearDown();
    }

    // A loader over the folders with the system's libraries registered.
    std::unique_ptr<OvPluginLoader> loader(const QStringList& folders)
    {
        auto result = std::make_unique<OvPluginLoader>(folders);
        QString error;
        EXPECT_TRUE(result->checkAndStoreLibVersion(LuakitVersionInfo(), {}, error)) << error.toStdString();
        EXPECT_TRUE(result->checkAndStoreLibVersion(QtauxVersionInfo(), {}, error)) << error.toStdString();
        EXPECT_TRUE(result->checkAndStoreLibVersion(UnitLibVersionInfo(), UnitLibRevisionDependencies(), error))
            << error.toStdString();
        EXPECT_TRUE(result->checkAndStoreLibVersion(OvCoreLibVersionInfo(), OvCoreLibRevisionDependencies(), error))
            << error.toStdString();
        EXPECT_TRUE(result->loadPluginList());
        lines.clear();
        return result;
    }
    // Runs a chunk that returns one table.
    LuaTable table(const char* chunk)
    {
        QString error;
        EXPECT_TRUE(lua.runScriptStr(QString("return ") + chunk, QString(), error)) << error.toStdString();
        return lua.toVariant(LuaEnv::PopAndReference, -1).value<LuaTable>();
    }

    AutoLuaEnv lua;
    LuaTable orva;
};

}  // namespace

TEST_F(OvPluginLoaderTest, CatalogueOfFolders)
{
    PluginFolder first, second;
    first.addPlugin("fixtureAlpha", alphaInfo);
    first.addPlugin("fixtureBeta", info("fixtureBeta", "'Physics'", "{'x'}", "pluginDataAliases = {'Shared'}"));
    first.addLibrary("fixtureNotPlugin");               // no information file
    first.write("orphan.lua", "pluginName = 'orphan'");  // no library: never read
    first.write("fixtureAlpha.so.1", "");                // not a plugin name
    second.addPlugin("fixtureAlpha", info("fixtureAlpha", "'Mesh'", "{'m'}", "pluginDataAliases = {'Shared'}"));
    const QString missing = first.file("missing");

    OvPluginLoader loader({first.path(), missing, second.path()});
    EXPECT_TRUE(loader.loadPluginList());
    const QStringList log = logged();
    EXPECT_TRUE(log.contains(QString("Looking for plugins in [%1]...").arg(first.path())));
    EXPECT_TRUE(log.contains("  Plugin found [fixtureAlpha.so].  Loading information data..."));
    EXPECT_TRUE(log.contains("    Physics, Mesh plugin 'fixtureAlpha' succesfully registered"));
    EXPECT_TRUE(log.contains("  [Warning] Shared library [fixtureNotPlugin.so] does not have a matching "
                             "[fixtureNotPlugin.lua] information file."));
    EXPECT_TRUE(log.contains(QString("  [Warning] Search directory was not found [%1]").arg(missing)));
    EXPECT_FALSE(log.join('\n').contains("orphan"));
    EXPECT_FALSE(log.join('\n').contains(".so.1"));

    // The last one found wins, with three warnings; the aliases of the
    // discarded record are gone, and Shared changes owner with three more.
    const int duplicate = log.indexOf("    [Warning] Duplicate plugin name 'fixtureAlpha' found.");
    ASSERT_GE(duplicate, 0) << log.join('\n').toStdString();
    EXPECT_EQ(log[duplicate + 1],
              QString("    [Warning] This plugin was already implemented by [%1].").arg(first.file("fixtureAlpha.so")));
    EXPECT_EQ(log[duplicate + 2], "    [Warning] The old plugin will be discarded and replaced by [fixtureAlpha.so].");
    EXPECT_EQ(log[duplicate + 3], "    [Warning] Duplicate plugin data alias 'Shared' found.");
    EXPECT_EQ(log[duplicate + 4],
              QString("    [Warning] This alias was already registered by [%1].").arg(first.file("fixtureBeta.so")));
    EXPECT_EQ(log[duplicate + 5], "    [Warning] The old alias will be discarded and replaced by [fixtureAlpha.so].");

    EXPECT_EQ(loader.pluginMap().keys(), QStringList({"fixtureAlpha", "fixtureBeta"}));
    EXPECT_EQ(loader.pluginInfo("fixtureAlpha")->path(), second.file("fixtureAlpha.so"));
    EXPECT_EQ(loader.pluginDataAliasMap().keys(), QStringList({"Shared"}));
    EXPECT_EQ(loader.pluginDataAliasMap().value("Shared"), loader.pluginInfo("fixtureAlpha"));
    EXPECT_TRUE(loader.hasCategory("Physics"));
    EXPECT_FALSE(loader.hasCategory("physics"));
    EXPECT_EQ(loader.pluginListByCategory("Mesh"), QList<OvPluginInfo*>({loader.pluginInfo("fixtureAlpha")}));

    lines.clear();
    LuaTable data = table("{}");
    EXPECT_FALSE(loader.checkPluginDataAttributes(orva, "AlphaData", data));
    EXPECT_EQ(logged(), QStringList({"[Error] Unknown plugin data type 'AlphaData'."}));

    OvPluginLoader empty({missing});
    EXPECT_FALSE(empty.loadPluginList());
}

TEST_F(OvPluginLoaderTest, DependenciesLoadFirstAndOnce)
{
    PluginFolder folder;
    folder.addPlugin("fixtureAlpha", alphaInfo);
    folder.addPlugin("fixtureBeta", info("fixtureBeta", "'Physics'", "{'x'}", "pluginDependencies = {'fixtureAlpha'}"));
    auto plugins = loader({folder.path()});
    OvPluginObjectFactory* factory = plugins->objectFactory("fixtureBeta", "Physics", "x");
    ASSERT_TRUE(factory);
    EXPECT_EQ(logged(), QStringList({"Dependent plugin 'fixtureAlpha' was succesfully loaded.",
                                     "Physics plugin 'fixtureBeta' was succesfully loaded."}));
    EXPECT_EQ(factory->versionInfo().value(5), "plugins/test/fixtureBeta");
    lines.clear();
    EXPECT_EQ(plugins->objectFactory("fixtureBeta", "Physics", QString()), factory);
    EXPECT_TRUE(lines.isEmpty());

    plugins->printPluginVersionInfo(plugins->logger(), true);
    EXPECT_EQ(logged(),
              QStringList({"fixtureAlpha              - Version: 2.1.0    (Jan-01-2024).  Revision: 101-4121 "
                           "(Jan-01-2024 00:00:00).",
                           "    orvaCoreLib: 4121",
                           "fixtureBeta               - Version: 2.1.0    (Jan-01-2024).  Revision: 202-4121 "
                           "(Jan-01-2024 00:00:00).",
                           "    orvaCoreLib: 4121, plugins/test/fixtureAlpha: 101"}));
}

TEST_F(OvPluginLoaderTest, LoadFailures)
{
    PluginFolder folder;
    folder.addPlugin("fixtureAlpha", alphaInfo);
    folder.addPlugin("fixtureWrongRevision", info("fixtureWrongRevision", "'Physics'", "{'x'}"));
    folder.addPlugin("fixtureGhostDependency", info("fixtureGhostDependency", "'Physics'", "{'x'}"));
    folder.addPlugin("fixtureNotFactory", info("fixtureNotFactory", "'Physics'", "{'x'}"));
    folder.addPlugin("fixtureNotPlugin", info("fixtureNotPlugin", "'Physics'", "{'x'}"));
    folder.addPlugin("fixtureBeta", info("fixtureBeta", "'Physics'", "{'x'}", "pluginDependencies = {'ghost'}"));
    auto plugins = loader({folder.path()});

    const QList<QPair<QString, QString>> cases{
        {"fixtureWrongRevision",
         "[Error] Invalid Orva / plugin environment to load plugin 'fixtureWrongRevision':\nDependency error while "
         "loading library 'plugins/test/fixtureWrongRevision'. Required: 'orvaCoreLib', revision '9999'. Found: '4121'"},
        {"fixtureGhostDependency",
         "[Error] Invalid Orva / plugin environment to load plugin 'fixtureGhostDependency':\nDependency error while "
         "loading library 'plugins/test/fixtureGhostDependency'. Required: 'plugins/test/ghost', revision '1'. Found: ''"},
        {"fixtureNotFactory", "[Error] Invalid object type returned by plugin 'fixtureNotFactory'."},
        {"fixtureBeta", "[Error] Error loading unknown plugin 'ghost'."},
        {"ghost", "[Error] Error loading unknown plugin 'ghost'."},
    };
    for (const auto& c : cases) {
        lines.clear();
        EXPECT_FALSE(plugins->objectFactory(c.first, QString(), QString())) << c.first.toStdString();
        EXPECT_EQ(logged(), QStringList({c.second})) << c.first.toStdString();
    }
    lines.clear();
    EXPECT_FALSE(plugins->objectFactory("fixtureNotPlugin", QString(), QString()));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QString("[Error] Error loading plugin [%1]: ").arg(folder.file("fixtureNotPlugin.so"))))
        << lines[0].toStdString();

    lines.clear();
    EXPECT_FALSE(plugins->objectFactory("fixtureAlpha", "Process", QString()));
    EXPECT_FALSE(plugins->objectFactory("fixtureAlpha", "Physics", "c"));
    EXPECT_EQ(logged(), QStringList({"[Error] Category type mismatch while trying to load plugin 'fixtureAlpha'.\n"
                                     "The plugin does not implement the requested category (Process).",
                                     "[Error] Plugin 'fixtureAlpha' has no type 'c' in category 'Physics'; its "
                                     "types: 'a', 'b', 'none1'."}));
}

TEST_F(OvPluginLoaderTest, CyclesFailInsteadOfRecursingForever)
{
    PluginFolder folder;
    folder.addPlugin("fixtureAlpha", info("fixtureAlpha", "'Physics'", "{'a'}",
                                          "pluginDependencies = {'fixtureBeta'}\npluginRsrc = 'orvaFixture/checks.lua'"));
    folder.addPlugin("fixtureBeta", info("fixtureBeta", "'Physics'", "{'x'}",
                                         "pluginDependencies = {'fixtureAlpha'}\npluginRsrc = 'orvaFixture/checks.lua'"));
    auto plugins = loader({folder.path()});
    EXPECT_FALSE(plugins->objectFactory("fixtureAlpha", "Physics", "a"));
    EXPECT_EQ(logged(), QStringList({"[Error] Circular plugin dependency found while loading plugin 'fixtureAlpha'."}));
    lines.clear();
    EXPECT_FALSE(plugins->loadPluginRsrcs(orva, plugins->pluginInfo("fixtureAlpha")));
    EXPECT_EQ(logged(), QStringList({"[Error] Circular plugin dependency found while loading plugin 'fixtureAlpha'."}));
}

TEST_F(OvPluginLoaderTest, ObjectsByTypeName)
{
    PluginFolder folder;
    folder.addPlugin("fixtureAlpha", alphaInfo);
    auto plugins = loader({folder.path()});
    const auto create = [&](const QString& typeName, const QString& category) {
        return std::unique_ptr<OvPluginObject>(
            plugins->instancePluginObject("obj", typeName, "d", nullptr, category));
    };
    auto mesh = create("fixtureAlpha", "Mesh");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->pluginTypeName(), "fixtureAlpha.m");
    lines.clear();
    EXPECT_TRUE(create("fixtureAlpha.b", "Physics"));
    EXPECT_FALSE(create("fixtureAlpha", "Physics"));
    EXPECT_FALSE(create("fixtureAlpha.none1", "Physics"));
    EXPECT_FALSE(create("ghost.a", "Physics"));
    EXPECT_EQ(logged(), QStringList({"[Fatal] TypeName for Physics 'obj' should be a complete name since plugin\n"
                                     "'fixtureAlpha' exports multiple object types for this category.\n"
                                     "Options are: {a, b, none1}. Bailing out.",
                                     "[Fatal] Unable to create a Physics object of type fixtureAlpha.none1 (unknown "
                                     "type?). Bailing out.",
                                     "[Error] Error loading unknown plugin 'ghost'.",
                                     "[Fatal] Unable to create a Physics object of type ghost.a (missing plugin?). "
                                     "Bailing out."}));
}

TEST_F(OvPluginLoaderTest, ModelFileLists)
{
    PluginFolder folder;
    folder.addPlugin("fixtureAlpha", alphaInfo);
    auto plugins = loader({folder.path()});
    QString error;
    ASSERT_TRUE(lua.runScriptStr(QString("Orva.PhysicalMethodList = {{id = 'p1', typeName = 'fixtureAlpha.a', "
                                         "value = 5}, {id = 'p2', typeName = 'fixtureAlpha.b', description = 'two'}}\n"
                                         "Orva.Empty = {}\nOrva.NotTables = {5}\n"
                                         "Orva.Bad = {{id = 'p3', typeName = 'fixtureAlpha.a', bad = true}}\n"
                                         "Orva.FailLoad = {{id = 'p4', typeName = 'fixtureAlpha.a', failLoad = true}}"),
                                 QString(), error))
        << error.toStdString();

    Collector collector;
    OvPluginLoaderObjMemberAdder<OvPluginObject, Collector> adder(&collector, &Collector::add);
    EXPECT_TRUE(plugins->loadPluginObjectList(orva, nullptr, "Physics", "PhysicalMethodList", true, &adder));
    ASSERT_EQ(collector.objects.size(), 2);
    EXPECT_EQ(collector.objects[1]->description(), "two");
    EXPECT_TRUE(hasLine("loadPrivateData fixtureAlpha.a value=5"));
    EXPECT_EQ(lua.top(), 0);

    // The resource script ran once, into the functions table.
    ASSERT_TRUE(lua.runScriptStr(QString("return type(Orva.fixtureAlphaPlugin.CheckFixture), "
                                         "Orva.fixtureAlphaPlugin.scriptRuns, type(CheckFixture)"),
                                 QString(), error));
    EXPECT_EQ(lua.toVariant(LuaEnv::KeepOnStack, 1).toString(), "function");
    EXPECT_EQ(lua.toVariant(LuaEnv::KeepOnStack, 2).toInt(), 1);
    EXPECT_EQ(lua.toVariant(LuaEnv::KeepOnStack, 3).toString(), "nil");
    lua.setTop(0);

    OvPluginLoaderObjMemberAdder<OtherObject, OtherOwner> refusing(nullptr, &OtherOwner::add);
    lines.clear();
    EXPECT_TRUE(plugins->loadPluginObjectList(orva, nullptr, "Physics", "Empty", false, &adder));
    EXPECT_FALSE(plugins->loadPluginObjectList(orva, nullptr, "Physics", "Empty", true, &adder));
    EXPECT_FALSE(plugins->loadPluginObjectList(orva, nullptr, "Physics", "Missing", false, &adder));
    EXPECT_FALSE(plugins->loadPluginObjectList(orva, nullptr, "Physics", "NotTables", false, &adder));
    EXPECT_FALSE(plugins->loadPluginObjectList(orva, nullptr, "Physics", "PhysicalMethodList", false, &refusing));
    EXPECT_FALSE(plugins->loadPluginObjectList(orva, nullptr, "Physics", "FailLoad", false, &adder));
    const QStringList log = logged();
    EXPECT_EQ(log.filter("Bailing out."),
              QStringList({"[Fatal] Missing Physics information on the simulation definition. Bailing out.",
                           "[Fatal] Missing Physics list while loading the simulation definition. Bailing out.",
                           "[Fatal] Invalid entry in NotTables. Bailing out.",
                           "[Fatal] Error converting Physics object 'p1' to the correct type. Bailing out.",
                           "[Fatal] Error loading data for Physics 'p4'. Bailing out."}));

    lines.clear();
    EXPECT_FALSE(plugins->loadPluginObjectList(orva, nullptr, "Physics", "Bad", false, &adder));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("[Error] ") && lines[0].contains("bad definition of p3")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "[Fatal] Error checking data for Physics 'p3'. Bailing out.\n");
    EXPECT_EQ(collector.objects.size(), 2);
    EXPECT_EQ(lua.top(), 0);
}

TEST_F(OvPluginLoaderTest, FunctionsTablesAndPluginData)
{
    PluginFolder folder;
    folder.addPlugin("fixtureAlpha", alphaInfo);
    folder.addPlugin("fixtureBeta", info("fixtureBeta", "'Physics'", "{'x'}",
                                         "pluginRsrc = 'orvaFixture/missing.lua'\npluginDependencies = {'fixtureAlpha'}"));
    auto plugins = loader({folder.path()});
    LuaTable good = table("{}");
    LuaTable bad = table("{bad = true}");
    EXPECT_TRUE(plugins->checkPluginDataAttributes(orva, "AlphaData", good));
    EXPECT_TRUE(hasLine("Plugin 'fixtureAlpha' was succesfully loaded."));
    lines.clear();
    EXPECT_FALSE(plugins->checkPluginDataAttributes(orva, "AlphaData", bad));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("bad plugin data")) << lines[0].toStdString();

    // The dependency's table is prepared first; a missing script fails.
    lines.clear();
    orva.setField("fixtureAlphaPlugin", QVariant());
    EXPECT_FALSE(plugins->loadPluginRsrcs(orva, plugins->pluginInfo("fixtureBeta")));
    EXPECT_TRUE(orva.getField("fixtureAlphaPlugin").userType() == qMetaTypeId<LuaTable>());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("orvaFixture/missing.lua")) << lines[0].toStdString();

    orva.setField("fixtureAlphaPlugin", 5);
    lines.clear();
    EXPECT_FALSE(plugins->loadPluginRsrcs(orva, plugins->pluginInfo("fixtureAlpha")));
    EXPECT_FALSE(plugins->checkObjectAttributes(orva, plugins->pluginInfo("fixtureAlpha"), good));
    EXPECT_EQ(logged(), QStringList({"[Error] Can't create Plugin functions table 'fixtureAlphaPlugin'. Variable "
                                     "already exists.",
                                     "[Error] Plugin functions table fixtureAlphaPlugin not found."}));
}

TEST_F(OvPluginLoaderTest, LibraryRegistration)
{
    OvPluginLoader plugins({});
    QString error;
    EXPECT_FALSE(plugins.checkAndStoreLibVersion(OvCoreLibVersionInfo(), OvCoreLibRevisionDependencies(), error));
    EXPECT_EQ(error, "Dependency error while loading library 'orvaCoreLib'. Required: 'utils/luakit', revision '3871'. "
                     "Found: ''");
    EXPECT_TRUE(plugins.checkAndStoreLibVersion(LuakitVersionInfo(), {}, error));
    EXPECT_FALSE(plugins.checkAndStoreLibVersion(LuakitVersionInfo(), {}, error));
    EXPECT_EQ(error, "Library utils/luakit had already registered its revision (3871 x 3871).");

    OvPluginLoader::printLibVersionInfo(plugins.logger(), "OrvaCoreLib", OvCoreLibVersionInfo());
    EXPECT_EQ(logged(), QStringList({"OrvaCoreLib               - Version: 2.1.0    (Jun-10-2024).  Revision: "
                                     "4121-4121 (Jun-10-2024 19:18:11)."}));
}
