/*
 * Checks how user input becomes solver matrix settings: names turn into enumerators, Lua fields
 * into numbers and flags, and a requested thread count into a usable one. A test builds options
 * with a starting mode, changes them through a setter or load(), and reads the getters. A refused
 * field keeps the setting the options already had, while valid fields of the same table still take
 * effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"
#include "solver/OvSparseMatrixOptions.h"
#include "solver/OvSparseMatrixTripletBuffer.h"
#include "thread/OvThreadManager.h"

namespace {

// The QVariant lets a case put a string, a number or a flag under any field name, including a type
// the field does not accept.
struct Field
{
    const char* name;
    QVariant value;
};

bool load(OvSparseMatrixOptions& options, const std::vector<Field>& fields, QString& message)
{
    // The table is built on env, so env is declared first: locals are destroyed in reverse order,
    // and the table must go before its environment.
    AutoLuaEnv env;
    LuaTable table(&env);
    for (const Field& f : fields)
        table.setField(f.name, f.value);
    return options.loadUserDefinitions(table, message);
}

} // namespace

TEST(OvSparseMatrixOptions, ModeNamesInAnyCase)
{
    const std::vector<std::pair<QString, int>> cases{{"VECTORLAYOUT", vectorLayout}, {"vectorlayout", vectorLayout},
                                                     {"ArmadilloMatrix", armadilloMatrix}, {"tripletlist", tripletList},
                                                     {"hashLayout", hashLayout}};
    for (const auto& c : cases) {
        OvSparseMatrixOptions options(tripletList);
        QString message;
        EXPECT_TRUE(load(options, {{"matrixBuildMode", c.first}}, message)) << c.first.toStdString();
        EXPECT_EQ(options.mode(), c.second);
        // Indexed by the enumerator, so this also pins the numbering, from tripletList at 0 to
        // armadilloMatrix at 3.
        const char* const names[] = {"tripletList", "hashLayout", "vectorLayout", "armadilloMatrix"};
        EXPECT_STREQ(options.modeStr(), names[c.second]);
    }
    OvSparseMatrixOptions options(hashLayout);
    options.setMode(OvSparseMatrixLayoutMode(7));
    // A mode without a name gives a null pointer, which a caller must check before using it as a
    // string.
    EXPECT_EQ(options.modeStr(), nullptr);
}

TEST(OvSparseMatrixOptions, SortStrategyNames)
{
    EXPECT_EQ(OvSparseMatrixTripletBuffer<1>::strToSortStrategy("CONCAT_PCOPYSORT"), 0);
    EXPECT_EQ(OvSparseMatrixTripletBuffer<0>::strToSortStrategy("inplacesort_merge"), 1);
    EXPECT_EQ(OvSparseMatrixTripletBuffer<1>::strToSortStrategy("merge"), -1);
    EXPECT_STREQ(OvSparseMatrixTripletBuffer<1>::sortStrategyToStr(inplaceSort_merge), "inplaceSort_merge");
    EXPECT_EQ(OvSparseMatrixTripletBuffer<1>::sortStrategyToStr(automaticSortStrategy), nullptr);

    OvSparseMatrixOptions options(tripletList);
    EXPECT_EQ(options.tripletSortStrategy(), concat_pCopySort);
    options.setLowMemory(true);
    EXPECT_EQ(options.tripletSortStrategy(), inplaceSort_merge);
    // Until a strategy is set, the low memory flag picks it; one set explicitly wins, even with
    // low memory still on.
    options.setTripletSortStrategy(concat_pCopySort);
    EXPECT_EQ(options.tripletSortStrategy(), concat_pCopySort);
}

TEST(OvSparseMatrixOptions, UserDefinitions)
{
    OvSparseMatrixOptions options(tripletList);
    QString message;
    // 1e12 is beyond 32 bits but exact in a double, so the size must stay 64 bits wide all the way
    // to reserve().
    EXPECT_TRUE(load(options, {{"matrixReserveSize", 1e12}, {"matrixResizeFactor", 1.5}, {"matrixLowMemory", true},
                               {"matrixSortStrategy", "inplaceSort_merge"}},
                     message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(options.reserve(), 1000000000000ull);
    EXPECT_EQ(options.resizeFactor(), 1.5);
    EXPECT_TRUE(options.lowMemory());
    EXPECT_EQ(options.tripletSortStrategy(), inplaceSort_merge);

    // 0 counts as absent for both numbers.
    EXPECT_TRUE(load(options, {{"matrixReserveSize", 0}, {"matrixResizeFactor", 0}}, message));
    EXPECT_EQ(options.reserve(), 1000000000000ull);
    EXPECT_EQ(options.resizeFactor(), 1.5);
}

TEST(OvSparseMatrixOptions, RefusedValuesKeepTheirDefaults)
{
    const struct
    {
        Field field;
        const char* message;
    } cases[] = {
        {{"matrixResizeFactor", 1.0}, "Invalid value for the 'matrixResizeFactor' field. The default factor will be used."},
        {{"matrixReserveSize", -1.0}, "Invalid value for the 'matrixReserveSize' field. The default reserve size will be used."},
        {{"matrixReserveSize", std::numeric_limits<double>::quiet_NaN()},
         "Invalid value for the 'matrixReserveSize' field. The default reserve size will be used."},
        {{"matrixBuildMode", 3}, "Unknown value for the 'matrixBuildMode' field. The default matrix type will be used."},
    };
    // NaN compares false with any number, so a plain "less than zero" check would let it through.
    // The number 3 is refused for the mode although armadilloMatrix has that value: the field
    // takes names.
    for (const auto& c : cases) {
        OvSparseMatrixOptions options(hashLayout);
        QString message;
        EXPECT_FALSE(load(options, {c.field}, message)) << c.field.name;
        EXPECT_EQ(message, QString(c.message));
        EXPECT_EQ(options.mode(), hashLayout);
        EXPECT_EQ(options.reserve(), 0u);
        EXPECT_EQ(options.resizeFactor(), 2.0);
    }
}

TEST(OvSparseMatrixOptions, TwoUnknownNamesGiveTwoLines)
{
    OvSparseMatrixOptions options(tripletList);
    QString message;
    EXPECT_FALSE(load(options, {{"matrixBuildMode", "csr"}, {"matrixSortStrategy", "quick"}, {"matrixLowMemory", true}},
                      message));
    EXPECT_EQ(message, QString("Unknown value for the 'matrixBuildMode' field. The default matrix type will be used.\n"
                               "Unknown value for the 'matrixSortStrategy' field. The default sort strategy will be used."));
    // A false result does not mean that nothing was loaded: the valid flag beside the two unknown
    // names is applied.
    EXPECT_TRUE(options.lowMemory());
    EXPECT_EQ(options.mode(), tripletList);
}

TEST(OvSparseMatrixOptions, ThreadCountAgainstTheManagersMaximum)
{
    const std::vector<std::pair<int, int>> cases{{-1, 4}, {9, 4}, {3, 3}, {-2, -2}, {0, 0}, {4, 4}};
    {
        // The inner scope destroys the manager before the second loop. While it lives, -1 becomes
        // its maximum of 4 and 9 is cut to 4, but 0 and -2 pass through unchanged.
        OvThreadManager manager(nullptr, QVariant(4));
        for (const auto& c : cases) {
            OvSparseMatrixOptions options(tripletList);
            options.setNumThreads(c.first);
            EXPECT_EQ(options.numThreads(), c.second) << c.first;
        }
    }
    // Without a manager a count asked for stands; -1 still follows the
    // workers (none yet).
    for (const auto& c : std::vector<std::pair<int, int>>{{1, 1}, {9, 9}, {-1, -1}, {0, 0}}) {
        OvSparseMatrixOptions options(tripletList);
        options.setNumThreads(c.first);
        EXPECT_EQ(options.numThreads(), c.second) << c.first << " without a manager";
    }
}
