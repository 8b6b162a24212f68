/*
 * Checks value storage through OvValueSet and the accessors it hands out: conversion on write,
 * default detection, function references packed into doubles, replacement of default-only storage,
 * history rotation and memory reporting. Values go in and come out through an accessor, while the
 * tests look past it with valueSetData to see which storage object is in place. History index 0 is
 * the current state, and saveState shifts it to higher indices. The thread manager in the fixture
 * base is constructed before a test body builds its value objects, which the per-thread tables
 * need.
 */
#include "model/OvDefValueValueSetData.h"
#include "model/OvFVectorValueSetData.h"
#include "model/OvTrackedValueAccessor.h"
#include "model/OvUserFunction.h"
#include "model/OvValueSet.h"
#include "model/OvVectorValueSetData.h"

#include "OvLogCapture.h"
#include "OvValueTestSupport.h"

#include <cstring>
#include <memory>

namespace {

// Compares values by representation, since == treats -0.0 and 0.0 as equal and a NaN as unequal to
// itself. The memcpy copies the eight bytes without breaking the aliasing rules a pointer cast
// would violate.
quint64 bitsOf(double v)
{
    quint64 w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// The inverse of bitsOf, used to build a NaN with a chosen payload, which no ordinary arithmetic
// expression would give reliably.
double fromBits(quint64 w)
{
    double v;
    std::memcpy(&v, &w, sizeof v);
    return v;
}

using ValueStorageTest = OvValueTest;

// The raw pointer from accessor() is owned by the caller, so it is wrapped here. No evaluation
// context goes in, which is why reading a function value through such an accessor fails later on.
std::unique_ptr<OvValueAccessor> currentAccessor(OvValueSet& set, const OvLogCategory& logger)
{
    return std::unique_ptr<OvValueAccessor>(set.accessor(Unit(), logger, nullptr));
}

}  // namespace

TEST_F(ValueStorageTest, IntegerAndFloatStorageConvertAndKnowTheirDefault)
{
    // A default that int16 cannot hold still reads as the default (stored 2).
    OvValueInfo* info = ovTestInfo("count", OV_STORAGE_INT16);
    // The default is truncated to 2 on its way into int16. isDefValue must therefore compare in
    // the stored type, because 2 against 2.7 would never match.
    const double def = 2.7;
    info->setDefValue(&def);
    OvValueSet set(info, nullptr, nullptr);
    ASSERT_TRUE(set.init(3, false));
    auto a = currentAccessor(set, logger);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a->scalarValue(i), 2.0);
        EXPECT_TRUE(a->isDefValue(i));
    }
    EXPECT_TRUE(a->setScalarValue(1, 5.0));
    EXPECT_FALSE(a->isDefValue(1));
    EXPECT_EQ(set.usedMemory(), 3 * sizeof(short));

    OvValueSet ints(ovTestInfo("i", OV_STORAGE_INT32), nullptr, nullptr);
    ASSERT_TRUE(ints.init(2, false));
    auto b = currentAccessor(ints, logger);
    // Conversion truncates toward zero, so -0.5 becomes integer 0 and 1.9 becomes 1. The result is
    // checked by bits because an integer has no negative zero, and EXPECT_EQ on doubles would
    // accept -0.0 as well.
    b->setScalarValue(0, -0.5);
    b->setScalarValue(1, 1.9);
    EXPECT_EQ(bitsOf(b->scalarValue(0)), bitsOf(0.0));
    EXPECT_EQ(b->scalarValue(1), 1.0);
    // Beyond the range saturates instead of being undefined.
    b->setScalarValue(0, 1e12);
    EXPECT_EQ(b->scalarValue(0), 2147483647.0);

    OvValueSet floats(ovTestInfo("f", OV_STORAGE_FLOAT), nullptr, nullptr);
    ASSERT_TRUE(floats.init(1, false));
    auto c = currentAccessor(floats, logger);
    c->setScalarValue(0, 0.1);
    // 0.1 has no exact float form, so the value read back is the nearest float widened to double,
    // not the double 0.1.
    EXPECT_EQ(c->scalarValue(0), double(0.1f));
    // Float storage takes no function references: the call returns false, and the slot still reads
    // as a plain value with an empty function id.
    EXPECT_FALSE(c->setFunctionValue(0, static_cast<OvUserFunction*>(nullptr)));
    EXPECT_FALSE(c->isFunction(0));
    EXPECT_TRUE(c->functionId(0).isEmpty());
}

TEST_F(ValueStorageTest, DoubleStorageFillsDefaultsAndComparesBytes)
{
    OvValueSet scalar(ovTestInfo("s"), nullptr, nullptr);
    ASSERT_TRUE(scalar.init(2, false));
    auto a = currentAccessor(scalar, logger);
    EXPECT_EQ(bitsOf(a->scalarValue(1)), 0u);
    // -0.0 equals the default 0.0 numerically but differs in the sign bit. Only a byte comparison
    // reports it as a non-default value.
    a->setScalarValue(0, -0.0);
    EXPECT_FALSE(a->isDefValue(0));
    EXPECT_TRUE(a->isDefValue(1));

    OvValueInfo* info = ovTestInfo("v", OV_STORAGE_DOUBLE, 3);
    const double def[3] = {1.0, 2.0, 3.0};
    info->setDefValue(def);
    OvValueSet vector(info, nullptr, nullptr);
    ASSERT_TRUE(vector.init(2, false));
    auto b = currentAccessor(vector, logger);
    EXPECT_EQ(b->value(1)[2], 3.0);
    const double v[3] = {7, 8, 9};
    b->setValue(0, v);
    // Removing the first entry moves the second one down, so index 0 now reads the default {1, 2,
    // 3} instead of {7, 8, 9}. The accessor made before the removal stays usable.
    vector.removeValues(0, 1);
    EXPECT_EQ(vector.numValues(), 1);
    EXPECT_EQ(b->value(0)[0], 1.0);
    vector.clear();
    // Entries added after clear() must be filled with the default again, even though the set held
    // other values before.
    ASSERT_TRUE(vector.addValues(2));
    EXPECT_TRUE(b->isDefValue(0));
    EXPECT_TRUE(b->isDefValue(1));
}

TEST_F(ValueStorageTest, FunctionStorageBoxesReferencesInNaNs)
{
    OvValueInfo* info = ovTestInfo("fv");
    info->setCanStoreFunctions(true);
    OvValueSet set(info, nullptr, nullptr);
    ASSERT_TRUE(set.init(2, false));
    auto a = currentAccessor(set, logger);

    // The input is a NaN with extra payload bits. It comes back as the plain quiet NaN
    // 0xFFF8000000000000, because a payload kept as it was could be mistaken for a boxed
    // reference.
    a->setScalarValue(0, fromBits(0xFFFF123400000000ull));
    EXPECT_EQ(bitsOf(a->scalarValue(0)), 0xFFF8000000000000ull);
    EXPECT_FALSE(a->isFunction(0));

    OvUserFunction f(QStringLiteral("heat"), OV_NODE_FUNCTION);
    ASSERT_TRUE(a->setFunctionValue(1, &f));
    EXPECT_TRUE(a->isFunction(1));
    EXPECT_EQ(a->functionId(1), QStringLiteral("heat"));

    // The pointer survives both boxes, whatever its top bits.
    int object = 0;
    for (auto type : {OvValueSetData::UserFunctionRef, OvValueSetData::EvaluatorRef}) {
        const quint64 w = OvFVectorValueSetData::box(type, &object);
        EXPECT_EQ(OvFVectorValueSetData::boxedType(w), type);
        EXPECT_EQ(OvFVectorValueSetData::unbox(w), static_cast<void*>(&object));
    }
    // The NaN that stored NaNs are reduced to has to classify as a plain value; otherwise writing
    // a NaN would later read as a function or evaluator.
    EXPECT_EQ(OvFVectorValueSetData::boxedType(0xFFF8000000000000ull), OvValueSetData::PlainValue);
}

TEST_F(ValueStorageTest, FailedFunctionEvaluationReadsAsDefaultWithAWarning)
{
    OvValueInfo* info = ovTestInfo("fv");
    info->setCanStoreFunctions(true);
    const double def = 4.5;
    info->setDefValue(&def);
    OvValueSet set(info, nullptr, nullptr);
    ASSERT_TRUE(set.init(1, false));
    auto a = currentAccessor(set, logger);
    OvUserFunction f(QStringLiteral("heat"), OV_NODE_FUNCTION);
    // Storing the reference needs no context. Only the read has to evaluate it, and this accessor
    // has no full context for that.
    a->setFunctionValue(0, &f);

    // Capturing starts after the setup, so the count of one message below belongs to the single
    // read alone.
    OvLogCapture capture("test.values");
    EXPECT_EQ(a->scalarValue(0), 4.5);
    // An ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(capture.texts().size(), 1);
    EXPECT_EQ(capture.texts().first(),
              QStringLiteral("Error evaluating function heat: Accessor is not bound to a full context."));
}

TEST_F(ValueStorageTest, DefaultOnlyStorageHandsOverOnTheFirstOtherValue)
{
    OvValueSet set(ovTestInfo("a", OV_STORAGE_INT16, 1, 1, OV_ALLOC_AUTO), nullptr, nullptr);
    ASSERT_TRUE(set.init(4, false));
    auto a = currentAccessor(set, logger);
    ASSERT_NE(dynamic_cast<OvDefValueValueSetData*>(set.valueSetData(0, true)), nullptr);
    // Neither resetting a value to its default nor writing 0.0, which equals the default, needs
    // real storage. The set therefore still uses 0 bytes after both calls.
    EXPECT_TRUE(a->setValueAsDef(2));
    EXPECT_TRUE(a->setScalarValue(1, 0.0));
    EXPECT_NE(dynamic_cast<OvDefValueValueSetData*>(set.valueSetData(0, true)), nullptr);
    EXPECT_EQ(set.usedMemory(), 0u);

    // 9.0 is the first value that the default-only storage cannot represent. The set swaps in a
    // vector of four shorts (8 bytes), fills it with the default and then stores the 9.0 at index
    // 3.
    EXPECT_TRUE(a->setScalarValue(3, 9.0));
    OvValueSetData* real = set.valueSetData(0, true);
    EXPECT_NE(dynamic_cast<OvVectorValueSetData<short>*>(real), nullptr);
    // The accessor was created on the old storage, so it must have switched to the new one during
    // the write. Left behind, it would read and write a retired object.
    EXPECT_EQ(static_cast<OvTrackedValueAccessor*>(a.get())->valueSetData(), real);
    EXPECT_EQ(set.usedMemory(), 4 * sizeof(short));
    EXPECT_EQ(a->scalarValue(3), 9.0);
    EXPECT_EQ(a->scalarValue(0), 0.0);
}

class ManyWorkersTest : public OvValueTest
{
protected:
    // The fixture's default of 3 workers is too few here, since the test adds tasks to workers 1
    // to 8.
    ManyWorkersTest() : OvValueTest(8) {}
};

TEST_F(ManyWorkersTest, ConcurrentHandOversLeaveOneRealStorage)
{
    OvValueSet set(ovTestInfo("a", OV_STORAGE_DOUBLE, 1, 1, OV_ALLOC_AUTO), nullptr, nullptr);
    ASSERT_TRUE(set.init(8, false));
    auto a = currentAccessor(set, logger);
    // Worker w writes w to index w - 1. No written value equals the default 0, so each worker may
    // find the default-only storage still in place and try to replace it. Only one replacement may
    // win, and no write may be lost with a losing one.
    onWorkers(8, [&](int w) { EXPECT_TRUE(a->setScalarValue(w - 1, w)); });
    // The run deleted the storage retired on a worker.
    EXPECT_EQ(OvDefValueValueSetData::numDetachedData(), 0);

    OvValueSetData* real = set.valueSetData(0, true);
    EXPECT_EQ(dynamic_cast<OvDefValueValueSetData*>(real), nullptr);
    EXPECT_EQ(static_cast<OvTrackedValueAccessor*>(a.get())->valueSetData(), real);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a->scalarValue(i), i + 1.0);
}

TEST_F(ValueStorageTest, FixedHistoryRotatesItsStorages)
{
    OvValueInfo* info = ovTestInfo("h");
    info->setHistory(3);
    OvValueSet set(info, nullptr, nullptr);
    ASSERT_TRUE(set.init(1, false));
    ASSERT_EQ(set.numSets(), 3);
    // The storage pointers identify the states in the steps below. With s2 as the third storage,
    // the order by history index starts as s0, s1, s2.
    OvValueSetData* s0 = set.valueSetData(0, true);
    OvValueSetData* s1 = set.valueSetData(1, true);
    // The second argument decides what happens on saveState: with true the accessor moves to the
    // new current state, with false it stays on the storage it was created for.
    auto follow = std::unique_ptr<OvValueAccessor>(set.accessor(0, true, Unit(), logger, nullptr));
    auto stay = std::unique_ptr<OvValueAccessor>(set.accessor(0, false, Unit(), logger, nullptr));
    follow->setScalarValue(0, 1.0);

    // The oldest storage is reused as the current one, so the order becomes s2, s0, s1. No storage
    // is allocated or moved in memory; only the index of each changes.
    ASSERT_TRUE(set.saveState(OvValueSet::Copy, logger));
    EXPECT_EQ(set.valueSetData(1, true), s0);
    EXPECT_EQ(set.valueSetData(2, true), s1);
    EXPECT_EQ(follow->scalarValue(0), 1.0);  // copied into the new state
    follow->setScalarValue(0, 2.0);
    EXPECT_EQ(stay->scalarValue(0), 1.0);
    EXPECT_EQ(static_cast<OvTrackedValueAccessor*>(stay.get())->valueSetData(), s0);

    // s1 becomes current and is reset to the default, giving the order s1, s2, s0.
    ASSERT_TRUE(set.saveState(OvValueSet::Init, logger));
    EXPECT_EQ(follow->scalarValue(0), 0.0);
    // s0 is the oldest now and becomes current without being touched, so it still holds the 1.0
    // written at the start. With NoInit a caller must overwrite the values before relying on them.
    ASSERT_TRUE(set.saveState(OvValueSet::NoInit, logger));
    EXPECT_EQ(set.valueSetData(0, true), s0);
    EXPECT_EQ(follow->scalarValue(0), 1.0);  // the oldest state's values come back
}

TEST_F(ValueStorageTest, UnlimitedAndNoHistory)
{
    OvValueInfo* info = ovTestInfo("h");
    // A history of 0 means no limit: saveState adds a storage instead of reusing the oldest one.
    // Two calls on one initial state give three sets, with the first storage at index 2.
    info->setHistory(0);
    OvValueSet unlimited(info, nullptr, nullptr);
    ASSERT_TRUE(unlimited.init(2, false));
    OvValueSetData* first = unlimited.valueSetData(0, true);
    ASSERT_TRUE(unlimited.saveState(OvValueSet::NoInit, logger));
    ASSERT_TRUE(unlimited.saveState(OvValueSet::NoInit, logger));
    EXPECT_EQ(unlimited.numSets(), 3);
    EXPECT_EQ(unlimited.valueSetData(2, true), first);
    EXPECT_EQ(unlimited.valueSetData(0, true)->numValues(), 2);

    // Without history there is a single storage that serves as both old and new state. Copy
    // therefore leaves the value alone, and Init resets it in place.
    OvValueSet none(ovTestInfo("n"), nullptr, nullptr);
    ASSERT_TRUE(none.init(1, false));
    auto a = currentAccessor(none, logger);
    a->setScalarValue(0, 3.0);
    ASSERT_TRUE(none.saveState(OvValueSet::Copy, logger));
    EXPECT_EQ(a->scalarValue(0), 3.0);
    ASSERT_TRUE(none.saveState(OvValueSet::Init, logger));
    EXPECT_EQ(a->scalarValue(0), 0.0);
    EXPECT_EQ(none.numSets(), 1);
}

TEST_F(ValueStorageTest, MemoryStatisticsOfDefaultOnlyAndSparseSets)
{
    OvValueInfo* info = ovTestInfo("auto1", OV_STORAGE_DOUBLE, 1, 1, OV_ALLOC_AUTO);
    info->setHistory(2);
    OvValueSet autoSet(info, nullptr, nullptr);
    ASSERT_TRUE(autoSet.init(5, false));
    OvValueSet sparse(ovTestInfo("sp", OV_STORAGE_DOUBLE, 1, 1, OV_ALLOC_SPARSE), nullptr, nullptr);
    ASSERT_TRUE(sparse.init(3, false));
    // The temporary accessor lives until the end of the statement. One non-default value among
    // three entries explains the "default values = 2" expected below.
    currentAccessor(sparse, logger)->setScalarValue(0, 1.0);

    OvLogCapture capture("test.values");
    EXPECT_EQ(autoSet.printMemoryStatistics(logger, InfoLevel), 0u);
    EXPECT_EQ(sparse.printMemoryStatistics(logger, InfoLevel), 3 * sizeof(double));
    const QStringList texts = capture.texts();
    // Five lines: a heading and two history lines for the first set, then a heading and one detail
    // line for the sparse set. The first heading is not compared.
    ASSERT_EQ(texts.size(), 5);
    const QString pad(50, QLatin1Char(' '));
    EXPECT_EQ(texts[1], pad + QStringLiteral("0 - data size = 5, memory = default value only"));
    EXPECT_EQ(texts[2], pad + QStringLiteral("1 - data size = 5, memory = default value only"));
    EXPECT_TRUE(texts[3].startsWith(QStringLiteral("sp           - 24 b ")));
    EXPECT_EQ(texts[4], pad + QStringLiteral("data size = 3, default values = 2, memory = 24 b"));
}
