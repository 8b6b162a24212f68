// The mesh-data loader drives its reader in a fixed order and never leaves
// the reader's files open.

#include "io/OvDataDeserializer.h"
#include "io/OvFileReader.h"
#include "io/OvMeditFileFormat.h"
#include "IoTestSupport.h"
#include "OvLogTestFixture.h"
#include "OvTestMesh.h"

#include <gtest/gtest.h>

#include <memory>

// Records every call; the call named failAt answers false.
class RecordingReader : public OvFileReader
{
public:
    // The list belongs to the caller and is written on each recorded call, so it must outlive the
    // reader's last call.
    RecordingReader(QStringList* calls, const QString& failAt)
        : OvFileReader(ovTestMeshLogger()), _calls(calls), _failAt(failAt)
    {
    }
    bool openFile(const QString& name, int n, int c) override
    {
        // The two counts go into the recorded text, so a test sees how many node and cell data
        // sets the loader announced.
        return record(QString("openFile %1 %2 %3").arg(name).arg(n).arg(c), "openFile");
    }
    bool checkFileData(OvMesh*, const QStringList&, const QList<Unit>&, const QStringList&,
                       const QList<Unit>&) override
    {
        return record("checkFileData", "checkFileData");
    }
    bool loadNodes(OvMesh*, Unit) override { return record("loadNodes", "loadNodes"); }
    bool loadCells(OvCellMesh*) override { return record("loadCells", "loadCells"); }
    bool loadNodeData(OvMesh*, const QStringList& ids, const QList<Unit>&) override
    {
        return record("loadNodeData " + ids.join(','), "loadNodeData");
    }
    bool loadCellData(OvCellMesh*, const QStringList& ids, const QList<Unit>&) override
    {
        return record("loadCellData " + ids.join(','), "loadCellData");
    }
    bool closeFile() override { return record("closeFile", "closeFile"); }
    // The format is a member of the reader, so the pointer is valid only while the reader lives.
    OvFileFormat* fileFormat() override { return &_format; }

private:
    // Notes the call first and then decides its result, so a failing call is in the list too. The
    // bare name is compared apart from the text, which may carry arguments.
    bool record(const QString& text, const char* name)
    {
        *_calls << text;
        // With the default null failAt no name matches and each call succeeds.
        return _failAt != name;
    }
    QStringList* _calls;
    QString _failAt;
    MeditFormat _format;
};

// Builds a loader around a given reader, where createInstance takes only a type name and a logger.
class OvDataDeserializerTestAccess
{
public:
    static OvDataDeserializer* make(OvFileReader* reader)
    {
        return new OvDataDeserializer("medit", reader, ovTestMeshLogger());
    }
};

namespace {

class DataDeserializerTest : public OvLogTest
{
protected:
    std::unique_ptr<OvDataDeserializer> make(const QString& failAt = QString())
    {
        return std::unique_ptr<OvDataDeserializer>(
            OvDataDeserializerTestAccess::make(new RecordingReader(&calls, failAt)));
    }
    // A fixture member, so the record can still be read and cleared between calls of a loader made
    // in the test body.
    QStringList calls;
};

TEST_F(DataDeserializerTest, LoadAndUpdateCallTheReaderInOrder)
{
    OvTestMesh mesh(2);
    auto d = make();
    ASSERT_TRUE(d->loadMeshDataFromFile(&mesh, {"p", "t"}, {Unit(), Unit()}, Unit(), {"s"}, {Unit()}, "f", {}));
    // The 2 and 1 are the numbers of node and cell ids asked for. Node data come right after the
    // nodes and before the cells.
    EXPECT_EQ(calls, QStringList({"openFile f 2 1", "checkFileData", "loadNodes", "loadNodeData p,t", "loadCells",
                                  "loadCellData s", "closeFile"}));
    calls.clear();
    ASSERT_TRUE(d->updateMeshData());
    // The update reopens the file named in the load and skips the check and the geometry. It
    // passes empty id lists, which leaves just the trailing space in the recorded text.
    EXPECT_EQ(calls, QStringList({"openFile f 0 0", "loadNodeData ", "loadCellData ", "closeFile"}));
}

TEST_F(DataDeserializerTest, EmptyListsLoadGeometryOnly)
{
    OvTestMesh mesh(2);
    auto d = make();
    ASSERT_TRUE(d->loadMeshDataFromFile(&mesh, {}, {}, Unit(), {}, {}, "f", {}));
    // With nothing requested the file is still checked, but the two data calls are left out,
    // unlike in an update.
    EXPECT_EQ(calls, QStringList({"openFile f 0 0", "checkFileData", "loadNodes", "loadCells", "closeFile"}));
}

TEST_F(DataDeserializerTest, FailedCheckClosesAndUnbinds)
{
    OvTestMesh mesh(2);
    auto d = make("checkFileData");
    EXPECT_FALSE(d->loadMeshDataFromFile(&mesh, {"p"}, {Unit()}, Unit(), {}, {}, "f", {}));
    // The open had succeeded, so the failed check still has to be followed by a close.
    EXPECT_EQ(calls.last(), "closeFile");
    calls.clear();
    // After the failed load there is nothing to update: the call returns false before it reaches
    // the reader.
    EXPECT_FALSE(d->updateMeshData());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(DataDeserializerTest, FailedOpenClosesNothing)
{
    OvTestMesh mesh(2);
    auto d = make("openFile");
    EXPECT_FALSE(d->loadMeshDataFromFile(&mesh, {}, {}, Unit(), {}, {}, "f", {}));
    // A file that did not open gets no closeFile call.
    EXPECT_EQ(calls, QStringList({"openFile f 0 0"}));
    // The factory gives null for the capitalised name, where the loaders above are made with
    // "medit".
    EXPECT_EQ(OvDataDeserializer::createInstance("Medit", ovTestMeshLogger()), nullptr);
}

}  // namespace
