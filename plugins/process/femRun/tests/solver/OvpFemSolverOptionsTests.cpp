// The option table of the fem functions: keys, defaults, names without
// case, groups of tolerances and the error texts.

#include "solver/OvpFemSolverOptions.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueInfo.h"

#include <gtest/gtest.h>

namespace {

// Reads option tables the way a script passes them: load() runs a piece of text as a Lua table
// constructor and hands the table to loadFromTable(), together with a simulation that has two
// groups of state variables. What a test then checks is either the filled options object or the
// Lua error text.
class FemOptionsTest : public ::testing::Test
{
protected:
    FemOptionsTest() : _sim(nullptr, nullptr, _constants, _options)
    {
        // The groups decide the length of the tolerance vector: u and p and one further entry make
        // three, with u at index 1.
        for (const char* group : {"u", "p"}) {
            auto* sv = new OvStateVar(new OvValueInfo(group, group, Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1));
            sv->setGroupName(QString::fromLatin1(group));
            _sim.modelData()->addStateVar(sv);
        }
    }
    // Loads the table constructor into o; false with the Lua error.
    bool load(const QString& fields, OvpFemSolverOptions& o, QString* error = nullptr)
    {
        QString err;
        // The stack is emptied so that the returned table lies at index 1, where LuaTable looks
        // for it. Otherwise a second load() in the same test would read the first table again.
        _env.setTop(0);
        // An empty string gives "return {}". This is an EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(_env.runScriptStr(QStringLiteral("return {%1}").arg(fields), QString(), "t", err))
            << err.toStdString();
        // loadFromTable() reports a bad value by raising a Lua error; the protected call turns
        // that into false and a text.
        const bool ok = _env.protectedCall(
            [&] {
                LuaTable t(&_env, 1);
                o.loadFromTable(t, &_sim);
            },
            err);
        if (error)
            *error = err;
        return ok;
    }

    // Members are constructed in the order of their declaration, and the constructor of _sim takes
    // both maps, so they have to stand above it.
    QVariantMap _constants;
    QVariantMap _options;
    OvSimulationData _sim;
    AutoLuaEnv _env;
};

TEST_F(FemOptionsTest, DefaultsAndAnEmptyTable)
{
    OvpFemSolverOptions o;
    EXPECT_EQ(o.printWidth, 7);
    EXPECT_EQ(o.printFormat, 'f');
    EXPECT_EQ(o.printPrecision, 2);
    EXPECT_EQ(o.numThreads, -1);
    EXPECT_EQ(o.cellPartitionStrategy, -1);
    EXPECT_EQ(o.solverType, 1);
    EXPECT_EQ(o.incrementsStrategy, 2);
    EXPECT_EQ(o.iterationsStrategy, 3);
    EXPECT_EQ(o.accurateMethod, 0);
    EXPECT_EQ(o.stepsMax, 100u);
    EXPECT_EQ(o.saveElementDataOptions, 84);
    EXPECT_EQ(o.resultAttributePrefix, QStringLiteral("fem"));
    EXPECT_TRUE(o.tolerance.isEmpty());
    // tolerance stays empty until a table is loaded, since the number of groups is known only from
    // the simulation passed along with it.
    ASSERT_TRUE(load(QString(), o));
    // Any table sizes the tolerances, one per state-variable group.
    EXPECT_EQ(o.tolerance, QVector<double>({1e-5, 1e-5, 1e-5}));
    EXPECT_TRUE(o.dispControlData.isEmpty());
}

TEST_F(FemOptionsTest, KeysAndNames)
{
    // The cases show more than spelling. A list with one name counts as that name. A tolerance
    // table may leave out a group, which keeps 1e-5, and may name an unknown one. dispControlData
    // cuts 3.7 down to 3. saveElementDataOptions takes effect only while saveElementData is true,
    // so the same sub-table gives 128 in one case and the default 84 in the other.
    const struct {
        const char* fields;
        std::function<bool(const OvpFemSolverOptions&)> check;
    } cases[] = {
        {"type = 'STATIC LINEAR'", [](const auto& o) { return o.solverType == 0; }},
        {"integrationScheme = 'crank_nicolson'", [](const auto& o) { return o.integrationWeight == 0.5; }},
        {"reductionMethod = 'Guyan_Reduction'", [](const auto& o) { return o.reductionMethod == 1; }},
        {"_Order = 'secondOrder'", [](const auto& o) { return o.accurateMethod == 1; }},
        {"assemblerDofMode = 'Remove Fixed Dofs'", [](const auto& o) { return o.assemblerDofMode == 2; }},
        {"convergenceCriterion = 'flux'", [](const auto& o) { return o.convergenceCriterion == 3; }},
        {"convergenceCriterion = {'velocity'}", [](const auto& o) { return o.convergenceCriterion == 2; }},
        {"tolerance = 1e-8", [](const auto& o) { return o.tolerance == QVector<double>({1e-8, 1e-8, 1e-8}); }},
        {"tolerance = {u = 1e-8, other = 3}",
         [](const auto& o) { return o.tolerance == QVector<double>({1e-5, 1e-8, 1e-5}); }},
        {"dispControlData = {3.7, 2}", [](const auto& o) { return o.dispControlData == QVector<int>({3, 2}); }},
        {"saveElementData = true, saveElementDataOptions = {saveKMatrix = true}",
         [](const auto& o) { return o.saveElementDataOptions == 128; }},
        {"saveElementDataOptions = {saveKMatrix = true}", [](const auto& o) { return o.saveElementDataOptions == 84; }},
        {"printOptions = {globalMatrices = true, format = '10.4e'}",
         [](const auto& o) {
             // The format '10.4e' is split into width 10, precision 4 and the letter e. An empty
             // format, in the next case, leaves the defaults 7 and 2.
             return o.printOptions == 32 && o.printWidth == 10 && o.printFormat == 'e' && o.printPrecision == 4;
         }},
        {"printOptions = {format = ''}", [](const auto& o) { return o.printWidth == 7 && o.printPrecision == 2; }},
        {"numThreads = 2, numTasks = 5, cellPartitionStrategy = 'sequential'",
         [](const auto& o) { return o.numThreads == 2 && o.numTasks == 5 && o.cellPartitionStrategy == 0; }},
        {"resultAttributePrefix = 'heat', stepsMax = 7, loadMax = 2.5",
         [](const auto& o) { return o.resultAttributePrefix == "heat" && o.stepsMax == 7u && o.loadMax == 2.5; }},
    };
    for (const auto& c : cases) {
        // A new object for each case, so no value is carried over from the one before.
        OvpFemSolverOptions o;
        QString error;
        ASSERT_TRUE(load(QString::fromLatin1(c.fields), o, &error)) << c.fields << ": " << error.toStdString();
        EXPECT_TRUE(c.check(o)) << c.fields;
    }
}

TEST_F(FemOptionsTest, FlagKeysResetWhenAbsent)
{
    OvpFemSolverOptions o;
    // The flags start as true, so finding them false afterwards shows that loading resets them.
    // crackTracking = 1 shows that a number counts as true.
    o.normalFlow = o.timeControl = o.saveElementData = true;
    ASSERT_TRUE(load(QStringLiteral("crackTracking = 1"), o));
    EXPECT_FALSE(o.normalFlow);
    EXPECT_FALSE(o.timeControl);
    EXPECT_FALSE(o.saveElementData);
    EXPECT_TRUE(o.crackTracking);
}

TEST_F(FemOptionsTest, ErrorTexts)
{
    // The texts are compared as a whole, so the double blanks in some of them count.
    const struct {
        const char* fields;
        const char* message;
    } cases[] = {
        {"stepsMax = 'many'", "Invalid value for option field stepsMax.  Expecting an integer (>= 0)."},
        {"loadMax = 'x'", "Invalid value for option field loadMax.  Expecting a number"},
        {"tolerance = true", "Invalid value for option field tolerance. Expecting a number or a table."},
        {"convergenceCriterion = {'displacement', 'velocity'}",
         "Invalid value for option field convergenceCriterion. Expecting one name."},
        {"numThreads = -2", "Invalid value for option field numThreads. The value should be >= -1."},
        {"geostaticType = 'sideways'",
         "Unknown value for option field geostaticType. Available options are:\n [none, fixedNode, selfWeight]"},
    };
    for (const auto& c : cases) {
        OvpFemSolverOptions o;
        QString error;
        EXPECT_FALSE(load(QString::fromLatin1(c.fields), o, &error)) << c.fields;
        EXPECT_EQ(error, QString::fromLatin1(c.message)) << c.fields;
    }
}

// Every numeric key against the values a script may pass by mistake: a
// refusal names the key, an accepted value is stored as read (integers
// rounded).
TEST_F(FemOptionsTest, NumericKeysRefuseWhatIsOutOfTheirRange)
{
    // These are Lua expressions. 2^31 is one more than the largest int, and 2^32 + 1 would become
    // 1 if it were cut to 32 bits.
    const char* values[] = {"-1", "0", "0.5", "1", "2.5", "0/0", "1/0", "-1/0", "1e300", "2^31", "2^32 + 1",
                            "true", "'x'"};
    // One character per value: + accepted, - refused.
    const char* count = "-++++--------";
    const char* integer = "+++++--------";
    const char* positive = "--+++---+++--";
    const char* nonNegative = "-++++---+++--";
    const char* finite = "+++++---+++--";
    // The last two keys have patterns of their own: DLTB takes 0.5 and 1 but neither 0 nor 2.5,
    // and DLTF takes just 0.5 of the listed values.
    const struct {
        const char* key;
        const char* accepted;
    } keys[] = {
        {"stepsMax", count}, {"attemptsMax", count}, {"iterationsMax", count}, {"iterationsDesired", count},
        {"IncT", count}, {"IterationsL", count}, {"IterationsG", count},
        {"numThreads", integer}, {"numTasks", integer},
        {"loadMax", positive}, {"timeMaxIncrement", positive}, {"ITOL", positive}, {"DTOL", positive},
        {"UTOL", positive}, {"DLTM", positive}, {"DLTG", positive}, {"tolerance", positive},
        {"loadMaxIncrement", nonNegative}, {"minDissipatedEnergy", nonNegative}, {"timeMinIncrement", nonNegative},
        {"loadPredictorIncrement", finite}, {"loadOld", finite}, {"initialEnergyIncrement", finite},
        {"timeMax", finite}, {"timeInitIncrement", finite},
        {"DLTB", "--++---------"}, {"DLTF", "--+----------"},
    };
    for (const auto& k : keys) {
        // A pattern is indexed by the position of the value, so a new entry in values needs a new
        // character in every pattern.
        for (size_t v = 0; v < std::size(values); ++v) {
            const QString fields = QStringLiteral("%1 = %2").arg(QLatin1String(k.key), QLatin1String(values[v]));
            OvpFemSolverOptions o;
            QString error;
            const bool ok = load(fields, o, &error);
            EXPECT_EQ(ok, k.accepted[v] == '+') << fields.toStdString() << ": " << error.toStdString();
            if (!ok) {
                EXPECT_TRUE(error.contains(QLatin1String(k.key))) << error.toStdString();
            }
        }
    }
    // the group form of tolerance reads each group alike
    OvpFemSolverOptions o;
    QString error;
    // For a group, the key in the message gets the group's name after a dot.
    EXPECT_FALSE(load(QStringLiteral("tolerance = {u = 0/0}"), o, &error));
    EXPECT_EQ(error, QStringLiteral("Invalid value for option field tolerance.u.  Expecting a number"));
    EXPECT_FALSE(load(QStringLiteral("tolerance = {p = -1e-8}"), o, &error));
    EXPECT_EQ(error, QStringLiteral("Invalid value -1e-08 for option field tolerance.p.  Expecting a number in (0, inf)."));
    EXPECT_FALSE(load(QStringLiteral("dispControlData = {1/0, 2}"), o, &error));
    EXPECT_EQ(error, QStringLiteral("Invalid value for option field dispControlData.  Expecting a number"));
    // what is accepted is what was asked, rounded for a count
    ASSERT_TRUE(load(QStringLiteral("iterationsMax = 2147483647, attemptsMax = 2.5, DLTF = 0.5"), o));
    // 2147483647 is the largest int and the upper end of what a count accepts; 2^31 is refused
    // above.
    EXPECT_EQ(o.iterationsMax, 2147483647u);
    // A half is rounded up, 2.5 to 3, unlike the entries of dispControlData, which are cut.
    EXPECT_EQ(o.attemptsMax, 3u);
    EXPECT_EQ(o.DLTF, 0.5);
}

}  // namespace
