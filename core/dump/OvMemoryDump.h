#pragma once
// The saved image of an ordered list of binary items, kept in memory or in a
// dump file. The file holds a 16-byte control header, an item table of
// 128-byte records and, per item, a chain of 16-byte aligned chunks; all
// integers are written little-endian, field by field.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class OvLogCategory;
class OvMemoryBufferList;
class OvMemoryDumpItem;
class QFile;

enum OvMemoryDumpMode { OvDumpAuto = 0, OvDumpMemory = 1, OvDumpFile = 2, OvDumpRestore = 3 };

class OvMemoryDump
{
public:
    OvMemoryDump(OvMemoryDumpMode mode, const OvLogCategory& logger, qint32 compressionLevel,
                 qint32 compressionMinSize, double growFactorA, quint32 growFactorB);
    virtual ~OvMemoryDump();
    OvMemoryDump(const OvMemoryDump&) = delete;
    OvMemoryDump& operator=(const OvMemoryDump&) = delete;

    // Takes ownership; group -1 opens a new group, -2 reuses the last one.
    qint32 addDumpItem(OvMemoryDumpItem* item, qint32 group);
    qint32 adjustGroupId(qint32 group) const;

    bool init(const QString& fileName = QString(), bool truncate = false, bool keep = false);
    bool save();
    bool load();
    bool saveActiveItems();
    bool loadActiveItems();
    // size 0 = the whole item, else the byte range [offset, offset + size).
    bool saveItem(int index, qint64 size = 0, qint64 offset = 0);
    bool loadItem(int index, qint64 size = 0, qint64 offset = 0);

    void setItemActive(int index, bool active);
    bool isItemActive(int index) const;
    void setGroupActive(qint32 group, bool active);
    // First index >= firstIndex whose name matches pattern exactly, with
    // (type & typeMask) == typeValue and the group (-1 any); -1 when none.
    qint32 findItem(const QString& pattern, qint32 typeMask, qint32 typeValue, qint32 group,
                    qint32 firstIndex) const;
    OvMemoryDumpItem* item(int index) const;
    qint32 itemGroup(int index) const;
    int numItems() const { return _entries.size(); }

    void clear();
    void flush();
    void setPrintStructure(bool on) { _printStructure = on; }
    OvMemoryDumpMode mode() const { return _mode; }
    const QString& fileName() const { return _fileName; }
    bool isInitialized() const { return _initialized; }

    // Block for n bytes, with the growth reserve when grow is set.
    qint64 blockSize(qint64 n, bool grow) const;

    static QString modeToStr(int mode);
    static qint32 strToMode(const QString& text);

private:
    struct Header {
        qint32 id = 0;
        qint16 group = 0;
        qint16 compressed = 0;
        qint64 size = 0;
        qint64 storedSize = 0;
        qint64 recordPos = 0;
        qint64 chunkPos = 0;
        char dataHeader[16] = {};
        QByteArray memData;
    };
    struct Entry {
        OvMemoryDumpItem* item;
        Header header;
        bool active;
    };
    struct Chunk {
        qint32 owner = 0;
        qint32 sequence = 0;
        qint64 blockSize = 0;
        qint64 next = 0;
    };

    bool saveEntries(bool activeOnly);
    bool loadEntries(bool activeOnly);
    bool saveEntry(Entry& e, qint64 size, qint64 offset, bool asNewChunk);
    bool loadEntry(Entry& e, qint64 size, qint64 offset);
    bool willCompress(const Entry& e, qint64 total) const;
    bool gatherCompressed(Entry& e, QByteArray& out);
    bool uncompress(const Entry& e, const QByteArray& stored, QByteArray& out) const;

    bool writeToFile(Entry& e, qint64 size, qint64 offset);
    bool writeChain(Entry& e, OvMemoryBufferList& list, qint64 offset, qint64 bytes,
                    qint64 total, bool whole);
    bool readChain(const Entry& e, OvMemoryBufferList* list, char* block, qint64 offset,
                   qint64 bytes);
    bool readFromFile(Entry& e, qint64 size, qint64 offset);
    bool saveToMemory(Entry& e, qint64 size, qint64 offset);
    bool loadFromMemory(Entry& e, qint64 size, qint64 offset);

    bool openFile(bool truncate);
    bool createNewFile();
    bool openExistingFile();
    void closeFile();

    bool writeRaw(const char* data, qint64 n);
    bool readRaw(char* data, qint64 n);
    bool seek(qint64 pos);
    bool writeChunkHeader(const Chunk& c);
    bool readChunkHeader(qint64 pos, Chunk& c);
    bool writePadding(qint64 n);
    bool writeTableHeader();
    bool writeRecord(const Entry& e);

    QString nativeName() const;
    void error(const QString& text) const;

    OvMemoryDumpMode _mode;
    qint32 _compressionLevel;
    qint32 _compressionMinSize;
    double _growFactorA;
    quint32 _growFactorB;
    QString _fileName;
    bool _keepFile = false;
    bool _printStructure = false;
    QFile* _file = nullptr;
    bool _initialized = false;
    qint64 _tableHeaderPos = 0;
    qint64 _tableEnd = 0;
    qint32 _lastChunkOwner = -1;
    QList<Entry> _entries;
    qint32 _lastGroup = 0;
    qint32 _nextFreeGroup = 0;
    const OvLogCategory& _logger;
};
