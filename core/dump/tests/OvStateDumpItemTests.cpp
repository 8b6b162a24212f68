/*
 * Runs each concrete item type through a real dump, checking stored bytes, restored values and the
 * conditions under which a load is refused. Most tests build an item over local data, hand it to a
 * file-mode dump, save, disturb the data and load again. Others open the same file with a second
 * dump in restore mode, standing in for a later run. Items work on the test's own variables, so
 * changes made between save and load are what the item sees.
 */
#include "DumpTestSupport.h"

#include "dump/OvMemoryBufferList.h"
#include "dump/OvMemoryDump.h"
#include "dump/OvStateDumpBufferDataItem.h"
#include "dump/OvStateDumpFileItem.h"
#include "dump/OvStateDumpLuaDataItem.h"
#include "dump/OvStateDumpMatrixDataItem.h"
#include "dump/OvStateDumpSplitIntVecDataItem.h"
#include "dump/OvStateDumpVariantMapDataItem.h"
#include "dump/OvStateDumpVectorDataItem.h"
#include "log/OvLogCategory.h"

#include <luakit/LuaEnv.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <unistd.h>

namespace {

class ItemTest : public DumpTest
{
protected:
    OvLogCategory logger{"orva.dump"};
    QTemporaryDir dir;
    QString path(const QString& name = "items.dmp") const { return dir.filePath(name); }

    // A file-mode dump over one item, kept on disk.
    std::unique_ptr<OvMemoryDump> fileDump(OvMemoryDumpItem* item, bool truncate = true)
    {
        std::unique_ptr<OvMemoryDump> dump(new OvMemoryDump(OvDumpFile, logger, 0, 4096, 1.0, 0));
        dump->addDumpItem(item, -1);
        // The keep flag is true, so the file survives the dump and a restore dump can open it
        // later.
        EXPECT_TRUE(dump->init(path(), truncate, true));
        return dump;
    }
};

}  // namespace

TEST_F(ItemTest, NamesCarryTheNumberAndDefault)
{
    arma::vec v;
    EXPECT_EQ(OvStateDumpVectorDataItem(3, v, logger, false).itemName(), "Vec_3");
    EXPECT_EQ(OvStateDumpVectorDataItem(1, v, logger, false, "u").itemName(), "u_1");
    QVariantMap m;
    EXPECT_EQ(OvStateDumpVariantMapDataItem(2, m, false, logger).itemName(), "Map_2");
}

TEST_F(ItemTest, BufferItemStoresSizesThenBytes)
{
    char a[1] = {}, b[8] = {1, 2, 3, 4, 5, 6, 7, 8}, c[4] = {9, 10, 11, 12};
    // The first buffer has size 0 and still counts: the data header says 3, and its size is stored
    // as zero.
    auto* item = new OvStateDumpBufferDataItem(1, a, 0, true, logger, true);
    item->addBuffer(b, 8);
    item->addBuffer(c, 4);
    auto dump = fileDump(item);
    ASSERT_TRUE(dump->save());
    dump->flush();
    const QByteArray f = readFile(path());
    // Three 4-byte sizes and 0 + 8 + 4 data bytes make 24.
    EXPECT_EQ(qFromLittleEndian<qint64>(f.constData() + 64 + 104), 24);
    EXPECT_EQ(qFromLittleEndian<qint32>(f.constData() + 64 + 80), 3);  // data header: count
    // One record ends the table at 192, and the chunk header puts the payload at 224.
    const QByteArray stored = f.mid(64 + 128 + 32, 24);
    EXPECT_EQ(stored, QByteArray("\0\0\0\0\x08\0\0\0\x04\0\0\0", 12) + QByteArray(b, 8) +
                          QByteArray(c, 4));
    std::fill(b, b + 8, 0);
    ASSERT_TRUE(dump->load());
    EXPECT_EQ(b[7], 8);
}

TEST_F(ItemTest, BufferItemRefusesResizedBuffers)
{
    std::vector<char> x(8, 'x'), y(4, 'y');
    char* px = x.data();
    char* py = y.data();
    qint32 nx = 8, ny = 4;
    // This form takes the addresses of the pointer and the count, so the item sees the values they
    // have at load time, not those at construction.
    auto* item = new OvStateDumpBufferDataItem(1, &px, &nx, 1, true, logger, false);
    item->addBuffer(&py, &ny, 1);
    auto dump = fileDump(item);
    ASSERT_TRUE(dump->save());
    // 6 + 4 = 10 differs from the stored 12.
    nx = 6;  // other total: the size check in setDataBuffer
    EXPECT_FALSE(dump->load());
    // 4 + 8 is again 12, so the total alone can't reveal the change; the stored sizes 8 and 4 do.
    nx = 4;
    ny = 8;  // same total, other split: the check at the end
    // The buffer must really have 8 bytes, as the load may write into it before the split is
    // checked. The pointer is taken anew because resize can move the storage.
    y.resize(8);
    py = y.data();
    EXPECT_FALSE(dump->load());
    nx = 8;
    ny = 4;
    EXPECT_TRUE(dump->load());
}

TEST_F(ItemTest, ResizableSplitVectorLoadsIntoOneArray)
{
    // The arrays come from new[], matching the delete[] at the end for the merged array.
    QList<qint32*> arrays{new qint32[2]{1, 2}, new qint32[1]{3}, new qint32[3]{4, 5, 6}};
    QList<qint32> counts{2, 1, 3};
    auto* item = new OvStateDumpSplitIntVecDataItem(1, &arrays, &counts, true, logger, false);
    auto dump = fileDump(item);
    ASSERT_TRUE(dump->save());
    ASSERT_TRUE(dump->load());
    // The split is not restored: lengths 2, 1 and 3 come back as one array of 6, in the same
    // order.
    ASSERT_EQ(arrays.size(), 1);
    ASSERT_EQ(counts, QList<qint32>{6});
    EXPECT_EQ(std::vector<qint32>(arrays[0], arrays[0] + 6), (std::vector<qint32>{1, 2, 3, 4, 5, 6}));
    delete[] arrays[0];
}

TEST_F(ItemTest, MatrixLoadsIntoLargerNotSmaller)
{
    arma::mat m = {{1, 3}, {2, 4}};
    auto* item = new OvStateDumpMatrixDataItem(1, m, logger, false);
    auto dump = fileDump(item);
    ASSERT_TRUE(dump->save());
    // Three elements can't take the four saved ones.
    m.zeros(1, 3);
    EXPECT_FALSE(dump->load());
    // Six elements are enough. The shape stays 3 by 2, so the saved values land in other rows and
    // columns than before.
    m.zeros(3, 2);
    ASSERT_TRUE(dump->load());
    // Storage order: column after column, so the leading four doubles come back.
    EXPECT_EQ(m(0, 0), 1);
    EXPECT_EQ(m(1, 0), 2);
    EXPECT_EQ(m(2, 0), 3);
    EXPECT_EQ(m(0, 1), 4);
    EXPECT_EQ(m(1, 1), 0);
}

// A vector that may change size (a solver whose dofs grow) takes the saved
// length on a whole load, shorter or longer; a fixed-size one does not.
TEST_F(ItemTest, VectorOfVariableSizeTakesTheSavedLength)
{
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed" : "variable");
        arma::vec v = {1.5, -2.0, 3.25};
        auto dump = fileDump(new OvStateDumpVectorDataItem(1, v, logger, fixed));
        ASSERT_TRUE(dump->save());
        // The saved length is 3. A fixed vector of 5 loads and stays at 5, one of 1 is refused,
        // and a variable one ends up with 3 in both cases.
        for (arma::uword n : {5u, 1u}) {
            v.zeros(n);
            if (fixed) {
                EXPECT_EQ(dump->load(), n > 3) << n;
                EXPECT_EQ(v.n_elem, n);
            } else {
                ASSERT_TRUE(dump->load()) << n;
                ASSERT_EQ(v.n_elem, 3u);
                EXPECT_EQ(v[0], 1.5);
                EXPECT_EQ(v[2], 3.25);
            }
        }
    }
}

TEST_F(ItemTest, VariantMapRoundTripsAndIsQtStreamed)
{
    QVariantMap map{{"iter", 7}, {"name", "run"}};
    auto* item = new OvStateDumpVariantMapDataItem(1, map, false, logger);
    auto dump = fileDump(item);
    ASSERT_TRUE(dump->save());
    dump->flush();
    // A QDataStream map starts with its 32-bit big-endian count.
    EXPECT_EQ(readFile(path()).mid(64 + 128 + 32, 4), QByteArray("\0\0\0\x02", 4));
    // The stale key must be gone afterwards: a load replaces the map and does not merge into it.
    map.clear();
    map.insert("stale", 1);
    ASSERT_TRUE(dump->load());
    EXPECT_EQ(map, (QVariantMap{{"iter", 7}, {"name", "run"}}));
}

TEST_F(ItemTest, FileItemCutsBackAndRefusesOtherFolders)
{
    const QString text = path("log.txt");
    FILE* f = std::fopen(QFile::encodeName(text).constData(), "w+");
    std::fputs("line 1\n", f);
    auto dump = fileDump(new OvStateDumpFileItem(1, f, "log", text, logger));
    ASSERT_TRUE(dump->save());

    // The file grows from 7 to 14 bytes, and the load cuts it back to the saved 7.
    std::fputs("line 2\n", f);
    ASSERT_TRUE(dump->load());
    EXPECT_EQ(readFile(text), "line 1\n");

    // With 3 bytes left the file is shorter than the saved 7, and the missing text can't be
    // brought back by cutting.
    ASSERT_EQ(ftruncate(fileno(f), 3), 0);
    EXPECT_FALSE(dump->load());
    EXPECT_TRUE(logged("File item dump: Recovered file size is greater than the current file size."));
    // The item holds the FILE pointer, so the dump goes before the file is closed.
    dump.reset();
    std::fclose(f);

    // The same dump read by an item on a file in another folder.
    QTemporaryDir other;
    const QString elsewhere = other.filePath("log.txt");
    FILE* g = std::fopen(QFile::encodeName(elsewhere).constData(), "w+");
    // The saved file exists again with its full text, so the refusal must come from the folder and
    // not from a missing or short file.
    writeFile(text, "line 1\n");
    OvMemoryDump restore(OvDumpRestore, logger, 0, 4096, 1.0, 0);
    restore.addDumpItem(new OvStateDumpFileItem(1, g, "log", elsewhere, logger), -1);
    ASSERT_TRUE(restore.init(path(), false, true));
    EXPECT_FALSE(restore.load());
    EXPECT_TRUE(logged(QString("File item dump: Refused saved file name [%1].").arg(text)));
    std::fclose(g);
}

// The saved name and the current one differ but share a folder, which the item accepts. It then
// copies the saved length from the old file into the new one.
TEST_F(ItemTest, FileItemCopiesASavedSiblingBack)
{
    const QString saved = path("run1.txt"), current = path("run2.txt");
    FILE* f = std::fopen(QFile::encodeName(saved).constData(), "w+");
    std::fputs("kept part|", f);
    {
        auto dump = fileDump(new OvStateDumpFileItem(1, f, "out", saved, logger));
        ASSERT_TRUE(dump->save());
    }
    // Written after the save, so these bytes lie beyond the saved 10 and must not be copied.
    std::fputs("later", f);
    std::fclose(f);
    FILE* g = std::fopen(QFile::encodeName(current).constData(), "w+");
    OvMemoryDump restore(OvDumpRestore, logger, 0, 4096, 1.0, 0);
    restore.addDumpItem(new OvStateDumpFileItem(1, g, "out", current, logger), -1);
    ASSERT_TRUE(restore.init(path(), false, true));
    ASSERT_TRUE(restore.load()) << lines.join('\n').toStdString();
    // The copied text may still sit in the stream's buffer, while readFile opens the file
    // separately.
    std::fflush(g);
    EXPECT_EQ(readFile(current), "kept part|");
    std::fclose(g);
}

TEST_F(ItemTest, FileItemRestoresSizesBeyondTwoGiB)
{
    const QString text = path("big.txt");
    FILE* f = std::fopen(QFile::encodeName(text).constData(), "w+");
    // 3221225472 bytes exceed the signed 32-bit limit of 2147483647. ftruncate sets the length
    // without writing data, so a file system with sparse files needs little space.
    const qint64 big = 3LL << 30;
    if (ftruncate(fileno(f), off_t(big)) != 0)
        GTEST_SKIP() << "no sparse files here";
    auto dump = fileDump(new OvStateDumpFileItem(1, f, "big", text, logger));
    ASSERT_TRUE(dump->save());
    ASSERT_EQ(ftruncate(fileno(f), off_t(big + 100)), 0);
    ASSERT_TRUE(dump->load());
    EXPECT_EQ(QFileInfo(text).size(), big);
    dump.reset();
    std::fclose(f);
}

TEST_F(ItemTest, LuaItemSetsOnlyTheConfiguredNames)
{
    {
        AutoLuaEnv lua;
        QString error;
        // The script replaces the built-in print with 1, and the first item saves that along with
        // a and t.
        ASSERT_TRUE(lua.runScriptStr(QString("a = 5; t = {x = 1, y = 'z'}; print = 1"), QString(), error));
        auto dump = fileDump(new OvStateDumpLuaDataItem(1, lua, {"a", "t", "print"}, {}, QString(), logger));
        ASSERT_TRUE(dump->save());
    }
    AutoLuaEnv lua;
    OvMemoryDump restore(OvDumpRestore, logger, 0, 4096, 1.0, 0);
    // This item is not configured for print, so the stored 1 must be left out and the new
    // environment keeps its function.
    restore.addDumpItem(new OvStateDumpLuaDataItem(1, lua, {"a", "t"}, {}, QString(), logger), -1);
    ASSERT_TRUE(restore.init(path(), false, true));
    ASSERT_TRUE(restore.load());
    QString error;
    ASSERT_TRUE(lua.runScriptStr(QString("r = type(print) .. ' ' .. a .. ' ' .. t.x .. t.y"), QString(), error))
        << error.toStdString();
    EXPECT_EQ(lua.getGlobal("r").toString(), "function 5 1z");
}

// Bytes that do not decode fail the load with a message instead of
// restoring nothing in silence.
TEST_F(ItemTest, LuaItemThatDoesNotDecodeFailsTheLoad)
{
    AutoLuaEnv lua;
    OvStateDumpLuaDataItem item(1, lua, {"a"}, {}, QString(), logger);
    const char garbage[4] = {'\xff', '\xff', '\xff', '\xff'};
    // Drives the item by hand in the order of a load: start, ask for a buffer, fill it, release
    // it, end.
    ASSERT_TRUE(item.opStart(1));
    OvMemoryBufferList list;
    ASSERT_TRUE(item.setDataBuffer(list, nullptr, sizeof garbage, 0));
    ASSERT_EQ(list.readFrom(garbage, sizeof garbage), qint64(sizeof garbage));
    // The transfer itself is reported as successful, so the failure from opEnd comes from decoding
    // the bytes.
    item.bufferReleased(1, true);
    EXPECT_FALSE(item.opEnd(1));
    EXPECT_TRUE(logged("State dump: the Lua values of item")) << lines.join('|').toStdString();
}
