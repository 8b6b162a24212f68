/*
 * Writes a mesh, and when fields are requested its values, as a Medit pair of ".mesh" and ".sol".
 * prepareResultsFile opens the files, settles which cells and nodes are saved and writes both
 * headers; the save methods append blocks, and closeFile ends the files or deletes them. The
 * options and the node map chosen at the start are shared by the later steps. Counts are written
 * ahead of their entries, and values are tied to nodes and cells by position alone, so mesh and
 * solution must apply the same filters in the same order.
 */
#include "io/OvMeditFileWriter.h"

#include "io/OvSaveNodeMap.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvPropertySet.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <QFile>
#include <QObject>

#include <cstdio>
#include <new>

namespace {

QString meditBaseName(const QString& fileName)
{
    // Strips the suffix by the same rule as the reader's openFile, so one name leads both to the
    // same pair.
    return fileName.endsWith(".mesh", Qt::CaseInsensitive) ? fileName.left(fileName.size() - 5) : fileName;
}

std::FILE* createFile(const QString& name)
{
    return std::fopen(QFile::encodeName(name).constData(), "wb");
}

int typeCode(const OvValueInfo* info)
{
    // The reader turns the code back into a dimension type by subtracting one.
    return int(info->dimType()) + 1;
}

}  // namespace

OvMeditFileWriter::OvMeditFileWriter(const OvLogCategory& logger) : OvFileWriter(logger) {}

OvMeditFileWriter::~OvMeditFileWriter()
{
    // Files still open are finished and kept, not deleted; after an explicit closeFile this does
    // nothing.
    closeFile(false);
}

bool OvMeditFileWriter::prepareResultsFile(const QString& fileName, const OvSimulationData*, OvMesh* mesh,
                                           const QMap<QString, QVariant>& options, int numNodeFields,
                                           int numCellFields, int, bool)
{
    // A save still in progress is finished first, since the streams, names and node map are about
    // to be reused.
    closeFile(false);
    const QString base = meditBaseName(fileName);
    const QString meshName = base + ".mesh";
    std::FILE* meshFile = createFile(meshName);
    if (!meshFile) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to create file '%1'.").arg(meshName));
        return false;
    }
    // The name is stored once the file has been created, so removeFiles can't delete a file that
    // this object failed to open.
    _meshFileName = meshName;
    _mesh.setFile(meshFile);
    if (numNodeFields != 0 || numCellFields != 0) {
        const QString solName = base + ".sol";
        std::FILE* solFile = createFile(solName);
        if (!solFile) {
            OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to create file '%1'.").arg(solName));
            // A mesh file without its solution file is not left behind. It is closed before
            // removal because some platforms refuse to delete an open file.
            closeStreams(false);
            removeFiles();
            return false;
        }
        _solFileName = solName;
        _sol.setFile(solFile);
    }

    auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh);
    _activeOnly = options.value("activeOnly").toBool();
    // Nodes may be dropped only when inactive cells are dropped too; otherwise a written cell
    // could refer to a node that isn't in the file.
    const bool activeNodesOnly = _activeOnly && cellMesh && options.value("activeNodesOnly").toBool();
    // -1 means no material set, and cells then get reference 0. An unknown id leads there as well,
    // with a warning, and the save goes on.
    _materialSetIndex = -1;
    if (cellMesh && options.contains("materialPropertySet")) {
        const QString id = options.value("materialPropertySet").toString();
        const QList<OvPropertySet*>& sets = cellMesh->propertySets();
        for (int i = 0; i < sets.size() && _materialSetIndex < 0; ++i)
            if (sets[i]->id() == id)
                _materialSetIndex = i;
        if (_materialSetIndex < 0)
            OV_LOG(_logger, WarningLevel, QObject::tr("Unknown material property set '%1' while saving file.").arg(id));
    }
    _nodeMap.reset(new OvSaveNodeMap(mesh, 0));
    if (activeNodesOnly && !_nodeMap->build(true, nullptr, nullptr)) {
        OV_LOG(_logger, WarningLevel,
               QObject::tr("Could not activate node remmaping. Nodes belonging to inactive cells will be saved."));
        // After a failed build a fresh map takes its place, so nothing of the failed attempt is
        // used in numbering.
        _nodeMap.reset(new OvSaveNodeMap(mesh, 0));
    }

    const int dim = mesh->nodeCoordInfo()->size();
    // Both files carry the header; the solution stream is passed over when no fields were
    // requested.
    for (OvTextFileOutput* out : {&_mesh, &_sol}) {
        if (!out->file())
            continue;
        out->text("MeshVersionFormatted 2\n").text("Dimension ").integer(dim).ch('\n');
    }
    return checkStream(_mesh, _meshFileName) && (!_sol.file() || checkStream(_sol, _solFileName));
}

int OvMeditFileWriter::nodeNumber(int node) const
{
    // The ghost flag has to go before the node can serve as an index into the map. The result
    // counts from 1 as Medit does: node 4 mapped to 2 gives 3, and without a map it gives 5.
    node = OvMesh::clearGhostFlag(node);
    return (_nodeMap && _nodeMap->map ? _nodeMap->map[node] : node) + 1;
}

bool OvMeditFileWriter::saveNodes(OvMesh*, OvValueAccessor* coordAccessor, const QList<double>& scaleFactors,
                                  const QList<double>& offsets)
{
    if (!_mesh.file() || !_nodeMap)
        return false;
    const int n = coordAccessor->size();
    const int dim = coordAccessor->info()->size();
    const int* map = _nodeMap->map.get();
    _mesh.text("Vertices\n").integer(_nodeMap->numSavedNodes).ch('\n');
    for (int i = 0; i < n; ++i) {
        // Leaves out the nodes that the map marks negative; the count written above is the map's
        // number of saved nodes and has to agree with this filter.
        if (map && map[i] < 0)
            continue;
        const double* v = coordAccessor->value(i);
        for (int d = 0; d < dim; ++d)
            _mesh.fixed(v[d] * scaleFactors.value(d, 1.0) + offsets.value(d, 0.0)).ch(' ');
        // The reference number closing each vertex line; the reader expects a word here and drops
        // it.
        _mesh.text("0\n");
    }
    return checkStream(_mesh, _meshFileName);
}

bool OvMeditFileWriter::saveCells(OvCellMesh* mesh)
{
    if (!_mesh.file())
        return false;
    // The count must come from the same choice as the cell test below, active or all, or the block
    // would announce a wrong number of cells.
    const int* counts = _activeOnly ? mesh->numActiveCellTypes() : mesh->numCellTypes();
    const int numCells = mesh->numCells();
    int nodes[32];
    // One pass over the mesh per type present, since a block holds a single type. A mesh with both
    // bar2 and bar3d2 cells gets two "Edges" blocks, which the reader adds together.
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        if (counts[t] <= 0)
            continue;
        const OvMeditBlock* block = blockOfType(OvCellType(t));
        if (!block) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Mesh '%1' contains %2 elements of unsupported type (%3). Elements will be ignored.")
                       .arg(mesh->id())
                       .arg(counts[t])
                       .arg(OvCell::typeToStr(OvCellType(t))));
            continue;
        }
        _mesh.text(block->meshKeyword).ch('\n').integer(counts[t]).ch('\n');
        const int nn = OvCell::typeToNumNodes(OvCellType(t));
        for (int c = 0; c < numCells; ++c) {
            const OvCell* cell = mesh->cell(c);
            if (cell->type() != t || (_activeOnly && !cell->isActive()))
                continue;
            cell->nodes(nodes, false);
            for (int j = 0; j < nn; ++j)
                _mesh.integer(nodeNumber(nodes[j])).ch(' ');
            // Property indices are shifted by one, so index 0 is written as 1 and stays distinct
            // from the 0 that stands for no material set.
            _mesh.integer(_materialSetIndex >= 0 ? cell->propertyIndex(_materialSetIndex) + 1 : 0).ch('\n');
        }
        if (_mesh.failed())
            break;
    }
    return checkStream(_mesh, _meshFileName);
}

bool OvMeditFileWriter::checkShapes(const QList<const OvValueInfo*>& infos, int dim, bool nodeValues) const
{
    // Compares shapes in text form and stops at the first mismatch. On a 3D mesh a vector must
    // have 3 components and a matrix must be 3 x 3; other types must be scalar.
    for (const OvValueInfo* info : infos) {
        QString expected;
        if (info->dimType() == OV_DIM_VECTOR)
            expected = OvValueInfo::dimTypeToStr(OV_DIM_VECTOR, dim, 1);
        else if (info->dimType() == OV_DIM_MATRIX)
            expected = OvValueInfo::dimTypeToStr(OV_DIM_MATRIX, dim, dim);
        else
            expected = OvValueInfo::dimTypeToStr(OV_DIM_SCALAR, 1, 1);
        if (info->dimTypeStr() == expected)
            continue;
        const QString text = nodeValues ? QObject::tr("Node value '%1' is %2. Medit only supports %3.")
                                        : QObject::tr("Cell value '%1' is %2. Medit only supports %3.");
        OV_LOG(_logger, ErrorLevel, text.arg(info->id(), info->dimTypeStr(), expected));
        return false;
    }
    return true;
}

void OvMeditFileWriter::writeTimeLine(double time)
{
    // A time of zero is left out. The reader knows no such keyword and passes over both words.
    if (time != 0.0)
        _sol.text("Time ").fixed(time).ch('\n');
}

void OvMeditFileWriter::writeFieldLine(const QList<const OvValueInfo*>& infos)
{
    // The field count, then one code per field: two fields with codes 1 and 2 give "2 1 2".
    _sol.integer(infos.size());
    for (const OvValueInfo* info : infos)
        _sol.ch(' ').integer(typeCode(info));
    _sol.ch('\n');
}

bool OvMeditFileWriter::saveNodeResults(OvMesh* mesh, const QList<OvValueAccessor*>& accessors, int, double time,
                                        bool)
{
    const int dim = mesh->nodeCoordInfo()->size();
    QList<const OvValueInfo*> infos;
    for (OvValueAccessor* ac : accessors)
        infos << ac->info();
    // Tested before anything is written, so an unsuitable value leaves no half-written block.
    if (!checkShapes(infos, dim, true))
        return false;
    // Without a solution file this succeeds only if there is nothing to save. With one opened just
    // for cell values, an empty list still writes a block with 0 fields.
    if (!_sol.file() || !_nodeMap)
        return accessors.isEmpty();
    writeTimeLine(time);
    _sol.text("SolAtVertices\n").integer(_nodeMap->numSavedNodes).ch('\n');
    writeFieldLine(infos);
    const int* map = _nodeMap->map.get();
    const int n = mesh->numNodes();
    for (int i = 0; i < n; ++i) {
        // The same filter as in saveNodes, which makes the n-th line here belong to the n-th
        // vertex of the mesh file.
        if (map && map[i] < 0)
            continue;
        for (OvValueAccessor* ac : accessors) {
            const double* v = ac->value(i);
            const int size = ac->info()->size();
            for (int k = 0; k < size; ++k)
                _sol.fixed(v[k]).ch(' ');
        }
        _sol.ch('\n');
    }
    return checkStream(_sol, _solFileName);
}

bool OvMeditFileWriter::saveCellResults(OvCellMesh* mesh, const QList<OvCellAccessor*>& cellAccessors,
                                        const QList<OvGaussAccessor*>&, int, double time, bool)
{
    const int dim = mesh->nodeCoordInfo()->size();
    QList<const OvValueInfo*> infos;
    for (OvCellAccessor* ac : cellAccessors)
        infos << ac->info();
    if (!checkShapes(infos, dim, false))
        return false;
    // Gauss accessors are ignored, so having no cell accessors counts as success with nothing
    // written.
    if (!_sol.file() || cellAccessors.isEmpty())
        return true;
    writeTimeLine(time);
    const int* counts = _activeOnly ? mesh->numActiveCellTypes() : mesh->numCellTypes();
    const int numCells = mesh->numCells();
    // Repeats the type order, cell order and activity test of saveCells. Changing them in one
    // place alone would attach values to the wrong cells.
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        if (counts[t] <= 0)
            continue;
        const OvMeditBlock* block = blockOfType(OvCellType(t));
        if (!block) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Mesh '%1' contains %2 elements of unsupported type (%3). Elements will be ignored.")
                       .arg(mesh->id())
                       .arg(counts[t])
                       .arg(OvCell::typeToStr(OvCellType(t))));
            continue;
        }
        _sol.text(block->solutionKeyword).ch('\n').integer(counts[t]).ch('\n');
        writeFieldLine(infos);
        for (int c = 0; c < numCells; ++c) {
            const OvCell* cell = mesh->cell(c);
            if (cell->type() != t || (_activeOnly && !cell->isActive()))
                continue;
            for (OvCellAccessor* ac : cellAccessors) {
                const double* v = ac->valueAt(cell, nullptr);
                const int size = ac->info()->size();
                for (int k = 0; k < size; ++k)
                    _sol.fixed(v[k]).ch(' ');
            }
            _sol.ch('\n');
        }
        // Stops after the first block that fails to write; checkStream then logs the error and
        // returns false.
        if (_sol.failed())
            break;
    }
    return checkStream(_sol, _solFileName);
}

bool OvMeditFileWriter::checkStream(OvTextFileOutput& out, const QString& name)
{
    if (out.good())
        return true;
    OV_LOG(_logger, ErrorLevel, QObject::tr("Error writing file '%1'.").arg(name));
    return false;
}

bool OvMeditFileWriter::closeStreams(bool finish)
{
    bool ok = true;
    // Both files are closed even if the first one fails; ok merely keeps a second failure from
    // being logged.
    for (auto* entry : {&_mesh, &_sol}) {
        std::FILE* f = entry->file();
        if (!f)
            continue;
        const QString& name = entry == &_mesh ? _meshFileName : _solFileName;
        if (finish) {
            entry->text("End\n");
            entry->flush();
            // The text is flushed before the check so that a write error in the last part still
            // shows.
            if (ok && !checkStream(*entry, name))
                ok = false;
        }
        // Detached before closing, so the stream never holds a closed file. With finish set, a
        // failing fclose counts as a write error, because the C library may write its last
        // buffered data there.
        entry->setFile(nullptr);
        if (std::fclose(f) != 0 && finish && ok) {
            OV_LOG(_logger, ErrorLevel, QObject::tr("Error writing file '%1'.").arg(name));
            ok = false;
        }
    }
    return ok;
}

void OvMeditFileWriter::removeFiles()
{
    // An empty name means the file was never created or is already dealt with.
    for (const QString& name : {_meshFileName, _solFileName}) {
        if (!name.isEmpty() && QFile::exists(name) && !QFile::remove(name))
            OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to remove file '%1'.").arg(name));
    }
    _meshFileName.clear();
    _solFileName.clear();
}

bool OvMeditFileWriter::closeFile(bool remove)
{
    // An open mesh file marks a save in progress; without one there is nothing to finish, so
    // repeated calls succeed.
    if (!_mesh.file())
        return true;
    const bool ok = closeStreams(!remove);
    // A pair that couldn't be finished is deleted even when the caller wanted to keep it, and
    // false is returned. The streams are already closed at this point, as removal needs.
    if (remove || !ok)
        removeFiles();
    _meshFileName.clear();
    _solFileName.clear();
    _nodeMap.reset();
    return ok;
}

void OvMeditFileWriter::flush()
{
    _mesh.flush();
    _sol.flush();
}
