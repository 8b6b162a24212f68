/*
 * Exercises value accessors on value sets: unit conversion, filling values from Lua data and
 * strings, error texts, printed values, and the matrix and vector views. The fixture keeps every
 * set and accessor made by make() alive for the whole test, and lua() evaluates an expression into
 * the QVariant that setValueFromVariant() takes. Many tests write through one access path and read
 * through another, such as a second accessor in a different unit or the raw pointer, so the stored
 * number and not just the round trip is checked. Failures are compared by exact text, taken from
 * the err argument or from a log capture.
 */
#include "model/OvCRMatrix.h"
#include "model/OvCRVector.h"
#include "model/OvTrackedValueAccessor.h"
#include "model/OvUserFunction.h"
#include "model/OvValueSet.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include "OvLogCapture.h"
#include "OvValueTestSupport.h"

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

// Member order matters: C++ destroys members in reverse, so the accessors go before the sets they
// were made from, and the Lua environment goes last.
class ValueAccessorTest : public OvValueTest
{
protected:
    // A set of n entries of the definition and an accessor of it in unit.
    OvValueAccessor* make(OvValueInfo* info, int n, const char* unit = "")
    {
        // Stored before the accessor is requested, so that sets.back() is the set just built.
        // Tests rely on this too when they ask sets.back() for a second accessor on the same
        // values.
        sets.emplace_back(new OvValueSet(info, nullptr, nullptr));
        EXPECT_TRUE(sets.back()->init(n, false));
        // Units are read as UTF-8 because "°C" is not ASCII; read as Latin-1, its degree sign
        // would become two characters.
        accessors.emplace_back(sets.back()->accessor(Unit(QString::fromUtf8(unit)), logger, nullptr));
        // The fixture keeps ownership. The pointer stays valid after further make() calls, since a
        // growing vector moves the unique_ptrs but not the accessors they point to.
        return accessors.back().get();
    }

    QVariant lua(const char* expression)
    {
        QString error;
        // The result travels through the Lua global v, which each call overwrites. A script error
        // is only recorded, not thrown, so getGlobal() still runs afterwards.
        EXPECT_TRUE(env.runScriptStr(QStringLiteral("v = ") + QString::fromLatin1(expression), QString(), error))
            << qPrintable(error);
        return env.getGlobal("v");
    }

    AutoLuaEnv env;
    std::vector<std::unique_ptr<OvValueSet>> sets;
    std::vector<std::unique_ptr<OvValueAccessor>> accessors;
};

}  // namespace

TEST_F(ValueAccessorTest, RequestsForMissingStatesOrIncompatibleUnitsFail)
{
    OvValueInfo* info = ovTestInfo("disp", OV_STORAGE_DOUBLE, 1, 1, OV_ALLOC_FULL, "m");
    info->setHistory(2);
    OvValueSet set(info, nullptr, nullptr);
    OvLogCapture capture("test.values");
    // With two states the valid numbers are 0 and 1, so 2 is the first one refused. Each refused
    // request returns null and logs one message, hence the exact count of two below.
    EXPECT_EQ(set.accessor(2, true, Unit(), logger, nullptr), nullptr);
    EXPECT_EQ(set.accessor(Unit(QStringLiteral("s")), logger, nullptr), nullptr);
    ASSERT_EQ(capture.texts().size(), 2);
    EXPECT_EQ(capture.texts()[0], QStringLiteral("Could not create an accessor for node attribute 'disp'. Invalid state "
                                                 "number.\nNum states = '2'.  Requested state = '2'."));
    EXPECT_EQ(capture.texts()[1], QStringLiteral("Could not create an accessor for node attribute 'disp' due to "
                                                 "incompatible units.\nData unit = 'm'.  Requested unit = 's'."));
}

TEST_F(ValueAccessorTest, ConvertingAccessorsReadAndWriteInTheirUnit)
{
    OvValueSet set(ovTestInfo("x", OV_STORAGE_DOUBLE, 1, 1, OV_ALLOC_FULL, "m"), nullptr, nullptr);
    ASSERT_TRUE(set.init(2, false));
    // An empty unit asks for the stored numbers as they are, here metres.
    std::unique_ptr<OvValueAccessor> raw(set.accessor(Unit(), logger, nullptr));
    std::unique_ptr<OvValueAccessor> mm(set.accessor(Unit(QStringLiteral("mm")), logger, nullptr));
    raw->setScalarValue(0, 1.5);
    // 1.5 m must read as 1500 mm. The tolerances in metres and millimetres are 1e-12 of the
    // expected value, as in 1500 * 1e-12 = 1.5e-09.
    EXPECT_NEAR(mm->scalarValue(0), 1500.0, 1.5e-09);
    EXPECT_NEAR(mm->value(0)[0], 1500.0, 1.5e-09);
    mm->setScalarValue(1, 2500.0);
    EXPECT_NEAR(raw->scalarValue(1), 2.5, 2.5e-12);
    // The increment is converted as well: 1.5 mm adds 0.0015 m to the stored 2.5 m.
    mm->addScalarToValue(1, 1.5);
    EXPECT_NEAR(raw->scalarValue(1), 2.5015, 2.5015e-12);
    EXPECT_EQ(mm->unit().name(), QStringLiteral("mm"));
    EXPECT_TRUE(mm->hasUnitConversion());

    // Offset units: the inverse is built from the units, not as 1/factor.
    OvValueAccessor* celsius = make(ovTestInfo("T", OV_STORAGE_DOUBLE, 1, 1, OV_ALLOC_FULL, "°C"), 1);
    // A second accessor on the set make() has just built, so both work on the same stored value:
    // 20 °C reads as 20 + 273.15 = 293.15 K, and 300 K is stored as 26.85 °C.
    std::unique_ptr<OvValueAccessor> kelvin(sets.back()->accessor(Unit(QStringLiteral("K")), logger, nullptr));
    celsius->setScalarValue(0, 20.0);
    EXPECT_NEAR(kelvin->scalarValue(0), 293.15, 2.9315e-10);
    kelvin->setScalarValue(0, 300.0);
    EXPECT_NEAR(celsius->scalarValue(0), 26.85, 1e-12);
    const double v = 310.0;
    // Writing through a pointer has to apply the offset just as the scalar setter does: 310 -
    // 273.15 = 36.85.
    kelvin->setValue(0, &v);
    EXPECT_NEAR(celsius->scalarValue(0), 36.85, 1e-12);
}

TEST_F(ValueAccessorTest, EachThreadConvertsIntoItsOwnAlignedSlice)
{
    OvValueSet set(ovTestInfo("x", OV_STORAGE_DOUBLE, 3, 1, OV_ALLOC_FULL, "m"), nullptr, nullptr);
    ASSERT_TRUE(set.init(1, false));
    std::unique_ptr<OvValueAccessor> mm(set.accessor(Unit(QStringLiteral("mm")), logger, nullptr));
    const double v[3] = {1, 2, 3};
    mm->setValue(0, v);
    // Slot 0 is for the main thread, slots 1 to 3 for the workers.
    const double* seen[4] = {};
    double first[4] = {};
    onWorkers(3, [&](int w) {
        seen[w] = mm->value(0);
        // The number is copied inside the worker that converted it; afterwards the pointers in
        // seen serve only to compare addresses.
        first[w] = seen[w][0];
    });
    seen[0] = mm->value(0);
    // Duplicates collapse in a set, so four entries prove that no two threads were given the same
    // buffer. A shared one would let one thread overwrite another's converted value.
    std::set<const double*> distinct(seen, seen + 4);
    EXPECT_EQ(distinct.size(), 4u);
    // Distinct addresses that are all multiples of 64 also lie at least 64 bytes apart, more than
    // the 24 bytes of three doubles.
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(seen[w]) % 64, 0u);
    for (int w = 1; w < 4; ++w)
        EXPECT_NEAR(first[w], 1.0, 1e-12);
}

TEST_F(ValueAccessorTest, LuaTablesFillMatricesColumnByColumn)
{
    OvValueAccessor* m = make(ovTestInfo("k", OV_STORAGE_DOUBLE, 2, 2), 1);
    QString err;
    // Nested tables are written row by row but stored by columns: rows (1,2) and (3,4) end up in
    // memory as 1, 3, 2, 4.
    ASSERT_TRUE(m->setValueFromVariant(0, lua("{{1,2},{3,4}}"), false, err)) << qPrintable(err);
    EXPECT_EQ(std::vector<double>(m->value(0), m->value(0) + 4), (std::vector<double>{1, 3, 2, 4}));
    // A flat table is taken to be in storage order already and is copied without reordering.
    ASSERT_TRUE(m->setValueFromVariant(0, lua("{1,2,3,4}"), false, err));
    EXPECT_EQ(std::vector<double>(m->value(0), m->value(0) + 4), (std::vector<double>{1, 2, 3, 4}));
    // An invalid QVariant counts as success and leaves the value untouched, so the last component
    // is still 4.
    EXPECT_TRUE(m->setValueFromVariant(0, QVariant(), false, err));
    EXPECT_EQ(m->value(0)[3], 4.0);

    struct Case
    {
        const char* table;
        bool useDefaults;
        const char* error;
    };
    // Positions in the messages count from 1: {{1,2},{3}} lacks row 2, column 2, and {1,2,3} lacks
    // value 4. Surplus entries are errors too and are not dropped silently.
    const Case cases[] = {
        {"{{1,2,5},{3,4}}", false, "Unexpected number of matrix columns for node attribute 'k'."},
        {"{{1,2},{3,4},{5,6}}", false, "Unexpected number of matrix rows for node attribute 'k'."},
        {"{{1,2},{3}}", false, "Missing matrix value (2,2) for node attribute 'k'."},
        {"{1,2,3}", false, "Missing table value 4 for node attribute 'k'."},
        {"{1,2,3,4,5}", false, "Unexpected number of table values for node attribute 'k'."},
    };
    for (const Case& c : cases) {
        // Cleared so that a message from the previous case cannot satisfy the comparison.
        err.clear();
        EXPECT_FALSE(m->setValueFromVariant(0, lua(c.table), c.useDefaults, err)) << c.table;
        EXPECT_EQ(err, QString::fromLatin1(c.error)) << c.table;
    }
    // With defaults allowed, the table refused above is accepted: the missing element (2,2), last
    // in storage at index 3, takes the default 0.
    ASSERT_TRUE(m->setValueFromVariant(0, lua("{{1,2},{3}}"), true, err));
    EXPECT_EQ(m->value(0)[3], 0.0);
    err.clear();
    EXPECT_FALSE(m->setValueFromVariant(0, QVariant(3.0), false, err));
    EXPECT_EQ(err, QStringLiteral("Table expected for node attribute 'k'."));
}

TEST_F(ValueAccessorTest, StringsNameConstantsOrFail)
{
    OvValueInfo* info = ovTestInfo("state");
    info->setConstantMap({{QStringLiteral("wet"), 1.0}});
    // Entries are numbered from 0 in calls but from 1 in messages, so the failure at entry 2 is
    // reported as index 3.
    OvValueAccessor* s = make(info, 3);
    QString err;
    ASSERT_TRUE(s->setValueFromVariant(1, QVariant(QStringLiteral("wet")), false, err));
    EXPECT_EQ(s->scalarValue(1), 1.0);
    EXPECT_FALSE(s->setValueFromVariant(2, QVariant(QStringLiteral("dry")), false, err));
    EXPECT_EQ(err, QStringLiteral("Error setting value for node attribute 'state' at index 3.\nUnexpected string value."));
    err.clear();
    // This definition was never allowed to store functions, so the call is refused for that
    // reason, whether or not a function "f" exists.
    EXPECT_FALSE(s->setFunctionFromName(0, QStringLiteral("f"), err));
    EXPECT_EQ(err, QStringLiteral("No support for function values from node attribute 'state'."));

    OvValueInfo* fn = ovTestInfo("fn");
    // Now functions are allowed and the name itself is what fails: sets from make() have no
    // simulation data in which to look it up.
    fn->setCanStoreFunctions(true);
    OvValueAccessor* f = make(fn, 1);
    err.clear();
    EXPECT_FALSE(f->setFunctionFromName(0, QStringLiteral("nowhere"), err));
    EXPECT_EQ(err, QStringLiteral("Unknown user function nowhere referenced by node attribute 'fn'."));
}

TEST_F(ValueAccessorTest, ValueTexts)
{
    OvValueAccessor* s = make(ovTestInfo("s"), 2);
    s->setScalarValue(0, 1.5);
    EXPECT_EQ(s->valueStr(0, true, false, 8, 'f', 2, nullptr), QStringLiteral("    1.50"));
    // Entry 1 was never written. The third argument decides whether such an entry prints as nil or
    // as its default 0.00; both are padded to the width of 8.
    EXPECT_EQ(s->valueStr(1, true, true, 8, 'f', 2, nullptr), QStringLiteral("     nil"));
    EXPECT_EQ(s->valueStr(1, true, false, 8, 'f', 2, nullptr), QStringLiteral("    0.00"));

    OvValueAccessor* m = make(ovTestInfo("m", OV_STORAGE_DOUBLE, 2, 2), 1);
    // Given by columns, printed by rows: 1, 3, 2, 4 comes out as [1, 2] and [3, 4].
    const double v[4] = {1, 3, 2, 4};
    m->setValue(0, v);
    EXPECT_EQ(m->valueStr(0, true, false, 4, 'f', 1, nullptr), QStringLiteral("[[ 1.0, 2.0],[ 3.0, 4.0]]"));

    OvValueInfo* vinfo = ovTestInfo("v", OV_STORAGE_DOUBLE, 2);
    vinfo->setCanStoreFunctions(true);
    OvValueAccessor* vec = make(vinfo, 2);
    EXPECT_EQ(vec->valueStr(0, true, true, 4, 'f', 1, nullptr), QStringLiteral("[ nil, nil]"));
    OvUserFunction f(QStringLiteral("load"), OV_NODE_FUNCTION);
    vec->setFunctionValue(1, &f);
    // A function name is padded to the width of the whole vector text. Two fields of 4 plus two
    // brackets and a comma make 11, so "load" gets 7 leading spaces.
    EXPECT_EQ(vec->valueStr(1, false, false, 4, 'f', 1, nullptr), QString(11 - 4, QLatin1Char(' ')) + "load");
    OvLogCapture quiet("test.values");
    // With the second argument true, the entry prints numbers instead of the name, and the
    // parentheses mark that they stand for a function.
    EXPECT_EQ(vec->valueStr(1, true, false, 4, 'f', 1, nullptr), QStringLiteral("([ 0.0, 0.0])"));
}

TEST_F(ValueAccessorTest, SmallHelpers)
{
    OvValueAccessor* a = make(ovTestInfo("v", OV_STORAGE_DOUBLE, 3), 2);
    EXPECT_EQ(a->adjustLinearIndex(0, 10), 0);
    // The set has two entries, so index 2 is past the end and yields -1 instead of being clamped.
    EXPECT_EQ(a->adjustLinearIndex(2, 10), -1);
    a->setScalarValueAtDim(1, 2, 5.0);
    const double add[3] = {1, 1, 1};
    // Adds to each component: entry 1 goes from (0, 0, 5) to (1, 1, 6).
    a->addToValue(1, add);
    OvCRVector v;
    a->vectorValue(1, v);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v(2), 6.0);
    EXPECT_EQ(v.v().n_rows, 3u);
    OvCRMatrix m;
    a->matrixValue(1, m);
    EXPECT_EQ(m.n_rows, 3u);
    EXPECT_EQ(m.n_cols, 1u);
}

TEST(ValueViewTest, ViewsCheckIndicesAndFollowTheirMemory)
{
    OvCRMatrix empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_FALSE(empty.in_range(0));
    // A view without memory is 0 by 0, and equal dimensions count as square.
    EXPECT_TRUE(empty.is_square());
    try {
        empty(0);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Mat::operator(): index out of bounds");
    }

    const double mem[6] = {0, 1, 2, 3, 4, 5};
    // Column-major view of 3 rows and 2 columns: element (2,1) is at 2 + 1 * 3 = 5, and column 1
    // starts at mem + 3.
    OvCRMatrix m(mem, 3, 2);
    EXPECT_EQ(m(2, 1), 5.0);
    EXPECT_EQ(m.colptr(1), mem + 3);
    // Row 3 would map to linear index 3, which lies inside the six values. It must still throw,
    // because rows and columns are checked separately.
    EXPECT_THROW(m(3, 0), std::logic_error);
    EXPECT_THROW(m(6), std::logic_error);
    EXPECT_FALSE(m.is_vec());

    const double other[2] = {7, 8};
    // Points the view at other memory with a new shape. Equal addresses below show that nothing is
    // copied, and mem[0] staying 0 that the old memory is not overwritten.
    m.setMemory(other, 1, 2);
    const arma::Mat<double>& am = m;
    EXPECT_EQ(am.n_rows, 1u);
    EXPECT_EQ(am.n_cols, 2u);
    EXPECT_EQ(am.memptr(), other);
    EXPECT_EQ(arma::accu(am), 15.0);
    EXPECT_TRUE(m.is_rowvec());
    EXPECT_EQ(mem[0], 0.0);

    OvCRVector v(mem, 4);
    const arma::Col<double>& av = v;
    EXPECT_EQ(av.n_rows, 4u);
    EXPECT_EQ(av.n_cols, 1u);
    // mem does hold a fifth value, but the bound is the length of the view, 4.
    EXPECT_THROW(v(4), std::logic_error);
    v.setMemory(other, 2);
    EXPECT_EQ(v(1), 8.0);
    EXPECT_EQ(v.v().memptr(), other);
}
