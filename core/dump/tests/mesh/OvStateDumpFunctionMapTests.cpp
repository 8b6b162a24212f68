// Values that reference user functions, saved in one run and restored in
// another: the function-map item turns the saving run's addresses into ids.

#include "DumpTestSupport.h"
#include "OvTestMesh.h"

#include "dump/OvStateDump.h"
#include "dump/OvStateDumpFunctionMapDataItem.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvUserFunction.h"
#include "model/OvValueSet.h"

#include <QTemporaryDir>

#include <memory>

namespace {

// One run: a simulation with its user functions, a value set of four
// entries that may hold them, and a dump of that set.
struct SimulationRun
{
    SimulationRun(const QStringList& functions, OvMemoryDumpMode mode, const QString& file)
        : sim(nullptr, nullptr, constants, options)
    {
        for (const QString& f : functions)
            sim.modelData()->addUserFunction(new OvUserFunction(f, OV_NODE_FUNCTION));
        auto* info = new OvValueInfo("h", "head", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        info->setAllocMode(OV_ALLOC_FULL);
        info->setCanStoreFunctions(true);
        set.reset(new OvValueSet(info, &sim, nullptr));
        set->init(4, false);
        dump.reset(new OvStateDump(&sim));
        dump->setMode(mode);
        dump->setSaveAndRestoreSupport(true);
        dump->setDumpFile(file);
        accessor = set->accessor(Unit(), dump->logger(), nullptr);
        first = dump->addStateItem(accessor, &mesh, false, true, -1);
    }

    QVariantMap constants, options;
    OvSimulationData sim;
    OvTestMesh mesh{2};
    std::unique_ptr<OvValueSet> set;
    std::unique_ptr<OvStateDump> dump;
    OvValueAccessor* accessor = nullptr;
    int first = -1;
};

class FunctionMapDumpTest : public DumpTest
{
protected:
    QTemporaryDir dir;
};

}  // namespace

TEST_F(FunctionMapDumpTest, FunctionsAreSetAgainByIdInAnotherRun)
{
    const QString file = dir.filePath("restart.dmp");
    // The saving run stays alive, so the later run's functions cannot take
    // over its addresses.
    SimulationRun saving({"f", "g"}, OvDumpFile, file);
    ASSERT_EQ(saving.dump->numStateItems(), 2);
    EXPECT_NE(dynamic_cast<OvStateDumpFunctionMapDataItem*>(saving.dump->stateItem(saving.first)), nullptr);
    EXPECT_EQ(saving.dump->stateItem(saving.first)->itemType(), 0x02000000);
    QString err;
    saving.accessor->setScalarValue(0, 1.5);
    ASSERT_TRUE(saving.accessor->setFunctionFromName(1, "f", err)) << err.toStdString();
    ASSERT_TRUE(saving.accessor->setFunctionFromName(2, "g", err)) << err.toStdString();
    saving.accessor->setScalarValue(3, -2.0);
    ASSERT_TRUE(saving.dump->init());
    ASSERT_TRUE(saving.dump->save());
    saving.dump.reset();
    // The later run has other addresses, and no "g".
    SimulationRun restoring({"f"}, OvDumpRestore, file);
    ASSERT_TRUE(restoring.dump->init());
    ASSERT_TRUE(restoring.dump->load());
    OvValueAccessor* a = restoring.accessor;
    EXPECT_EQ(a->scalarValue(0), 1.5);
    EXPECT_TRUE(a->isFunction(1));
    EXPECT_EQ(a->functionId(1), "f");
    // An id this run does not know leaves the default, never the old address.
    EXPECT_FALSE(a->isFunction(2));
    EXPECT_EQ(a->scalarValue(2), 0.0);
    EXPECT_TRUE(logged("State Ac dump read: Error translating function"));
    EXPECT_EQ(a->scalarValue(3), -2.0);
}

TEST_F(FunctionMapDumpTest, OneItemOperationCarriesItsTable)
{
    const QString file = dir.filePath("restart.dmp");
    {
        SimulationRun saving({"f"}, OvDumpFile, file);
        ASSERT_TRUE(saving.dump->init());
        ASSERT_TRUE(saving.dump->save());
        QString err;
        ASSERT_TRUE(saving.accessor->setFunctionFromName(0, "f", err));
        // The table is saved again ahead of the values.
        ASSERT_TRUE(saving.dump->saveItem(saving.first));
    }
    SimulationRun restoring({"f"}, OvDumpRestore, file);
    ASSERT_TRUE(restoring.dump->init());
    ASSERT_TRUE(restoring.dump->loadItem(restoring.first));
    EXPECT_EQ(restoring.accessor->functionId(0), "f");
}
