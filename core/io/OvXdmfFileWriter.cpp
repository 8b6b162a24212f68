/*
 * Writes a mesh and its values as HDF5 datasets and keeps an XML document beside them that says
 * where each dataset lies. After prepareFile, a step runs beginStep, saveGeometry when the mesh is
 * new or changed, saveDiscontinuities where used, then saveData; closeFile ends the document.
 * saveGeometry leaves the mesh grid open for the attributes saveData adds, and steps without it
 * point back to the last saved geometry. Data files may be split into numbered sequences, which
 * lets a partial copy of the document be published, or a state be dumped, between steps.
 */
#include "io/OvXdmfFileWriter.h"

#include "discontinuity/OvDiscontinuitySet.h"
#include "io/OvFileIO.h"
#include "io/OvMeshSaveData.h"
#include "io/OvXdmfHdf5File.h"
#include "log/OvLogCategory.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvCellAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "plugin/OvCoreLibVersion.h"
#include "results/OvResultCellDataSrc.h"
#include "results/OvResultGaussDataSrc.h"
#include "results/OvResultNodeDataSrc.h"

#include <qtaux/QtFileCopy.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

QString escapeAttribute(const QString& text)
{
    QString s = text;
    // The ampersand is replaced first, or the ones brought in by the other replacements would be
    // escaped a second time.
    s.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
    return s;
}

// "--" may not appear inside an XML comment.
QString commentText(const QString& text)
{
    QString s = text;
    // One pass is not enough: "---" first becomes "- --", which still holds a pair, and then "- -
    // -".
    while (s.contains("--"))
        s.replace("--", "- -");
    if (s.endsWith('-'))
        s += ' ';
    return s;
}

QString number(double v)
{
    // Fifteen digits keep distinct step times apart; QString::number ignores the locale.
    return QString::number(v, 'g', 15);
}

// UTF-8 matches the encoding the header declares. line() drops the result, but a failed write also
// sets the stream's error flag, which closeFile checks.
bool writeText(FILE* f, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
}

// A layout in a dump: "Tensor6 0 1 2 3/2 -1 -1" (a halved column's
// component followed by "/2"); the type alone for a value's own shape.
QString layoutText(const OvXdmfFileFormat::AttributeLayout& layout)
{
    QString text = layout.type;
    for (int c = 0; c < layout.columns.size(); ++c)
        text += QString(layout.halved.contains(c) ? " %1/2" : " %1").arg(layout.columns[c]);
    return text;
}

// Reads what layoutText wrote: "Tensor6 0 1 -1 2/2 -1 -1" gives the columns 0, 1, -1, 2, -1, -1
// and halved 3. Fails on an empty text, on a column that is no number and on one below -1.
bool parseLayout(const QString& text, OvXdmfFileFormat::AttributeLayout& layout)
{
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    layout.type = parts[0];
    layout.columns.clear();
    layout.halved.clear();
    for (int i = 1; i < parts.size(); ++i) {
        QString column = parts[i];
        if (column.endsWith(QLatin1String("/2"))) {
            column.chop(2);
            // Part 0 is the type, so part i describes column i - 1.
            layout.halved << i - 1;
        }
        bool ok = false;
        layout.columns << column.toInt(&ok);
        if (!ok || layout.columns.last() < -1)
            return false;
    }
    return true;
}

}  // namespace

// One dataset reference in the document: up to three dimensions, the storage code that indexes the
// tables in writeDataItem, the data file's name and the path inside it. Unused dimensions are 1.
struct OvXdmfFileWriter::DataItem
{
    qint64 d1;
    qint64 d2;
    qint64 d3;
    int storage;
    QString file;
    QString path;
};

OvXdmfFileWriter::OvXdmfFileWriter(const OvLogCategory& logger) : OvFileWriter(logger) {}

OvXdmfFileWriter::~OvXdmfFileWriter()
{
    // Ends the document as a normal close does; after an explicit closeFile there is no document
    // left to end.
    closeFile(false);
}

bool OvXdmfFileWriter::prepareResultsFile(const QString&, const OvSimulationData*, OvMesh*,
                                          const QMap<QString, QVariant>&, int, int, int, bool)
{
    OV_LOG(_logger, ErrorLevel,
           QObject::tr("XDMF files are saved through the 'xdmf' file IO object, not the results serializer."));
    return false;
}

// ------------------------------------------------------------------ names

QString OvXdmfFileWriter::meshGroup() const
{
    return "/" + _save->mesh->id();
}

// Rule set 0 of mesh "m" gets "/m_rule1": a sibling of the mesh group, not a child, so both can
// hold a group named "geometry".
QString OvXdmfFileWriter::ruleGroup(int ruleIndex) const
{
    return meshGroup() + QString("_rule%1").arg(_save->ruleSets.value(ruleIndex) + 1);
}

// An iteration below 1 names the container itself, such as "/m/nodeData"; iteration 3 names
// "/m/nodeData/3". The container form also gives the step-independent keys of _layouts.
QString OvXdmfFileWriter::dataGroup(const QString& parent, const char* kind, int iteration) const
{
    const QString suffix = iteration >= 1 ? QString("/%1").arg(iteration) : QString();
    return QString("%1/%2%3").arg(parent, kind, suffix);
}

// With base "run", sequence 3 of a split save is run_3.h5; sequence 0 or an unsplit save is
// run.h5.
QString OvXdmfFileWriter::dataFilePath(int sequence) const
{
    return sequence == 0 || _splitFrequency == 0 ? _base + ".h5" : QString("%1_%2.h5").arg(_base).arg(sequence);
}

// The document refers to data files by bare name, so they can be moved to another directory
// together.
QString OvXdmfFileWriter::dataFileName(int sequence) const
{
    return QFileInfo(dataFilePath(sequence)).fileName();
}

// Suffix 0 gives run_partial.xdmf; suffix 2 with kind "writing" and extension ".tmp" gives
// run_writing_2.xdmf.tmp. removePartialFiles matches these same forms, so the two have to change
// together.
QString OvXdmfFileWriter::partialName(const char* kind, const char* extension) const
{
    const QString suffix = _lastPartialSuffix == 0 ? QString() : QString("_%1").arg(_lastPartialSuffix);
    return QString("%1_%2%3.xdmf%4").arg(_base, kind, suffix, extension);
}

bool OvXdmfFileWriter::isCellGrid() const
{
    // False for a mesh without cells and for a save of ghost nodes alone: both are written as a
    // point cloud.
    return dynamic_cast<const OvCellMesh*>(_save->mesh) && _save->ghostSaveMode != 1;
}

// --------------------------------------------------------------- document

void OvXdmfFileWriter::line(const QString& text)
{
    writeText(_doc, _indent + text);
}

void OvXdmfFileWriter::openGrid(const QString& name)
{
    line(QString("<Grid Name=\"%1\">\n").arg(escapeAttribute(name)));
    _indent += "  ";
    _gridOpen = true;
}

// Leaves _gridOpen as it is: saveData and writeDiscontinuityGrids follow with openGrid, and
// closeStepGrid resets the flags itself.
void OvXdmfFileWriter::closeGrid()
{
    _indent.chop(2);
    line("</Grid>\n");
}

QString OvXdmfFileWriter::timeLine() const
{
    return QString("<Time Value=\"%1\" Unit=\"%2\"/>\n").arg(number(_currentTime), escapeAttribute(_timeUnit));
}

// A step with Gauss or discontinuity data holds several grids, so they are wrapped in a spatial
// collection that carries the time for them together; a step with the mesh alone puts the time in
// its own grid. A single save has neither time line nor wrapper.
void OvXdmfFileWriter::openStepGrid()
{
    if (_multiple && (_hasGauss || _hasDiscontinuities)) {
        line("<Grid CollectionType=\"Spatial\" GridType=\"Collection\" Name=\"Spatial Collection\">\n");
        _indent += "  ";
        _spatialOpen = true;
        line(timeLine());
        openGrid(_save->mesh->id());
        return;
    }
    openGrid(_save->mesh->id());
    if (_multiple)
        line(timeLine());
}

// Does nothing to the document when no grid is open, which is why saveGeometry can call it first.
void OvXdmfFileWriter::closeStepGrid()
{
    if (_gridOpen)
        closeGrid();
    if (_spatialOpen)
        closeGrid();
    _gridOpen = _spatialOpen = false;
}

// Builds the closing lines from the open levels without changing any state, so
// writePartialDocument can end a copy while the real document goes on. Between the steps of a
// series only the temporal collection is open: an indent of 6 gives one closing Grid line at 4
// spaces.
QString OvXdmfFileWriter::trailer() const
{
    QString text;
    QString indent = _indent;
    const int open = int(_gridOpen) + int(_spatialOpen) + int(_multiple);
    for (int i = 0; i < open; ++i) {
        indent.chop(2);
        text += indent + "</Grid>\n";
    }
    return text + "  </Domain>\n</Xdmf>\n";
}

void OvXdmfFileWriter::writeTrailer()
{
    writeText(_doc, trailer());
    _indent.clear();
    _gridOpen = _spatialOpen = false;
}

void OvXdmfFileWriter::writeDataItem(const DataItem& item)
{
    // Both tables are indexed by the storage code, and a code outside 0 to 7 is described as code
    // 0. Single precision changes only code 0, from 8 bytes to 4.
    static const char* const types[] = {"Float", "Float", "Int", "Int", "Int", "UInt", "UInt", "UInt"};
    static const int precisions[] = {8, 4, 4, 2, 1, 4, 2, 1};
    const int s = item.storage >= 0 && item.storage < 8 ? item.storage : 0;
    const int precision = s == 0 && _singlePrecision ? 4 : precisions[s];
    QString dims = QString::number(item.d1);
    // Trailing ones are dropped: 10, 3, 1 becomes "10 3" and 10, 1, 1 becomes "10", but 10, 1, 3
    // keeps its middle one.
    if (item.d2 != 1 || item.d3 != 1)
        dims += " " + QString::number(item.d2);
    if (item.d3 != 1)
        dims += " " + QString::number(item.d3);
    // File and path are filled in last and in one call, so a "%1" inside a name is not taken for a
    // placeholder.
    line(QString("  <DataItem Dimensions=\"%1\" NumberType=\"%2\" Precision=\"%3\" Format=\"HDF\">%4:%5</DataItem>\n")
             .arg(dims, types[s])
             .arg(precision)
             .arg(escapeAttribute(item.file), escapeAttribute(item.path)));
}

void OvXdmfFileWriter::writeGeometryAndTopology(const QString& group, int sequence, bool pointGrid, int pointCount)
{
    // The sequence is that of the file holding the geometry, which can be older than the one now
    // being written.
    const QString file = dataFileName(sequence);
    line(QString("<Geometry GeometryType=\"%1\" Unit=\"%2\">\n")
             .arg(_geometryDim == 2 ? "XY" : "XYZ", escapeAttribute(_geometryUnit)));
    writeDataItem({pointCount, _geometryDim, 1, _geometryStorage, file, group + "/nodeCoordinates"});
    line("</Geometry>\n");
    const QString topology = group + "/cellTopology";
    if (pointGrid) {
        // The XDMF standard spells it "Polyvertex"; case-sensitive readers refuse other spellings.
        line(QString("<Topology TopologyType=\"Polyvertex\" NumberOfElements=\"%1\" NodesPerElement=\"1\">\n")
                 .arg(pointCount));
        writeDataItem({pointCount, 1, 1, OV_STORAGE_INT32, file, topology});
    } else if (_save->savedCellType >= 0) {
        const OvCellType type = OvCellType(_save->savedCellType);
        const int n = cellNodeOrder(type).size();
        const QString name = cellTypeName(type);
        // Other topologies imply their number of nodes; a polyline does not, so its count must be
        // stated.
        const QString perElement = name == "Polyline" ? QString(" NodesPerElement=\"%1\"").arg(n) : QString();
        line(QString("<Topology TopologyType=\"%1\" NumberOfElements=\"%2\"%3>\n")
                 .arg(name)
                 .arg(_save->savedNumCells)
                 .arg(perElement));
        writeDataItem({_save->savedNumCells, n, 1, OV_STORAGE_INT32, file, topology});
    } else {
        // A mixed topology stores a type code before the nodes of a cell, and for a polyline its
        // node count as well, which adds one entry per bar. Two cells of 4 nodes and one BAR2 of 2
        // nodes take 3 + 10 + 1 = 14 entries.
        const qint64 length = qint64(_save->savedNumCells) + _save->savedNumCellNodes +
                              _save->cellTypeCounts[OV_BAR2] + _save->cellTypeCounts[OV_BAR3D2];
        line(QString("<Topology TopologyType=\"Mixed\" NumberOfElements=\"%1\">\n").arg(_save->savedNumCells));
        writeDataItem({length, 1, 1, OV_STORAGE_INT32, file, topology});
    }
    line("</Topology>\n");
}

void OvXdmfFileWriter::writeMeshGrid()
{
    // Refers to the last saved geometry, so a step with an unchanged mesh need not store its
    // coordinates again. The point count includes the extra nodes, and node attributes use the
    // same count.
    writeGeometryAndTopology(dataGroup(meshGroup(), "geometry", _lastGeometryIteration), _lastGeometrySequence,
                             !isCellGrid(), _save->numSavedNodes() + _save->numExtraNodes());
}

// A layout with columns is written as points by columns, so a Tensor6 over 100 points has the
// dimensions "100 6" whatever the value's shape; without columns, nlin and ncol stand. The file
// named is the current one, since values are saved in their own step, unlike a geometry that may
// be reused.
void OvXdmfFileWriter::writeAttribute(const QString& name, const QString& unit, const AttributeLayout& layout,
                                      int nlin, int ncol, const char* center, int pointCount, int storage,
                                      const QString& path)
{
    line(QString("<Attribute Name=\"%1\" Unit=\"%2\" AttributeType=\"%3\" Center=\"%4\">\n")
             .arg(escapeAttribute(name), escapeAttribute(unit), layout.type, center));
    const bool own = layout.columns.isEmpty();
    writeDataItem({pointCount, own ? nlin : layout.columns.size(), own ? ncol : 1, storage,
                   dataFileName(_currentSequence), path});
    line("</Attribute>\n");
}

// Fixes an attribute's layout the first time its parent and name are met and hands out the same
// one from then on, so the columns keep their meaning through the series. Later steps are only
// tested for fit: a column that takes component 2 is refused once the value has just two
// components. A column of -1 fits any value, and a single filtered component needs a layout
// without columns.
bool OvXdmfFileWriter::documentLayout(const QString& parent, const QString& name, const OvValueInfo& info,
                                      int dimFilter, AttributeLayout& layout)
{
    const QString key = parent + "/" + name;
    const auto kept = _layouts.constFind(key);
    if (kept == _layouts.cend()) {
        layout = attributeLayout(info, dimFilter);
        _layouts.insert(key, layout);
        return true;
    }
    layout = *kept;
    const bool fits = dimFilter >= 0 ? layout.columns.isEmpty()
                                     : std::all_of(layout.columns.cbegin(), layout.columns.cend(),
                                                   [&info](int c) { return c < info.size(); });
    if (!fits)
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("The values of attribute '%1' no longer fit the layout it has in Xdmf file '%2' (%3).")
                   .arg(name, QDir::toNativeSeparators(_docName), layout.type));
    return fits;
}

// ------------------------------------------------------------------ steps

bool OvXdmfFileWriter::prepareFile(const QString& fileName, const OvSimulationData* simData, OvMeshSaveData* ctx,
                                   const QMap<QString, QVariant>& options, bool multipleResults, bool hasGaussData,
                                   bool hasDiscontinuities, int dumpMode, const QString& timeUnit)
{
    // simData and ctx are kept as plain pointers and read again by later steps, so they must
    // outlive the stepping.
    _simData = simData;
    _save = ctx;
    _multiple = multipleResults;
    _hasGauss = hasGaussData;
    _hasDiscontinuities = hasDiscontinuities;
    _dumpMode = dumpMode;
    _timeUnit = timeUnit;
    _singlePrecision = options.value("singlePrecision").toBool();
    _splitFrequency = _partialFrequency = 0;
    if (_multiple) {
        _splitFrequency = options.value("splitDataFile").toInt();
        _partialFrequency = options.value("savePartialXdmf").toInt();
        if (_partialFrequency != 0) {
            // A partial document should point to closed data files, so it can be made only where a
            // split ends. Split 5 with partial 10 works, split 4 with partial 10 does not (10 % 4
            // is 2), and a partial frequency given alone becomes the split too.
            if (_splitFrequency == 0)
                _splitFrequency = _partialFrequency;
            if (_partialFrequency % _splitFrequency != 0) {
                _partialFrequency = 0;
                OV_LOG(_logger, WarningLevel,
                       QObject::tr("Partial Xdmf file saving is not a multiple of the split frequency. "
                                   "Partial saving disabled."));
            }
        }
        // A dump closes the data file and the next step opens another. Without splitting, both
        // would have the same name, so a split of one file per step is set unless another was
        // asked for.
        if (_dumpMode != 0 && _splitFrequency == 0)
            _splitFrequency = 1;
    }
    _indent.clear();
    _gridOpen = _spatialOpen = false;
    _startTime = _currentTime = _sequenceStartTime = 0.0;
    _currentIteration = _currentSequence = 0;
    // -1 means that nothing has been saved yet; saveDiscontinuities tests for it to make its
    // groups.
    _lastGeometryIteration = _lastGeometrySequence = _lastDiscontinuityIteration = _lastDiscontinuitySequence = -1;
    _lastPartialOffset = 0;
    _lastPartialSuffix = 0;
    _discontinuityNames.clear();
    _discontinuityCounts.clear();
    _discontinuityMode = 0;
    _layouts.clear();
    _restored = false;

    _docName = fileName;
    // The base is the name without its extension: files named from it are
    // the only ones this writer creates or removes.
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf('.');
    // "run.v2.xdmf" gives "run.v2"; a name whose only dot comes first, such as ".xdmf", stays
    // whole.
    _base = info.dir().filePath(dot > 0 ? name.left(dot) : name);
    if (info.path() == ".")
        _base = dot > 0 ? name.left(dot) : name;
    // Restore mode leaves the existing document alone: stateControlMapDataLoaded reopens it, and
    // until then beginStep refuses new data.
    if (_dumpMode == 2)
        return true;

    if (!createDocument())
        return false;
    // Numbered data files left by an earlier run of the same name would otherwise lie among the
    // new ones. A file that cannot be removed costs a warning, not the save.
    if (!removePartialFiles(true))
        OV_LOG(_logger, WarningLevel,
               QObject::tr("Unable to remove old partial files for '%1'.")
                   .arg(QDir::toNativeSeparators(_base + (_splitFrequency ? "_%1.h5" : ".h5"))));
    return true;
}

// Mode "w" empties an existing document, so continueInNewDocument renames the one it keeps before
// calling this.
bool OvXdmfFileWriter::createDocument()
{
    _doc = std::fopen(QFile::encodeName(_docName).constData(), "w");
    if (!_doc) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Unable to create Xdmf file '%1'.").arg(QDir::toNativeSeparators(_docName)));
        return false;
    }
    writeHeader();
    return true;
}

void OvXdmfFileWriter::writeHeader()
{
    const QString version = OvCoreLibVersionInfo().value(0);
    // The C locale keeps the month names the same whatever the user's settings.
    const QString date = QLocale::c().toString(QDateTime::currentDateTime(), "dd.MMM.yyyy hh:mm:ss");
    const QString title = _simData ? _simData->name() : QString();
    const QString description = _simData ? _simData->description() : QString();
    QString header = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "  <Xdmf xmlns:xi=\"http://www.w3.org/2001/XInclude\" Version=\"3.0\">\n"
                     "  <!-- Created by the Orva framework -->\n";
    header += QString("  <!-- Orva version:     %1 -->\n").arg(commentText(version));
    header += QString("  <!-- Creation date:    %1 -->\n").arg(date);
    header += QString("  <!-- Simulation title: %1 -->\n").arg(commentText(title));
    if (!description.isEmpty())
        header += QString("  <!-- Simulation description:\n%1\n  -->\n").arg(commentText(description));
    header += "  <Domain>\n";
    writeText(_doc, header);
    _indent = "    ";
    if (_multiple) {
        line("<Grid CollectionType=\"Temporal\" GridType=\"Collection\" Name=\"Time Collection\">\n");
        _indent += "  ";
    }
}

bool OvXdmfFileWriter::openDataFile()
{
    // Numbering starts at 1 when the save is split; sequence 0 stands for the one unsplit file.
    // The number is raised first because the file's name is built from it.
    if (_splitFrequency != 0)
        ++_currentSequence;
    _dataFile.reset(new OvXdmfHdf5File(_logger));
    if (!_dataFile->createFile(dataFilePath(_currentSequence), this, _simData, _singlePrecision, _currentSequence))
        return false;
    // The containers for values are left to saveData, which knows what kinds of values the step
    // has.
    QStringList groups = {meshGroup(), dataGroup(meshGroup(), "geometry", 0)};
    if (_hasGauss)
        for (int r = 0; r < _save->ruleSets.size(); ++r)
            groups << ruleGroup(r) << dataGroup(ruleGroup(r), "geometry", 0);
    return _dataFile->createGroups(groups);
}

// Succeeds without an open file, so it can follow a close at a split or a dump. The time range
// runs from the step that opened the file to the current one, and the file is let go even if
// writing the attributes fails.
bool OvXdmfFileWriter::closeDataFile()
{
    if (!_dataFile)
        return true;
    const bool ok = _dataFile->writeTimeAttributes(_currentSequence, _multiple, _sequenceStartTime, _currentTime,
                                                   _timeUnit);
    _dataFile.reset();
    return ok;
}

bool OvXdmfFileWriter::prepareStepGroup(const QString& group)
{
    // A single save has no step groups: its datasets go into the containers made through
    // createGroups.
    return !_multiple || _dataFile->createTimeGroup(group, _currentTime, _timeUnit);
}

bool OvXdmfFileWriter::beginStep(int iteration, double time)
{
    if (!_doc) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("When a file is opened in Restore mode, new data can not be added before the file "
                           "restauration."));
        return false;
    }
    // Iterations 0 and 1 set the start of the whole series; after a restore it comes from the
    // dump.
    if (iteration < 2)
        _startTime = time;
    _currentTime = time;
    _currentIteration = iteration;
    // No data file is open at the first step, after a split, after a dump or after a restore. The
    // flag makes saveData create its containers in the new file. If the file cannot be made, the
    // save is undone through closeFile(true).
    if (!_dataFile) {
        _dataFileJustOpened = true;
        _sequenceStartTime = time;
        if (!openDataFile()) {
            closeFile(true);
            return false;
        }
    }
    return true;
}

bool OvXdmfFileWriter::saveGeometry(OvValueAccessor* coordAccessor, const double* scale, const double* offset)
{
    // A grid still open from an earlier geometry is ended first, so that the new one does not nest
    // in it.
    closeStepGrid();
    openStepGrid();
    const QString group = dataGroup(meshGroup(), "geometry", _currentIteration);
    // The datasets are written before the lines that refer to them, so after a failure the
    // document does not point to missing coordinates.
    if (!prepareStepGroup(group) ||
        !_dataFile->saveNodeCoordinates(group + "/nodeCoordinates", _save->mesh, *_save, coordAccessor, scale, offset))
        return false;
    const auto* cellMesh = dynamic_cast<const OvCellMesh*>(_save->mesh);
    if (isCellGrid() ? !_dataFile->saveCellTopology(group + "/cellTopology", cellMesh, *_save)
                     : !_dataFile->savePointCloudTopology(group + "/cellTopology", _save->mesh, *_save, -1))
        return false;
    // These fields describe the geometry to later steps as well, and writeMeshGrid reads them, so
    // they have to be set before it is called.
    const OvValueInfo* info = coordAccessor->info();
    _geometryDim = info->size();
    _geometryStorage = info->storageType();
    _geometryUnit = coordAccessor->unit().name();
    _lastGeometryIteration = _currentIteration;
    _lastGeometrySequence = _currentSequence;
    writeMeshGrid();
    const auto* elementMesh = dynamic_cast<const OvElementMesh*>(_save->mesh);
    if (!_hasGauss || !elementMesh)
        return true;
    // The Gauss points of each rule set are stored here as a point cloud; their grids enter the
    // document later, in saveData.
    for (int r = 0; r < _save->ruleSets.size(); ++r) {
        const QString ruleGeometry = dataGroup(ruleGroup(r), "geometry", _currentIteration);
        if (!prepareStepGroup(ruleGeometry) ||
            !_dataFile->saveGaussCoordinates(ruleGeometry + "/nodeCoordinates", elementMesh, *_save, r, coordAccessor,
                                             scale, offset) ||
            !_dataFile->savePointCloudTopology(ruleGeometry + "/cellTopology", elementMesh, *_save, r))
            return false;
    }
    return true;
}

// For mesh "m" and set "f1" the names are "/m_originalDiscontinuities_f1" and
// "/m_discontinuityIntersections_f1", again beside the mesh group.
QString OvXdmfFileWriter::discontinuityGroup(const QString& setId, bool original) const
{
    return QString("/%1_%2_%3")
        .arg(_save->mesh->id(), original ? "originalDiscontinuities" : "discontinuityIntersections", setId);
}

bool OvXdmfFileWriter::saveDiscontinuities(const QList<OvDiscontinuitySet*>& sets, int mode,
                                           UnitConverter* coordConverter, const double* scale, const double* offset)
{
    // Bit 1 saves the original sets, bit 2 their intersections; mode 3 saves both.
    const bool own = mode & 1, cut = mode & 2;
    // Groups are needed once per data file. Names and mode are recorded only then, so within one
    // data file the sets, their order and the mode must stay the same for the counts below to
    // match the names.
    if (_lastDiscontinuityIteration == -1 || _lastDiscontinuitySequence != _currentSequence) {
        _discontinuityMode = mode;
        _discontinuityNames.clear();
        QStringList groups;
        for (const OvDiscontinuitySet* set : sets) {
            _discontinuityNames << set->id();
            for (bool original : {true, false})
                if (original ? own : cut)
                    groups << discontinuityGroup(set->id(), original)
                           << dataGroup(discontinuityGroup(set->id(), original), "geometry", 0);
        }
        if (!_dataFile->createGroups(groups))
            return false;
    }
    _lastDiscontinuityIteration = _currentIteration;
    _lastDiscontinuitySequence = _currentSequence;
    // Five counts a set: nodes, cells and topology length of the original, then nodes and cells of
    // the intersections. The latter need no length because their cells are polylines of two nodes.
    _discontinuityCounts = QVector<int>(5 * sets.size(), 0);
    for (int i = 0; i < sets.size(); ++i) {
        int* counts = _discontinuityCounts.data() + 5 * i;
        for (bool original : {true, false}) {
            if (!(original ? own : cut))
                continue;
            const QString group = dataGroup(discontinuityGroup(sets[i]->id(), original), "geometry", _currentIteration);
            if (!prepareStepGroup(group) ||
                !_dataFile->saveDiscontinuitySet(group + "/nodeCoordinates", group + "/cellTopology", sets[i], original,
                                                 coordConverter, scale, offset, original ? counts : counts + 3,
                                                 original ? counts + 1 : counts + 4, original ? counts + 2 : nullptr))
                return false;
        }
    }
    return true;
}

// Points to the sets as they were last saved, possibly in an earlier step and data file. The grid
// before each new one is closed first, and the last stays open for closeStepGrid.
void OvXdmfFileWriter::writeDiscontinuityGrids()
{
    const QString file = dataFileName(_lastDiscontinuitySequence);
    for (int i = 0; i < _discontinuityNames.size(); ++i) {
        const int* counts = _discontinuityCounts.constData() + 5 * i;
        for (bool original : {true, false}) {
            if (!(_discontinuityMode & (original ? 1 : 2)) || _discontinuityCounts.size() < 5 * (i + 1))
                continue;
            const QString group = discontinuityGroup(_discontinuityNames[i], original);
            const QString geometry = dataGroup(group, "geometry", _lastDiscontinuityIteration);
            const int nodes = original ? counts[0] : counts[3];
            const int cells = original ? counts[1] : counts[4];
            closeGrid();
            openGrid(group.mid(1));
            line(QString("<Geometry GeometryType=\"%1\" Unit=\"%2\">\n")
                     .arg(_geometryDim == 2 ? "XY" : "XYZ", escapeAttribute(_geometryUnit)));
            writeDataItem({nodes, _geometryDim, 1, OV_STORAGE_DOUBLE, file, geometry + "/nodeCoordinates"});
            line("</Geometry>\n");
            if (original) {
                line(QString("<Topology TopologyType=\"Mixed\" NumberOfElements=\"%1\">\n").arg(cells));
                writeDataItem({counts[2], 1, 1, OV_STORAGE_INT32, file, geometry + "/cellTopology"});
            } else {
                line(QString("<Topology TopologyType=\"Polyline\" NumberOfElements=\"%1\" NodesPerElement=\"2\">\n")
                         .arg(cells));
                writeDataItem({cells, 2, 1, OV_STORAGE_INT32, file, geometry + "/cellTopology"});
            }
            line("</Topology>\n");
        }
    }
}

bool OvXdmfFileWriter::saveData(const QVector<OvResultNodeDataSrc*>& nodeSources,
                                const QVector<OvResultCellDataSrc*>& cellSources,
                                const QVector<OvResultGaussDataSrc*>& gaussSources, int extraColumns,
                                const QVector<int>& propertySetColumns)
{
    // Without a saveGeometry in this step the grid is opened here and refers to the earlier
    // geometry.
    if (!_gridOpen) {
        openStepGrid();
        writeMeshGrid();
    }
    const auto* cellMesh = dynamic_cast<const OvCellMesh*>(_save->mesh);
    const bool nodeData = !nodeSources.isEmpty() || (extraColumns & 1);
    const bool cellData = cellMesh && (!cellSources.isEmpty() || (extraColumns & (2 | 4 | 8 | 16)));
    // Containers are made once per data file, for the kinds of values this step brings; the step
    // groups below go into them.
    if (_dataFileJustOpened) {
        QStringList groups;
        if (nodeData)
            groups << dataGroup(meshGroup(), "nodeData", 0);
        if (cellData)
            groups << dataGroup(meshGroup(), "cellData", 0);
        if (!gaussSources.isEmpty())
            for (int r = 0; r < _save->ruleSets.size(); ++r)
                groups << dataGroup(ruleGroup(r), "gaussData", 0);
        if (!_dataFile->createGroups(groups))
            return false;
        _dataFileJustOpened = false;
    }
    if (nodeData) {
        const QString group = dataGroup(meshGroup(), "nodeData", _currentIteration);
        if (!prepareStepGroup(group))
            return false;
        const int points = _save->numSavedNodes() + _save->numExtraNodes();
        for (const OvResultNodeDataSrc* src : nodeSources) {
            const QString path = group + "/" + src->alias();
            AttributeLayout layout;
            // The order of the tests matters: a layout that no longer fits stops the step before
            // the dataset is written, and the attribute line follows only once the data is saved.
            // The cell and Gauss loops do the same.
            if (!documentLayout(dataGroup(meshGroup(), "nodeData", 0), src->alias(), *src->ac()->info(),
                                src->dimFilter(), layout) ||
                !_dataFile->saveNodeData(path, _save->mesh, *_save, src->ac(), src->dimFilter(), layout))
                return false;
            writeAttribute(src->alias(), src->ac()->unit().name(), layout, src->nlin(), src->ncol(), "Node", points,
                           src->ac()->info()->storageType(), path);
        }
        if (extraColumns & 1) {
            const QString path = group + "/" + OvFileIO::extraColumnName(OvFileIO::NodeIdColumn, cellMesh, 0);
            if (!_dataFile->saveNodeIds(path, _save->mesh, *_save))
                return false;
            writeAttribute(OvFileIO::extraColumnName(OvFileIO::NodeIdColumn, cellMesh, 0), QString(), shapeLayout(1, 1),
                           1, 1, "Node", points, OV_STORAGE_INT32, path);
        }
    }
    if (cellData) {
        const QString group = dataGroup(meshGroup(), "cellData", _currentIteration);
        if (!prepareStepGroup(group))
            return false;
        const int cells = _save->savedNumCells;
        for (const OvResultCellDataSrc* src : cellSources) {
            const QString path = group + "/" + src->alias();
            AttributeLayout layout;
            if (!documentLayout(dataGroup(meshGroup(), "cellData", 0), src->alias(), *src->ac()->info(),
                                src->dimFilter(), layout) ||
                !_dataFile->saveCellData(path, cellMesh, *_save, src->ac(), src->dimFilter(), layout))
                return false;
            writeAttribute(src->alias(), src->ac()->unit().name(), layout, src->nlin(), src->ncol(), "Cell", cells,
                           src->ac()->info()->storageType(), path);
        }
        QVector<QPair<int, int>> columns;  // (kind, property set index)
        // With extraColumns 18 and the property sets 0 and 3 the list becomes (2, -1), (16, 0),
        // (16, 3).
        for (int kind : {2, 4, 8})
            if (extraColumns & kind)
                columns.append(qMakePair(kind, -1));
        if (extraColumns & 16)
            for (int ps : propertySetColumns)
                columns.append(qMakePair(16, ps));
        for (const auto& c : columns) {
            const QString name = OvFileIO::extraColumnName(OvFileIO::ExtraColumns(c.first), cellMesh, c.second);
            const QString path = group + "/" + name;
            if (!_dataFile->saveCellExtraColumn(path, cellMesh, *_save, c.first, c.second))
                return false;
            writeAttribute(name, QString(), shapeLayout(1, 1), 1, 1, "Cell", cells, OV_STORAGE_INT32, path);
        }
    }
    const auto* elementMesh = dynamic_cast<const OvElementMesh*>(_save->mesh);
    if (!gaussSources.isEmpty() && elementMesh) {
        for (int r = 0; r < _save->ruleSets.size(); ++r) {
            // Ends the mesh grid or the previous rule's grid. Gauss points are the nodes of a
            // point grid, hence the center "Node" on their attributes.
            closeGrid();
            openGrid(ruleGroup(r).mid(1));
            const int points = _save->savedNumGaussPoints.value(r);
            writeGeometryAndTopology(dataGroup(ruleGroup(r), "geometry", _lastGeometryIteration),
                                     _lastGeometrySequence, true, points);
            const QString group = dataGroup(ruleGroup(r), "gaussData", _currentIteration);
            if (!prepareStepGroup(group))
                return false;
            for (const OvResultGaussDataSrc* src : gaussSources) {
                // A value is written only in the grid of the rule set its definition names.
                if (src->valueInfo()->ruleSet() != _save->ruleSets[r])
                    continue;
                const QString path = group + "/" + src->alias();
                AttributeLayout layout;
                if (!documentLayout(dataGroup(ruleGroup(r), "gaussData", 0), src->alias(), *src->ac()->info(),
                                    src->dimFilter(), layout) ||
                    !_dataFile->saveGaussData(path, elementMesh, *_save, r, src->ac(), src->dimFilter(), layout))
                    return false;
                writeAttribute(src->alias(), src->ac()->unit().name(), layout, src->nlin(), src->ncol(), "Node",
                               points, src->ac()->info()->storageType(), path);
            }
            if (extraColumns & OvFileIO::GaussIdColumn) {
                const QString name = OvFileIO::extraColumnName(OvFileIO::GaussIdColumn, elementMesh, 0);
                const QString path = group + "/" + name;
                if (!_dataFile->saveGaussIds(path, elementMesh, *_save, r))
                    return false;
                // Gauss ids take two columns a point, a shape that shapeLayout calls a Matrix.
                writeAttribute(name, QString(), shapeLayout(1, 2), 1, 2, "Node", points, OV_STORAGE_INT32, path);
            }
        }
    }
    if (_hasDiscontinuities)
        writeDiscontinuityGrids();
    // The step's grids have to be closed before a partial copy is made, so that the copy ends
    // between steps.
    closeStepGrid();
    // With split 2 and partial 4, data files are closed after steps 2, 4 and 6, and copies are
    // made after steps 4 and 8. The data file is closed first so that the copy refers to finished
    // files. A copy that fails is logged and does not stop the run.
    if (_splitFrequency != 0 && _currentIteration % _splitFrequency == 0) {
        if (!closeDataFile())
            return false;
        if (_partialFrequency != 0 && _currentIteration % _partialFrequency == 0)
            writePartialDocument();
    }
    return true;
}

// ----------------------------------------------------------------- closing

bool OvXdmfFileWriter::removeDataFiles(int fromSequence, int toSequence)
{
    // Both ends are included, an empty range or a missing file counts as success, and a file that
    // cannot be removed does not keep the rest from being tried.
    bool ok = true;
    for (int seq = fromSequence; seq <= toSequence; ++seq) {
        const QString name = dataFilePath(seq);
        if (QFile::exists(name) && !QFile::remove(name)) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("Unable to remove Hdf5 file '%1'.").arg(QDir::toNativeSeparators(name)));
            ok = false;
        }
    }
    return ok;
}

// Has three endings: a normal close writes the closing lines, a removal deletes the document and
// its data files, and a removal after a restore goes back to the restored state. With no document
// open it just drops the data file and succeeds, so it can be called twice.
bool OvXdmfFileWriter::closeFile(bool removeFiles)
{
    if (!_doc) {
        _dataFile.reset();
        return true;
    }
    bool ok = true;
    if (removeFiles && _restored) {
        // A restored series keeps what the run before the restart wrote: only
        // the data files made since go, and the document is cut back to its
        // restored length and closed.
        _dataFile.reset();
        std::fclose(_doc);
        _doc = nullptr;
        // Restored at sequence 2 and now at 5, this removes the files 3 to 5.
        ok = removeDataFiles(_restoredSequence + 1, _currentSequence);
        if (!QFile::resize(_docName, _restoredLength) ||
            !(_doc = std::fopen(QFile::encodeName(_docName).constData(), "a"))) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("Unable to open resized Xdmf file '%1'.").arg(QDir::toNativeSeparators(_docName)));
            return false;
        }
        // The closing lines are built from the indent, which may by now be that of a grid left
        // open, so the restored one is put back first.
        _indent = QString(_restoredIndent, ' ');
        _gridOpen = _spatialOpen = false;
        writeTrailer();
        std::fclose(_doc);
        _doc = nullptr;
        _restored = false;
        return ok;
    }
    if (!removeFiles)
        writeTrailer();
    // The closing lines must be written before this test. The error flag is sticky, so it also
    // reports lines that failed in earlier steps.
    const bool written = std::fflush(_doc) == 0 && !std::ferror(_doc);
    std::fclose(_doc);
    _doc = nullptr;
    if (!removeFiles && !written) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Unable to create Xdmf file '%1'.").arg(QDir::toNativeSeparators(_docName)));
        ok = false;
    }
    if (removeFiles && QFile::exists(_docName) && !QFile::remove(_docName)) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Unable to remove Xdmf file '%1'.").arg(QDir::toNativeSeparators(_docName)));
        ok = false;
    }
    if (removeFiles)
        _dataFile.reset();
    else if (!closeDataFile())
        ok = false;
    if (removeFiles) {
        // The call stands before "&& ok" so that it runs even when something has already failed.
        // An unsplit save has just file 0.
        ok = removeDataFiles(_splitFrequency != 0 ? 1 : 0, _currentSequence) && ok;
    } else {
        // The number of sequences and the end time are known only now, so they are added to the
        // first data file afterwards.
        if (_currentSequence != 0 &&
            !OvXdmfHdf5File::writeSequenceAttributes(dataFilePath(1), _currentSequence, _startTime, _currentTime,
                                                     _timeUnit, _logger))
            ok = false;
        // The finished document takes the place of the partial copies; the data files stay.
        if (_partialFrequency != 0)
            removePartialFiles(false);
    }
    _restored = false;
    return ok;
}

// For base "run" this matches run_partial.xdmf, run_partial_2.xdmf and run_writing.xdmf.tmp, and
// with data files also run_3.h5, but not run.h5. The base is escaped because a dot in it would
// otherwise match any character.
bool OvXdmfFileWriter::removePartialFiles(bool withDataFiles)
{
    const QFileInfo baseInfo(_base);
    const QString base = QRegularExpression::escape(baseInfo.fileName());
    QString pattern = QString("^%1_(partial(_\\d+)?\\.xdmf|writing(_\\d+)?\\.xdmf\\.tmp").arg(base);
    if (withDataFiles)
        pattern += "|\\d+\\.h5";
    const QRegularExpression re(pattern + ")$");
    bool ok = true;
    const QDir dir = baseInfo.dir();
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!re.match(f.fileName()).hasMatch())
            continue;
        QFile file(f.filePath());
        if (!file.remove()) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Unable to remove partial Xdmf file '%1' : %2.")
                       .arg(QDir::toNativeSeparators(f.filePath()), file.errorString()));
            ok = false;
        }
    }
    return ok;
}

// Publishes a readable copy of the unfinished document. After the first copy, just the part added
// since the last offset is transferred: the old copy is renamed to the working name, extended,
// given its closing lines and renamed back, so a reader does not meet a half-written file under
// the partial name.
bool OvXdmfFileWriter::writePartialDocument()
{
    QString working = partialName("writing", ".tmp");
    QString partial = partialName("partial", "");
    qint64 offset = _lastPartialOffset;
    FILE* copy = nullptr;
    if (offset != 0) {
        // QFile::rename does not replace an existing file, so the working name has to be free.
        if (!QFile::exists(partial) || QFile::exists(working)) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("Missing partial name or unexpected temp file for saving partial XDMF results."));
            return false;
        }
        if (QFile::rename(partial, working)) {
            copy = std::fopen(QFile::encodeName(working).constData(), "r+b");
        } else {
            // The old copy cannot be renamed, so a new one under the next suffix starts from the
            // beginning of the document.
            ++_lastPartialSuffix;
            working = partialName("writing", ".tmp");
            partial = partialName("partial", "");
            offset = 0;
        }
    }
    if (offset == 0)
        copy = std::fopen(QFile::encodeName(working).constData(), "wb");
    if (!copy) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Unable to open temporary file (%1) for saving partial XDMF results.")
                   .arg(QDir::toNativeSeparators(working)));
        return false;
    }
    // The source is read through a second handle, which sees only what has left this stream's
    // buffer.
    std::fflush(_doc);
    FILE* source = std::fopen(QFile::encodeName(_docName).constData(), "rb");
    if (!source) {
        std::fclose(copy);
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Unable to reopen incremental XDMF file for saving partial XDMF results."));
        return false;
    }
    QString error;
    // One offset serves both files because, up to there, the copy is byte for byte the start of
    // the document.
    const bool copied = fseeko(source, offset, SEEK_SET) == 0 && fseeko(copy, offset, SEEK_SET) == 0 &&
                        QtFileCopy(source, copy, 0, error);
    std::fclose(source);
    if (!copied) {
        std::fclose(copy);
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error copying partial XDMF results: %1").arg(error));
        return false;
    }
    // The closing lines start at the offset: the next copy writes over them.
    std::fflush(copy);
    // For a document of 5000 bytes the offset becomes 5000 and the closing lines lie behind it; at
    // 8000 bytes the next call copies bytes 5000 to 8000 over them. The truncation removes what
    // remains of old closing lines longer than the added text.
    _lastPartialOffset = ftello(copy);
    if (ftruncate(fileno(copy), _lastPartialOffset) != 0 || !writeText(copy, trailer())) {
        std::fclose(copy);
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error copying partial XDMF results: %1").arg(std::strerror(errno)));
        return false;
    }
    std::fclose(copy);
    if (!QFile::rename(working, partial)) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Error renaming partial XDMF results: %1").arg(std::strerror(errno)));
        return false;
    }
    return true;
}

// ------------------------------------------------------------ state dumps

bool OvXdmfFileWriter::fillStateControlMapData(QMap<QString, QVariant>& map)
{
    // Has to run between steps: open grids are not recorded, and a restore takes them as closed.
    map["xdmfFileName"] = _docName;
    map["xdmfIdentSize"] = _indent.size();
    map["xdmfStartTime"] = _startTime;
    map["xdmfCurrentTime"] = _currentTime;
    map["xdmfCurrentIter"] = _currentIteration;
    map["xdmfCurrentSeq"] = _currentSequence;
    map["xdmfSeqStartTime"] = _sequenceStartTime;
    map["xdmfLastGeomIter"] = _lastGeometryIteration;
    map["xdmfLastGeomSeq"] = _lastGeometrySequence;
    map["xdmfLastDiscIter"] = _lastDiscontinuityIteration;
    map["xdmfLastDiscSeq"] = _lastDiscontinuitySequence;
    map["xdmfLastPartialOffset"] = qint64(_lastPartialOffset);
    map["xdmfLastPartialSuffix"] = _lastPartialSuffix;
    map["xdmfGeometryDim"] = _geometryDim;
    map["xdmfGeometryStorage"] = _geometryStorage;
    map["xdmfGeometryUnit"] = _geometryUnit;
    map["xdmfDiscNames"] = _discontinuityNames;
    map["xdmfDiscMode"] = _discontinuityMode;
    // The grids of a later step need the counts of the saved sets.
    QVariantList counts;
    for (int c : _discontinuityCounts)
        counts << c;
    map["xdmfDiscCounts"] = counts;
    QVariantMap layouts;
    for (auto it = _layouts.cbegin(); it != _layouts.cend(); ++it)
        layouts[it.key()] = layoutText(it.value());
    // The layouts go along so that a restarted run writes its attributes in the same columns.
    map["xdmfLayouts"] = layouts;
    // The data file is closed so that what the dump refers to is finished; the next step opens the
    // following sequence.
    if (!closeDataFile())
        return false;
    if (_doc)
        std::fflush(_doc);
    // Taken after the flush and without closing lines: this is the length to which a restore cuts
    // the document.
    map["xdmfLastPos"] = qint64(_doc ? ftello(_doc) : 0);
    return true;
}

// Needs a prepareFile in restore mode first, which sets the document name and the options. It puts
// the dumped fields back, cuts the document to its dumped length and leaves it open at the end, so
// that beginStep accepts the next step.
bool OvXdmfFileWriter::stateControlMapDataLoaded(const QMap<QString, QVariant>& map)
{
    if (map.value("xdmfFileName").toString() != _docName) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error loading saved file data. Unexpected xdmf file name"));
        return false;
    }
    _indent = QString(map.value("xdmfIdentSize").toInt(), ' ');
    _startTime = map.value("xdmfStartTime").toDouble();
    _currentTime = map.value("xdmfCurrentTime").toDouble();
    _currentIteration = map.value("xdmfCurrentIter").toInt();
    _currentSequence = map.value("xdmfCurrentSeq").toInt();
    _sequenceStartTime = map.value("xdmfSeqStartTime").toDouble();
    _lastGeometryIteration = map.value("xdmfLastGeomIter").toInt();
    _lastGeometrySequence = map.value("xdmfLastGeomSeq").toInt();
    _lastDiscontinuityIteration = map.value("xdmfLastDiscIter").toInt();
    _lastDiscontinuitySequence = map.value("xdmfLastDiscSeq").toInt();
    _lastPartialOffset = map.value("xdmfLastPartialOffset").toLongLong();
    _lastPartialSuffix = map.value("xdmfLastPartialSuffix").toInt();
    _geometryDim = map.value("xdmfGeometryDim").toInt();
    _geometryStorage = map.value("xdmfGeometryStorage").toInt();
    _geometryUnit = map.value("xdmfGeometryUnit").toString();
    _discontinuityNames = map.value("xdmfDiscNames").toStringList();
    _discontinuityMode = map.value("xdmfDiscMode").toInt();
    _discontinuityCounts.clear();
    for (const QVariant& c : map.value("xdmfDiscCounts").toList())
        _discontinuityCounts << c.toInt();
    _layouts.clear();
    const QVariantMap layouts = map.value("xdmfLayouts").toMap();
    for (auto it = layouts.cbegin(); it != layouts.cend(); ++it) {
        AttributeLayout layout;
        if (!parseLayout(it.value().toString(), layout)) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("Error loading saved file data. Unexpected xdmf layout of attribute '%1'.").arg(it.key()));
            return false;
        }
        _layouts.insert(it.key(), layout);
    }
    const qint64 length = map.value("xdmfLastPos").toLongLong();
    _gridOpen = _spatialOpen = false;
    _dataFile.reset();
    if (_doc) {
        std::fclose(_doc);
        _doc = nullptr;
    }
    const QByteArray name = QFile::encodeName(_docName);
    FILE* f = std::fopen(name.constData(), "r+b");
    if (!f) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Unable to open previous Xdmf file '%1'.").arg(QDir::toNativeSeparators(_docName)));
        return false;
    }
    // Drops what was written after the dump, closing lines included, so the next step follows
    // directly on the dumped one.
    if (ftruncate(fileno(f), length) != 0) {
        const int err = errno;
        std::fclose(f);
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Unable to shrink previous Xdmf file (%1 - %2).").arg(err).arg(std::strerror(err)));
        return false;
    }
    std::fclose(f);
    _doc = std::fopen(name.constData(), "r+");
    if (!_doc || std::fseek(_doc, 0, SEEK_END) != 0) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Unable to open resized Xdmf file '%1'.").arg(QDir::toNativeSeparators(_docName)));
        return false;
    }
    // From here on closeFile(true) returns to this state instead of deleting the document.
    _restored = true;
    _restoredLength = length;
    _restoredSequence = _currentSequence;
    _restoredIndent = _indent.size();
    // Without recorded layouts the new steps could use other columns than the old ones, so the run
    // then goes on in a fresh document.
    return map.contains("xdmfLayouts") || continueInNewDocument();
}

// Moves the document aside, for instance to run_to_step_12.xdmf at iteration 12, and starts an
// empty one under the old name. Data file numbers and the last geometry carry on, so new steps can
// still refer to earlier data files.
bool OvXdmfFileWriter::continueInNewDocument()
{
    const QFileInfo info(_docName);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    const QString kept = info.dir().filePath(
        QString("%1_to_step_%2%3").arg(QFileInfo(_base).fileName()).arg(_currentIteration).arg(suffix));
    // Kept already: an earlier restore of this state began the document
    // that is now cut back, and it starts again.
    const bool keep = !QFile::exists(kept);
    // The document to keep gets its own closing lines so that it can be read alone; when one is
    // kept already, createDocument empties this one.
    if (keep)
        writeTrailer();
    // A failed close can mean lost text in the document to be kept, so it counts as an error like
    // a failed rename.
    const bool closed = std::fclose(_doc) == 0;
    _doc = nullptr;
    if (keep && (!closed || !QFile::rename(_docName, kept))) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Unable to keep the restored Xdmf file '%1' as '%2'.")
                   .arg(QDir::toNativeSeparators(_docName), QDir::toNativeSeparators(kept)));
        return false;
    }
    if (!createDocument())
        return false;
    std::fflush(_doc);
    // The restore point moves to the end of the new header: a later closeFile(true) then leaves an
    // empty collection instead of cutting at the old document's length.
    _restoredLength = ftello(_doc);
    _restoredIndent = _indent.size();
    // The partial copies showed the kept document.
    removePartialFiles(false);
    // The next partial copy has to start at byte 0 of the new document.
    _lastPartialOffset = 0;
    _lastPartialSuffix = 0;
    OV_LOG(_logger, WarningLevel,
           QObject::tr("The state restored into Xdmf file '%1' does not say how its attributes were laid out: its "
                       "steps up to %2 are kept in '%3' and the run goes on in a new '%1'.")
               .arg(QDir::toNativeSeparators(_docName))
               .arg(_currentIteration)
               .arg(QDir::toNativeSeparators(kept)));
    return true;
}
