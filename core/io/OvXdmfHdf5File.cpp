/*
 * Writes the arrays of one HDF5 data file: coordinates, topology, ids and values of nodes, cells,
 * Gauss points and discontinuity sets, as datasets with describing attributes. createFile opens
 * the file and the group calls lay out paths; the groups in a dataset's path have to exist before
 * it is created. For mesh data the dataset size comes from the counts in OvMeshSaveData and the
 * rows from a walk over the same selection through RowWriter, so counts and walk must agree.
 * Discontinuity sets are gathered in memory first. Library failures travel as an Hdf5Failure
 * exception up to the public method, which logs them and answers false.
 */
#include "io/OvXdmfHdf5File.h"

#include "io/OvFileFormat.h"
#include "io/OvMeshSaveData.h"
#include "io/OvSaveExtraNodes.h"
#include "io/OvSaveNodeMap.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "discontinuity/OvPolylineDiscontinuity.h"
#include "geometry/OvIntegrationRule.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvMultiGaussCoordinates.h"
#include "model/OvPropertySet.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "plugin/OvCoreLibVersion.h"

#include <unit/UnitConverter.h>

#include <hdf5.h>

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include <algorithm>
#include <functional>
#include <new>
#include <numeric>
#include <vector>

namespace {

// An HDF5 call that failed: the API function and its detail message.
struct Hdf5Failure
{
    QString function;
    QString detail;
};

// H5Ewalk2 calls this once per entry of the error stack. Walking downward, entry 0 is the API
// function that was called and later entries lie deeper in the library, so just entry 0 is kept.
// The zero result lets the walk go on.
herr_t takeTopError(unsigned n, const H5E_error2_t* err, void* data)
{
    if (n == 0) {
        auto* f = static_cast<Hdf5Failure*>(data);
        f->function = QString::fromUtf8(err->func_name ? err->func_name : "");
        f->detail = QString::fromUtf8(err->desc ? err->desc : "");
    }
    return 0;
}

// Reads the error stack before anything else uses the library: the handles closed while the
// exception unwinds make HDF5 calls of their own, which may reset it. The exception therefore
// carries copies of the texts.
[[noreturn]] void raiseHdf5Failure()
{
    Hdf5Failure f;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, takeTopError, &f);
    H5Eclear2(H5E_DEFAULT);
    throw f;
}

// Hands a valid identifier through, so a create or open call can be wrapped in place. HDF5 signals
// failure with a negative identifier.
hid_t checkId(hid_t id)
{
    if (id < 0)
        raiseHdf5Failure();
    return id;
}

void checkStatus(herr_t status)
{
    if (status < 0)
        raiseHdf5Failure();
}

// Owns an HDF5 identifier.
class H5Handle
{
public:
    // checkId throws before the object exists, so the destructor runs only for identifiers that
    // were really opened. The close function has to fit the kind of identifier, for example
    // H5Dclose for a dataset and H5Sclose for a dataspace.
    H5Handle(hid_t id, herr_t (*close)(hid_t)) : _id(checkId(id)), _close(close) {}
    // Runs on a normal return and on unwinding alike, which lets the save methods return or throw
    // from the middle with a dataset open.
    ~H5Handle() { _close(_id); }
    // A copy would close the same identifier twice.
    H5Handle(const H5Handle&) = delete;
    H5Handle& operator=(const H5Handle&) = delete;
    operator hid_t() const { return _id; }

private:
    hid_t _id;
    herr_t (*_close)(hid_t);
};

// Once per process: the headers must match the linked library; the
// library's own error printing is replaced by our messages.
void initLibrary()
{
    // The initialiser of a local static runs once, on the first call, even when several threads
    // arrive together. Later calls cost a flag test, so every entry point that may be first can
    // call this.
    static const bool done = [] {
        H5check();
        H5open();
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

// Creates the attribute anew. HDF5 refuses a name the object already has, so a caller that
// replaces a value deletes the old attribute first. The one type describes both the stored element
// and the memory behind value.
void writeAttribute(hid_t obj, const char* name, hid_t type, hid_t space, const void* value)
{
    H5Handle attr(H5Acreate2(obj, name, type, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    checkStatus(H5Awrite(attr, type, value));
}

void writeScalarAttribute(hid_t obj, const char* name, hid_t type, const void* value)
{
    H5Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    writeAttribute(obj, name, type, space, value);
}

// Fixed-length, null-terminated, sized from the bytes plus one.
void writeBytesAttribute(hid_t obj, const char* name, const QByteArray& bytes)
{
    H5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    // HDF5 rejects a string size of zero, so the extra byte also makes an empty text storable. The
    // text "mm" takes 3 bytes; constData() supplies the terminating null.
    checkStatus(H5Tset_size(type, size_t(bytes.size()) + 1));
    writeScalarAttribute(obj, name, type, bytes.constData());
}

void writeStringAttribute(hid_t obj, const char* name, const QString& value)
{
    writeBytesAttribute(obj, name, value.toUtf8());
}

void writeCStringAttribute(hid_t obj, const char* name, const char* value)
{
    writeBytesAttribute(obj, name, QByteArray(value));
}

// Stores a one-dimensional array of variable-length strings, one per list entry. For such a type
// HDF5 reads an array of char pointers, and ptrs only refers to the text, so bytes has to live
// until the attribute is written.
void writeStringListAttribute(hid_t obj, const char* name, const QStringList& values)
{
    std::vector<QByteArray> bytes;
    std::vector<const char*> ptrs;
    for (const QString& v : values)
        bytes.push_back(v.toUtf8());
    for (const QByteArray& b : bytes)
        ptrs.push_back(b.constData());
    H5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    checkStatus(H5Tset_size(type, H5T_VARIABLE));
    const hsize_t n = hsize_t(ptrs.size());
    H5Handle space(H5Screate_simple(1, &n, nullptr), H5Sclose);
    writeAttribute(obj, name, type, space, ptrs.data());
}

void writeIntAttribute(hid_t obj, const char* name, int value)
{
    writeScalarAttribute(obj, name, H5T_NATIVE_INT, &value);
}

void writeUIntAttribute(hid_t obj, const char* name, unsigned value)
{
    writeScalarAttribute(obj, name, H5T_NATIVE_UINT, &value);
}

void writeDoubleAttribute(hid_t obj, const char* name, double value)
{
    writeScalarAttribute(obj, name, H5T_NATIVE_DOUBLE, &value);
}

// Reads n doubles from values; the caller vouches for that length.
void writeDoubleArrayAttribute(hid_t obj, const char* name, int n, const double* values)
{
    const hsize_t dim = hsize_t(n);
    H5Handle space(H5Screate_simple(1, &dim, nullptr), H5Sclose);
    writeAttribute(obj, name, H5T_NATIVE_DOUBLE, space, values);
}

void writeBoolAttribute(hid_t obj, const char* name, bool value)
{
    // hbool_t is the library's own type and need not have the size of a C++ bool, so the address
    // of the parameter itself would not do.
    const hbool_t v = value ? 1 : 0;
    writeScalarAttribute(obj, name, H5T_NATIVE_HBOOL, &v);
}

// Element type in the file for a value's storage type. Single precision narrows doubles only;
// integers keep their width and sign. The result is a type owned by the library, so it must not be
// closed or put into an H5Handle.
hid_t fileDataType(int storageType, bool singlePrecision)
{
    switch (storageType) {
    case OV_STORAGE_DOUBLE:
        return singlePrecision ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
    case OV_STORAGE_FLOAT:
        return H5T_NATIVE_FLOAT;
    case OV_STORAGE_INT32:
        return H5T_NATIVE_INT;
    case OV_STORAGE_INT16:
        return H5T_NATIVE_SHORT;
    case OV_STORAGE_BYTE:
        return H5T_NATIVE_SCHAR;
    case OV_STORAGE_UINT32:
        return H5T_NATIVE_UINT;
    case OV_STORAGE_UINT16:
        return H5T_NATIVE_USHORT;
    case OV_STORAGE_UBYTE:
        return H5T_NATIVE_UCHAR;
    default:
        return H5T_NATIVE_DOUBLE;
    }
}

// dims has two entries in any case, but HDF5 reads only the first rank of them: with rank 1 the
// cols argument has no effect. The extent is fixed at creation, so the row count must be known
// beforehand. Returns a bare identifier that the caller has to close, here by wrapping it in an
// H5Handle.
hid_t createDataset(hid_t file, const QString& path, hid_t type, hsize_t rows, hsize_t cols, int rank)
{
    const hsize_t dims[2] = {rows, cols};
    H5Handle space(H5Screate_simple(rank, dims, nullptr), H5Sclose);
    return checkId(H5Dcreate2(file, path.toUtf8().constData(), type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
}

// Ties the buffer's element type to its HDF5 memory type. There is no general definition, so a
// RowWriter of another type needs a specialisation here before it links.
template <class T>
hid_t memoryType();
template <>
hid_t memoryType<double>()
{
    return H5T_NATIVE_DOUBLE;
}
template <>
hid_t memoryType<int>()
{
    return H5T_NATIVE_INT;
}

// Writes the rows of a dataset in order, a block of rows per hyperslab
// write; the library converts to the dataset's element type.
template <class T>
class RowWriter
{
public:
    // The buffer holds one full block, for 6 columns 4096 x 6 = 24576 elements. Allocation may
    // throw bad_alloc, which the save methods catch beside Hdf5Failure.
    RowWriter(hid_t dataset, int rank, int cols) : _dataset(dataset), _rank(rank), _cols(cols)
    {
        _buffer.resize(size_t(BlockRows) * size_t(std::max(cols, 1)));
    }
    // Gives the caller room for one row and counts it as filled at once. The pointer is good until
    // the next nextRow or flush. The memory may still hold values of an earlier block, so the
    // caller has to set every column, zeros included.
    T* nextRow()
    {
        if (_inBuffer == BlockRows)
            flush();
        return _buffer.data() + size_t(_inBuffer++) * size_t(_cols);
    }
    // Writes what the buffer holds behind the rows already in the dataset. Callers must flush
    // after their last row, as the destructor does not. With 10000 rows nextRow triggers two
    // writes of 4096, and the closing flush writes the last 1808 from row 8192 on. With no rows
    // pending it does nothing.
    void flush()
    {
        if (_inBuffer == 0)
            return;
        // Two entries serve both ranks; for a one-dimensional dataset HDF5 reads only the first.
        // The selection must stay within the extent, so more rows than the dataset was created
        // with end in a failed write.
        const hsize_t start[2] = {_written, 0};
        const hsize_t count[2] = {hsize_t(_inBuffer), hsize_t(_cols)};
        H5Handle fileSpace(H5Dget_space(_dataset), H5Sclose);
        checkStatus(H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr));
        H5Handle memSpace(H5Screate_simple(_rank, count, nullptr), H5Sclose);
        checkStatus(H5Dwrite(_dataset, memoryType<T>(), memSpace, fileSpace, H5P_DEFAULT, _buffer.data()));
        _written += hsize_t(_inBuffer);
        _inBuffer = 0;
    }

private:
    static constexpr int BlockRows = 4096;
    hid_t _dataset;
    int _rank;
    int _cols;
    std::vector<T> _buffer;
    int _inBuffer = 0;
    // Rows already in the dataset, which is also the file row where the next block starts.
    hsize_t _written = 0;
};

QString nativeName(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

void writeTableAttributes(hid_t dataset, const OvMesh* mesh, const char* tableKind)
{
    writeStringAttribute(dataset, "orvaMesh", mesh->id());
    writeCStringAttribute(dataset, "orvaTableData", tableKind);
}

// Records which nodes the rows stand for, so that a reader of the file can tell a filtered table
// from a full one. The ghost entries are left out for meshes without that capability.
void writeNodeSelectionAttributes(hid_t dataset, const OvMesh* mesh, const OvMeshSaveData& save)
{
    writeIntAttribute(dataset, "meshGeometryNodes", mesh->numNodes());
    if (mesh->hasCapability("ghostNodes")) {
        writeIntAttribute(dataset, "meshGhostNodes", mesh->numGhostNodes());
        writeStringAttribute(dataset, "optionGhostSaveMode", OvValueInfo::affectedNodesToStr(save.ghostSaveMode));
    }
    writeBoolAttribute(dataset, "optionSkipUnused", save.skipUnusedNodes);
    writeUIntAttribute(dataset, "savedMeshNodes", unsigned(save.numSavedNodes()));
    writeUIntAttribute(dataset, "savedExtraNodes", unsigned(save.numExtraNodes()));
}

// r is an index into save.ruleSets, not the rule set's number. A negative r leaves out the two
// entries that belong to Gauss data.
void writeCellSelectionAttributes(hid_t dataset, const OvCellMesh* mesh, const OvMeshSaveData& save, int r)
{
    writeIntAttribute(dataset, "meshNumCells", mesh->numCells());
    writeIntAttribute(dataset, "meshNumActiveCells", mesh->numActiveCells());
    writeBoolAttribute(dataset, "optionActiveOnly", save.activeOnly);
    QStringList groups;
    // Without a group filter the joined text stays empty, and that is what gets stored.
    if (save.cellGroups) {
        const QStringList names = mesh->cellGroupIds();
        for (int g : save.cellGroups->cellGroups())
            groups << names.value(g);
    }
    writeStringAttribute(dataset, "optionGroup", groups.join(", "));
    // Stored counting from 1, while ruleSets holds numbers counting from 0.
    if (r >= 0)
        writeIntAttribute(dataset, "optionRuleSet", save.ruleSets.value(r) + 1);
    writeCStringAttribute(dataset, "savedCellTypes",
                          save.savedCellType < 0 ? "Mixed" : OvCell::typeToStr(OvCellType(save.savedCellType)));
    writeIntAttribute(dataset, "savedNumCells", save.savedNumCells);
    writeBoolAttribute(dataset, "savedNumInvalidCells", save.savedNumInvalidCells != 0);
    if (r >= 0)
        writeIntAttribute(dataset, "savedNumGaussPoints", save.savedNumGaussPoints.value(r));
}

// Names the unit of the written numbers, and where they came from if they were converted: stored
// "mm" and saved "m" give "mm converted to m". An empty stored unit counts as no conversion.
QString unitText(const QString& stored, const QString& saved)
{
    if (stored.isEmpty() || stored == saved)
        return saved;
    return QObject::tr("%1 converted to %2").arg(stored, saved);
}

// Describes the value as the model defines it. dataDim is the value's own shape, even when a
// filter or a layout gives the dataset another number of columns. When scale is given, offset must
// be too, each with info->size() entries.
void writeDataAttributes(hid_t dataset, const OvValueInfo* info, const QString& unitName, int dimFilter,
                         const double* scale, const double* offset)
{
    writeStringAttribute(dataset, "dataAttribute", info->id());
    writeStringAttribute(dataset, "dataDescription", info->description());
    writeStringAttribute(dataset, "dataUnit", unitText(info->unit().name(), unitName));
    writeStringAttribute(dataset, "dataKind", OvValueInfo::dataKindToStr(info->kind()));
    writeStringAttribute(dataset, "dataDim", OvValueInfo::dimTypeToStr(info->dimType(), info->nlin(), info->ncol()));
    // dimFilter counts from 0 with a negative value meaning no filter; the file holds it counting
    // from 1, and the attribute is absent without a filter.
    if (dimFilter >= 0)
        writeIntAttribute(dataset, "dataDimFilter", dimFilter + 1);
    if (scale) {
        writeDoubleArrayAttribute(dataset, "dataScaleFactor", info->size(), scale);
        writeDoubleArrayAttribute(dataset, "dataOffset", info->size(), offset);
    }
}

// The value's component that each file column holds (-1: a zero) and the
// factor it is written with: the one saved component as it is, else the
// attribute layout's columns, else every component in storage order.
struct FileColumns
{
    // Both vectors are indexed by file column and have the same length, which is the column count
    // of the dataset.
    std::vector<int> component;
    std::vector<double> factor;
};

// The filter wins over the layout. A filtered component is written unhalved, because the factors
// are touched only without a filter.
FileColumns fileColumns(const OvValueInfo* info, int dimFilter, const OvXdmfFileFormat::AttributeLayout& layout)
{
    FileColumns f;
    if (dimFilter >= 0) {
        f.component = {dimFilter};
    } else if (layout.columns.isEmpty()) {
        f.component.resize(size_t(info->size()));
        std::iota(f.component.begin(), f.component.end(), 0);
    } else {
        f.component.assign(layout.columns.begin(), layout.columns.end());
    }
    f.factor.assign(f.component.size(), 1.0);
    // The entries of halved are file columns, not components. With six columns and halved = {3, 4,
    // 5} the factors become 1, 1, 1, 0.5, 0.5, 0.5. Indices outside the columns are ignored.
    if (dimFilter < 0)
        for (int c : layout.halved)
            if (c >= 0 && size_t(c) < f.factor.size())
                f.factor[size_t(c)] = 0.5;
    return f;
}

// Copies the saved components of a value, transformed when asked.
void copyValue(double* row, const double* v, const FileColumns& columns, const double* scale, const double* offset)
{
    // scale and offset go by component k, the factor by file column c, and the factor comes last:
    // a value of 4 with scale 0.5, offset 1 and factor 0.5 is written as (4 x 0.5 + 1) x 0.5 =
    // 1.5. A component of -1 touches neither v nor the scale.
    for (size_t c = 0; c < columns.component.size(); ++c) {
        const int k = columns.component[c];
        row[c] = k < 0 ? 0.0 : (scale ? v[k] * scale[k] + offset[k] : v[k]) * columns.factor[c];
    }
}

const char* const NoMemory = "no memory";

}  // namespace

OvXdmfHdf5File::OvXdmfHdf5File(const OvLogCategory& logger) : _logger(logger) {}

// Closing the file here is what ends its use. The handles to groups and datasets are local to the
// methods, so none is still open at this point.
OvXdmfHdf5File::~OvXdmfHdf5File()
{
    if (_file >= 0)
        H5Fclose(_file);
}

// Sets the state the later calls rely on. The format pointer is kept and used by saveCellTopology,
// so the format object has to outlive this one. If an attribute fails after the file was made, the
// answer is false but the file stays open until the destructor closes it.
bool OvXdmfHdf5File::createFile(const QString& fileName, const OvFileFormat* format, const OvSimulationData* simData,
                                bool singlePrecision, int sequence)
{
    _fileName = fileName;
    _format = format;
    _singlePrecision = singlePrecision;
    initLibrary();
    try {
        // An existing file of that name is emptied. checkId throws before the assignment, so a
        // failed create leaves _file as it was. File names go through encodeName, while names
        // inside the file are UTF-8.
        _file = checkId(H5Fcreate(QFile::encodeName(fileName).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
        writeStringAttribute(_file, "simTitle", simData ? simData->name() : QString());
        writeStringAttribute(_file, "simDescription", simData ? simData->description() : QString());
        writeCStringAttribute(_file, "author", "Created by the Orva framework");
        // "MMM" is locale-dependent: the C locale keeps the files alike everywhere.
        writeStringAttribute(_file, "date", QLocale::c().toString(QDateTime::currentDateTime(), "dd.MMM.yyyy hh:mm:ss"));
        writeCStringAttribute(_file, "fileFormat", format->formatName());
        writeStringAttribute(_file, "orvaVersion", OvCoreLibVersionInfo().value(0));
        writeIntAttribute(_file, "orvaHdf5Version", 1);
        // Sequence 0 stands for a data file that is not part of a split series, and such a file
        // gets no number.
        if (sequence != 0)
            writeIntAttribute(_file, "fileSequenceNumber", sequence);
    } catch (const Hdf5Failure& f) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Error creating HDF5 file '%1':\n%2 - %3").arg(nativeName(fileName), f.function, f.detail));
        return false;
    }
    return true;
}

// Parents have to come before their children in paths, "/a" before "/a/b", since the default
// creation properties do not make missing groups in between. A path that exists already is an
// error. The first failure ends the loop; groups made before it stay.
bool OvXdmfHdf5File::createGroups(const QStringList& paths)
{
    try {
        for (const QString& p : paths)
            H5Handle group(H5Gcreate2(_file, p.toUtf8().constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    } catch (const Hdf5Failure& f) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error creating HDF5 group:\n%1 - %2").arg(f.function, f.detail));
        return false;
    }
    return true;
}

// As createGroups for one path, with the time of the step attached to the group.
bool OvXdmfHdf5File::createTimeGroup(const QString& path, double time, const QString& timeUnit)
{
    try {
        H5Handle group(H5Gcreate2(_file, path.toUtf8().constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
        writeDoubleAttribute(group, "simTime", time);
        writeStringAttribute(group, "simTimeUnit", timeUnit);
    } catch (const Hdf5Failure& f) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error creating HDF5 group:\n%1 - %2").arg(f.function, f.detail));
        return false;
    }
    return true;
}

// To be called once per file, since the attributes are created and not replaced. For a numbered
// file of a series it stores that file's own time span under file* names, which leaves the sim*
// names free for the totals from writeSequenceAttributes.
bool OvXdmfHdf5File::writeTimeAttributes(int sequence, bool timeRange, double startTime, double endTime,
                                         const QString& timeUnit)
{
    try {
        if (sequence != 0) {
            writeDoubleAttribute(_file, "fileStartTime", startTime);
            writeDoubleAttribute(_file, "fileEndTime", endTime);
            writeStringAttribute(_file, "fileTimeUnit", timeUnit);
        } else if (timeRange) {
            writeDoubleAttribute(_file, "simStartTime", startTime);
            writeDoubleAttribute(_file, "simEndTime", endTime);
            writeStringAttribute(_file, "simTimeUnit", timeUnit);
        } else {
            // A single result has one time: startTime is stored and endTime is not used.
            writeDoubleAttribute(_file, "simTime", startTime);
            writeStringAttribute(_file, "simTimeUnit", timeUnit);
        }
    } catch (const Hdf5Failure& f) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Error adding attribute to HDF5 file '%1':\n%2 - %3")
                   .arg(nativeName(_fileName), f.function, f.detail));
        return false;
    }
    return true;
}

// Works on a file by its name instead of _file and uses no member, hence the logger argument. It
// may be the first HDF5 use in the process, so it calls initLibrary itself.
bool OvXdmfHdf5File::writeSequenceAttributes(const QString& fileName, int numSequences, double startTime,
                                             double endTime, const QString& timeUnit, const OvLogCategory& logger)
{
    initLibrary();
    try {
        H5Handle file(H5Fopen(QFile::encodeName(fileName).constData(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
        // A series continued after a restore closes again: the totals are replaced.
        for (const char* name : {"fileNumSequences", "simStartTime", "simEndTime", "simTimeUnit"})
            if (H5Aexists(file, name) > 0)
                checkStatus(H5Adelete(file, name));
        writeIntAttribute(file, "fileNumSequences", numSequences);
        writeDoubleAttribute(file, "simStartTime", startTime);
        writeDoubleAttribute(file, "simEndTime", endTime);
        writeStringAttribute(file, "simTimeUnit", timeUnit);
    } catch (const Hdf5Failure& f) {
        OV_LOG(logger, ErrorLevel,
               QObject::tr("Error adding attribute to HDF5 file '%1':\n%2 - %3")
                   .arg(nativeName(fileName), f.function, f.detail));
        return false;
    }
    return true;
}

// text must hold the markers %1 to %5 in the order mesh, path, file, function, detail. They are
// filled by a single arg() call, so a percent sign inside a name is not taken for a marker.
void OvXdmfHdf5File::logDatasetError(const QString& text, const OvMesh* mesh, const QString& path,
                                     const QString& function, const QString& detail) const
{
    OV_LOG(_logger, ErrorLevel, text.arg(mesh->id(), path, nativeName(_fileName), function, detail));
}

// Runs a whole dataset write and turns its two expected exceptions into a logged false; others
// pass through. By the time a handler runs, the handles inside write are closed. A dataset created
// before the failure stays in the file, so a second attempt at the same path would fail on the
// name.
bool OvXdmfHdf5File::guardedWrite(const QString& message, const OvMesh* mesh, const QString& path,
                                  const std::function<void()>& write)
{
    try {
        write();
    } catch (const Hdf5Failure& f) {
        logDatasetError(message, mesh, path, f.function, f.detail);
        return false;
    } catch (const std::bad_alloc&) {
        logDatasetError(message, mesh, path, QString(), NoMemory);
        return false;
    }
    return true;
}

// Common path for node coordinates and node data. Rows come in the order of the saved mesh nodes,
// followed by one row per extra node. saveNodeIds uses the same order, so that row k of the ids
// belongs to row k of the values when nodeRange gives both the same range.
bool OvXdmfHdf5File::writeNodeValues(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save,
                                     OvValueAccessor* accessor, int dimFilter,
                                     const OvXdmfFileFormat::AttributeLayout& layout,
                                     const double* scale, const double* offset, const char* tableKind)
{
    const QString message = QObject::tr("Error saving mesh '%1' node data (%2) to file '%3':\n%4 - %5");
    const OvValueInfo* info = accessor->info();
    // Checked before the dataset is created, so a refused accessor leaves nothing in the file.
    if (!save.isCompatible(accessor)) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Error saving mesh '%1' node data (%2) to file '%3':\n"
                           "Node data is incompatible with file filter ghost node options.")
                   .arg(mesh->id(), path, nativeName(_fileName)));
        return false;
    }
    const FileColumns columns = fileColumns(info, dimFilter, layout);
    const int cols = int(columns.component.size());
    const int rows = save.numSavedNodes() + save.numExtraNodes();
    int count = 0, first = 0;
    save.nodeRange(accessor, &count, &first);
    const int* map = save.nodeMap ? save.nodeMap->map.get() : nullptr;
    return guardedWrite(message, mesh, path, [&] {
        H5Handle dataset(createDataset(_file, path, fileDataType(info->storageType(), _singlePrecision), hsize_t(rows),
                                       hsize_t(cols), 2),
                         H5Dclose);
        RowWriter<double> writer(dataset, 2, cols);
        for (int i = 0; i < count; ++i) {
            // The map is indexed by position within the range, not by node number; a negative
            // entry marks a node that is not saved. Skipped nodes take no row, so the rows close
            // up.
            if (map && map[i] < 0)
                continue;
            copyValue(writer.nextRow(), accessor->valueAt(first + i, nullptr), columns, scale, offset);
        }
        if (save.extraNodes) {
            std::vector<double> a(size_t(info->size()));
            for (const auto& pair : save.extraNodes->pairs) {
                // valueAt may hand out one shared buffer: copy the first value.
                const double* va = accessor->valueAt(pair.first, nullptr);
                std::copy(va, va + info->size(), a.begin());
                const double* vb = accessor->valueAt(pair.second, nullptr);
                // An extra node gets the mean of its two nodes, 2 and 4 giving 3. The mean is
                // taken over all components of the value before column choice and scaling. The
                // pair holds accessor indices, so first is not added here.
                for (size_t k = 0; k < a.size(); ++k)
                    a[k] = (a[k] + vb[k]) * 0.5;
                copyValue(writer.nextRow(), a.data(), columns, scale, offset);
            }
        }
        writer.flush();
        writeTableAttributes(dataset, mesh, tableKind);
        writeNodeSelectionAttributes(dataset, mesh, save);
        const auto* cellMesh = dynamic_cast<const OvCellMesh*>(mesh);
        // When unused nodes are skipped, the cell selection decides which nodes are in the table,
        // so it is recorded too.
        if (save.skipUnusedNodes && cellMesh)
            writeCellSelectionAttributes(dataset, cellMesh, save, -1);
        writeDataAttributes(dataset, info, accessor->unit().name(), dimFilter, scale, offset);
    });
}

// An empty layout and no filter give all coordinate components in storage order.
bool OvXdmfHdf5File::saveNodeCoordinates(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save,
                                         OvValueAccessor* coordAccessor, const double* scale, const double* offset)
{
    return writeNodeValues(path, mesh, save, coordAccessor, -1, {}, scale, scale ? offset : nullptr,
                           "node geometry data");
}

bool OvXdmfHdf5File::saveNodeData(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save,
                                  OvValueAccessor* accessor, int dimFilter,
                                  const OvXdmfFileFormat::AttributeLayout& layout)
{
    return writeNodeValues(path, mesh, save, accessor, dimFilter, layout, nullptr, nullptr, "node data");
}

bool OvXdmfHdf5File::saveNodeIds(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save)
{
    int count = 0, first = 0;
    save.nodeRange(nullptr, &count, &first);
    const int* map = save.nodeMap ? save.nodeMap->map.get() : nullptr;
    try {
        H5Handle dataset(
            createDataset(_file, path, H5T_NATIVE_INT, hsize_t(save.numSavedNodes() + save.numExtraNodes()), 1, 1),
            H5Dclose);
        writeTableAttributes(dataset, mesh, "node Id data");
        writeNodeSelectionAttributes(dataset, mesh, save);
        RowWriter<int> writer(dataset, 1, 1);
        // Ids count from 1: with first = 0 and three nodes of which the middle one is not saved,
        // the rows are 1 and 3.
        for (int i = 0; i < count; ++i)
            if (!map || map[i] >= 0)
                *writer.nextRow() = first + 1 + i;
        // Extra nodes are no nodes of the mesh, so they carry -1 in place of an id.
        for (int k = 0; k < save.numExtraNodes(); ++k)
            *writer.nextRow() = -1;
        writer.flush();
    } catch (const Hdf5Failure& f) {
        logDatasetError(QObject::tr("Error saving mesh '%1' node id data (%2) to file '%3':\n%4 - %5"), mesh, path,
                        f.function, f.detail);
        return false;
    } catch (const std::bad_alloc&) {
        logDatasetError(QObject::tr("Error saving mesh '%1' node id data (%2) to file '%3':\n%4 - %5"), mesh, path,
                        QString(), NoMemory);
        return false;
    }
    return true;
}

// A negative ruleIndex gives the cloud of saved nodes, otherwise the cloud of that rule set's
// Gauss points. The second marker of the message is a word here, not the path, so logDatasetError
// does not fit.
bool OvXdmfHdf5File::savePointCloudTopology(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save,
                                            int ruleIndex)
{
    const bool gauss = ruleIndex >= 0;
    const int count = gauss ? save.savedNumGaussPoints.value(ruleIndex) : save.numSavedNodes() + save.numExtraNodes();
    const QString message = QObject::tr("Error saving mesh '%1' %2point cloud to file '%3':\n%4 - %5");
    const QString prefix = gauss ? QStringLiteral("Gauss ") : QString();
    try {
        H5Handle dataset(createDataset(_file, path, H5T_NATIVE_INT, hsize_t(count), 1, 1), H5Dclose);
        writeTableAttributes(dataset, mesh, gauss ? "gauss point cloud topology data" : "point cloud topology data");
        const auto* cellMesh = dynamic_cast<const OvCellMesh*>(mesh);
        if (gauss && cellMesh)
            writeCellSelectionAttributes(dataset, cellMesh, save, -1);
        else
            writeNodeSelectionAttributes(dataset, mesh, save);
        RowWriter<int> writer(dataset, 1, 1);
        // Each point is a cell of its own whose one node is the point's row in the coordinate
        // table, so the topology is just 0, 1, 2 and so on.
        for (int i = 0; i < count; ++i)
            *writer.nextRow() = i;
        writer.flush();
    } catch (const Hdf5Failure& f) {
        OV_LOG(_logger, ErrorLevel, message.arg(mesh->id(), prefix, nativeName(_fileName), f.function, f.detail));
        return false;
    } catch (const std::bad_alloc&) {
        OV_LOG(_logger, ErrorLevel, message.arg(mesh->id(), prefix, nativeName(_fileName), QString(), NoMemory));
        return false;
    }
    return true;
}

// With one cell type the dataset is a table with a cell per row and its nodes as columns. With
// mixed types it is a flat list where each cell starts with its XDMF type code.
bool OvXdmfHdf5File::saveCellTopology(const QString& path, const OvCellMesh* mesh, const OvMeshSaveData& save)
{
    const QString message = QObject::tr("Error saving mesh '%1' topology data (%2) to file '%3':\n%4 - %5");
    const bool oneType = save.savedCellType >= 0;
    try {
        const int cols = oneType ? _format->cellNodeOrder(OvCellType(save.savedCellType)).size() : 1;
        // The mixed length is one code per cell, the nodes, and one more entry per two-node bar,
        // because the polyline code 2 is followed by a node count. A triangle and a bar take 2 + 5
        // + 1 = 8 entries: code and 3 nodes, then 2, 2 and 2 nodes. This must match what the loop
        // below writes.
        const hsize_t length = oneType ? hsize_t(save.savedNumCells)
                                       : hsize_t(save.savedNumCells) + hsize_t(save.savedNumCellNodes) +
                                             hsize_t(save.cellTypeCounts[OV_BAR2] + save.cellTypeCounts[OV_BAR3D2]);
        H5Handle dataset(createDataset(_file, path, H5T_NATIVE_INT, length, hsize_t(cols), oneType ? 2 : 1), H5Dclose);
        writeTableAttributes(dataset, mesh, "cell topology data");
        writeCellSelectionAttributes(dataset, mesh, save, -1);
        // The empty dataset with its attributes is still there, so its path exists for a reader.
        if (save.savedNumCells == 0)
            return true;
        // Sets the running index back, so that each topology write starts at firstIndex whatever
        // an earlier one left there.
        if (save.extraNodes)
            save.extraNodes->nextIndex = save.extraNodes->firstIndex;
        // In the mixed case a row is a single integer, so a block may end in the middle of a cell.
        // That is why a cell goes through entries first instead of straight into the buffer.
        RowWriter<int> writer(dataset, oneType ? 2 : 1, cols);
        std::vector<int> entries(size_t(save.maxCellNodes) + 2);
        int lastType = -1;
        const QVector<int>* order = nullptr;
        int code = 0;
        save.forEachSavedCell([&](const OvCell* cell) {
            if (oneType) {
                save.mapCellNodes(writer.nextRow(), cell, _format->cellNodeOrder(cell->type()));
                return;
            }
            // Node order and code are looked up again only when the type changes, which saves work
            // on runs of equal cells.
            if (cell->type() != lastType) {
                lastType = cell->type();
                order = &_format->cellNodeOrder(cell->type());
                code = _format->cellTypeCode(cell->type());
            }
            if (order->isEmpty() && code != 2)
                return;
            *writer.nextRow() = code;
            // Only the polyline code needs the count; for the other codes a reader knows the
            // number of nodes from the code.
            if (code == 2)
                *writer.nextRow() = order->size();
            save.mapCellNodes(entries.data(), cell, *order);
            for (int k = 0; k < order->size(); ++k)
                *writer.nextRow() = entries[size_t(k)];
        });
        writer.flush();
    } catch (const Hdf5Failure& f) {
        logDatasetError(message, mesh, path, f.function, f.detail);
        return false;
    } catch (const std::bad_alloc&) {
        logDatasetError(message, mesh, path, QString(), NoMemory);
        return false;
    }
    return true;
}

// One row per saved cell, in the order saveCellTopology writes the cells, as both walk with
// forEachSavedCell. The layout's halved columns apply to every cell here, unlike in saveGaussData.
bool OvXdmfHdf5File::saveCellData(const QString& path, const OvCellMesh* mesh, const OvMeshSaveData& save,
                                  const OvCellAccessor* accessor, int dimFilter,
                                  const OvXdmfFileFormat::AttributeLayout& layout)
{
    const QString message = QObject::tr("Error saving mesh '%1' cell data (%2) to file '%3':\n%4 - %5");
    const OvValueInfo* info = accessor->info();
    const FileColumns columns = fileColumns(info, dimFilter, layout);
    const int cols = int(columns.component.size());
    try {
        H5Handle dataset(createDataset(_file, path, fileDataType(info->storageType(), _singlePrecision),
                                       hsize_t(save.savedNumCells), hsize_t(cols), 2),
                         H5Dclose);
        writeTableAttributes(dataset, mesh, "cell data");
        writeCellSelectionAttributes(dataset, mesh, save, -1);
        writeDataAttributes(dataset, info, accessor->unit().name(), dimFilter, nullptr, nullptr);
        if (save.savedNumCells == 0)
            return true;
        // Functions are evaluated at the element's natural centre, else at the cell's centroid.
        std::unique_ptr<OvValueAccessor> coord;
        // Values that cannot be functions need no evaluation point. Then coord stays empty, the
        // centre is not computed for each cell and the accessor gets a null point.
        if (info->canStoreFunctions())
            coord.reset(mesh->nodeCoordAccessor(Unit(), _logger));
        arma::Col<double> point;
        RowWriter<double> writer(dataset, 2, cols);
        save.forEachSavedCell([&](const OvCell* cell) {
            const arma::Col<double>* at = nullptr;
            if (coord) {
                if (const auto* element = dynamic_cast<const OvElement*>(cell))
                    element->naturalCenter(point);
                else
                    cell->centroidCartesian(coord.get(), point, GEOMETRY_DEFAULT);
                at = &point;
            }
            copyValue(writer.nextRow(), accessor->valueAt(cell, at), columns, nullptr, nullptr);
        });
        writer.flush();
    } catch (const Hdf5Failure& f) {
        logDatasetError(message, mesh, path, f.function, f.detail);
        return false;
    } catch (const std::bad_alloc&) {
        logDatasetError(message, mesh, path, QString(), NoMemory);
        return false;
    }
    return true;
}

// kind is a single one of 2, 4, 8 or 16, not a combination: 6 would fall to the default case and
// fill the column with zeros. propertySetIndex matters for kind 16 only.
bool OvXdmfHdf5File::saveCellExtraColumn(const QString& path, const OvCellMesh* mesh, const OvMeshSaveData& save,
                                         int kind, int propertySetIndex)
{
    const QString message = QObject::tr("Error saving mesh '%1' cell extra column data (%2) to file '%3':\n%4 - %5");
    return guardedWrite(message, mesh, path, [&] {
        H5Handle dataset(createDataset(_file, path, H5T_NATIVE_INT, hsize_t(save.savedNumCells), 1, 1), H5Dclose);
        writeTableAttributes(dataset, mesh, "cell extra column data");
        writeCellSelectionAttributes(dataset, mesh, save, -1);
        // For an index without a set the lookup gives null, and the two describing attributes are
        // left out.
        OvPropertySet* set = kind == 16 ? mesh->propertySets().value(propertySetIndex) : nullptr;
        if (set) {
            writeStringAttribute(dataset, "meshPropertySet", set->id());
            writeStringListAttribute(dataset, "meshPropertySetIds", set->valueIds());
        }
        RowWriter<int> writer(dataset, 1, 1);
        save.forEachSavedCell([&](const OvCell* cell) {
            int v = 0;
            switch (kind) {
            case 2:
                v = cell->id() + 1;
                break;
            case 4:
                v = int(cell->type()) + 1;
                break;
            case 8:
                v = cell->isActive() ? 1 : 0;
                break;
            // Counts from 1, so a cell whose property index is -1 gets 0.
            case 16:
                v = cell->propertyIndex(propertySetIndex) + 1;
                break;
            default:
                break;
            }
            *writer.nextRow() = v;
        });
        writer.flush();
    });
}

namespace {

// Calls f(element, rule) for every saved cell, with its rule of the rule set.
template <class F>
void forEachSavedElement(const OvElementMesh* mesh, const OvMeshSaveData& save, int ruleIndex, F f)
{
    // ruleIndex is the position among the saved rule sets, and the mesh wants the rule set's own
    // number. The Gauss writers below all walk through here, so a row means the same point in
    // their values, ids and coordinates.
    const int ruleSet = save.ruleSets.value(ruleIndex);
    int lastType = -1;
    const OvIntegrationRule* rule = nullptr;
    save.forEachSavedCell([&](const OvCell* cell) {
        // The rule depends on the cell type and the rule set, so it is fetched once per run of
        // equal types.
        if (cell->type() != lastType) {
            lastType = cell->type();
            rule = mesh->elementIntegrationRule(cell->type(), ruleSet);
        }
        const auto* element = dynamic_cast<const OvElement*>(cell);
        // Cells that are no elements, or whose type has no rule in this set, add no rows. The
        // saved Gauss point count that sizes the datasets has to leave them out as well.
        if (element && rule)
            f(element, rule);
    });
}

}  // namespace

// One row per Gauss point, element by element and within an element by point number.
bool OvXdmfHdf5File::saveGaussData(const QString& path, const OvElementMesh* mesh, const OvMeshSaveData& save,
                                   int ruleIndex, const OvGaussAccessor* accessor, int dimFilter,
                                   const OvXdmfFileFormat::AttributeLayout& layout)
{
    const QString message = QObject::tr("Error saving mesh '%1' Gauss data (%2) to file '%3':\n%4 - %5");
    const OvValueInfo* info = accessor->info();
    const FileColumns columns = fileColumns(info, dimFilter, layout);
    // The points of interface and line cells hold in a strain's slots what
    // their physics put there, a joint's or a crack's local jump (opening,
    // slips), not a continuum strain: its shears are not halved.
    OvXdmfFileFormat::AttributeLayout unhalved = layout;
    // Only the factors differ between the two column sets. The columns stay the same, so both fill
    // rows of the same width in the one dataset.
    unhalved.halved.clear();
    const FileColumns jumpColumns = fileColumns(info, dimFilter, unhalved);
    const int cols = int(columns.component.size());
    return guardedWrite(message, mesh, path, [&] {
        H5Handle dataset(createDataset(_file, path, fileDataType(info->storageType(), _singlePrecision),
                                       hsize_t(save.savedNumGaussPoints.value(ruleIndex)), hsize_t(cols), 2),
                         H5Dclose);
        writeTableAttributes(dataset, mesh, "gauss data");
        writeCellSelectionAttributes(dataset, mesh, save, ruleIndex);
        writeDataAttributes(dataset, info, accessor->unit().name(), dimFilter, nullptr, nullptr);
        RowWriter<double> writer(dataset, 2, cols);
        arma::Col<double> natural;
        double weight = 0.0;
        forEachSavedElement(mesh, save, ruleIndex, [&](const OvElement* element, const OvIntegrationRule* rule) {
            const OvCellGeometry geometry = element->geometry();
            // A layout that halves a shear of 0.02 writes 0.01 for a continuum element and 0.02
            // for a line or interface element.
            const FileColumns& own = geometry.isInterface() || geometry.isLine() ? jumpColumns : columns;
            for (int ip = 0; ip < rule->numPoints(); ++ip) {
                rule->integrationPoint(ip, natural, &weight);
                copyValue(writer.nextRow(), accessor->valueAt(element, ip, &natural), own, nullptr, nullptr);
            }
        });
        writer.flush();
    });
}

// Two columns, element id and point number, both counting from 1: the element with id 4 and two
// points gives the rows 5, 1 and 5, 2.
bool OvXdmfHdf5File::saveGaussIds(const QString& path, const OvElementMesh* mesh, const OvMeshSaveData& save,
                                  int ruleIndex)
{
    const QString message = QObject::tr("Error saving mesh '%1' Gauss id data (%2) to file '%3':\n%4 - %5");
    return guardedWrite(message, mesh, path, [&] {
        H5Handle dataset(
            createDataset(_file, path, H5T_NATIVE_INT, hsize_t(save.savedNumGaussPoints.value(ruleIndex)), 2, 2),
            H5Dclose);
        writeTableAttributes(dataset, mesh, "gauss Id data");
        writeCellSelectionAttributes(dataset, mesh, save, ruleIndex);
        RowWriter<int> writer(dataset, 2, 2);
        forEachSavedElement(mesh, save, ruleIndex, [&](const OvElement* element, const OvIntegrationRule* rule) {
            for (int ip = 0; ip < rule->numPoints(); ++ip) {
                int* row = writer.nextRow();
                row[0] = element->id() + 1;
                row[1] = ip + 1;
            }
        });
        writer.flush();
    });
}

// The walk still skips elements without a rule although the rule itself is not used here, which
// keeps the rows in step with saveGaussData.
bool OvXdmfHdf5File::saveGaussCoordinates(const QString& path, const OvElementMesh* mesh, const OvMeshSaveData& save,
                                          int ruleIndex, OvValueAccessor* coordAccessor, const double* scale,
                                          const double* offset)
{
    const QString message = QObject::tr("Error saving mesh '%1' Gauss data geometry (%2) to file '%3':\n%4 - %5");
    const OvValueInfo* info = coordAccessor->info();
    const int cols = info->size();
    return guardedWrite(message, mesh, path, [&] {
        H5Handle dataset(createDataset(_file, path, fileDataType(info->storageType(), _singlePrecision),
                                       hsize_t(save.savedNumGaussPoints.value(ruleIndex)), hsize_t(cols), 2),
                         H5Dclose);
        writeTableAttributes(dataset, mesh, "gauss geometry data");
        writeCellSelectionAttributes(dataset, mesh, save, ruleIndex);
        writeDataAttributes(dataset, info, coordAccessor->unit().name(), -1, scale, scale ? offset : nullptr);
        RowWriter<double> writer(dataset, 2, cols);
        OvMultiGaussCoordinates points(mesh, save.ruleSets.value(ruleIndex), coordAccessor);
        arma::Col<double> x;
        forEachSavedElement(mesh, save, ruleIndex, [&](const OvElement* element, const OvIntegrationRule*) {
            points.setElement(element);
            // The matrix has one row per coordinate component and is scaled in place. This has to
            // happen after setElement and before coord() reads the points.
            if (scale) {
                arma::Mat<double>& m = points.coordMatrix();
                for (arma::uword c = 0; c < m.n_rows && int(c) < cols; ++c)
                    m.row(c) = m.row(c) * scale[c] + offset[c];
            }
            for (int ip = 0; ip < points.numPoints(); ++ip) {
                points.coord(ip, x);
                double* row = writer.nextRow();
                // Components the point does not have are set to 0, because the row buffer may
                // still hold older values.
                for (int c = 0; c < cols; ++c)
                    row[c] = c < int(x.n_elem) ? x[arma::uword(c)] : 0.0;
            }
        });
        writer.flush();
    });
}

// Writes a set either as its original polylines or as the bars cut out by the cells.
// Discontinuities that are not polylines are passed over. numNodes and numCells must not be null;
// the counts are set only after both datasets are written, so on false they are unchanged.
bool OvXdmfHdf5File::saveDiscontinuitySet(const QString& coordPath, const QString& topologyPath,
                                          const OvDiscontinuitySet* set, bool original,
                                          const UnitConverter* converter, const double* scale, const double* offset,
                                          int* numNodes, int* numCells, int* topologyLength)
{
    const OvCellMesh* mesh = set->mesh();
    const int d = mesh->nodeCoordInfo()->size();
    // Points and cells are collected first, because how many there are shows only during the walk
    // while a dataset is created with its final size.
    std::vector<double> coords;
    std::vector<int> topology;
    int cells = 0;
    try {
        // Polyline points are two-dimensional; a third component is 0.
        auto addPoint = [&](const double* xy) {
            // Unit conversion comes first, so scale and offset apply to numbers in the target
            // unit.
            for (int c = 0; c < d; ++c) {
                double v = c < 2 ? xy[c] : 0.0;
                if (converter)
                    v = converter->convert(v);
                coords.push_back(scale ? v * scale[c] + offset[c] : v);
            }
            // The index of the point just added: with d = 3 the second point brings the size to 6
            // and 6 / 3 - 1 = 1.
            return int(coords.size()) / d - 1;
        };
        for (int i = 0; i < set->numDiscontinuities(); ++i) {
            const auto* polyline = dynamic_cast<const OvPolylineDiscontinuity*>(set->discontinuity(i));
            if (!polyline)
                continue;
            if (original) {
                const int n = polyline->numPoints();
                if (n == 0)
                    continue;
                // XDMF polyline entry: code 2, the number of points, then their indices. A
                // polyline of three points followed by one of two gives 2 3 0 1 2 2 2 3 4, which
                // is 5 nodes, 2 cells and a length of 9.
                topology.push_back(2);
                topology.push_back(n);
                for (int k = 0; k < n; ++k)
                    topology.push_back(addPoint(polyline->points() + 2 * k));
                ++cells;
                continue;
            }
            // Starts afresh for each polyline, so segments of different polylines do not share a
            // point.
            int last = -1;
            for (const OvCompact2DSegmentCellIntersection* r : polyline->intersections()) {
                // A segment that continues the one before reuses its end point. Three joined
                // segments give 4 points and the bars 0-1, 1-2, 2-3. With a gap before the third
                // there are 5 points and the last bar is 3-4.
                const int first = r->continuous() && last >= 0 ? last : addPoint(r->rawCartCoord(0));
                last = addPoint(r->rawCartCoord(1));
                topology.push_back(first);
                topology.push_back(last);
                ++cells;
            }
        }
    } catch (const std::bad_alloc&) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Error saving discontinuity set '%1' data to file '%2': no memory")
                   .arg(set->id(), nativeName(_fileName)));
        return false;
    }
    const int rows = int(coords.size()) / d;
    try {
        H5Handle dataset(createDataset(_file, coordPath, _singlePrecision ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE,
                                       hsize_t(rows), hsize_t(d), 2),
                         H5Dclose);
        writeTableAttributes(dataset, mesh,
                             original ? "discontinuity set original nodes" : "discontinuity set intersection nodes");
        writeStringAttribute(dataset, "orvaDiscontinuitySet", set->id());
        writeCStringAttribute(dataset, "dataDescription", "Coordinate values");
        const QString unit = mesh->nodeCoordInfo()->unit().name();
        writeStringAttribute(dataset, "dataUnit", converter ? unitText(unit, converter->toUnit().name()) : unit);
        writeStringAttribute(dataset, "dataKind", OvValueInfo::dataKindToStr(OV_VK_NODE_COORDINATE));
        writeStringAttribute(dataset, "dataDim", OvValueInfo::dimTypeToStr(OV_DIM_VECTOR, d, 1));
        if (scale) {
            writeDoubleArrayAttribute(dataset, "dataScaleFactor", d, scale);
            writeDoubleArrayAttribute(dataset, "dataOffset", d, offset);
        }
        // An empty vector may have no data pointer, so nothing is written for it; the dataset
        // remains with zero rows. The numbers in memory are doubles, and the library narrows them
        // if the dataset is single precision.
        if (rows > 0)
            checkStatus(H5Dwrite(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, coords.data()));
    } catch (const Hdf5Failure& f) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Error saving discontinuity set '%1' node coordinates data to file '%2':\n%3 - %4")
                   .arg(set->id(), nativeName(_fileName), f.function, f.detail));
        return false;
    }
    // A failure from here on leaves the coordinate dataset in the file.
    try {
        // Polylines differ in length and go into a flat list. Bars have two nodes each, so the
        // same vector fits a table of cells x 2.
        H5Handle dataset(createDataset(_file, topologyPath, H5T_NATIVE_INT,
                                       original ? hsize_t(topology.size()) : hsize_t(cells), original ? 1 : 2,
                                       original ? 1 : 2),
                         H5Dclose);
        writeTableAttributes(dataset, mesh,
                             original ? "discontinuity set polylines" : "discontinuity set intersection bars");
        writeStringAttribute(dataset, "orvaDiscontinuitySet", set->id());
        writeCStringAttribute(dataset, "savedCellTypes", original ? "Polyline" : "bar2");
        if (!topology.empty())
            checkStatus(H5Dwrite(dataset, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, topology.data()));
    } catch (const Hdf5Failure& f) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Error saving discontinuity set '%1' topology data to file '%2':\n%3 - %4")
                   .arg(set->id(), nativeName(_fileName), f.function, f.detail));
        return false;
    }
    *numNodes = rows;
    *numCells = cells;
    // The length may be left out by passing null. For bars it is the number of bars, not the 2 x
    // cells integers written.
    if (topologyLength)
        *topologyLength = original ? int(topology.size()) : cells;
    return true;
}
