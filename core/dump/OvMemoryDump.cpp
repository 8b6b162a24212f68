/*
 * Saves the state of registered items to memory or to a file and loads it back, whole or in part.
 * Items are added first, then init() sets up the storage; after that saves pass through
 * saveEntry() and loads through loadEntry(), which choose memory or file by whether _file is set.
 * In a file, a table record for each item points to a chain of chunks with that item's bytes, and
 * _lastChunkOwner tells whose chunk may grow in place. The items lend their own buffers for a
 * transfer, between opStart() and opEnd(), and bufferReleased() reports how it went.
 */
#include "dump/OvMemoryDump.h"

#include "dump/OvMemoryBufferList.h"
#include "dump/OvMemoryDumpItem.h"
#include "log/OvLogCategory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// These sizes fix the start of a file: control block at 0, table chunk header at 16, table header
// at 48, records from 64 on. Record 2 thus begins at 64 + 2 * 128 = 320. Changing one of them
// makes existing files unreadable.
constexpr char Magic[4] = {'O', 'r', 'v', 'a'};
constexpr qint32 Version = 100;
constexpr qint64 ControlSize = 16;
constexpr qint64 ChunkHeaderSize = 32;
constexpr qint64 TableHeaderSize = 16;
constexpr qint64 RecordSize = 128;
constexpr qint64 NameSize = 80;
// Largest QByteArray, and so the largest item qCompress can take.
constexpr qint64 MaxArrayBytes = std::numeric_limits<int>::max();
const char ZeroBlock[1024] = {};

template <typename T>
void put(char* p, T v)
{
    // Fixes the byte order in the file whatever the host uses, and copes with a position that is
    // not aligned for T.
    qToLittleEndian(v, p);
}

template <typename T>
T get(const char* p)
{
    return qFromLittleEndian<T>(p);
}

}  // namespace

// The automatic mode is settled as memory here, so later code has to tell apart only memory, file
// and restore.
OvMemoryDump::OvMemoryDump(OvMemoryDumpMode mode, const OvLogCategory& logger,
                           qint32 compressionLevel, qint32 compressionMinSize, double growFactorA,
                           quint32 growFactorB)
    : _mode(mode == OvDumpAuto ? OvDumpMemory : mode), _compressionLevel(compressionLevel),
      _compressionMinSize(compressionMinSize), _growFactorA(growFactorA),
      _growFactorB(growFactorB), _logger(logger)
{
}

// The dump owns the items given to addDumpItem() and deletes them here. Closing the file also
// removes it from disk unless init() was told to keep it.
OvMemoryDump::~OvMemoryDump()
{
    closeFile();
    for (Entry& e : _entries)
        delete e.item;
}

// Resolves two special values: -1 asks for a group of its own and -2 for the group of the item
// added last. After an item in group 5, the highest so far, -1 gives 6 and -2 gives 5.
qint32 OvMemoryDump::adjustGroupId(qint32 group) const
{
    if (group == -1)
        return _nextFreeGroup;
    if (group == -2)
        return _lastGroup;
    return group;
}

qint32 OvMemoryDump::addDumpItem(OvMemoryDumpItem* item, qint32 group)
{
    const qint32 g = adjustGroupId(group);
    Entry e{item, Header(), true};
    // Ids start at 1 because owner 0 marks the item table's own chunk. The id is also the table
    // row plus one.
    e.header.id = _entries.size() + 1;
    e.header.group = qint16(g);
    _entries.append(e);
    _lastGroup = g;
    // Taking the maximum keeps a later item with a low explicit group from making a used number
    // look free.
    _nextFreeGroup = qMax(_nextFreeGroup, g + 1);
    const int index = _entries.size() - 1;
    if (_printStructure)
        OV_LOG(_logger, InfoLevel,
               QString("Configured Dump Item %1 [group=%2, type=0x%3 compr=%4, fix=%5, part=%6]: %7")
                   .arg(index, 2)
                   .arg(g)
                   .arg(quint32(item->itemType()), 8, 16, QChar('0'))
                   .arg(int(item->canCompress()))
                   .arg(int(item->fixedSize()))
                   .arg(int(item->partialOp()))
                   .arg(item->itemName()));
    return index;
}

// Room to reserve for n bytes: optionally enlarged by the growth factors, then rounded up to a
// multiple of 16. With factors 1.5 and 100, n = 100 gives 250 and then 256. The minimum of 16
// matters because the chain walkers reject an empty block.
qint64 OvMemoryDump::blockSize(qint64 n, bool grow) const
{
    qint64 v = n;
    if (grow)
        v = qint64(std::ceil(double(n) * _growFactorA)) + qint64(_growFactorB);
    v = (v + 15) / 16 * 16;
    return v == 0 ? 16 : v;
}

QString OvMemoryDump::modeToStr(int mode)
{
    switch (mode) {
    case OvDumpAuto: return QStringLiteral("auto");
    case OvDumpMemory: return QStringLiteral("memory");
    case OvDumpFile: return QStringLiteral("file");
    case OvDumpRestore: return QStringLiteral("restore");
    default: return QString();
    }
}

qint32 OvMemoryDump::strToMode(const QString& text)
{
    // The index is returned as the mode, so the order must match the numeric values of the
    // enumerators.
    static const char* const names[] = {"auto", "memory", "file", "restore"};
    for (int m = 0; m < 4; ++m)
        if (text.compare(QLatin1String(names[m]), Qt::CaseInsensitive) == 0)
            return m;
    return -1;
}

QString OvMemoryDump::nativeName() const
{
    return QDir::toNativeSeparators(_fileName);
}

void OvMemoryDump::error(const QString& text) const
{
    OV_LOG(_logger, ErrorLevel, text);
}

// ---- initialisation and file layout ----

bool OvMemoryDump::init(const QString& fileName, bool truncate, bool keep)
{
    if (_entries.isEmpty())
        OV_LOG(_logger, WarningLevel, QStringLiteral("Initializing dump file without dump items."));
    if (_initialized) {
        // Positions and bytes from the previous initialisation mean nothing in the new storage, so
        // they are dropped before it is set up.
        for (Entry& e : _entries) {
            e.header.memData.clear();
            e.header.chunkPos = 0;
        }
        // Must run before the two resets below: closing reads _keepFile to decide on removal and
        // _fileName for its messages.
        closeFile();
        _fileName.clear();
        _keepFile = false;
        _tableHeaderPos = 0;
        _tableEnd = 0;
        _lastChunkOwner = -1;
        _initialized = false;
    }
    // Memory mode ignores all three arguments and leaves _file null, which is what sends later
    // saves and loads to memory.
    if (_mode == OvDumpMemory) {
        _fileName = QStringLiteral("memory");
        _initialized = true;
        return true;
    }
    _fileName = fileName;
    _keepFile = keep;
    if (!openFile(truncate)) {
        error(QString("Error initializing dump file [%1].").arg(nativeName()));
        closeFile();
        return false;
    }
    _initialized = true;
    OV_LOG(_logger, InfoLevel, QString("Dump file [%1] was initialized.").arg(nativeName()));
    return true;
}

bool OvMemoryDump::openFile(bool truncate)
{
    _file = new QFile(_fileName);
    const QIODevice::OpenMode how =
        _mode == OvDumpRestore ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    if (!_file->open(how)) {
        error(QString("Error opening/creating dump file [%1]: %2")
                  .arg(nativeName(), _file->errorString()));
        return false;
    }
    if (truncate && _mode != OvDumpRestore)
        _file->resize(0);
    // An empty file, new or just truncated, gets a fresh layout. In restore mode the file is open
    // for reading only, so laying out an empty one fails and init() fails with it.
    return _file->size() == 0 ? createNewFile() : openExistingFile();
}

void OvMemoryDump::closeFile()
{
    if (!_file)
        return;
    _file->close();
    if (!_keepFile) {
        if (_file->remove())
            OV_LOG(_logger, InfoLevel, QString("Dump file [%1] was removed.").arg(nativeName()));
        else
            OV_LOG(_logger, WarningLevel,
                   QString("Error removing dump file [%1]: %2.")
                       .arg(nativeName(), _file->errorString()));
    }
    delete _file;
    _file = nullptr;
}

bool OvMemoryDump::createNewFile()
{
    // The table is sized for the items known now and the chunks follow directly behind it, so
    // items have to be added before init().
    const qint64 n = _entries.size();
    const qint64 tableBlock = TableHeaderSize + RecordSize * n;
    std::vector<char> bytes(size_t(ControlSize + ChunkHeaderSize + tableBlock), '\0');
    char* p = bytes.data();
    std::memcpy(p, Magic, 4);
    put<qint32>(p + 4, Version);
    put<qint64>(p + 8, ControlSize);
    // Offset 24 is the block size field of the table's chunk header: 16 for the control block plus
    // 8 within the header.
    put<qint64>(p + 24, tableBlock);  // owner, sequence, next and reserved stay 0
    put<qint32>(p + 48, qint32(n));
    for (int i = 0; i < n; ++i) {
        Header& h = _entries[i].header;
        h.recordPos = ControlSize + ChunkHeaderSize + TableHeaderSize + RecordSize * i;
        h.chunkPos = 0;
        h.compressed = 0;
        h.size = h.storedSize = 0;
        // The buffer mirrors the file from position 0, so a file position serves as a buffer index
        // as well.
        char* r = p + h.recordPos;
        // A name is cut to 80 bytes, and one that fills the field has no terminating zero. Readers
        // therefore limit their length search to NameSize.
        const QByteArray name = _entries[i].item->itemName().toLocal8Bit().left(NameSize);
        std::memcpy(r, name.constData(), size_t(name.size()));
        put<qint32>(r + 96, _entries[i].item->itemType());
        put<qint16>(r + 100, h.group);
    }
    if (!seek(0) || !writeRaw(bytes.data(), qint64(bytes.size())))
        return false;
    // Owner 0 is the table itself, currently the last chunk. No item has this id, so the first
    // item saved is seen as a new last owner.
    _lastChunkOwner = 0;
    _tableHeaderPos = ControlSize + ChunkHeaderSize;
    _tableEnd = _file->pos();
    return true;
}

bool OvMemoryDump::openExistingFile()
{
    char control[ControlSize];
    if (!seek(0) || !readRaw(control, ControlSize))
        return false;
    if (std::memcmp(control, Magic, 4) != 0) {
        error(QString("Dump file [%1] is not a Orva dump file. Bad magic signature").arg(nativeName()));
        return false;
    }
    const qint32 version = get<qint32>(control + 4);
    if (version != Version) {
        error(QString("Invalid dump file [%1] version. Expecting %2, got %3.")
                  .arg(nativeName())
                  .arg(Version)
                  .arg(version));
        return false;
    }
    Chunk table;
    if (!readChunkHeader(ControlSize, table))
        return false;
    const qint64 fileSize = _file->size();
    const qint64 block = table.blockSize;
    // The size is checked against the file and the array limit before it drives an allocation.
    // Subtracting on the file size side avoids an overflow that adding to a huge block value could
    // cause.
    if (block < TableHeaderSize || block > fileSize - ControlSize - ChunkHeaderSize ||
        block > MaxArrayBytes) {
        error(QString("Dump file [%1] has a damaged item table.").arg(nativeName()));
        return false;
    }
    QByteArray bytes(int(block), '\0');
    if (!readRaw(bytes.data(), block))
        return false;
    const char* p = bytes.constData();
    const qint32 count = get<qint32>(p);
    // Widening to 64 bits before multiplying keeps a huge count from wrapping round and passing
    // the test.
    if (count < 0 || TableHeaderSize + RecordSize * qint64(count) > block) {
        error(QString("Dump file [%1] has a damaged item table.").arg(nativeName()));
        return false;
    }
    auto record = [p](int r) { return p + TableHeaderSize + RecordSize * r; };
    if (_printStructure)
        for (int r = 0; r < count; ++r)
            OV_LOG(_logger, InfoLevel,
                   QString("Loaded Dump Item %1 [group=%2, type=0x%3, size=%4, dumpSize=%5]: %6")
                       .arg(r, 2)
                       .arg(get<qint16>(record(r) + 100))
                       .arg(get<quint32>(record(r) + 96), 8, 16, QChar('0'))
                       .arg(get<qint64>(record(r) + 104), 8)
                       .arg(get<qint64>(record(r) + 112), 8)
                       .arg(QString::fromLocal8Bit(record(r), int(qstrnlen(record(r), NameSize)))));

    const int n = _entries.size();
    // A file to be written must match the configuration exactly, whereas restoring may pick a run
    // of items out of a larger file.
    if ((_mode == OvDumpFile && count != n) || (_mode == OvDumpRestore && count < n)) {
        error(QString("Dump file [%1] does not match the configured number of data items. "
                      "Expecting %2 items, got %3.")
                  .arg(nativeName())
                  .arg(n)
                  .arg(count));
        return false;
    }
    // Compares lengths before bytes, so that "ab" is not taken for "abc". The configured name is
    // cut the same way as when it was written, or long names would not match.
    auto sameItem = [&](int r, int i) {
        const QByteArray name = _entries[i].item->itemName().toLocal8Bit().left(NameSize);
        const char* rec = record(r);
        return qstrnlen(rec, NameSize) == uint(name.size()) &&
               std::memcmp(rec, name.constData(), size_t(name.size())) == 0 &&
               get<qint32>(rec + 96) == _entries[i].item->itemType();
    };
    int first = 0;
    if (_mode == OvDumpRestore && n > 0) {
        // Restoring starts at the first record that matches item 0, and the n records from there
        // must fit in order. With 5 records and 3 items, a start at 2 leaves enough, while a start
        // at 3 does not.
        while (first < count && !sameItem(first, 0))
            ++first;
        if (count - first < n) {
            error(QString("Not enough compatible items at Dump file [%1].").arg(nativeName()));
            return false;
        }
    }
    // Group numbers may differ from the file by one constant shift. If item 0 is in group 2 here
    // and 7 in the file, the shift is 5 and has to hold for the remaining items too.
    const int groupOffset = n > 0 ? get<qint16>(record(first) + 100) - _entries[0].header.group : 0;
    for (int i = 0; i < n; ++i) {
        const int r = first + i;
        if (!sameItem(r, i) || get<qint16>(record(r) + 100) != _entries[i].header.group + groupOffset) {
            error(QString("Incompatible data item '%1' at Dump file [%2].")
                      .arg(_entries[i].item->itemName(), nativeName()));
            return false;
        }
    }
    // Headers are filled in a loop of their own, after all records have passed, so an incompatible
    // file leaves them unchanged.
    for (int i = 0; i < n; ++i) {
        const int r = first + i;
        const char* rec = record(r);
        Header& h = _entries[i].header;
        std::memcpy(h.dataHeader, rec + 80, 16);
        h.compressed = get<qint16>(rec + 102) ? 1 : 0;
        h.size = get<qint64>(rec + 104);
        h.storedSize = get<qint64>(rec + 112);
        h.chunkPos = get<qint64>(rec + 120);
        h.recordPos = ControlSize + ChunkHeaderSize + TableHeaderSize + RecordSize * r;
        // Chunks carry the id of the file's row, which differs from the local one when the run
        // does not start at row 0. Without this, readChain() would reject the owner.
        if (_mode == OvDumpRestore)
            h.id = r + 1;
    }
    _lastChunkOwner = get<qint32>(p + 4);
    _tableHeaderPos = ControlSize + ChunkHeaderSize;
    // Taken from the stored block size, not from the count, since the table's block may be larger
    // than its records need.
    _tableEnd = ControlSize + ChunkHeaderSize + block;
    return true;
}

// ---- raw file access ----

bool OvMemoryDump::seek(qint64 pos)
{
    if (_file->seek(pos))
        return true;
    error(QString("Error setting read position for dump file [%1]: %2")
              .arg(nativeName(), _file->errorString()));
    return false;
}

bool OvMemoryDump::writeRaw(const char* data, qint64 n)
{
    // A short write counts as failure, so callers need not handle partial progress. readRaw()
    // follows the same rule.
    if (n == 0 || _file->write(data, n) == n)
        return true;
    error(QString("Error writing to dump file [%1]: %2").arg(nativeName(), _file->errorString()));
    return false;
}

bool OvMemoryDump::readRaw(char* data, qint64 n)
{
    if (n == 0 || _file->read(data, n) == n)
        return true;
    error(QString("Error reading from dump file [%1]: %2").arg(nativeName(), _file->errorString()));
    return false;
}

bool OvMemoryDump::writeChunkHeader(const Chunk& c)
{
    char b[ChunkHeaderSize] = {};
    put<qint32>(b, c.owner);
    put<qint32>(b + 4, c.sequence);
    put<qint64>(b + 8, c.blockSize);
    put<qint64>(b + 16, c.next);
    return writeRaw(b, ChunkHeaderSize);
}

bool OvMemoryDump::readChunkHeader(qint64 pos, Chunk& c)
{
    char b[ChunkHeaderSize];
    // On success the file is left at the chunk's first data byte, and openExistingFile() reads the
    // table from there without another seek.
    if (!seek(pos) || !readRaw(b, ChunkHeaderSize))
        return false;
    c.owner = get<qint32>(b);
    c.sequence = get<qint32>(b + 4);
    c.blockSize = get<qint64>(b + 8);
    c.next = get<qint64>(b + 16);
    return true;
}

// Writes zeros in pieces of at most 1024 bytes, so 2500 takes 1024, 1024 and 452. Zero or a
// negative count writes nothing.
bool OvMemoryDump::writePadding(qint64 n)
{
    while (n > 0) {
        const qint64 k = qMin<qint64>(n, sizeof(ZeroBlock));
        if (!writeRaw(ZeroBlock, k))
            return false;
        n -= k;
    }
    return true;
}

bool OvMemoryDump::writeTableHeader()
{
    char b[TableHeaderSize] = {};
    put<qint32>(b, qint32(_entries.size()));
    put<qint32>(b + 4, _lastChunkOwner);
    return seek(_tableHeaderPos) && writeRaw(b, TableHeaderSize);
}

// Rewrites the whole 128-byte record from the entry. The field offsets must agree with those in
// createNewFile() and openExistingFile(). The file position ends up behind the record, so code
// that needs the position after the data must look at it earlier.
bool OvMemoryDump::writeRecord(const Entry& e)
{
    char r[RecordSize] = {};
    const QByteArray name = e.item->itemName().toLocal8Bit().left(NameSize);
    std::memcpy(r, name.constData(), size_t(name.size()));
    std::memcpy(r + 80, e.header.dataHeader, 16);
    put<qint32>(r + 96, e.item->itemType());
    put<qint16>(r + 100, e.header.group);
    put<qint16>(r + 102, e.header.compressed);
    put<qint64>(r + 104, e.header.size);
    put<qint64>(r + 112, e.header.storedSize);
    put<qint64>(r + 120, e.header.chunkPos);
    return seek(e.header.recordPos) && writeRaw(r, RecordSize);
}

// ---- saving ----

bool OvMemoryDump::willCompress(const Entry& e, qint64 total) const
{
    return _compressionLevel != 0 && e.item->canCompress() && total >= _compressionMinSize &&
           total <= MaxArrayBytes;
}

bool OvMemoryDump::gatherCompressed(Entry& e, QByteArray& out)
{
    const qint64 total = e.item->size();
    QByteArray raw;
    raw.resize(int(total));
    // Size 0 asks the item for all its data. The pieces are copied into one array because
    // qCompress() needs its input in one block.
    OvMemoryBufferList list;
    e.item->getDataBuffer(list, 0, 0);
    if (list.writeTo(raw.data(), total) != total) {
        error(QString("Incomplete dump data for item [%1].").arg(e.item->itemName()));
        return false;
    }
    // qCompress() puts the uncompressed length in front as four big-endian bytes, which
    // uncompress() compares with the recorded size.
    out = qCompress(raw, _compressionLevel);
    if (out.isEmpty()) {
        error(QString("Out of memory while compressing data [%1].").arg(e.item->itemName()));
        return false;
    }
    return true;
}

bool OvMemoryDump::save()
{
    if (_mode == OvDumpRestore) {
        error(QStringLiteral("Can not save a dump state opened in restore mode."));
        return false;
    }
    return saveEntries(false);
}

bool OvMemoryDump::saveActiveItems()
{
    if (_mode == OvDumpRestore) {
        error(QStringLiteral("Can not save a dump state opened in restore mode."));
        return false;
    }
    return saveEntries(true);
}

bool OvMemoryDump::saveEntries(bool activeOnly)
{
    // A full save rewrites every item as a new chunk after the table.
    const bool rebuild = _file && !activeOnly;
    if (rebuild) {
        // Cutting the file behind the table drops every old chunk. The owner is then set to -1,
        // which equals no id, so the first chunk appended causes the table header to be written
        // again.
        if (!_file->resize(_tableEnd)) {
            error(QString("Error writing to dump file [%1]: %2").arg(nativeName(), _file->errorString()));
            return false;
        }
        _lastChunkOwner = -1;
    }
    bool ok = true;
    for (Entry& e : _entries) {
        if (activeOnly && !e.active)
            continue;
        // The first failure ends the loop, and opEnd() is reached only by an item whose data was
        // saved. Items stored before it stay saved and are still flushed.
        if (!e.item->opStart(0) || !saveEntry(e, 0, 0, rebuild) || !e.item->opEnd(0)) {
            ok = false;
            break;
        }
    }
    flush();
    return ok;
}

bool OvMemoryDump::saveItem(int index, qint64 size, qint64 offset)
{
    if (_mode == OvDumpRestore) {
        error(QStringLiteral("Can not save a dump item to a state opened in restore mode."));
        return false;
    }
    Entry& e = _entries[index];
    if (!e.item->opStart(0))
        return false;
    // A size of 0 stands for the whole item, so the checks below concern partial saves alone.
    if (size != 0) {
        const QString name = e.item->itemName();
        if (!e.item->partialOp()) {
            error(QString("Partial saving is not compatible with the given dump item [%1].").arg(name));
            return false;
        }
        // The settings decide here, not the actual size: an item that may be compressed is refused
        // even if it is too small for it. The second test covers data that is already stored
        // packed.
        if ((_compressionLevel != 0 && e.item->canCompress()) || e.header.compressed) {
            error(QString("Partial saving is not compatible with compressed dumps [%1].").arg(name));
            return false;
        }
        const qint64 total = e.item->size();
        // When an item has grown, the range must reach its new end and leave no gap. From 100
        // saved bytes to 140, offset 80 with size 60 is accepted; offset 110 leaves a hole, and
        // offset 100 with size 20 stops short.
        if (total > e.header.size && (offset > e.header.size || offset + size != total)) {
            error(QString("Partial extending a dump item must cover the entire new data part [%1].")
                      .arg(name));
            return false;
        }
        if (offset < 0 || size < 0 || offset + size > total) {
            error(QString("Incomplete dump data for item [%1].").arg(name));
            return false;
        }
    }
    return saveEntry(e, size, offset, false) && e.item->opEnd(0);
}

bool OvMemoryDump::saveEntry(Entry& e, qint64 size, qint64 offset, bool asNewChunk)
{
    if (!_file)
        return saveToMemory(e, size, offset);
    // A chunk position of 0 means that the item has no chunk yet, which makes writeToFile() append
    // one.
    if (asNewChunk)
        e.header.chunkPos = 0;
    return writeToFile(e, size, offset);
}

bool OvMemoryDump::writeToFile(Entry& e, qint64 size, qint64 offset)
{
    Header& h = e.header;
    const qint64 total = e.item->size();
    const bool compress = willCompress(e, total);
    const bool whole = size == 0;
    const bool grow = !e.item->fixedSize();
    // Declared ahead of the list because the list keeps just a pointer into it; the packed bytes
    // must stay alive until they are written.
    QByteArray packed;
    OvMemoryBufferList list;
    if (compress) {
        if (!gatherCompressed(e, packed))
            return false;
        list.addBuffer(packed.data(), packed.size());
    } else {
        e.item->getDataBuffer(list, size, offset);
    }
    const qint64 bytes = compress ? packed.size() : (whole ? total : size);
    const qint64 rangeOffset = whole ? 0 : offset;
    const bool hadChunk = h.chunkPos != 0;

    // Checked before the file is touched, so an item that offers too few bytes does not leave a
    // half-written chunk.
    bool ok = list.size() >= bytes;
    if (!ok)
        error(QString("Incomplete dump data for item [%1].").arg(e.item->itemName()));
    if (ok && !hadChunk) {
        // The first chunk goes to the end of the file and is padded to its full block, so the next
        // one starts where this block ends. A fixed-size item of 20 bytes gets a block of 32 with
        // 12 zeros.
        h.chunkPos = _file->size();
        Chunk c{h.id, 0, blockSize(bytes, grow), 0};
        ok = seek(h.chunkPos) && writeChunkHeader(c) && list.writeTo(*_file, bytes) == bytes &&
             writePadding(c.blockSize - bytes);
        if (!ok && _file->error() == QFileDevice::NoError)
            error(QString("Error writing to dump file [%1]: %2").arg(nativeName(), _file->errorString()));
    } else if (ok) {
        // For packed data the length in the file is the packed one, so that is passed as the total
        // from which block sizes are worked out.
        ok = writeChain(e, list, rangeOffset, bytes, compress ? bytes : total, whole);
    }
    e.item->bufferReleased(0, ok);
    if (!ok)
        return false;

    // Standing at the end of the file after the write means this item's chunk is the last one. The
    // test has to come before the table or record is written, as both move the position.
    if (_file->pos() == _file->size() && _lastChunkOwner != h.id) {
        _lastChunkOwner = h.id;
        if (!writeTableHeader())
            return false;
    }
    const bool usesHeader = e.item->fillDataHeader(h.dataHeader);
    const qint64 stored = compress ? bytes : total;
    const qint16 compressed = compress ? 1 : 0;
    // A save that changes none of the recorded values can skip the record. It is still needed
    // after a first chunk, whose position is new, and when the item fills its own header bytes,
    // which may have changed.
    const bool unchanged = h.size == total && h.storedSize == stored && h.compressed == compressed;
    h.size = total;
    h.storedSize = stored;
    h.compressed = compressed;
    if (hadChunk && unchanged && !usesHeader)
        return true;
    return writeRecord(e);
}

// Writes a range of the item along its chain of chunks. Positions are kept as offsets within the
// item, and chunkStart is the sum of the blocks already passed. If the chain is too short, its
// last chunk is enlarged or a new one is linked.
bool OvMemoryDump::writeChain(Entry& e, OvMemoryBufferList& list, qint64 offset, qint64 bytes,
                              qint64 total, bool whole)
{
    const bool grow = !e.item->fixedSize();
    qint64 pos = e.header.chunkPos;
    qint64 chunkStart = 0;  // item offset where the current chunk starts
    qint64 cur = offset;    // item offset of the next byte to write
    qint64 remaining = bytes;
    bool resized = false;
    Chunk c;
    if (!readChunkHeader(pos, c))
        return false;
    // A whole save that fits the first chunk, or can grow it at the file's end.
    if (whole && c.next == 0 && bytes > c.blockSize && c.owner == _lastChunkOwner) {
        // No successor and the last owner's id together mean that nothing lies behind this block,
        // so it can be enlarged without overwriting another item.
        c.blockSize = blockSize(bytes, grow);
        resized = true;
    }
    for (;;) {
        if (c.blockSize <= 0 || c.blockSize % 16 != 0) {
            error(QString("Incomplete dump data for item [%1].").arg(e.item->itemName()));
            return false;
        }
        // May lie beyond this block, in which case nothing is written here. For offset 100 and a
        // first block of 64, the first pass gives 100 and the second 100 - 64 = 36.
        const qint64 startIn = cur - chunkStart;
        qint64 appendAt = 0;
        if (c.next == 0 && startIn + remaining > c.blockSize) {
            if (c.owner == _lastChunkOwner) {
                // The block takes what the whole item needs less the part in earlier chunks: a
                // fixed total of 200 rounds to 208, and with 64 bytes before it the block becomes
                // 144. Both terms are multiples of 16, so the result is too.
                c.blockSize = blockSize(total, grow) - chunkStart;
            } else {
                // Another chunk lies behind this one, so it keeps its size and links to a new
                // chunk at the end of the file. Data written below stays inside the current block,
                // so this position still holds when the new chunk is created.
                appendAt = _file->size();
                c.next = appendAt;
            }
            resized = true;
        }
        if (!seek(pos) || !writeChunkHeader(c))
            return false;
        qint64 end = startIn;
        if (startIn < c.blockSize && remaining > 0) {
            const qint64 n = qMin(c.blockSize - startIn, remaining);
            if (!seek(pos + ChunkHeaderSize + startIn) || list.writeTo(*_file, n) != n) {
                error(QString("Error writing to dump file [%1]: %2").arg(nativeName(), _file->errorString()));
                return false;
            }
            cur += n;
            remaining -= n;
            end = startIn + n;
        }
        if (remaining == 0) {
            // Zeros the rest of the block after a whole save or a resize; for an enlarged last
            // block this also extends the file to the block's end. A partial save into existing
            // room must leave the tail alone, since it can hold item data.
            if ((whole || resized) && end < c.blockSize &&
                !(seek(pos + ChunkHeaderSize + end) && writePadding(c.blockSize - end)))
                return false;
            return true;
        }
        chunkStart += c.blockSize;
        if (appendAt != 0) {
            // The new chunk is written out in full with zeros first. The next pass then reads it
            // back and fills it like any other chunk.
            Chunk n{e.header.id, c.sequence + 1, blockSize(total, grow) - chunkStart, 0};
            if (!seek(appendAt) || !writeChunkHeader(n) || !writePadding(n.blockSize))
                return false;
        }
        // Links must lead forward in the file. This stops a damaged chain from sending the walk
        // round in circles, and also catches a missing successor, which is stored as 0.
        if (c.next <= pos) {
            error(QString("Incomplete dump data for item [%1].").arg(e.item->itemName()));
            return false;
        }
        pos = c.next;
        if (!readChunkHeader(pos, c))
            return false;
    }
}

bool OvMemoryDump::saveToMemory(Entry& e, qint64 size, qint64 offset)
{
    Header& h = e.header;
    const qint64 total = e.item->size();
    const bool compress = willCompress(e, total);
    const bool whole = size == 0;
    const QString name = e.item->itemName();
    e.item->fillDataHeader(h.dataHeader);
    OvMemoryBufferList list;
    e.item->getDataBuffer(list, size, offset);
    if (h.compressed) {  // only a whole save gets here: it replaces the packed bytes
        h.memData.clear();
        h.compressed = 0;
    }
    // The uncompressed length is recorded for both sizes first; the stored one is replaced below
    // if the data is packed.
    h.size = h.storedSize = total;
    if (total > MaxArrayBytes) {
        error(QString("Out of memory when trying to dump data to memory [%1].").arg(name));
        e.item->bufferReleased(0, false);
        return false;
    }
    // Resizing keeps the bytes already there, so a partial save replaces its own range and leaves
    // the rest as saved before.
    h.memData.resize(int(total));
    const qint64 n = whole ? total : size;
    const qint64 at = whole ? 0 : offset;
    if (list.writeTo(h.memData.data() + at, n) != n) {
        error(QString("Incomplete dump data for item [%1].").arg(name));
        e.item->bufferReleased(0, false);
        return false;
    }
    // The bytes are copied by now, so the item gets its buffers back before the compression
    // starts.
    e.item->bufferReleased(0, true);
    if (compress) {
        h.memData = qCompress(h.memData, _compressionLevel);
        if (h.memData.isEmpty()) {
            error(QString("Out of memory while compressing data [%1].").arg(name));
            return false;
        }
        h.compressed = 1;
        h.storedSize = h.memData.size();
    }
    return true;
}

// ---- loading ----

bool OvMemoryDump::load()
{
    return loadEntries(false);
}

bool OvMemoryDump::loadActiveItems()
{
    return loadEntries(true);
}

bool OvMemoryDump::loadEntries(bool activeOnly)
{
    for (Entry& e : _entries) {
        if (activeOnly && !e.active)
            continue;
        // Stops at the first failure. Items loaded before it keep their new data; nothing is
        // rolled back.
        if (!e.item->opStart(1) || !loadEntry(e, 0, 0) || !e.item->opEnd(1))
            return false;
    }
    return true;
}

bool OvMemoryDump::loadItem(int index, qint64 size, qint64 offset)
{
    Entry& e = _entries[index];
    return e.item->opStart(1) && loadEntry(e, size, offset) && e.item->opEnd(1);
}

bool OvMemoryDump::loadEntry(Entry& e, qint64 size, qint64 offset)
{
    if (size != 0) {
        const QString name = e.item->itemName();
        if (!e.item->partialOp()) {
            error(QString("Partial loading is not compatible with the given dump item [%1].").arg(name));
            return false;
        }
        // Packed data can only be unpacked as a whole, so a range is refused under the same
        // condition as in saveItem().
        if ((_compressionLevel != 0 && e.item->canCompress()) || e.header.compressed) {
            error(QString("Partial loading is not compatible with compressed dumps [%1].").arg(name));
            return false;
        }
    }
    return _file ? readFromFile(e, size, offset) : loadFromMemory(e, size, offset);
}

bool OvMemoryDump::uncompress(const Entry& e, const QByteArray& stored, QByteArray& out) const
{
    // The length prefix is checked first: a damaged one must not steer an allocation.
    const bool prefixOk =
        stored.size() > 4 && qFromBigEndian<quint32>(stored.constData()) == quint64(e.header.size);
    if (prefixOk)
        out = qUncompress(stored);
    // qUncompress() returns an empty array for damaged data, so comparing the size also catches a
    // failed decompression.
    if (!prefixOk || out.size() != e.header.size) {
        error(QString("Error uncompressing dump data [%1].").arg(e.item->itemName()));
        return false;
    }
    return true;
}

// Walks the chain for a range of the item and delivers the bytes to the list, to a plain block, or
// to neither when the chain is merely to be checked. Every chunk visited must belong to the item
// and link forward, so a damaged file ends in an error and not in an endless loop.
bool OvMemoryDump::readChain(const Entry& e, OvMemoryBufferList* list, char* block, qint64 offset,
                             qint64 bytes)
{
    const QString incomplete = QString("Incomplete dump data for item [%1].").arg(e.item->itemName());
    qint64 pos = e.header.chunkPos;
    qint64 chunkStart = 0;
    qint64 cur = offset;
    qint64 remaining = bytes;
    const qint64 fileSize = _file->size();
    while (remaining > 0) {
        Chunk c;
        if (pos <= 0 || pos + ChunkHeaderSize > fileSize) {
            error(incomplete);
            return false;
        }
        if (!readChunkHeader(pos, c))
            return false;
        if (c.blockSize <= 0 || c.blockSize % 16 != 0 || c.owner != e.header.id ||
            (c.next != 0 && c.next <= pos)) {
            error(incomplete);
            return false;
        }
        const qint64 startIn = cur - chunkStart;
        if (startIn < c.blockSize) {
            const qint64 n = qMin(c.blockSize - startIn, remaining);
            const qint64 at = pos + ChunkHeaderSize + startIn;
            // Tested in the checking pass as well, so a file that was cut off is noticed before
            // the item is asked for buffers.
            if (at + n > fileSize) {
                error(incomplete);
                return false;
            }
            qint64 got = n;  // with neither target the chain is only checked
            if (list || block) {
                if (!seek(at))
                    return false;
                got = list ? list->readFrom(*_file, n) : _file->read(block, n);
            }
            if (got != n) {
                error(incomplete);
                return false;
            }
            // The list advances its own cursor, while the plain pointer has to be moved by hand.
            if (block)
                block += n;
            cur += n;
            remaining -= n;
        }
        chunkStart += c.blockSize;
        // At the end of the chain this is 0; if bytes are still missing, the test at the top of
        // the loop reports the item as incomplete.
        pos = c.next;
    }
    return true;
}

bool OvMemoryDump::readFromFile(Entry& e, qint64 size, qint64 offset)
{
    Header& h = e.header;
    const QString name = e.item->itemName();
    if (h.size < 0 || h.storedSize < 0 || (h.storedSize > 0 && h.chunkPos == 0)) {
        error(QString("Incomplete dump data for item [%1].").arg(name));
        return false;
    }
    OvMemoryBufferList list;
    bool ok;
    if (!h.compressed) {
        const qint64 bytes = size != 0 ? size : h.storedSize;
        // With nothing stored there is nothing to hand over, so the load succeeds without a call
        // to setDataBuffer().
        if (bytes == 0)
            return true;
        if (size != 0 && (offset < 0 || size < 0 || offset + size > h.size)) {
            error(QString("Incomplete dump data for item [%1].").arg(name));
            return false;
        }
        // The chain is checked first, so a damaged file leaves the item untouched.
        const qint64 at = size != 0 ? offset : 0;
        if (!readChain(e, nullptr, nullptr, at, bytes))
            return false;
        if (!e.item->setDataBuffer(list, h.dataHeader, bytes, at)) {
            error(QString("Partial loading error. Unexpected size [%1].").arg(name));
            e.item->bufferReleased(1, false);
            return false;
        }
        // The item may offer more room than needed but not less, otherwise the second walk would
        // run out of buffers midway.
        ok = list.size() >= bytes;
        if (!ok)
            error(QString("Incomplete dump data for item [%1].").arg(name));
        ok = ok && readChain(e, &list, nullptr, at, bytes);
    } else {
        // Packed data cannot be longer than the file that holds it, so a damaged size is stopped
        // before memory is requested for it.
        if (h.storedSize > _file->size() || h.storedSize > MaxArrayBytes) {
            error(QString("Incomplete dump data for item [%1].").arg(name));
            return false;
        }
        QByteArray stored;
        stored.resize(int(h.storedSize));
        if (stored.size() != h.storedSize) {
            error(QString("Out of memory when trying to decompress dump data [%1].").arg(name));
            return false;
        }
        QByteArray raw;
        // Reading and unpacking both finish before setDataBuffer() is called, so damaged packed
        // data leaves the item untouched.
        if (!readChain(e, nullptr, stored.data(), 0, h.storedSize) || !uncompress(e, stored, raw))
            return false;
        if (!e.item->setDataBuffer(list, h.dataHeader, h.size, 0)) {
            error(QString("Partial loading error. Unexpected size [%1].").arg(name));
            e.item->bufferReleased(1, false);
            return false;
        }
        ok = list.readFrom(raw.constData(), h.size) == h.size;
        if (!ok)
            error(QString("Incomplete dump data for item [%1].").arg(name));
    }
    e.item->bufferReleased(1, ok);
    return ok;
}

bool OvMemoryDump::loadFromMemory(Entry& e, qint64 size, qint64 offset)
{
    Header& h = e.header;
    const QString name = e.item->itemName();
    QByteArray raw;
    // Points at the saved bytes directly and is switched to the unpacked copy if they are
    // compressed, so the range logic below is the same for both.
    const QByteArray* data = &h.memData;
    if (h.compressed) {
        if (!uncompress(e, h.memData, raw))
            return false;
        data = &raw;
    }
    const qint64 bytes = size != 0 ? size : h.size;
    const qint64 at = size != 0 ? offset : 0;
    // Also the outcome of a whole load after clear(), which sets the sizes to 0: it succeeds and
    // leaves the item as it is.
    if (bytes == 0)
        return true;
    OvMemoryBufferList list;
    if (!e.item->setDataBuffer(list, h.dataHeader, bytes, at)) {
        error(QString("Partial loading error. Unexpected size [%1].").arg(name));
        e.item->bufferReleased(1, false);
        return false;
    }
    // The range is tested first, so the pointer is formed only for bytes that exist.
    const bool ok = at >= 0 && at + bytes <= data->size() &&
                    list.readFrom(data->constData() + at, bytes) == bytes;
    if (!ok)
        error(QString("Incomplete dump data for item [%1].").arg(name));
    e.item->bufferReleased(1, ok);
    return ok;
}

// ---- item flags and queries ----

void OvMemoryDump::setItemActive(int index, bool active)
{
    _entries[index].active = active;
}

bool OvMemoryDump::isItemActive(int index) const
{
    return _entries[index].active;
}

void OvMemoryDump::setGroupActive(qint32 group, bool active)
{
    // Group -1 selects every item. The flag affects only saveActiveItems() and loadActiveItems().
    for (Entry& e : _entries)
        if (group == -1 || e.header.group == group)
            e.active = active;
}

// Returns the first match at or after firstIndex, or -1, so passing the last result plus one
// continues a search. A mask and value of 0 accept any type.
qint32 OvMemoryDump::findItem(const QString& pattern, qint32 typeMask, qint32 typeValue,
                              qint32 group, qint32 firstIndex) const
{
    // The pattern has to cover the whole name: "node" does not match "node1", but "node.*" does.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    for (int i = qMax(0, firstIndex); i < _entries.size(); ++i) {
        const Entry& e = _entries[i];
        if ((group == -1 || e.header.group == group) && (e.item->itemType() & typeMask) == typeValue &&
            re.match(e.item->itemName()).hasMatch())
            return i;
    }
    return -1;
}

OvMemoryDumpItem* OvMemoryDump::item(int index) const
{
    return _entries[index].item;
}

qint32 OvMemoryDump::itemGroup(int index) const
{
    return _entries[index].header.group;
}

void OvMemoryDump::clear()
{
    // Drops saved bytes in memory mode only; the items stay registered and can be saved again.
    // With a file this does nothing.
    if (_mode != OvDumpMemory)
        return;
    for (Entry& e : _entries) {
        e.header.memData.clear();
        e.header.size = e.header.storedSize = 0;
        e.header.compressed = 0;
    }
}

void OvMemoryDump::flush()
{
    if (_file)
        _file->flush();
}
