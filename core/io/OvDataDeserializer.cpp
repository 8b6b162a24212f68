/*
 * Drives a file reader through a fixed sequence: open, check, nodes, node values, cells, cell
 * values, close. A failing step ends the sequence in cleanup(), whose false result is passed
 * straight to the caller. The mesh and file name kept by a load are what a later update works
 * with.
 */
#include "io/OvDataDeserializer.h"

#include "io/OvFileReader.h"
#include "io/OvMeditFileReader.h"
#include "io/OvNfFileReader.h"
#include "mesh/OvCellMesh.h"

OvDataDeserializer* OvDataDeserializer::createInstance(const QString& type, const OvLogCategory& logger)
{
    OvFileReader* reader = nullptr;
    if (type == "medit")
        reader = new OvMeditFileReader(logger);
    else if (type == "nf")
        reader = new OvNfFileReader(logger);
    else
        return nullptr;
    return new OvDataDeserializer(type, reader, logger);
}

OvDataDeserializer::OvDataDeserializer(const QString& type, OvFileReader* reader, const OvLogCategory& logger)
    : _logger(logger), _reader(reader), _fileType(type)
{
}

OvDataDeserializer::~OvDataDeserializer()
{
    // Runs while _reader still exists, since members are destroyed after this body.
    if (_filesOpen)
        cleanup();
}

bool OvDataDeserializer::cleanup()
{
    if (_filesOpen)
        _reader->closeFile();
    _mesh = nullptr;
    _fileName.clear();
    _filesOpen = false;
    return false;
}

bool OvDataDeserializer::closeFiles()
{
    // Cleared before closing, so that a failed close is not tried again by the destructor. Mesh
    // and file name are kept for updateMeshData().
    _filesOpen = false;
    return _reader->closeFile();
}

bool OvDataDeserializer::loadMeshDataFromFile(OvMesh* mesh, const QStringList& nodeIds, const QList<Unit>& nodeUnits,
                                              const Unit& coordUnit, const QStringList& cellIds,
                                              const QList<Unit>& cellUnits, const QString& fileName,
                                              const QMap<QString, QVariant>&)
{
    _mesh = mesh;
    _fileName = fileName;
    if (!_reader->openFile(fileName, nodeIds.size(), cellIds.size()))
        return cleanup();
    _filesOpen = true;
    if (!_reader->checkFileData(mesh, nodeIds, nodeUnits, cellIds, cellUnits) || !_reader->loadNodes(mesh, coordUnit))
        return cleanup();
    if (!nodeIds.isEmpty() && !_reader->loadNodeData(mesh, nodeIds, nodeUnits))
        return cleanup();
    // A mesh without cells is complete once its nodes are loaded.
    if (auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh)) {
        if (!_reader->loadCells(cellMesh))
            return cleanup();
        if (!cellIds.isEmpty() && !_reader->loadCellData(cellMesh, cellIds, cellUnits))
            return cleanup();
    }
    return closeFiles();
}

bool OvDataDeserializer::updateMeshData()
{
    if (!_mesh)
        return false;
    // A file that cannot be opened leaves the mesh and name in place, so the update can be tried
    // again. A failure after this point goes through cleanup(), and a new load is needed.
    if (!_reader->openFile(_fileName, 0, 0))
        return false;
    _filesOpen = true;
    if (!_reader->loadNodeData(_mesh, QStringList(), QList<Unit>()))
        return cleanup();
    auto* cellMesh = dynamic_cast<OvCellMesh*>(_mesh);
    if (cellMesh && !_reader->loadCellData(cellMesh, QStringList(), QList<Unit>()))
        return cleanup();
    return closeFiles();
}
