// The enriched solver options from a Lua table: defaults, names without
// case, numbers as text, the error texts and the order of the keys.

#include "solver/EfemSolverOptions.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <gtest/gtest.h>

namespace {

// Reads small Lua table constructors into EfemSolverOptions and compares the fields, or the error
// text, with what is expected. load wraps the given fields in a return statement, which leaves the
// table on the stack of the shared Lua environment, and hands that table to loadFromTable inside a
// protected call. A refused value therefore comes back to the test as false and a text. The tests
// cover defaults, accepted spellings and refused values in turn.
class EfemOptions : public ::testing::Test
{
protected:
    // Loads the table constructor into o; false with the Lua error.
    bool load(const QString& fields, EfemSolverOptions& o, QString* error = nullptr)
    {
        QString err;
        // Empties the stack so that the returned table lands at index 1, where LuaTable looks for
        // it, also when one test loads several times.
        _env.setTop(0);
        EXPECT_TRUE(_env.runScriptStr(QStringLiteral("return {%1}").arg(fields), QString(), "t", err))
            << err.toStdString();
        // loadFromTable reports a bad value by raising a Lua error, which the protected call turns
        // into false and the text in err.
        const bool ok = _env.protectedCall(
            [&] {
                LuaTable t(&_env, 1);
                o.loadFromTable(t);
            },
            err);
        if (error)
            *error = err;
        return ok;
    }

    AutoLuaEnv _env;
};

TEST_F(EfemOptions, Defaults)
{
    for (const char* fields : {"", "propagationCriteria = ''"}) {
        EfemSolverOptions o;
        ASSERT_TRUE(load(fields, o));
        EXPECT_EQ(o.propagationCriterion, EfemSolverOptions::MaxPs);
        EXPECT_EQ(o.evaluationZone, EfemSolverOptions::NonLocalQuad);
        EXPECT_EQ(o.weightFunction, EfemSolverOptions::Uniform);
        EXPECT_EQ(o.relativePermeabilityModel, EfemSolverOptions::VanGenuchtenMualem);
        EXPECT_EQ(o.geometricTol, 1e-6);
        EXPECT_EQ(o.radius, 2.0);
        EXPECT_FALSE(o.noPreProcessing || o.noPostProcessing || o.noCubicLaw || o.multiPhasic || o.nonIsoThermal);
    }
}

TEST_F(EfemOptions, NamesNumbersAndSwitches)
{
    EfemSolverOptions o;
    // Some keys differ from the fields they fill: propagationCriteria sets propagationCriterion,
    // and saturationRelativePermeabilityModel sets relativePermeabilityModel.
    ASSERT_TRUE(load("evaluationZone = 'TIP', weightFunction = 'Cubic', propagationCriteria = 'maxpe',"
                     " saturationRelativePermeabilityModel = 'brooksandcorey', radius = '3.5',"
                     " noPostProcessing = 1, multiPhasic = 'yes', nonIsoThermal = 'false', noCubicLaw = true",
                     o));
    EXPECT_EQ(o.evaluationZone, EfemSolverOptions::Tip);
    EXPECT_EQ(o.weightFunction, EfemSolverOptions::Cubic);
    EXPECT_EQ(o.propagationCriterion, EfemSolverOptions::MaxPe);
    EXPECT_EQ(o.relativePermeabilityModel, EfemSolverOptions::BrooksAndCorey);
    EXPECT_EQ(o.radius, 3.5);
    EXPECT_TRUE(o.noPostProcessing);
    EXPECT_TRUE(o.multiPhasic);
    // The text 'false' would count as true by Lua's own truth rule, so the loader has to read the
    // word.
    EXPECT_FALSE(o.nonIsoThermal);
    EXPECT_TRUE(o.noCubicLaw);
    // Loads into the same object again: the 0 must switch off what the first table switched on,
    // although Lua itself takes 0 as true.
    ASSERT_TRUE(load("evaluationZone = 'nonlocalcircle', noPostProcessing = 0", o));
    EXPECT_EQ(o.evaluationZone, EfemSolverOptions::NonLocalCircle);
    EXPECT_FALSE(o.noPostProcessing);
}

TEST_F(EfemOptions, Errors)
{
    struct Case {
        const char* fields;
        const char* message;
    };
    // In Lua 0/0 gives NaN and 1/0 infinity, so these rows test the finite part of the rule, while
    // 0 and -1 test the sign. The last row puts radius first in the table, yet propagationCriteria
    // is named, so the loader's own reading order decides.
    const Case cases[] = {
        {"weightFunction = 'gaussian'",
         "Unknown value for option field weightFunction. Available options are:\n [uniform, gauss, cubic]"},
        {"evaluationZone = 2",
         "Unknown value for option field evaluationZone. Available options are:\n [tip, centroid, nonLocalQuad, "
         "nonLocalCircle]"},
        {"radius = {}", "Invalid value for option field radius.  Expecting a number"},
        {"radius = 0", "Invalid value for option field radius.  Expecting a positive finite number."},
        {"radius = -1", "Invalid value for option field radius.  Expecting a positive finite number."},
        {"radius = 0/0", "Invalid value for option field radius.  Expecting a positive finite number."},
        {"geometricTol = 1/0", "Invalid value for option field geometricTol.  Expecting a positive finite number."},
        // a boolean is no number (a variant would read true as 1)
        {"radius = true", "Invalid value for option field radius.  Expecting a number"},
        // The first bad key in reading order is the one named.
        {"radius = {}, propagationCriteria = 'x'",
         "Unknown value for option field propagationCriteria. Available options are:\n [maxps, maxpe]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        EfemSolverOptions o;
        QString error;
        EXPECT_FALSE(load(c.fields, o, &error));
        // Looks for the message inside the error, which leaves room for text that Lua puts around
        // it.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
}

}  // namespace
