/*
 * Tests the central simulation object: lookup of options and constants, the clock and its units,
 * text formatting, creation of the thread and task managers, and the summary. Values from the
 * model take precedence over those from the configuration, and the latter are read through
 * references to the caller's maps. Several tests replace the model's values with
 * setSimulationGlobalInfo to switch between the two sources. Summary tests sort captured messages
 * by category, as one printInfo call writes to several loggers.
 */
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "results/OvResultsData.h"
#include "solver/OvSparseMatrixOptions.h"
#include "thread/OvTaskManager.h"
#include "thread/OvThreadManager.h"

#include "log/OvLogCategory.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaFunction.h"

#include "OvLogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class OvSimulationDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // `sim` already exists at this point, but it refers to these maps and so sees what is
        // filled in here.
        configOptions = {{"shared", "config"}, {"configOnly", 7}, {"hidden", "config"}, {"Case", 1}};
        configConstants = {{"g", 9.81}};
        // `shared` is in both sources, `hidden` is present in the model with an invalid value, and
        // `modelOnly` is missing from the configuration. The precedence test relies on these three
        // cases.
        sim.setSimulationGlobalInfo("sim", "a test", {{"rho", 2000}},
                                    {{"shared", "model"}, {"hidden", QVariant()}, {"modelOnly", true}});
    }

    // Declared before `sim`, which keeps references to both maps and therefore has to be built
    // after them and destroyed before them.
    QVariantMap configOptions;
    QVariantMap configConstants;
    OvSimulationData sim{nullptr, nullptr, configConstants, configOptions};
};

}  // namespace

TEST_F(OvSimulationDataTest, OptionAndConstantPrecedence)
{
    EXPECT_EQ(sim.optionValue("shared").toString(), "model");
    EXPECT_EQ(sim.optionValue("shared", 0).toString(), "model");
    EXPECT_EQ(sim.optionValue("configOnly").toInt(), 7);
    EXPECT_EQ(sim.optionValue("modelOnly", false).toBool(), true);
    EXPECT_EQ(sim.optionValue("missing", 3).toInt(), 3);
    EXPECT_FALSE(sim.optionValue("missing").isValid());
    // Presence decides, not the value.
    EXPECT_FALSE(sim.optionValue("hidden").isValid());
    // The model's invalid entry hides the configured text and also keeps the default of 5 from
    // being used.
    EXPECT_FALSE(sim.optionValue("hidden", 5).isValid());
    // Keys are case-sensitive.
    EXPECT_FALSE(sim.optionValue("case").isValid());
    EXPECT_EQ(sim.optionValue("Case").toInt(), 1);

    EXPECT_EQ(sim.constantValue("rho").toInt(), 2000);
    EXPECT_DOUBLE_EQ(sim.constantValue("g").toDouble(), 9.81);
    EXPECT_EQ(sim.constantValue("missing", "x").toString(), "x");
    EXPECT_FALSE(sim.constantValue("missing").isValid());
    // The reference form hands out the map's own value, the configuration
    // maps are not copied.
    EXPECT_EQ(&sim.optionValue("configOnly"), &configOptions.find("configOnly").value());
    // Compares addresses, so a copy with equal content would fail.
    EXPECT_EQ(&sim.configOptions(), &configOptions);
}

TEST_F(OvSimulationDataTest, Clock)
{
    EXPECT_EQ(sim.currentTime(), 0.0);
    EXPECT_EQ(sim.previousTime(), 0.0);
    // With true, the old current time moves to the previous time: after 3 and then 5, the pair is
    // 3 and 5.
    sim.setCurrentTime(3, true);
    sim.setCurrentTime(5, true);
    EXPECT_EQ(sim.previousTime(), 3.0);
    EXPECT_EQ(sim.currentTime(), 5.0);
    // With false, the current time alone changes, so 3 stays as the previous time.
    sim.setCurrentTime(7, false);
    EXPECT_EQ(sim.previousTime(), 3.0);
    EXPECT_EQ(sim.currentTime(), 7.0);
    // Time 0 is a restart: the previous time becomes 0 too, and not the 7 that was current.
    sim.setCurrentTime(0, true);
    EXPECT_EQ(sim.previousTime(), 0.0);
    EXPECT_EQ(sim.currentTime(), 0.0);
    sim.setPreviousTime(2);
    EXPECT_EQ(sim.previousTime(), 2.0);
}

TEST_F(OvSimulationDataTest, ClockFeedsTheResultsTimeUntilCleared)
{
    OvResultsData* results = sim.resultsData();
    ASSERT_NE(results, nullptr);
    sim.setCurrentTime(3, true);
    sim.setCurrentTime(5, false);
    const int id = results->resultAttributeId("time");
    ASSERT_GE(id, 0);
    // The clock has created the `time` attribute itself and keeps its first value equal to the
    // current time.
    EXPECT_EQ(results->resultAttributeBuffer(id)[0], 5.0);

    sim.clearData();
    // Clearing keeps the results object, so pointers to it stay valid, but drops its attributes.
    EXPECT_EQ(sim.resultsData(), results);
    EXPECT_EQ(results->resultAttributeId("time"), -1);
    sim.setCurrentTime(8, true);
    // The next clock change creates the attribute again. Its id is looked up anew, since the old
    // one was dropped with the clear.
    EXPECT_EQ(results->resultAttributeBuffer(results->resultAttributeId("time"))[0], 8.0);
}

TEST_F(OvSimulationDataTest, TimeConversion)
{
    sim.setCurrentTime(7200, false);
    sim.setPreviousTime(3600);
    // No time unit: raw values whatever is asked.
    EXPECT_NEAR(sim.currentTime(Unit("h", false)), 7200.0, 7.2e-09);

    sim.setCurrentTimeUnit(Unit("s", false));
    struct Case
    {
        const char* unit;
        double current;
        double previous;
        bool ok;
    };
    // 7200 s and 3600 s are 2 and 1 hours, or 120 and 60 minutes. An empty unit asks for the raw
    // values, and metres cannot be converted from seconds, which gives -1 and a false flag.
    const Case cases[] = {{"h", 2, 1, true}, {"min", 120, 60, true}, {"", 7200, 3600, true}, {"m", -1, -1, false}};
    for (const Case& c : cases) {
        const Unit u = *c.unit ? Unit(c.unit, false) : Unit();
        // Starts with the opposite of the expected flag, so a call that never sets it fails the
        // check.
        bool ok = !c.ok;
        EXPECT_NEAR(sim.currentTime(u, &ok), c.current, 1e-9) << c.unit;
        EXPECT_EQ(ok, c.ok) << c.unit;
        // The flag is optional and does not change the returned value.
        EXPECT_NEAR(sim.currentTime(u), c.current, 1e-9) << c.unit;
        EXPECT_NEAR(sim.previousTime(u, &ok), c.previous, 1e-9) << c.unit;
        EXPECT_EQ(ok, c.ok) << c.unit;
    }
}

TEST(OvSimulationDataFormat, VariantToString)
{
    AutoLuaEnv lua;
    QString error;
    ASSERT_TRUE(lua.runScriptStr(QStringLiteral("f = function() end"), QString(), error));
    // A function cannot be written as a literal, so the script above supplies one for the last
    // case.
    const QVariant function = lua.getGlobal("f");

    // Strings get single quotes, numbers are shortened as in 1e+06, and nested lists and maps are
    // formatted by the same rules. Map entries come sorted by key, and an empty list keeps both
    // inner blanks.
    const QList<QPair<QVariant, QString>> cases = {
        {QVariant(), "nil"},
        {QVariant("a"), "'a'"},
        {QVariant(true), "true"},
        {QVariant(false), "false"},
        {QVariant(2.5), "2.5"},
        {QVariant(1e-06), "1e-06"},
        {QVariant(1000000), "1e+06"},
        {QVariantList{1, "a", true}, "{ 1, 'a', true }"},
        {QVariantList{}, "{  }"},
        {QVariantMap{{"b", 2}, {"a", "x"}}, "{ a = 'x', b = 2 }"},
        {QVariantMap{{"l", QVariantList{1.5}}}, "{ l = { 1.5 } }"},
        {function, "function"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OvSimulationData::variantToString(c.first), c.second) << qPrintable(c.second);
}

TEST(OvSimulationDataFormat, MapListing)
{
    OvLogCategory logger(QStringLiteral("test.maps"));
    {
        OvLogCapture capture("test.maps");
        OvSimulationData::printMapValues(logger, {}, {});
        OvSimulationData::printMapValues(logger, {{"a", 1}}, {});
        // Two empty maps print nothing, and an empty second map prints no dash line. The name is
        // padded to 22 characters.
        EXPECT_EQ(capture.texts(), QStringList({"a                      = 1"}));
    }
    {
        OvLogCapture capture("test.maps");
        OvSimulationData::printMapValues(logger, {{"b", 1}, {"aVeryLongOptionNameOver22", "x"}},
                                         {{"b", 2}, {"c", true}});
        // A name longer than the column is printed in full. The first map wins for `b`, so below
        // the dashes just `c` is left from the second.
        EXPECT_EQ(capture.texts(), QStringList({"aVeryLongOptionNameOver22 = 'x'", "b                      = 1",
                                                "----------------------", "c                      = true"}));
    }
    {
        // The dash line even when the second map adds nothing.
        OvLogCapture capture("test.maps");
        OvSimulationData::printMapValues(logger, {{"b", 1}}, {{"b", 2}});
        EXPECT_EQ(capture.texts(), QStringList({"b                      = 1", "----------------------"}));
    }
}

TEST_F(OvSimulationDataTest, SummaryFraming)
{
    // Replaces the fixture's model constants and options with empty maps; the three-line
    // description tests the indentation.
    sim.setSimulationGlobalInfo("sim", "line one\nline two\nline three", {}, {});
    OvLogCapture capture("orva.");
    sim.printInfo();
    QStringList sim_;
    QStringList model;
    // The summary's sections go to different loggers, so the lines are split by category before
    // they are compared.
    for (const auto& m : capture.messages) {
        if (m.first == "orva.simInfo.info")
            sim_ << m.second;
        if (m.first == "orva.modelInfo.info")
            model << m.second;
    }
    const QString rule(80, '=');
    ASSERT_GE(sim_.size(), 5);
    // The description is a single message whose later lines are indented by 15 blanks, the width
    // of `  Description: `.
    EXPECT_EQ(sim_.mid(0, 5), QStringList({rule, "        Simulation Info", rule, "  Name:        sim",
                                           "  Description: line one\n               line two\n"
                                           "               line three"}));
    // Only configuration values remain: no dash lines.
    EXPECT_EQ(sim_.mid(5), QStringList({"  Constants:", "g                      = 9.81", "  Options:",
                                        "Case                   = 1", "configOnly             = 7",
                                        "hidden                 = 'config'", "shared                 = 'config'", rule}));

    const QString sep = "  " + QString(51, '-');
    // Sections without objects still print their heading and both separators. The first two also
    // print a blank line before the closing one.
    const QStringList emptyModel = {rule, "        Model Info", rule,
                                    "  1) State variables:", sep, "", sep,
                                    "  2) User Functions:", sep, "", sep,
                                    "  3) Plugin data:", sep, sep,
                                    "  4) Property Sets:", sep, sep,
                                    "  5) Meshes:", sep, sep,
                                    "  6) Boundary conditions:", sep, sep,
                                    "  7) Contact Boundary conditions:", sep, sep,
                                    "  8) Spatial indices:", sep, sep,
                                    "  9) Discontinuity sets:", sep, sep};
    EXPECT_EQ(model, emptyModel);
    // The closing rule goes to the first enabled summary logger.
    EXPECT_EQ(capture.messages.last().first, "orva.simInfo.info");
    EXPECT_EQ(capture.messages.last().second, rule);
}

TEST(OvSimulationDataInit, CreatesTheManagersFromTheOptions)
{
    // Named locals, because the simulation data refers to the maps instead of copying them.
    const QVariantMap constants;
    const QVariantMap options = {{"maxThreads", 8}, {"defNumTasks", 6}};
    auto sim = std::make_unique<OvSimulationData>(nullptr, nullptr, constants, options);
    // The model's 3 overrides the configured 8, while the number of tasks is left to the
    // configuration. Both are set before init(), which reads them.
    sim->setSimulationGlobalInfo("sim", "", {}, {{"maxThreads", 3}});
    // No manager exists before init().
    EXPECT_EQ(sim->threadManager(), nullptr);
    sim->init();
    OvThreadManager* threads = sim->threadManager();
    ASSERT_NE(threads, nullptr);
    ASSERT_NE(sim->taskManager(), nullptr);
    EXPECT_EQ(OvThreadManager::maxWorkerThreads(), 3);
    EXPECT_EQ(sim->taskManager()->defaultNumTasks(), 6);
    EXPECT_EQ(sim->taskManager()->threadManager(), threads);
    EXPECT_FALSE(sim->cancelRequested());
    // The cancel request is read through the thread manager, so a flag set there is visible on the
    // simulation.
    threads->setCancelFlag(true);
    EXPECT_TRUE(sim->cancelRequested());
    // The owner destroys the thread manager after the simulation data.
    sim.reset();
    // Still 3, so destroying the simulation data has left the manager alive; it is deleted by hand
    // below.
    EXPECT_EQ(OvThreadManager::maxWorkerThreads(), 3);
    delete threads;
}

TEST(OvSimulationDataInit, SparseMatrixDefaultsFromTheOptions)
{
    const QVariantMap constants;
    const QVariantMap config = {{"defMatrixBuildMode", "HASHLAYOUT"}, {"defMatrixResizefactor", 1.5}};
    OvSimulationData sim(nullptr, nullptr, constants, config);
    {
        const OvSparseMatrixOptions options(&sim, tripletList);
        // The configured name, matched regardless of case, overrides the mode passed to the
        // constructor.
        EXPECT_EQ(options.mode(), hashLayout);
        EXPECT_DOUBLE_EQ(options.resizeFactor(), 1.5);
        EXPECT_FALSE(options.lowMemory());
        // Neither low memory nor a sort strategy is configured here, so this is the default.
        EXPECT_EQ(options.tripletSortStrategy(), concat_pCopySort);
    }
    // Unknown names and factors not above 1 fall back silently.
    sim.setSimulationGlobalInfo("sim", "", {},
                                {{"defMatrixBuildMode", "fast"}, {"defMatrixResizefactor", 1.0},
                                 {"defMatrixLowMemory", true}, {"defMatrixSortStrategy", "bogus"}});
    // The model's unusable entries still hide the configured ones: the mode falls back to the
    // argument and not to hashLayout, and the factor to 2.0 and not to 1.5.
    const OvSparseMatrixOptions options(&sim, vectorLayout);
    EXPECT_EQ(options.mode(), vectorLayout);
    EXPECT_DOUBLE_EQ(options.resizeFactor(), 2.0);
    EXPECT_TRUE(options.lowMemory());
    // With low memory on, the fallback for an unknown strategy is the in-place sort.
    EXPECT_EQ(options.tripletSortStrategy(), inplaceSort_merge);
    sim.setSimulationGlobalInfo("sim", "", {}, {{"defMatrixSortStrategy", "INPLACESORT_MERGE"}});
    // Low memory was dropped with the previous options, so the in-place sort now comes from the
    // configured name, again in a different case.
    EXPECT_EQ(OvSparseMatrixOptions(&sim, tripletList).tripletSortStrategy(), inplaceSort_merge);
}

TEST_F(OvSimulationDataTest, SummaryHardwareAndLoadedFiles)
{
    sim.setLoadedFiles({"/models/a.lua"});
    // Without level rules every category is on.
    OvLogCapture capture("orva.");
    sim.printInfo();
    QStringList hw;
    QStringList ext;
    for (const auto& m : capture.messages) {
        if (m.first == "orva.hardwareInfo.info")
            hw << m.second;
        if (m.first == "orva.simInfo.extinfo")
            ext << m.second;
    }
    EXPECT_EQ(ext, QStringList({"  Loaded files:", "/models/a.lua"}));
    // The fixed number of lines guards the indexed access below. Values depend on the machine, so
    // the checks cover just the labels.
    ASSERT_EQ(hw.size(), 14);
    EXPECT_EQ(hw[1], "        Hardware Info");
    EXPECT_TRUE(hw[3].startsWith("  System type:                   "));
    EXPECT_TRUE(hw[13].startsWith("  Available virtual  memory after  model loading: "));

    // With the hardware logger off, none of its lines.
    QLoggingCategory::setFilterRules(QStringLiteral("orva.hardwareInfo.info.debug=false"));
    // Takes over from `capture` and listens to the hardware logger alone.
    OvLogCapture quiet("orva.hardwareInfo");
    sim.printInfo();
    // Filter rules hold for the whole process, so they are reset here to keep later tests
    // unaffected.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(quiet.messages.isEmpty());
}
