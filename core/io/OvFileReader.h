#pragma once
// A reader of a mesh and its values from a file of one format. Every
// failure is logged on the reader's category and answered false.

#include <unit/Unit.h>

#include <QList>
#include <QString>
#include <QStringList>

class OvCellMesh;
class OvFileFormat;
class OvLogCategory;
class OvMesh;

class OvFileReader
{
public:
    explicit OvFileReader(const OvLogCategory& logger) : _logger(logger) {}
    virtual ~OvFileReader() = default;
    OvFileReader(const OvFileReader&) = delete;
    OvFileReader& operator=(const OvFileReader&) = delete;

    // Counts 0 and 0 reopen the file to reload what was loaded before.
    virtual bool openFile(const QString& fileName, int numNodeFields, int numCellFields) = 0;
    virtual bool checkFileData(OvMesh* mesh, const QStringList& nodeIds, const QList<Unit>& nodeUnits,
                               const QStringList& cellIds, const QList<Unit>& cellUnits) = 0;
    virtual bool loadNodes(OvMesh* mesh, Unit coordUnit) = 0;
    virtual bool loadCells(OvCellMesh* mesh) = 0;
    // Empty lists reload the ids of the previous load.
    virtual bool loadNodeData(OvMesh* mesh, const QStringList& ids, const QList<Unit>& units) = 0;
    virtual bool loadCellData(OvCellMesh* mesh, const QStringList& ids, const QList<Unit>& units) = 0;
    virtual bool closeFile() = 0;
    virtual OvFileFormat* fileFormat() = 0;

protected:
    const OvLogCategory& _logger;
};
