// The "fileIO" object over the in-test mesh: saves in one call and as a
// series, the errors a script gets for bad input, and the state-dump group.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "LuaMeshFixture.h"

namespace
{
class LuaFileIOTest : public LuaMeshTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the script below already uses the global m.
        LuaMeshTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // A second mesh object that the file functions must refuse, as it does not belong to the
        // simulation of m.
        OvLuaObject::pushNew(env.state(), new OvLuaElementMesh(&other, luaMeshLogger()));
        lua_setglobal(env.state(), "otherMesh");
        // Leaves two globals for the tests: folder, the temporary directory, and T, a node
        // attribute in K with default 7.
        const std::string code = "folder = '" + dir.path().toStdString() +
                                 "' T = ValueInfo('node attribute', {id = 'T', unit = 'K', defVal = 7}) "
                                 "assert(m:addNodeValueSet(T))";
        ASSERT_EQ(run(code.c_str()), "");
    }
    bool exists(const char* name) const { return QFile::exists(dir.filePath(name)); }

    // Deletes the directory with everything the scripts wrote when the test object is destroyed.
    QTemporaryDir dir;
};

// A script that must fail, with the beginning of its message. Messages that go on with a file path
// or further detail are listed up to that point.
struct FileIOCase
{
    const char* code;
    const char* expected;  // the start of the error
};

TEST_F(LuaFileIOTest, SavesInOneCallAndAsASeries)
{
    EXPECT_EQ(text("FileIO('xdmf')"), "fileIO");
    // The comparison with true is deliberate in its effect: assert() alone would also accept any
    // other value that is not false or nil. An xdmf save writes a pair of files, the .xdmf and an
    // .h5 beside it.
    EXPECT_EQ(run("f = FileIO('xdmf') assert(f:setNodeData({'T'}, m) == true) "
                  "assert(f:save(folder .. '/one.xdmf', m, {saveNodeId = true}) == true)"),
              "");
    EXPECT_TRUE(exists("one.xdmf"));
    EXPECT_TRUE(exists("one.h5"));

    // A list without mesh waits for the mesh of the save.
    EXPECT_EQ(run("f:setNodeData({{'T', alias = 'temperature'}}) assert(f:open(folder .. '/run.xdmf', m)) "
                  "for t = 1, 3 do assert(f:step(t)) end assert(tostring(f):find('run.xdmf')) "
                  "assert(f:close() == true) assert(f:close() == true)"),
              "");
    // Read after close(), when the series is complete. The three steps give three time entries,
    // and the attribute appears under its alias instead of T.
    QFile doc(dir.filePath("run.xdmf"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray xml = doc.readAll();
    EXPECT_EQ(xml.count("<Time Value="), 3);
    EXPECT_TRUE(xml.contains("Name=\"temperature\""));

    // A series time is finite and never runs back; a repeated time is kept.
    // (The messages are compared as text.)
    EXPECT_EQ(run("assert(f:open(folder .. '/back.xdmf', m)) assert(f:step(1)) assert(f:step(1)) f:step(0.5)"),
              "Invalid time 0.5 in call to step(). Expecting a time not below the last step's (1).");
    // The series back.xdmf is still open here: a refused time does not end it, and step(2) below
    // goes on from the last accepted time, 1.
    EXPECT_EQ(run("f:step(0/0)"), "Invalid time nan in call to step(). Expecting a finite number.");
    EXPECT_EQ(run("f:step(-1/0)"), "Invalid time -inf in call to step(). Expecting a finite number.");
    // The last time belongs to a series, not to the object: after close() and a new open(),
    // step(0) is valid again although the series before ended at 2.
    EXPECT_EQ(run("assert(f:step(2)) assert(f:close()) assert(f:open(folder .. '/again.xdmf', m)) "
                  "assert(f:step(0)) assert(f:close())"),
              "");
}

TEST_F(LuaFileIOTest, BadInputRaisesItsCause)
{
    // File types are matched with their case, so 'XDMF' is unknown. Given a mesh, setNodeData()
    // reports a bad name at once; without one the same error comes from save(). An open series
    // blocks both a second open() and a change of its data.
    const FileIOCase cases[] = {
        {"FileIO('h5')", "Unknown result file type 'h5'."},
        {"FileIO('XDMF')", "Unknown result file type 'XDMF'."},
        {"FileIO('xdmf'):setNodeData({'nothing'}, m)", "Error creating a node accessor for 'nothing'"},
        {"FileIO('xdmf'):setNodeData({'T[x'}, m)", "Error parsing node data for IO operation"},
        {"local f = FileIO('xdmf') f:setNodeData({'nothing'}) f:save(folder .. '/x.xdmf', m)",
         "Error creating a node accessor for 'nothing'"},
        {"FileIO('xdmf'):save(folder .. '/x.xdmf', otherMesh)", "Mesh 'testMesh' is not a mesh of this simulation."},
        {"FileIO('xdmf'):save(folder .. '/x.xdmf', 5)", "Missing mesh object in call to save()."},
        {"FileIO('xdmf'):save(folder .. '/x.xdmf', m, {saveNodeId = 'yes'})",
         "Invalid result file option 'saveNodeId': a boolean expected."},
        {"FileIO('xdmf'):save(folder .. '/x.xdmf', m, {state = -2})",
         "Invalid result file option 'state': a whole number expected."},
        {"FileIO('xdmf'):save(folder .. '/x.xdmf', m, {discontinuitySet = {1}})",
         "Invalid result file option 'discontinuitySet': a list of texts expected."},
        {"FileIO('xdmf'):save(folder .. '/x.xdmf', m, {gaussInterp = {mode = 1}})",
         "Invalid result file option 'gaussInterp.mode': a text expected."},
        {"FileIO('xdmf'):save(folder .. '/x.xdmf', m, {gausMode = 'node'})", "Unknown result file option 'gausMode'."},
        {"FileIO('xdmf'):save(folder .. '/none/x.xdmf', m)", "Unable to create Xdmf file"},
        {"FileIO('medit'):open(folder .. '/x.mesh', m)", "File type 'Medit' does not support multiple result sets."},
        {"FileIO('xdmf'):step(1)", "No result file is open: call open() before step()."},
        {"local f = FileIO('xdmf') f:open(folder .. '/a.xdmf', m) f:open(folder .. '/b.xdmf', m)",
         "Result file '"},
        {"local f = FileIO('xdmf') f:open(folder .. '/a.xdmf', m) f:setNodeData({'T'}, m)",
         "The data of result file '"},
        {"local f = FileIO('xdmf') f:setNodeData({'T'}, m) f:setCellData({}, otherMesh)",
         "Mesh 'testMesh' is not a mesh of this simulation."},
    };
    // rfind() with position 0 can match just at the start, so the result 0 means that the message
    // begins with the expected text. The second run() is evaluated when the check fails, to show
    // the whole message.
    for (const FileIOCase& c : cases)
        EXPECT_EQ(run(c.code).rfind(c.expected, 0), 0u) << c.code << "\n  gave: " << run(c.code);
    // None of the refused saves above may leave a file behind.
    EXPECT_FALSE(exists("x.xdmf"));
}

TEST_F(LuaFileIOTest, AFailedSaveRemovesItsFileAndKeepsTheEarlierOnes)
{
    // A good file first, so that the clean-up after the failures below can be seen to spare it.
    // The global f is used again throughout the test.
    ASSERT_EQ(run("f = FileIO('xdmf') f:setNodeData({'T'}, m) assert(f:save(folder .. '/good.xdmf', m))"), "");
    // Two datasets of one name: the writer fails on the second.
    EXPECT_EQ(run("f:setNodeData({'T', 'T'}, m) f:save(folder .. '/bad.xdmf', m)").find("Error"), 0u);
    // Both files of the pair must go, not just the one named in the call.
    EXPECT_FALSE(exists("bad.xdmf"));
    EXPECT_FALSE(exists("bad.h5"));
    // The doubled name does not stop open(): the failure appears when the first step writes its
    // data, and the file of the series is then removed.
    ASSERT_EQ(run("f:setNodeData({'T', 'T'}, m) assert(f:open(folder .. '/series.xdmf', m))"), "");
    EXPECT_NE(run("f:step(1)"), "");
    EXPECT_FALSE(exists("series.xdmf"));
    // The failure ended the series: the object saves again.
    EXPECT_EQ(run("f:setNodeData({'T'}, m) assert(f:save(folder .. '/after.xdmf', m))"), "");
    EXPECT_TRUE(exists("good.xdmf"));
    EXPECT_TRUE(exists("after.xdmf"));
}

TEST_F(LuaFileIOTest, AStateDumpTakesASeriesOpenedForDumping)
{
    // The series is opened with forDumping before it is added to the dump. An accepted group is
    // answered with a number, a refused one with nil. The dump saves while the series is open, and
    // the script closes the file object itself afterwards.
    EXPECT_EQ(run("f = FileIO('xdmf') assert(f:open(folder .. '/d.xdmf', m, {forDumping = true})) "
                  "d = StateDump({}) g = d:addGroupItem(f) assert(type(g) == 'number') "
                  "assert(f:step(1)) assert(d:init() and d:save()) "
                  "assert(d:numItems() == 1) assert(f:close())"),
              "");
    // Without a dump mode the file object refuses the group.
    EXPECT_EQ(run("local f = FileIO('xdmf') f:open(folder .. '/e.xdmf', m) "
                  "assert(StateDump({}):addGroupItem(f) == nil) f:close()"),
              "");
}
}  // namespace
