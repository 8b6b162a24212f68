#pragma once
// Loads node coordinates, cells and node and cell values from a mesh or
// result file into an existing mesh through a file reader, and refreshes
// the values later from the same file. The reader's files are open only
// during a call; the reader logs every failure.

#include <unit/Unit.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class OvFileReader;
class OvLogCategory;
class OvMesh;

class OvDataDeserializer
{
public:
    // "medit" or "nf" (exact); null for any other type, without a message.
    static OvDataDeserializer* createInstance(const QString& type, const OvLogCategory& logger);
    ~OvDataDeserializer();
    OvDataDeserializer(const OvDataDeserializer&) = delete;
    OvDataDeserializer& operator=(const OvDataDeserializer&) = delete;

    // Unit i is the unit of attribute i in the file; coordUnit the unit of
    // the file's coordinates. The options are accepted and not read.
    bool loadMeshDataFromFile(OvMesh* mesh, const QStringList& nodeIds, const QList<Unit>& nodeUnits,
                              const Unit& coordUnit, const QStringList& cellIds, const QList<Unit>& cellUnits,
                              const QString& fileName, const QMap<QString, QVariant>& options);
    // Reloads the values of the last successful load; false without one.
    bool updateMeshData();

private:
    friend class OvDataDeserializerTestAccess;
    OvDataDeserializer(const QString& type, OvFileReader* reader, const OvLogCategory& logger);
    // Closes open files and forgets the mesh; always false.
    bool cleanup();
    bool closeFiles();

    const OvLogCategory& _logger;
    std::unique_ptr<OvFileReader> _reader;
    QString _fileType;
    OvMesh* _mesh = nullptr;
    QString _fileName;
    bool _filesOpen = false;
};
