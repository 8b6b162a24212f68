/*
 * Tests how value entries bind to user functions by name, take them as defaults and keep them when
 * a new state is saved, and how the evaluation context looks functions up. SetUp() registers one
 * node function and one cell function in the model of sim, and functionSet() builds sets tied to
 * that sim, so names given to an accessor can be resolved there. The last test works on the
 * context directly and checks that its data index is separate for each thread.
 */
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvUserFunction.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueSet.h"
#include "model/OvValueSetEvalContext.h"

#include "OvLogCapture.h"
#include "OvValueTestSupport.h"

#include <QVariantMap>

#include <memory>

namespace {

// Functions registered in a model, values without a mesh: functions are
// bound by reference.
class ValueFunctionTest : public OvValueTest
{
protected:
    void SetUp() override
    {
        // Runs before every test. Having one function of each type lets a test offer both a
        // fitting and an unfitting one.
        sim.modelData()->addUserFunction(new OvUserFunction(QStringLiteral("nodeFn"), OV_NODE_FUNCTION));
        sim.modelData()->addUserFunction(new OvUserFunction(QStringLiteral("cellFn"), OV_CELL_FUNCTION));
    }

    std::unique_ptr<OvValueSet> functionSet(OvValueSetKind kind, const QString& defFunction, int history = -1)
    {
        auto* info = new OvValueInfo(QStringLiteral("load"), QString(), Unit(), kind, OV_DIM_SCALAR, 1, 1);
        info->setCanStoreFunctions(true);
        info->setAllocMode(OV_ALLOC_FULL);
        info->setDefFunction(defFunction);
        info->setHistory(history);
        // The set is given the address of sim. The tests hold their sets in local variables, which
        // are destroyed before the fixture and its sim.
        std::unique_ptr<OvValueSet> set(new OvValueSet(info, &sim, nullptr));
        EXPECT_TRUE(set->init(3, false));
        return set;
    }

    // Declared before sim because sim's initialiser uses them and members are initialised in order
    // of declaration.
    QVariantMap constants, options;
    OvSimulationData sim{nullptr, nullptr, constants, options};
};

}  // namespace

TEST_F(ValueFunctionTest, FunctionsBindByNameWhenTheirTypeFits)
{
    auto nodes = functionSet(OV_VK_NODE_ATTRIBUTE, QString());
    std::unique_ptr<OvValueAccessor> a(nodes->accessor(Unit(), logger, nullptr));
    QString err;
    ASSERT_TRUE(a->setFunctionFromName(1, QStringLiteral("nodeFn"), err)) << qPrintable(err);
    EXPECT_EQ(a->functionId(1), QStringLiteral("nodeFn"));
    // The name is found, but a cell function does not fit a node attribute. The refused binding
    // leaves entry 2 without a function.
    EXPECT_FALSE(a->setFunctionFromName(2, QStringLiteral("cellFn"), err));
    EXPECT_EQ(err, QStringLiteral("Error binding user function cellFn to node attribute 'load': incompatible function type"));
    EXPECT_FALSE(a->isFunction(2));

    auto cells = functionSet(OV_VK_CELL_ATTRIBUTE, QString());
    std::unique_ptr<OvValueAccessor> c(cells->accessor(Unit(), logger, nullptr));
    err.clear();
    EXPECT_TRUE(c->setValueFromVariant(0, QVariant(QStringLiteral("cellFn")), false, err));
    // A string given as a variant goes through the same type check. Entry 0 is reported as index
    // 1, and only the first line of the message is compared.
    EXPECT_FALSE(c->setValueFromVariant(0, QVariant(QStringLiteral("nodeFn")), false, err));
    EXPECT_TRUE(err.startsWith(QStringLiteral("Error setting value for cell attribute 'load' at index 1.\n")));
}

TEST_F(ValueFunctionTest, DefaultFunctionsFillNewEntries)
{
    auto set = functionSet(OV_VK_NODE_ATTRIBUTE, QStringLiteral("nodeFn"));
    std::unique_ptr<OvValueAccessor> a(set->accessor(Unit(), logger, nullptr));
    // No value was set here: init() already gave the entry the default function.
    EXPECT_EQ(a->functionId(0), QStringLiteral("nodeFn"));
    EXPECT_TRUE(a->isDefValue(0));
    // A plain number replaces the function reference, so the entry no longer counts as default
    // until setValueAsDef() binds the function again.
    a->setScalarValue(0, 2.0);
    EXPECT_FALSE(a->isDefValue(0));
    EXPECT_TRUE(a->setValueAsDef(0));
    EXPECT_TRUE(a->isDefValue(0));

    // An unknown default function does not make init() fail, which functionSet() checks; the error
    // shows when the default is applied on request.
    auto broken = functionSet(OV_VK_NODE_ATTRIBUTE, QStringLiteral("missing"));
    std::unique_ptr<OvValueAccessor> b(broken->accessor(Unit(), logger, nullptr));
    // Opened after the set is built, so that only messages from setValueAsDef() are counted.
    OvLogCapture capture("test.values");
    EXPECT_FALSE(b->setValueAsDef(0));
    ASSERT_EQ(capture.texts().size(), 1);
    EXPECT_EQ(capture.texts().first(), QStringLiteral("Unable to set value with default function in node attribute "
                                                      "'load': Unknown user function missing referenced by node "
                                                      "attribute 'load'."));
}

TEST_F(ValueFunctionTest, CopyModeKeepsFunctionReferences)
{
    auto set = functionSet(OV_VK_NODE_ATTRIBUTE, QString(), 2);
    std::unique_ptr<OvValueAccessor> a(set->accessor(Unit(), logger, nullptr));
    QString err;
    ASSERT_TRUE(a->setFunctionFromName(0, QStringLiteral("nodeFn"), err));
    a->setScalarValue(1, 7.0);
    // Copy must carry over both kinds of content, the function reference of entry 0 and the number
    // 7 of entry 1. The states still have separate memory, as the differing data pointers show.
    ASSERT_TRUE(set->saveState(OvValueSet::Copy, logger));
    EXPECT_EQ(a->functionId(0), QStringLiteral("nodeFn"));
    EXPECT_EQ(a->scalarValue(1), 7.0);
    EXPECT_NE(set->valueSetData(0, true), set->valueSetData(1, true));
}

TEST_F(ValueFunctionTest, InitSavesRestoreDefaultFunctions)
{
    auto set = functionSet(OV_VK_NODE_ATTRIBUTE, QStringLiteral("nodeFn"), 2);
    std::unique_ptr<OvValueAccessor> a(set->accessor(Unit(), logger, nullptr));
    ASSERT_TRUE(set->saveState(OvValueSet::NoInit, logger));
    // Overwrites the default function with a number, so that finding nodeFn again afterwards can
    // only be the work of the Init save.
    a->setScalarValue(0, 3.0);
    OvLogCapture capture("test.values");
    ASSERT_TRUE(set->saveState(OvValueSet::Init, logger));
    EXPECT_TRUE(capture.texts().isEmpty());
    EXPECT_EQ(a->functionId(0), QStringLiteral("nodeFn"));
}

TEST_F(ValueFunctionTest, ContextLooksUpFunctionsAndKeepsPerThreadRecords)
{
    OvValueSetEvalContext ctx(&sim, nullptr);
    EXPECT_NE(ctx.userFunction(QStringLiteral("nodeFn")), nullptr);
    EXPECT_EQ(ctx.userFunction(QStringLiteral("other")), nullptr);
    QString err;
    OvValueInfo info(QStringLiteral("x"), QString(), Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    EXPECT_EQ(ctx.userFunctionEvaluator(QStringLiteral("other"), &info, logger, err), nullptr);
    EXPECT_EQ(err, QStringLiteral("User function other not found while trying to create an user function evaluator"));
    // A failed lookup must leave no entry behind in the evaluator map.
    EXPECT_TRUE(ctx.evaluatorMap().isEmpty());

    // -1 stands for an index that has not been set.
    EXPECT_EQ(ctx.dataIndex(), -1);
    EXPECT_EQ(ctx.ipIndex(), -1);
    ctx.setDataIndex(5);
    int seen[4] = {0, 0, 0, 0};
    onWorkers(3, [&](int w) {
        // Read before writing: each worker must find -1, not the 5 set by the main thread.
        seen[w] = ctx.dataIndex();
        ctx.setDataIndex(10 + w);
    });
    for (int w = 1; w <= 3; ++w)
        EXPECT_EQ(seen[w], -1);
    // The workers wrote 11, 12 and 13 to their own records, so the main thread still sees its 5.
    EXPECT_EQ(ctx.dataIndex(), 5);
}
