#include "OvPluginTestSupport.h"

#include "plugin/OvCoreLibVersion.h"
#include "plugin/OvPluginObject.h"
#include "plugin/OvPluginObjectFactory.h"

#include <luakit/LuakitVersion.h>
#include <qtaux/QtauxVersion.h>
#include <unit/UnitLibVersion.h>

#include <thread>

namespace {

class SolverObject : public OvPluginObject
{
public:
    using OvPluginObject::OvPluginObject;
    const char* pluginCategory() const override { return "NumericSolver"; }
    const char* pluginName() const override { return "DirectSolver"; }
    const char* pluginType() const override { return "ns"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    void printParameters(const OvLogCategory& logger) override { OvPluginObject::printParameters(logger); }
};

class SolverFactory : public OvPluginObjectFactory
{
public:
    SolverFactory() : OvPluginObjectFactory("DirectSolver") {}
    OvPluginObject* create(const QString&, const QString&, OvSimulationData* data, const QString& id,
                           const QString& description) override
    {
        return new SolverObject(data, id, description, logger());
    }
    const QStringList& versionInfo() override { return OvCoreLibVersionInfo(); }
    const QStringList& revisionDependencies() override { return OvCoreLibRevisionDependencies(); }
};

}  // namespace

TEST_F(OvPluginLogTest, PluginObjectNamesAndParameters)
{
    SolverFactory factory;
    std::unique_ptr<OvPluginObject> object(factory.create("NumericSolver", "ns", nullptr, "solver", "direct"));
    EXPECT_EQ(object->pluginTypeName(), "DirectSolver.ns");
    EXPECT_STREQ(object->logger().qtCategory(InfoLevel).categoryName(), "plugin.DirectSolver.info");
    const SolverObject copy(*static_cast<SolverObject*>(object.get()));
    EXPECT_EQ(copy.id(), "solver");
    EXPECT_EQ(&copy.logger(), &object->logger());

    OvLogCategory logger("orva.objects");
    object->printParameters(logger);
    logger.setEnabled(ExtInfoLevel, false);
    object->printParameters(logger);
    EXPECT_EQ(logged(), QStringList({"Object id          : solver", "Object description : direct",
                                     "Plugin category    : NumericSolver", "Plugin type name   : DirectSolver.ns",
                                     "Object id          : solver", "Object description : direct",
                                     "Plugin type name   : DirectSolver.ns"}));
}

TEST(OvCoreLibVersionTest, ListsAndTheirLinkedLibraries)
{
    EXPECT_EQ(OvCoreLibVersionInfo(),
              QStringList({"2.1.0", "Jun-10-2024", "4121", "Jun-10-2024 19:18:11", "4121", "orvaCoreLib"}));
    const QStringList& dependencies = OvCoreLibRevisionDependencies();
    ASSERT_EQ(dependencies.size(), 6);
    // Each pair names a linked library and its own revision, as that library reports them.
    const QList<const QStringList*> linked{&LuakitVersionInfo(), &QtauxVersionInfo(), &UnitLibVersionInfo()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dependencies[2 * i], linked[i]->value(5));
        EXPECT_EQ(dependencies[2 * i + 1], linked[i]->value(2));
    }
    EXPECT_EQ(&OvCoreLibVersionInfo(), &OvCoreLibVersionInfo());
}

TEST(OvCoreLibVersionTest, OneListForConcurrentFirstCalls)
{
    // In a fresh process (ctest runs each test alone) both calls race the first one.
    const QStringList* seen[2] = {nullptr, nullptr};
    std::thread a([&seen] { seen[0] = &OvCoreLibVersionInfo(); });
    std::thread b([&seen] { seen[1] = &OvCoreLibVersionInfo(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->size(), 6);
}
