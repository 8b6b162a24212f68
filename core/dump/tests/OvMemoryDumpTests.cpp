/*
 * Checks the dump at two levels: the exact bytes of its file, and what a save followed by a load
 * gives back. Most tests register BytesItem objects, call init with a path, a truncate flag and a
 * keep flag, then save, change the arrays and load. The layout tests share one set of offsets: a
 * 16-byte file header, a 32-byte chunk header and a 16-byte table head put the first item record
 * at 64, and each record takes 128 bytes. Files are read back after a flush or after the dump is
 * destroyed, so that pending writes have reached them.
 */
#include "DumpTestSupport.h"

#include "dump/OvMemoryDump.h"
#include "log/OvLogCategory.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <random>

namespace {

// These helpers do no range check, so the caller must keep the whole field inside the array. They
// read little-endian on any host.
qint64 le64(const QByteArray& b, int at)
{
    return qFromLittleEndian<qint64>(b.constData() + at);
}
qint32 le32(const QByteArray& b, int at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}
qint16 le16(const QByteArray& b, int at)
{
    return qFromLittleEndian<qint16>(b.constData() + at);
}

// Seed 1 gives 1, 8, 15 and so on, repeating after 251 bytes. Two different small seeds differ at
// every position, so stale data can't pass for restored data.
QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + seed) % 251);
    return b;
}

// Each test gets its own fixture object and with it a fresh directory, so the shared default file
// name does not clash.
class MemoryDumpTest : public DumpTest
{
protected:
    OvLogCategory logger{"orva.dump"};
    QTemporaryDir dir;
    QString path(const char* name = "state.dmp") const { return dir.filePath(name); }
};

}  // namespace

TEST_F(MemoryDumpTest, NewFileLayoutMatchesTheFormat)
{
    QByteArray a = pattern(5, 1), b;
    {
        OvMemoryDump dump(OvDumpFile, logger, 0, 4096, 1.0, 0);
        dump.addDumpItem(new BytesItem("first", 0x05000000, &a), -1);
        // The name has 90 characters but its field has 80 bytes, so the stored name is cut.
        dump.addDumpItem(new BytesItem(QString(90, 'n'), 0x06000000, &b), 3);
        ASSERT_TRUE(dump.init(path(), true, true));
        dump.flush();
        const QByteArray f = readFile(path());
        // Two records of 128 bytes make the 256; the file has 320 bytes before any item is saved.
        ASSERT_EQ(f.size(), 16 + 32 + 16 + 256);
        EXPECT_EQ(f.left(16), QByteArray("Orva\x64\0\0\0\x10\0\0\0\0\0\0\0", 16));
        EXPECT_EQ(le32(f, 16), 0);        // table chunk owner
        EXPECT_EQ(le64(f, 24), 16 + 256);  // table block size
        EXPECT_EQ(le64(f, 32), 0);        // next
        EXPECT_EQ(le32(f, 48), 2);        // item count
        EXPECT_EQ(f.mid(64, 80), QByteArray("first").leftJustified(80, '\0'));
        // Inside a record the name fills bytes 0 to 79, the data header starts at 80, the type is
        // at 96 and the group at 100.
        EXPECT_EQ(le32(f, 64 + 96), 0x05000000);
        EXPECT_EQ(le16(f, 64 + 100), 0);
        EXPECT_EQ(f.mid(192, 80), QByteArray(80, 'n'));  // no terminator at 80 bytes
        EXPECT_EQ(le32(f, 192 + 96), 0x06000000);
        EXPECT_EQ(le16(f, 192 + 100), 3);
        EXPECT_EQ(f.mid(192 + 102, 26), QByteArray(26, '\0'));
        ASSERT_TRUE(dump.save());
    }
    // The first item's chunk follows the table: owner 1, block 16, the bytes, the header in the record.
    const QByteArray f = readFile(path());
    // The table ends at 320, where the first data chunk begins with its own 32-byte header.
    const int chunk = 64 + 256;
    EXPECT_EQ(le32(f, chunk), 1);
    EXPECT_EQ(le32(f, chunk + 4), 0);
    EXPECT_EQ(le64(f, chunk + 8), 16);
    // Five bytes are stored in a block of 16, and the other 11 are zero.
    EXPECT_EQ(f.mid(chunk + 32, 16), a + QByteArray(11, '\0'));
    // The record holds the item size at 104, the stored size at 112 and the file offset of the
    // first chunk at 120. Without compression both sizes are 5.
    EXPECT_EQ(le64(f, 64 + 104), 5);
    EXPECT_EQ(le64(f, 64 + 112), 5);
    EXPECT_EQ(le64(f, 64 + 120), chunk);
    EXPECT_EQ(le32(f, 64 + 80), 5);  // data header
    // An empty item gets a 16-byte block of its own and ends the file.
    EXPECT_EQ(le64(f, 192 + 120), chunk + 48);
    EXPECT_EQ(le32(f, 52), 2);  // last-chunk owner
    // Each chunk takes 32 + 16 = 48 bytes, so the second starts at 368 and the file ends at 416.
    EXPECT_EQ(f.size(), chunk + 96);
}

// Blocks are multiples of 16 and at least 16. The factor and the addend count only when growth is
// asked for: 100 stays below 112 without it, while 100 * 1.2 = 120 needs 128 and 100 + 5 = 105
// needs 112.
TEST_F(MemoryDumpTest, BlockSizeRule)
{
    struct Case {
        qint64 n;
        bool grow;
        double a;
        quint32 b;
        qint64 expected;
    } cases[] = {{0, false, 1.2, 0, 16},  {100, false, 1.2, 0, 112}, {100, true, 1.2, 0, 128},
                 {0, true, 1.2, 0, 16},   {0, true, 1.2, 20, 32},    {100, true, 1.0, 5, 112}};
    for (const Case& c : cases) {
        OvMemoryDump dump(OvDumpMemory, logger, 0, 4096, c.a, c.b);
        EXPECT_EQ(dump.blockSize(c.n, c.grow), c.expected) << c.n << " " << c.grow << " " << c.b;
    }
}

TEST_F(MemoryDumpTest, ModeNames)
{
    // Case is ignored but spaces are not trimmed, so the name with a trailing blank is unknown and
    // gives -1.
    EXPECT_EQ(OvMemoryDump::strToMode("RESTORE"), 3);
    EXPECT_EQ(OvMemoryDump::strToMode("memory"), 1);
    EXPECT_EQ(OvMemoryDump::strToMode("restore "), -1);
    EXPECT_EQ(OvMemoryDump::modeToStr(2), "file");
    // An unknown mode gives a null string, which isNull tells apart from an empty one.
    EXPECT_TRUE(OvMemoryDump::modeToStr(4).isNull());
    // Automatic mode is already resolved to memory by the constructor, before any path is known.
    EXPECT_EQ(OvMemoryDump(OvDumpAuto, logger, 0, 1, 1.0, 0).mode(), OvDumpMemory);
}

TEST_F(MemoryDumpTest, RoundTripsInEveryStorage)
{
    struct Case {
        OvMemoryDumpMode mode;
        int level;
    } cases[] = {{OvDumpMemory, 0}, {OvDumpMemory, 6}, {OvDumpFile, 0}, {OvDumpFile, 6}};
    for (const Case& c : cases) {
        const QByteArray saved1 = pattern(3000, 2), saved2 = pattern(17, 3);
        QByteArray a = saved1, b = saved2;
        OvMemoryDump dump(c.mode, logger, c.level, 100, 1.2, 0);
        dump.addDumpItem(new BytesItem("a", 1, &a), -1);
        // Group -2 joins the group of the item before it, whereas -1 opens a new one; itemGroup(1)
        // below is therefore 0.
        dump.addDumpItem(new BytesItem("b", 2, &b), -2);
        ASSERT_TRUE(dump.init(path(), true, false));
        ASSERT_TRUE(dump.save());
        // The first array shrinks to 10 bytes, so the load has to resize it to 3000. The second
        // keeps its length and is just overwritten.
        a = pattern(10, 9);
        b.fill('x');
        ASSERT_TRUE(dump.load()) << c.mode << " " << c.level;
        EXPECT_EQ(a, saved1);
        EXPECT_EQ(b, saved2);
        EXPECT_EQ(dump.itemGroup(1), 0);
    }
}

// The first dump is destroyed before the second opens the file, so everything restored must come
// from disk. The target arrays start empty and get their sizes from the stored items.
TEST_F(MemoryDumpTest, SavedStateRestoresInAnotherDump)
{
    const QByteArray saved = pattern(5000, 4);
    QByteArray a = saved, b = pattern(40, 5);
    {
        OvMemoryDump dump(OvDumpFile, logger, 6, 100, 1.2, 0);
        dump.addDumpItem(new BytesItem("a", 1, &a), -1);
        dump.addDumpItem(new BytesItem("b", 2, &b), -1);
        ASSERT_TRUE(dump.init(path(), true, true));
        ASSERT_TRUE(dump.save());
    }
    QByteArray a2, b2;
    OvMemoryDump dump(OvDumpRestore, logger, 6, 100, 1.2, 0);
    dump.addDumpItem(new BytesItem("a", 1, &a2), -1);
    dump.addDumpItem(new BytesItem("b", 2, &b2), -1);
    ASSERT_TRUE(dump.init(path(), false, true));
    ASSERT_TRUE(dump.load());
    EXPECT_EQ(a2, saved);
    EXPECT_EQ(b2, b);
}

TEST_F(MemoryDumpTest, CompressedPayloadIsQtZlib)
{
    QByteArray a(5000, 'z');
    OvMemoryDump dump(OvDumpFile, logger, 6, 4096, 1.2, 0);
    dump.addDumpItem(new BytesItem("a", 1, &a), -1);
    ASSERT_TRUE(dump.init(path(), true, true));
    ASSERT_TRUE(dump.save());
    dump.flush();
    const QByteArray f = readFile(path());
    const int chunk = 64 + 128;
    // The 16-bit field at 102 of the record is 1 for an item stored compressed.
    EXPECT_EQ(le16(f, 64 + 102), 1);
    EXPECT_EQ(le64(f, 64 + 104), 5000);
    EXPECT_LT(le64(f, 64 + 112), 5000);
    // qCompress puts the unpacked length in front as four big-endian bytes: 0x1388 is 5000. The
    // zlib stream follows, and 0x78 is its usual first byte.
    EXPECT_EQ(f.mid(chunk + 32, 4), QByteArray("\0\0\x13\x88", 4));
    EXPECT_EQ(quint8(f.at(chunk + 36)), 0x78);
}

TEST_F(MemoryDumpTest, DamagedDumpsFailAndRestoreNothing)
{
    // A run of equal bytes compresses well, so the payload is much shorter than 5000 bytes. The
    // uncompressed case uses a pattern instead.
    const QByteArray packed(5000, 'p');
    const QByteArray plain = pattern(300, 6);
    struct Case {
        const char* what;
        int level;
        const char* message;
    } cases[] = {{"flipped", 6, "Error uncompressing dump data [a]."},
                 {"cut", 0, "Incomplete dump data for item [a]."},
                 {"cut", 6, "Incomplete dump data for item [a]."}};
    for (const Case& c : cases) {
        QByteArray a = c.level ? packed : plain;
        {
            OvMemoryDump dump(OvDumpFile, logger, c.level, 100, 1.0, 0);
            dump.addDumpItem(new BytesItem("a", 1, &a), -1);
            ASSERT_TRUE(dump.init(path(), true, true));
            ASSERT_TRUE(dump.save());
        }
        QByteArray f = readFile(path());
        // With one record the chunk header starts at 192 and the payload at 224. For the plain
        // case, half of the 300 stored bytes are kept, so the file ends at 374.
        const int payload = 64 + 128 + 32;
        if (QByteArray(c.what) == "flipped")
            f[payload + 20] = char(f[payload + 20] ^ 0x5a);
        else
            f.truncate(payload + int(le64(f, 64 + 112)) / 2);
        writeFile(path(), f);

        // The array gets other content of the same length. A load that wrote even part of the
        // saved bytes before failing would show up in the comparison below.
        const QByteArray before = pattern(a.size(), 7);
        a = before;
        lines.clear();
        OvMemoryDump dump(OvDumpFile, logger, c.level, 100, 1.0, 0);
        auto* item = new BytesItem("a", 1, &a);
        dump.addDumpItem(item, -1);
        // The table lies before the damage, so init still succeeds and the load has to find the
        // error.
        ASSERT_TRUE(dump.init(path(), false, true));
        EXPECT_FALSE(dump.load()) << c.what;
        EXPECT_TRUE(logged(c.message)) << lines.join('\n').toStdString();
        EXPECT_EQ(a, before) << c.what;
    }
}

// The file has five records in groups 0, 1, 2, 4 and 5. Restore mode skips the three extra ones
// and matches y and z, whose configured groups 2 and 3 are both lower by 2 than the stored ones;
// that common shift is accepted.
TEST_F(MemoryDumpTest, RestoreModeSkipsLeadingRecordsAndShiftsGroups)
{
    QByteArray x = pattern(8, 1), y = pattern(24, 2), z = pattern(40, 3);
    const QByteArray savedZ = z;
    {
        OvMemoryDump dump(OvDumpFile, logger, 0, 100, 1.0, 0);
        for (int i = 0; i < 3; ++i)
            dump.addDumpItem(new BytesItem(QString("extra%1").arg(i), 9, &x), -1);
        dump.addDumpItem(new BytesItem("y", 1, &y), 4);
        dump.addDumpItem(new BytesItem("z", 2, &z), 5);
        ASSERT_TRUE(dump.init(path(), true, true));
        ASSERT_TRUE(dump.save());
    }
    QByteArray y2, z2;
    {
        OvMemoryDump dump(OvDumpRestore, logger, 0, 100, 1.0, 0);
        dump.addDumpItem(new BytesItem("y", 1, &y2), 2);
        dump.addDumpItem(new BytesItem("z", 2, &z2), 3);
        ASSERT_TRUE(dump.init(path(), false, true));
        ASSERT_TRUE(dump.load());
        EXPECT_EQ(z2, savedZ);
    }
    // File mode demands the same number of items as the file, so the setup that restore mode
    // accepted fails here with 2 against 5.
    OvMemoryDump dump(OvDumpFile, logger, 0, 100, 1.0, 0);
    dump.addDumpItem(new BytesItem("y", 1, &y2), 2);
    dump.addDumpItem(new BytesItem("z", 2, &z2), 3);
    EXPECT_FALSE(dump.init(path(), false, true));
    EXPECT_TRUE(logged("does not match the configured number of data items. Expecting 2 items, got 5."));
}

// No data is saved: init alone writes the table, and that is all the matching looks at here.
TEST_F(MemoryDumpTest, RestoreModeRefusesMismatches)
{
    QByteArray y = pattern(8, 1);
    {
        OvMemoryDump dump(OvDumpFile, logger, 0, 100, 1.0, 0);
        dump.addDumpItem(new BytesItem("y", 1, &y), 0);
        dump.addDumpItem(new BytesItem("z", 1, &y), 2);
        ASSERT_TRUE(dump.init(path(), true, true));
    }
    struct Case {
        const char* second;
        qint32 group;
        // The file has y in group 0 and z in group 2. Since y matches without a shift, z in group
        // 1 breaks the spacing, and w fails by its name.
        const char* message;
    } cases[] = {{"z", 1, "Incompatible data item 'z'"}, {"w", 2, "Incompatible data item 'w'"}};
    for (const Case& c : cases) {
        lines.clear();
        OvMemoryDump dump(OvDumpRestore, logger, 0, 100, 1.0, 0);
        dump.addDumpItem(new BytesItem("y", 1, &y), 0);
        dump.addDumpItem(new BytesItem(c.second, 1, &y), c.group);
        EXPECT_FALSE(dump.init(path(), false, true));
        EXPECT_TRUE(logged(c.message));
    }
    lines.clear();
    OvMemoryDump dump(OvDumpRestore, logger, 0, 100, 1.0, 0);
    // Here z matches the second and last record, which leaves none for v.
    dump.addDumpItem(new BytesItem("z", 1, &y), 0);
    dump.addDumpItem(new BytesItem("v", 1, &y), 1);
    EXPECT_FALSE(dump.init(path(), false, true));
    EXPECT_TRUE(logged("Not enough compatible items"));
}

TEST_F(MemoryDumpTest, PartialSaveRules)
{
    QByteArray a = pattern(64, 1), c = QByteArray(5000, 'c');
    OvMemoryDump dump(OvDumpFile, logger, 0, 100, 1.0, 0);
    dump.addDumpItem(new BytesItem("a", 1, &a), -1);
    ASSERT_TRUE(dump.init(path(), true, true));
    ASSERT_TRUE(dump.save());
    // The saved length is 64 and the array now has 96 bytes. A partial save, given as size and
    // then offset, must cover all of bytes 64 to 95.
    a.append(pattern(32, 2));
    EXPECT_FALSE(dump.saveItem(0, 16, 64));
    EXPECT_TRUE(logged("Partial extending a dump item must cover the entire new data part [a]."));
    // The range from 63 to 78 starts early enough but ends before 96, so it is refused too.
    EXPECT_FALSE(dump.saveItem(0, 16, 80 - 16 - 1));
    // The range from 56 to 95 covers the new part and overlaps some old bytes, which is allowed.
    EXPECT_TRUE(dump.saveItem(0, 40, 56));

    OvMemoryDump packed(OvDumpMemory, logger, 6, 100, 1.0, 0);
    packed.addDumpItem(new BytesItem("c", 1, &c), -1);
    // A memory dump needs no path.
    ASSERT_TRUE(packed.init());
    ASSERT_TRUE(packed.save());
    // A compressed payload is one stream for the whole item, so a range of it can be neither
    // replaced nor read by itself.
    EXPECT_FALSE(packed.saveItem(0, 10, 0));
    EXPECT_TRUE(logged("Partial saving is not compatible with compressed dumps [c]."));
    EXPECT_FALSE(packed.loadItem(0, 10, 0));
    EXPECT_TRUE(logged("Partial loading is not compatible with compressed dumps [c]."));
}

TEST_F(MemoryDumpTest, SavingInRestoreModeLeavesTheFile)
{
    QByteArray a = pattern(64, 1);
    {
        OvMemoryDump dump(OvDumpFile, logger, 0, 100, 1.0, 0);
        dump.addDumpItem(new BytesItem("a", 1, &a), -1);
        ASSERT_TRUE(dump.init(path(), true, true));
        ASSERT_TRUE(dump.save());
    }
    // Taken after the first dump is gone, so the comparison at the end covers the file's final
    // bytes.
    const QByteArray before = readFile(path());
    OvMemoryDump dump(OvDumpRestore, logger, 0, 100, 1.0, 0);
    dump.addDumpItem(new BytesItem("a", 1, &a), -1);
    ASSERT_TRUE(dump.init(path(), false, false));
    EXPECT_FALSE(dump.save());
    EXPECT_FALSE(dump.saveItem(0));
    EXPECT_TRUE(logged("Can not save a dump state opened in restore mode."));
    EXPECT_TRUE(logged("Can not save a dump item to a state opened in restore mode."));
    EXPECT_EQ(readFile(path()), before);
}

TEST_F(MemoryDumpTest, ChunksAreReusedAndChained)
{
    QByteArray a = pattern(100, 1), b = pattern(50, 2);
    OvMemoryDump dump(OvDumpFile, logger, 0, 100, 1.0, 0);
    dump.addDumpItem(new BytesItem("a", 1, &a), -1);
    dump.addDumpItem(new BytesItem("b", 2, &b), -1);
    ASSERT_TRUE(dump.init(path(), true, true));
    ASSERT_TRUE(dump.save());
    dump.flush();
    // The length is 320 for header and table, 32 + 112 for a and 32 + 64 for b, which makes 560.
    const qint64 length = readFile(path()).size();
    const int chunkA = 64 + 256;

    // A whole save that shrinks rewrites the first chunk in place.
    a = pattern(20, 3);
    // The block keeps its 112 bytes although just 20 are used. The remaining 92 are cleared, so
    // nothing of the longer old content stays behind.
    ASSERT_TRUE(dump.saveItem(0));
    dump.flush();
    QByteArray f = readFile(path());
    EXPECT_EQ(f.size(), length);
    EXPECT_EQ(f.mid(chunkA + 32, 112), a + QByteArray(92, '\0'));
    a = pattern(7, 4);
    ASSERT_TRUE(dump.load());
    EXPECT_EQ(a, pattern(20, 3));

    // Extending a's chain, which is not the last in the file, appends one linked chunk.
    const QByteArray grown = pattern(200, 5);
    a = grown;
    // The range starts at 20, the saved length, so the first 20 bytes in the file keep their
    // earlier values.
    ASSERT_TRUE(dump.saveItem(0, 180, 20));
    dump.flush();
    f = readFile(path());
    // The chunk header holds the offset of the next chunk at byte 16. The new chunk begins at the
    // old end of the file.
    const qint64 next = le64(f, chunkA + 16);
    EXPECT_EQ(next, length);
    EXPECT_EQ(le32(f, int(next)), 1);      // owner
    EXPECT_EQ(le32(f, int(next) + 4), 1);  // sequence
    // 200 bytes round up to 208; the first block already holds 112, so the second gets 96.
    EXPECT_EQ(le64(f, int(next) + 8), 208 - 112);
    EXPECT_EQ(le64(f, 64 + 104), 200);
    a = QByteArray();
    ASSERT_TRUE(dump.load());
    // The head comes from the earlier save and the rest from the partial one, joined across both
    // chunks.
    EXPECT_EQ(a, pattern(20, 3) + grown.mid(20));

    // Partial loads touch the range only.
    a.fill('q');
    BytesItem* item = static_cast<BytesItem*>(dump.item(0));
    item->partialLoad = true;
    // Bytes 100 to 129 cross the chunk border at 112: 12 come from the first chunk and 18 from the
    // second.
    ASSERT_TRUE(dump.loadItem(0, 30, 100));
    EXPECT_EQ(a.mid(100, 30), grown.mid(100, 30));
    EXPECT_EQ(a.mid(0, 100), QByteArray(100, 'q'));
}

TEST_F(MemoryDumpTest, FindItemAndGroups)
{
    QByteArray d;
    OvMemoryDump dump(OvDumpMemory, logger, 0, 100, 1.0, 0);
    dump.addDumpItem(new BytesItem("Vec_1", 0x03000000, &d), -1);
    dump.addDumpItem(new BytesItem("Mat_1", 0x04000000, &d), -2);
    dump.addDumpItem(new BytesItem("Vec_2", 0x03000000, &d), -1);
    // The first two items share group 0, since -2 joins the group opened before it; the next -1
    // opens group 1.
    EXPECT_EQ(dump.itemGroup(2), 1);
    EXPECT_EQ(dump.findItem("Vec_.*", 0, 0, -1, 0), 0);
    // With 1 as the last argument the search goes past Vec_1 and gives Vec_2.
    EXPECT_EQ(dump.findItem("Vec_.*", 0, 0, -1, 1), 2);
    // The pattern must match the whole name, so a bare prefix finds nothing.
    EXPECT_EQ(dump.findItem("Vec", 0, 0, -1, 0), -1);
    // The type is compared under the mask: 0x04000000 picks the matrix. A mask of 0 accepts any
    // type, and a group of -1 any group.
    EXPECT_EQ(dump.findItem(".*", 0x0F000000, 0x04000000, -1, 0), 1);
    EXPECT_EQ(dump.findItem("Vec_.*", 0, 0, 1, 0), 2);
    // Switching off group 0 affects both of its items and leaves group 1 active.
    dump.setGroupActive(0, false);
    EXPECT_FALSE(dump.isItemActive(1));
    EXPECT_TRUE(dump.isItemActive(2));
}

TEST_F(MemoryDumpTest, ScratchFileIsRemovedUnlessKept)
{
    QByteArray a = pattern(10, 1);
    {
        OvMemoryDump dump(OvDumpFile, logger, 0, 100, 1.0, 0);
        dump.addDumpItem(new BytesItem("a", 1, &a), -1);
        // The last argument is false, so the file is deleted when the dump is destroyed at the end
        // of this scope.
        ASSERT_TRUE(dump.init(path(), true, false));
    }
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(logged("was removed."));
}

// Mutated dump files must only ever load or fail, never crash or hang.
TEST_F(MemoryDumpTest, FuzzedDumpFilesFailCleanly)
{
    QByteArray a = pattern(3000, 1), b(6000, 'b'), c = pattern(40, 3);
    {
        OvMemoryDump dump(OvDumpFile, logger, 6, 1000, 1.2, 16);
        // Items a and c opt out of compression even though the dump has level 6. For c this is
        // needed, as the partial save below would be refused on a compressed item.
        dump.addDumpItem(new BytesItem("a", 1, &a, false), -1);
        dump.addDumpItem(new BytesItem("b", 2, &b), -1);
        dump.addDumpItem(new BytesItem("c", 3, &c, false), -1);
        ASSERT_TRUE(dump.init(path(), true, true));
        ASSERT_TRUE(dump.save());
        c = pattern(300, 4);
        ASSERT_TRUE(dump.saveItem(2, 260, 40));
    }
    const QByteArray original = readFile(path());
    // The fixed seed gives the same edits in each run, so a failing round can be repeated.
    std::mt19937 rng(20261216);
    // Stops collecting log lines during the 400 rounds; the last line of the test turns it on
    // again.
    OvSetStringListLogging(false, nullptr);
    for (int round = 0; round < 400; ++round) {
        QByteArray f = original;
        const int edits = 1 + int(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            const int at = int(rng() % quint32(f.size()));
            switch (rng() % 3) {
            case 0: f[at] = char(rng()); break;
            case 1: f[at] = char(f[at] ^ (1 << (rng() % 8))); break;
            default: f.truncate(at); break;
            }
            // This leaves the edit loop, not the switch. With an empty file the next position
            // would be a remainder by zero.
            if (f.isEmpty())
                break;
        }
        writeFile(path("fuzz.dmp"), f);
        QByteArray a2, b2, c2;
        OvMemoryDump dump(OvDumpRestore, logger, 6, 1000, 1.2, 16);
        dump.addDumpItem(new BytesItem("a", 1, &a2, false), -1);
        dump.addDumpItem(new BytesItem("b", 2, &b2), -1);
        dump.addDumpItem(new BytesItem("c", 3, &c2, false), -1);
        // A load may succeed, for instance when an edit changes nothing that matters. In that case
        // b must still come back with its full length.
        if (dump.init(path("fuzz.dmp"), false, true) && dump.load()) {
            EXPECT_EQ(b2.size(), 6000);
        }
    }
    OvSetStringListLogging(true, &lines);
}
