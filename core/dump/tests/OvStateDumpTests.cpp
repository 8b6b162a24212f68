/*
 * Checks OvStateDump without a mesh: the defaults it takes from simulation options, option tables
 * from Lua, group notifications, partial operations and the life of its files. The tests that move
 * data share one order of calls: register items or group objects, init, save, overwrite the
 * registered variables, then load and compare. Items write back through pointers to the test's own
 * variables, so a load shows up directly in them.
 */
#include "DumpTestSupport.h"

#include "dump/OvGroupDumpItem.h"
#include "dump/OvStateDump.h"
#include "dump/OvStateDumpBaseDataItem.h"
#include "model/OvSimulationData.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// Group object that writes each notification as a tagged line into a list shared by several
// recorders, which makes the order between objects comparable. With data it contributes one vector
// item; without data it adds nothing and still reports success.
class Recorder : public OvGroupDumpItem
{
public:
    Recorder(QStringList& calls, const QString& tag, arma::vec* data = nullptr)
        : _calls(calls), _tag(tag), _data(data)
    {
    }
    bool addStateItemsToGroup(OvStateDump* dump, int group) override
    {
        _calls << QString("%1 add %2").arg(_tag).arg(group);
        // addStateItem returns an index, and a negative one means the item was refused.
        return !_data || dump->addStateItem(_data, false, group) >= 0;
    }
    bool stateAboutToBeSaved(OvStateDump*) override { return record("aboutToSave"); }
    bool stateSaved(OvStateDump*) override { return record("saved"); }
    bool stateAboutToBeLoaded(OvStateDump*) override { return record("aboutToLoad"); }
    bool stateLoaded(OvStateDump*) override { return record("loaded"); }
    // When set, the four save and load notifications return false but are still recorded;
    // addStateItemsToGroup does not look at it.
    bool fail = false;

private:
    bool record(const char* what)
    {
        _calls << QString("%1 %2").arg(_tag, QLatin1String(what));
        return !fail;
    }
    QStringList& _calls;
    QString _tag;
    arma::vec* _data;
};

class StateDumpTest : public DumpTest
{
protected:
    QTemporaryDir dir;
};

}  // namespace

TEST_F(StateDumpTest, DefaultsComeFromTheSimulationOptions)
{
    struct Case {
        QVariantMap options;
        OvMemoryDumpMode mode;
        qint32 level;
        qint32 minSize;
        // Rejected options fall back one by one. The mode ignores case but not blanks, so
        // "RESTORE" is taken and "restore " leaves memory mode. Compression 10 and -2 both give 0
        // while -1 is kept, and a grow factor of 0.5 gives 1.2 while 1.5 is kept.
        double a;
    } cases[] = {
        {{}, OvDumpMemory, 0, 4096, 1.2},
        {{{"defDumpStateMode", "auto"}}, OvDumpMemory, 0, 4096, 1.2},
        {{{"defDumpStateMode", "restore "}}, OvDumpMemory, 0, 4096, 1.2},
        {{{"defDumpStateMode", "RESTORE"}, {"defDumpStateCompression", 10}}, OvDumpRestore, 0, 4096, 1.2},
        {{{"defDumpStateCompression", -2}, {"defDumpStateGrowFactorA", 0.5}}, OvDumpMemory, 0, 4096, 1.2},
        {{{"defDumpStateCompression", -1}, {"defDumpStateCompressionMinSize", 10},
          {"defDumpStateGrowFactorA", 1.5}},
         OvDumpMemory, -1, 10, 1.5},
    };
    const QVariantMap constants;
    for (const Case& c : cases) {
        OvSimulationData sim(nullptr, nullptr, constants, c.options);
        OvStateDump dump(&sim);
        EXPECT_EQ(dump.mode(), c.mode);
        EXPECT_EQ(dump.compressionLevel(), c.level);
        EXPECT_EQ(dump.compressionMinSize(), c.minSize);
        EXPECT_EQ(dump.growFactorA(), c.a);
        // No row sets defDumpStateSaveAndRestore, so the flag has to be off, even in restore mode.
        EXPECT_FALSE(dump.saveAndRestore());
    }
    const QVariantMap file{{"defDumpStateMode", "file"}, {"defDumpStateSaveAndRestore", true}};
    OvSimulationData sim(nullptr, nullptr, constants, file);
    EXPECT_TRUE(OvStateDump(&sim).saveAndRestore());
}

TEST_F(StateDumpTest, OptionTableReportsRejectedValues)
{
    AutoLuaEnv lua;
    QString error;
    ASSERT_TRUE(lua.runScriptStr(QString("a = {compression = 10, file = '/tmp/x.dmp'};"
                                         "b = {mode = 'restore ', compressionMinSize = 0, growFactorA = 0.5};"
                                         "c = {mode = 'FILE', saveAndRestore = true, compression = -1, growFactorA = 0}"),
                                 QString(), error));
    // One dump takes the three tables in turn, so settings accepted from one table are still there
    // when the next is read.
    OvStateDump dump(nullptr);
    LuaTable a = lua.getGlobal("a").value<LuaTable>();
    QString text;
    // A rejected field makes the call return false but does not stop the other fields: the file
    // name is taken and the compression level stays at 0.
    EXPECT_FALSE(dump.loadUserDefinitions(a, text));
    EXPECT_EQ(text, "Invalid value for the 'compression' field. The default dump compression factor "
                    "will be used.");
    EXPECT_EQ(dump.dumpFile(), "/tmp/x.dmp");
    EXPECT_EQ(dump.compressionLevel(), 0);

    LuaTable b = lua.getGlobal("b").value<LuaTable>();
    EXPECT_FALSE(dump.loadUserDefinitions(b, text));
    // Three rejected fields give three messages joined by two line breaks. The text starts with
    // the mode message, so the message left by the first table has been replaced.
    EXPECT_EQ(text.count('\n'), 2);
    EXPECT_TRUE(text.startsWith("Unknown value for the 'mode' field."));
    EXPECT_EQ(dump.mode(), OvDumpMemory);

    LuaTable c = lua.getGlobal("c").value<LuaTable>();
    // A grow factor of 0 is accepted without a message and leaves 1.2 in force, unlike the 0.5
    // above.
    EXPECT_TRUE(dump.loadUserDefinitions(c, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(dump.mode(), OvDumpFile);
    EXPECT_TRUE(dump.saveAndRestore());
    EXPECT_EQ(dump.compressionLevel(), -1);
    EXPECT_EQ(dump.growFactorA(), 1.2);
}

TEST_F(StateDumpTest, GroupObjectsAreNotifiedInGroupOrder)
{
    QStringList calls;
    arma::vec u = {1, 2, 3}, w = {4, 5};
    Recorder first(calls, "first", &u), second(calls, "second", &w), intruder(calls, "intruder");
    OvStateDump dump(nullptr);
    // Registered in descending group order on purpose: the call lists below must follow the group
    // numbers, not the order of registration.
    EXPECT_EQ(dump.addGroupItem(&second, 3), 3);
    EXPECT_EQ(dump.addGroupItem(&first, 1), 1);
    // A group holds one object; a second one gets -1 and the first stays registered.
    EXPECT_EQ(dump.addGroupItem(&intruder, 3), -1);
    EXPECT_TRUE(logged("State dump: unable to dump group object to group 3. This group is already "
                       "associated with another object."));
    // addGroupItem collects the items of the group object at once, so item 0 exists and has its
    // name before init.
    EXPECT_EQ(dump.stateItem(0)->itemName(), "Vec_1");
    ASSERT_TRUE(dump.init());
    // Drops the "add" lines recorded during registration, so that the list holds the save
    // notifications only.
    calls.clear();
    ASSERT_TRUE(dump.save());
    // Saving notifies in two passes: each object hears aboutToSave before the first one hears
    // saved.
    EXPECT_EQ(calls, (QStringList{"first aboutToSave", "second aboutToSave", "first saved", "second saved"}));
    u.fill(0);
    w.fill(0);
    // The inactive group is left out altogether: its object gets no notification and w keeps its
    // zeros, while u gets its saved values back.
    dump.setGroupActive(3, false);
    calls.clear();
    ASSERT_TRUE(dump.loadActiveGroups());
    EXPECT_EQ(calls, (QStringList{"first aboutToLoad", "first loaded"}));
    EXPECT_EQ(u(2), 3);
    EXPECT_EQ(w(1), 0);
    // A group object that returns false makes the whole load report failure.
    first.fail = true;
    EXPECT_FALSE(dump.load());
}

TEST_F(StateDumpTest, PartialOperationsCountEntries)
{
    arma::vec v = arma::linspace(0, 9, 10);
    QVariantMap map{{"k", 1}};
    OvStateDump dump(nullptr);
    const int vi = dump.addStateItem(&v, true, -1);
    const int mi = dump.addStateItem(&map, false, -2);
    // The number in a name counts items of all kinds, so the map is Map_2 although it is the first
    // map.
    EXPECT_EQ(dump.stateItem(mi)->itemName(), "Map_2");
    ASSERT_TRUE(dump.init());
    ASSERT_TRUE(dump.save());
    v.fill(-1);
    // The arguments are item, count and first entry: three entries from 2 restore v(2) to v(4),
    // and the neighbours v(1) and v(5) keep -1.
    ASSERT_TRUE(dump.loadItem(vi, 3, 2));
    EXPECT_EQ(v(1), -1);
    EXPECT_EQ(v(2), 2);
    EXPECT_EQ(v(4), 4);
    EXPECT_EQ(v(5), -1);
    // A map cannot be saved in part, so the request fails and the log names the item index.
    EXPECT_FALSE(dump.saveItem(mi, 1, 0));
    EXPECT_TRUE(logged(QString("Partial save operation is not supported by state item %1").arg(mi)));
}

TEST_F(StateDumpTest, ScratchDumpLeavesTheRestartDumpAlone)
{
    const QString restart = dir.filePath("run.dmp");
    writeFile(restart, "an earlier restart dump");
    arma::vec v = {1, 2};
    {
        // Save-and-restore support stays off here. The inner block destroys the dump before the
        // directory is checked again, since the working file disappears with it.
        OvStateDump dump(nullptr);
        dump.setMode(OvDumpFile);
        dump.setDumpFile(restart);
        dump.addStateItem(&v, true, -1);
        ASSERT_TRUE(dump.init());
        ASSERT_TRUE(dump.save());
        // The earlier restart file and the dump's own working file, which is created in the same
        // directory.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
    EXPECT_EQ(readFile(restart), "an earlier restart dump");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"run.dmp"});
}

TEST_F(StateDumpTest, SaveAndRestoreKeepsTheFileForARestart)
{
    const QString file = dir.filePath("run.dmp");
    arma::vec v = {1, 2, 3};
    {
        OvStateDump dump(nullptr);
        dump.setMode(OvDumpFile);
        // With this flag the data go to the named file itself, which remains after the dump is
        // destroyed.
        dump.setSaveAndRestoreSupport(true);
        dump.setDumpFile(file);
        dump.addStateItem(&v, true, -1);
        ASSERT_TRUE(dump.init());
        ASSERT_TRUE(dump.save());
    }
    // Starts at zero in a separate vector, so a 3 at the end can only have come from the file. The
    // restoring dump registers an item of the same kind and length before init.
    arma::vec r(3, arma::fill::zeros);
    OvStateDump restore(nullptr);
    restore.setMode(OvDumpRestore);
    restore.setDumpFile(file);
    restore.addStateItem(&r, true, -1);
    ASSERT_TRUE(restore.init());
    ASSERT_TRUE(restore.load());
    EXPECT_EQ(r(2), 3);
}
