/*
 * Checks conversions, refusals, categories and concurrent parsing against a real udunits database.
 * The UnitTest fixture loads that database once for its suite, and because UnitManager is a
 * process-wide singleton, whatever one test loads is seen by the tests after it. The lazy-load
 * test and the version test do without the fixture: the first relies on UnitManager loading a
 * database itself, the second needs none.
 */
#include "unit/Unit.h"
#include "unit/UnitConverter.h"
#include "unit/UnitLibVersion.h"
#include "unit/UnitManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

class UnitTest : public ::testing::Test {
protected:
    // ASSERT_TRUE works here because the function returns void. Later init() calls with the same
    // file return at once.
    static void SetUpTestSuite()
    {
        QString error;
        ASSERT_TRUE(UnitManager::instance().init(ORVA_UNITS_DIR, "udunits2.xml", "", false, error))
            << error.toStdString();
    }
};

TEST_F(UnitTest, KnownConversionFactors)
{
    struct Case { const char* from; const char* to; double value; double expected; };
    // The rows mix plain factors with offsets: 20 degC is 20 + 273.15 = 293.15 K. The last row
    // scales the opposite way from a pressure, since 1 per Pa is 1000 per kPa.
    const Case cases[] = {
        {"kPa", "MPa", 1500.0, 1.5},
        {"degC", "K", 20.0, 293.15},
        {"K", "degC", 0.0, -273.15},
        {"°C", "K", 100.0, 373.15},
        {"h", "s", 2.0, 7200.0},
        {"m/s^2", "ft/s^2", 9.80665, 9.80665 / 0.3048},
        {"1/Pa", "1/kPa", 1.0, 1000.0},
    };
    for (const Case& c : cases) {
        const Unit from(c.from, false), to(c.to, false);
        bool ok = false;
        EXPECT_NEAR(from.convertTo(c.value, to, &ok), c.expected, 1e-9 * std::abs(c.expected) + 1e-12)
            << c.from << " -> " << c.to;
        EXPECT_TRUE(ok);
        std::unique_ptr<UnitConverter> conv(Unit::converter(from, to, &ok));
        ASSERT_TRUE(conv && ok);
        EXPECT_NEAR(conv->convert(c.value), c.expected, 1e-9 * std::abs(c.expected) + 1e-12);
        // The inverse converter is built from the converter's two units.
        UnitConverter inverse(conv->toUnit(), conv->fromUnit());
        // The row that starts from 0 K expects 0 back, where the relative part of the tolerance
        // vanishes and only 1e-12 remains.
        EXPECT_NEAR(inverse.convert(c.expected), c.value, 1e-9 * std::abs(c.value) + 1e-12);
    }
}

TEST_F(UnitTest, ConvertArray)
{
    UnitConverter conv(Unit("kPa", false), Unit("Pa", false));
    const double in[] = {1.0, -2.5, 0.0};
    double out[3];
    EXPECT_EQ(conv.convertArray(in, 3, out), out);
    EXPECT_NEAR(out[0], 1000.0, 1e-09);
    EXPECT_NEAR(out[1], -2500.0, 2.5e-09);
    EXPECT_DOUBLE_EQ(out[2], 0.0);
}

TEST_F(UnitTest, IncompatibleUnitsAreRefused)
{
    const Unit m("m", false), kPa("kPa", false);
    EXPECT_FALSE(m.canConvertTo(kPa));
    // ok starts as the opposite of the expected result, so the check fails if converter() does not
    // write it.
    bool ok = true;
    EXPECT_EQ(Unit::converter(m, kPa, &ok), nullptr);
    EXPECT_FALSE(ok);
    // A refused conversion hands back the input value, so only ok tells it apart from a real
    // result.
    EXPECT_DOUBLE_EQ(m.convertTo(3.0, kPa, &ok), 3.0);
    EXPECT_FALSE(ok);

    // The name is not empty, so canConvertTo() gets past its shortcuts and refuses because there
    // is no parsed data.
    const Unit unknown("furlongs per fortnight squared", false);
    EXPECT_FALSE(unknown.isKnown());
    EXPECT_FALSE(unknown.canConvertTo(m));
}

TEST_F(UnitTest, EmptyUnitNeedsNoConversion)
{
    const Unit empty, kPa("kPa", false);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isKnown());
    EXPECT_EQ(empty.category(), 0);
    // The pairs cover an empty source, an empty target and equal names. Each gives a null
    // converter with ok true, unlike the null with ok false for incompatible units.
    for (const auto& pair : {std::make_pair(empty, kPa), std::make_pair(kPa, empty),
                             std::make_pair(kPa, kPa)}) {
        bool ok = false;
        EXPECT_EQ(Unit::converter(pair.first, pair.second, &ok), nullptr);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(Unit(QString(), false).name(), QString());
}

TEST_F(UnitTest, NameIsTheTextItWasMadeFrom)
{
    for (const char* text : {"kPa", "°C", "m/s^2", "1/Pa", "kg/m^3"}) {
        const Unit unit(QString::fromUtf8(text), false);
        EXPECT_EQ(unit.name(), QString::fromUtf8(text));
        EXPECT_TRUE(unit.isKnown()) << text;
    }
}

// Run alone (as CTest does), nothing has loaded the database before.
TEST(UnitManagerLazyLoad, CategoriesLoadThePackagedDatabase)
{
    // When the fixture has already run in this process, the database is loaded and these calls
    // just read it.
    UnitManager& units = UnitManager::instance();
    ASSERT_GT(units.numCategories(), 0);
    EXPECT_FALSE(units.categoryName(1).isEmpty());
    EXPECT_FALSE(units.categorySymbols(1).isEmpty());
}

TEST_F(UnitTest, Categories)
{
    UnitManager& units = UnitManager::instance();
    ASSERT_GT(units.numCategories(), 0);
    int length = 0;
    // The number is looked up by name, so the test does not depend on the table's order.
    for (int c = 1; c <= units.numCategories(); ++c)
        if (units.categoryName(c) == "Length")
            length = c;
    ASSERT_GT(length, 0);
    const QStringList symbols = units.categorySymbols(length);
    EXPECT_TRUE(symbols.contains("m") && symbols.contains("mm") && symbols.contains("km"));
    // "ft" is not among the table's common forms; it gets the number because it converts to the
    // reference "m".
    EXPECT_EQ(Unit("ft", false).category(), length);
    EXPECT_NE(Unit("kPa", false).category(), length);
    // Valid numbers start at 1, so 0 and one past the last are the nearest values outside the
    // range.
    EXPECT_EQ(units.categoryName(0), QString());
    EXPECT_TRUE(units.categorySymbols(units.numCategories() + 1).isEmpty());
    // Every listed symbol is a unit of its own category.
    for (int c = 1; c <= units.numCategories(); ++c)
        for (const QString& s : units.categorySymbols(c))
            EXPECT_EQ(Unit(s, false).category(), c) << s.toStdString();
}

TEST_F(UnitTest, MissingDatabaseIsReported)
{
    QString error;
    // init() gives up before it touches the loaded database, so the tests that follow can still
    // use it.
    EXPECT_FALSE(UnitManager::instance().init("/nonexistent", "udunits2.xml", "", false, error));
    EXPECT_TRUE(error.contains("udunits2.xml"));
}

TEST_F(UnitTest, ParsingFromManyThreads)
{
    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts, and each thread writes only its own
    // element, so the results need no lock.
    std::vector<double> results(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &results] {
            double sum = 0;
            for (int i = 0; i < 200; ++i)
                sum += Unit("MPa", false).convertTo(1.0, Unit("kPa", false));
            results[t] = sum;
        });
    // The threads refer to results, so they must be joined before it is read or goes out of scope.
    for (auto& t : threads)
        t.join();
    // 1 MPa is 1000 kPa, and 200 rounds add up to 200000.
    for (double r : results)
        EXPECT_NEAR(r, 200000.0, 2e-07);
}

TEST(UnitLibVersion, ExactLists)
{
    const QStringList expected{"2.1.0", "Jun-10-2024", "4019", "Jun-10-2024 19:18:11", "4121",
                               "utils/unit"};
    EXPECT_EQ(UnitLibVersionInfo(), expected);
    EXPECT_TRUE(UnitLibRevisionDependencies().isEmpty());
}
