// Property sets as model files define them: the check script, the loading
// of lines, accessors in other units, lines added at run time and the
// report.

#include "OvpModelFixture.h"

#include "model/OvPropertySet.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include "plugin/OvPluginObjectFactory.h"

#include "unit/Unit.h"

#include <QPluginLoader>
#include "OrvaTestPaths.h"

namespace {

// A model holds at least one mesh.
const QByteArray anyMesh = "Mesh{ id = 'm', typeName = 'OrvaMesh.nodes', coordinateDim = 1, nodeData = {{0}} }\n";

// The keys go in verbatim, so a test can leave out or spoil a field. The fixed id 'ps' is the one
// the expected messages name.
QByteArray psetDef(const QByteArray& keys)
{
    return anyMesh + "PropertySet{ id = 'ps', typeName = 'OrvaPropertySet.ps', " + keys + " }\n";
}

// Lines without ids, the second without nu. Each line gives E, so its defVal of 7 does not show in
// the values read back.
const QByteArray threeLines = "properties = {{ id = 'E', unit = 'kPa', defVal = 7 }, { id = 'nu' }},"
                              "values = {{ E = 2000, nu = 0.3 }, { E = 3000 }, { E = 4000, nu = 0.25 }}";

// Null if the model has no such set, hence the ASSERT_NE in the tests that use it further.
OvPropertySet* pset(const OvpModelFixture& model, const QString& id = "ps")
{
    return model.modelData()->propertySets().value(id);
}

// Reads through a new accessor each time, so lines added before the call are covered. Without an
// accessor the result is -1e300, which fails a comparison instead of crashing the test. An empty
// unit reads in the property's own unit.
double valueOf(OvPropertySet* set, const QString& property, int line, const char* unit = "")
{
    std::unique_ptr<OvValueAccessor> a(set->propertyAccessor(property, Unit(unit), set->logger(), nullptr));
    return a ? a->scalarValue(line) : -1e300;
}

// Measures the column itself, while numValues() counts the line ids; comparing both shows a column
// that did not follow the ids.
int sizeOf(OvPropertySet* set, const QString& property)
{
    std::unique_ptr<OvValueAccessor> a(set->propertyAccessor(property, Unit(), set->logger(), nullptr));
    return a ? a->size() : -1;
}

TEST(OrvaPropertySet, LinesTakeTheirIdsOrTheirNumbers)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(psetDef(threeLines))) << model.log();
    OvPropertySet* set = pset(model);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->pluginName(), "OrvaPropertySet");
    EXPECT_STREQ(set->pluginType(), "ps");
    EXPECT_EQ(set->numProperties(), 2);
    EXPECT_EQ(set->numValues(), 3);
    EXPECT_EQ(set->valueIds(), QStringList({"1", "2", "3"}));
    // Line ids are 1-based by default but indices are 0-based, so "2" is at 1.
    EXPECT_EQ(set->valueIndex("2"), 1);
    EXPECT_EQ(set->valueIndex("4"), -1);
    EXPECT_DOUBLE_EQ(valueOf(set, "E", 2), 4000);
    EXPECT_DOUBLE_EQ(valueOf(set, "nu", 0), 0.3);
    // Line 2 gives no nu: the entry keeps its initial value.
    std::unique_ptr<OvValueAccessor> nu(set->propertyAccessor("nu", Unit(), set->logger(), nullptr));
    EXPECT_TRUE(nu->isDefValue(1));
    EXPECT_DOUBLE_EQ(nu->scalarValue(1), 0);
    EXPECT_EQ(set->propertyInfo("E")->unit().name(), "kPa");
    EXPECT_EQ(set->propertyInfo("G"), nullptr);
}

TEST(OrvaPropertySet, RepeatedLineIdsAndBadLinesAreRefused)
{
    struct Case {
        const char* values;
        const char* message;
    };
    const Case cases[] = {
        {"{ id = 'a', E = 1 }, { E = 2 }, { id = 'a', E = 3 }",
         "Invalid data at entry 3 - 'a' of property set ps.  All line ids should be unique."},
        {"{ id = '2', E = 1 }, { E = 2 }",
         "Invalid data at entry 2 - '2' of property set ps.  All line ids should be unique."},
        {"{ E = 1 }, 5", "Invalid data at entry 2 of property set ps.  Expecting a table."},
        {"{ id = 'soft', E = 'notAFunction' }", "Invalid property data at entry soft, property E."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        // A new model for each case, so the message found in the log must come from this load.
        OvpModelFixture model;
        EXPECT_FALSE(model.load(psetDef(QByteArray("properties = {{ id = 'E' }}, values = {") + c.values + "}")));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

TEST(OrvaPropertySet, EmptyValuesLoadWithNeitherPropertiesNorLines)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(psetDef("properties = {{ id = 'E' }}, values = {}"))) << model.log();
    EXPECT_TRUE(model.logged("Property set ps does not define any values.")) << model.log();
    OvPropertySet* set = pset(model);
    ASSERT_NE(set, nullptr);
    // E was defined, but without lines loadPrivateData() keeps no column for it, so the lookups
    // below find nothing.
    EXPECT_EQ(set->numProperties(), 0);
    EXPECT_EQ(set->numValues(), 0);
    EXPECT_EQ(set->propertyInfo("E"), nullptr);
    EXPECT_EQ(set->propertyAccessor("E", Unit(), set->logger(), nullptr), nullptr);
}

TEST(OrvaPropertySet, PropertiesListByIdAndReadInAnyCompatibleUnit)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(psetDef("properties = {{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'alpha' }},"
                                   "values = {{ E = 2000 }}")))
        << model.log();
    OvPropertySet* set = pset(model);
    // Sorted by character code, where capitals come before small letters: E, alpha, nu, although
    // nu was defined before alpha.
    EXPECT_EQ(set->propertyIds(), QStringList({"E", "alpha", "nu"}));
    // 2000 kPa are 2 MPa or 2e6 Pa; both tolerances are 1e-12 of the value.
    EXPECT_NEAR(valueOf(set, "E", 0, "MPa"), 2, 2e-12);
    EXPECT_NEAR(valueOf(set, "E", 0, "Pa"), 2e6, 2e-06);
    // A pressure can't be read in metres, which gives null and a message. The unknown property G
    // below gives null already at the column lookup.
    EXPECT_EQ(set->propertyAccessor("E", Unit("m"), set->logger(), nullptr), nullptr);
    EXPECT_TRUE(model.logged("Could not create an accessor")) << model.log();
    EXPECT_EQ(set->propertyAccessor("G", Unit(), set->logger(), nullptr), nullptr);
}

TEST(OrvaPropertySet, AddedLinesGrowEveryColumnOrLeaveTheSetAsItWas)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(psetDef(threeLines))) << model.log();
    OvPropertySet* set = pset(model);
    struct Case {
        int count;
        QStringList ids;
        const char* message;  // null: no message
    };
    // Counts below 1 are refused silently, the rest with a message. "1" clashes with a loaded
    // line, while "y" clashes only with itself inside the same call.
    const Case refused[] = {
        {0, {}, nullptr},
        {-3, {}, nullptr},
        {1, {"1"}, "Invalid new id '1' for property set ps.  All line ids should be unique."},
        {2, {"x"}, "Invalid number of new ids for property set ps. Expecting 2, got 1."},
        {2, {"y", "y"}, "Invalid new id 'y' for property set ps.  All line ids should be unique."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.count);
        // Emptied before each call, so that an empty log below proves that this call wrote
        // nothing.
        model.clearLog();
        EXPECT_EQ(set->addValues(c.count, c.ids), -1);
        if (c.message)
            EXPECT_TRUE(model.logged(c.message)) << model.log();
        else
            EXPECT_EQ(model.log(), "");
        EXPECT_EQ(set->numValues(), 3);
        EXPECT_EQ(set->valueIds(), QStringList({"1", "2", "3"}));
        // The ids alone would not show a column left too long, so both columns are measured as
        // well.
        EXPECT_EQ(sizeOf(set, "E"), 3);
        EXPECT_EQ(sizeOf(set, "nu"), 3);
    }

    EXPECT_EQ(set->addValues(2, {}), 3);
    EXPECT_EQ(set->valueIds(), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(set->valueIndex("5"), 4);
    EXPECT_EQ(sizeOf(set, "E"), 5);
    EXPECT_EQ(sizeOf(set, "nu"), 5);
    EXPECT_DOUBLE_EQ(valueOf(set, "E", 2), 4000);
    // Given and default names can be mixed between calls; the sixth line has index 5.
    EXPECT_EQ(set->addValues(1, {"clay"}), 5);
    EXPECT_EQ(set->valueIndex("clay"), 5);
}

TEST(OrvaPropertySet, ScriptsAddLines)
{
    OvpModelFixture model;
    // Scripts see 1-based indices: the 3 that addValues() returns in C++ arrives as 4, and a
    // refusal as nil. The name '2' is taken, so the last call adds nothing and five lines remain.
    ASSERT_TRUE(model.load(psetDef(threeLines), "local p = modelData:propertySet('ps')\n"
                                                "assert(p:addValues(2) == 4)\n"
                                                "assert(p:valueIndex('5') == 5)\n"
                                                "assert(p:addValues(1, {'2'}) == nil)\n"))
        << model.log();
    EXPECT_TRUE(model.run()) << model.log();
    EXPECT_EQ(pset(model)->numValues(), 5);
}

TEST(OrvaPropertySet, CheckScriptRefusesBadSections)
{
    struct Case {
        const char* keys;
        const char* message;
    };
    // A property named "id" is refused because a line uses that key for its own name. An empty
    // properties table gets another message than a missing or wrong one.
    const Case cases[] = {
        {"values = {}", "Invalid properties field for property set ps. Expecting a table."},
        {"properties = 3, values = {}", "Invalid properties field for property set ps. Expecting a table."},
        {"properties = {}, values = {}", "Property set ps does not define any properties."},
        {"properties = {{ id = 'E' }, { id = 'id' }}, values = {}",
         "Property set ps can not have a property named \"id\"."},
        {"properties = {{ id = 'E' }}", "Invalid values field for property set ps. Expecting a table."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        OvpModelFixture model;
        EXPECT_FALSE(model.load(psetDef(c.keys)));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

TEST(OrvaPropertySet, ReportCountsPropertiesAndLines)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(psetDef(threeLines))) << model.log();
    // Drops what loading logged, so the counts must come from printParameters().
    model.clearLog();
    OvPropertySet* set = pset(model);
    set->printParameters(set->logger());
    EXPECT_TRUE(model.logged("Num. properties : 2")) << model.log();
    EXPECT_TRUE(model.logged("Num. values     : 3")) << model.log();
}

// Loaded past the check script, an empty values table drops the definitions
// it read (the leak check covers it).
TEST(OrvaPropertySet, DirectLoadsKeepNothingOfEmptyTables)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(anyMesh)) << model.log();
    bool loaded = false;
    // An empty values table is no failure: the load answers true but keeps no property.
    auto set = model.make<OvPropertySet>("OrvaPropertySet.ps", "PropertySet",
                                         "{ properties = {{ id = 'E' }, { id = 'nu' }}, values = {} }", &loaded);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(set->numProperties(), 0);
    // Without properties there are no columns to fill, yet the lines are still named and counted:
    // 'a' by its id, the empty table by its number, 2.
    set = model.make<OvPropertySet>("OrvaPropertySet.ps", "PropertySet", "{ values = {{ id = 'a' }, {}} }", &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(set->numProperties(), 0);
    EXPECT_EQ(set->valueIds(), QStringList({"a", "2"}));
}

TEST(OrvaPropertySet, TheFactoryMakesPropertySetsOnly)
{
    OvpModelFixture model;  // the application object
    QPluginLoader loader(QStringLiteral(ORVA_PLUGIN_DIR "/orvaPropertySet.so"));
    // The cast gives null if the library did not load or its object is no factory; the loader's
    // error text then tells why.
    auto* factory = qobject_cast<OvPluginObjectFactory*>(loader.instance());
    ASSERT_NE(factory, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(factory->versionInfo().value(5), "plugins/propertySet/orvaPropertySet");
    EXPECT_EQ(factory->revisionDependencies().size(), 6);
    // The type must match in case, while the category is not looked at: "Mesh" with "ps" still
    // makes a property set. Null simulation data will do here, as the object is only constructed,
    // not loaded.
    EXPECT_EQ(factory->create("PropertySet", "PS", nullptr, "x", QString()), nullptr);
    std::unique_ptr<OvPluginObject> set(factory->create("Mesh", "ps", nullptr, "x", QString()));
    ASSERT_NE(set, nullptr);
    EXPECT_NE(dynamic_cast<OvPropertySet*>(set.get()), nullptr);
}

}  // namespace
