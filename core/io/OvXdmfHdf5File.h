#pragma once
// One HDF5 data file of an XDMF result: creation with its root attributes,
// groups, the attribute sets that describe every dataset, and the dataset
// writers of node, cell and integration-point data. The XDMF writer forms
// every path. HDF5 failures are logged with the library's function name and
// detail message and answered false; nothing escapes as an exception.

#include "io/OvXdmfFileFormat.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

class OvCellAccessor;
class OvCellMesh;
class OvDiscontinuitySet;
class OvElementMesh;
class OvGaussAccessor;
class OvFileFormat;
class OvLogCategory;
class OvMesh;
class OvMeshSaveData;
class OvSimulationData;
class OvValueAccessor;
class OvValueInfo;
class UnitConverter;

class OvXdmfHdf5File
{
public:
    explicit OvXdmfHdf5File(const OvLogCategory& logger);
    // Closes the file.
    ~OvXdmfHdf5File();
    OvXdmfHdf5File(const OvXdmfHdf5File&) = delete;
    OvXdmfHdf5File& operator=(const OvXdmfHdf5File&) = delete;

    // Replaces an existing file; sequence 0 writes no "fileSequenceNumber".
    bool createFile(const QString& fileName, const OvFileFormat* format, const OvSimulationData* simData,
                    bool singlePrecision, int sequence);
    // Stops at the first group that fails; the earlier ones remain.
    bool createGroups(const QStringList& paths);
    bool createTimeGroup(const QString& path, double time, const QString& timeUnit);
    // The closing time attributes of the file.
    bool writeTimeAttributes(int sequence, bool timeRange, double startTime, double endTime,
                             const QString& timeUnit);
    // Sequence totals on the first, already closed, sequence file.
    static bool writeSequenceAttributes(const QString& fileName, int numSequences, double startTime,
                                        double endTime, const QString& timeUnit, const OvLogCategory& logger);

    // scale and offset: one value per coordinate component, or both null.
    bool saveNodeCoordinates(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save,
                             OvValueAccessor* coordAccessor, const double* scale, const double* offset);
    // dimFilter: the one component to save, -1 for all, in the file columns
    // of layout (empty columns: every component in storage order), its
    // halved columns at half their value.
    bool saveNodeData(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save, OvValueAccessor* accessor,
                      int dimFilter, const OvXdmfFileFormat::AttributeLayout& layout);
    bool saveNodeIds(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save);
    // ruleIndex -1: the saved nodes; otherwise the points of a saved rule set.
    bool savePointCloudTopology(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save, int ruleIndex);
    bool saveCellTopology(const QString& path, const OvCellMesh* mesh, const OvMeshSaveData& save);
    bool saveCellData(const QString& path, const OvCellMesh* mesh, const OvMeshSaveData& save,
                      const OvCellAccessor* accessor, int dimFilter, const OvXdmfFileFormat::AttributeLayout& layout);
    // kind: 2 cell id, 4 cell type, 8 active flag, 16 material of property set propertySetIndex.
    bool saveCellExtraColumn(const QString& path, const OvCellMesh* mesh, const OvMeshSaveData& save, int kind,
                             int propertySetIndex);

    // ruleIndex: a position in the layout's rule sets. The points of
    // interface and line cells take no halving: there the slots hold a
    // joint's or a crack's local jump.
    bool saveGaussData(const QString& path, const OvElementMesh* mesh, const OvMeshSaveData& save, int ruleIndex,
                       const OvGaussAccessor* accessor, int dimFilter,
                       const OvXdmfFileFormat::AttributeLayout& layout);
    // (cell index + 1, point number from 1) per integration point.
    bool saveGaussIds(const QString& path, const OvElementMesh* mesh, const OvMeshSaveData& save, int ruleIndex);
    bool saveGaussCoordinates(const QString& path, const OvElementMesh* mesh, const OvMeshSaveData& save,
                              int ruleIndex, OvValueAccessor* coordAccessor, const double* scale,
                              const double* offset);

    // The set's own polylines (original) or their intersections with the
    // cells: coordinates, then topology; the counts of what was written.
    bool saveDiscontinuitySet(const QString& coordPath, const QString& topologyPath, const OvDiscontinuitySet* set,
                              bool original, const UnitConverter* converter, const double* scale,
                              const double* offset, int* numNodes, int* numCells, int* topologyLength);

    const QString& fileName() const { return _fileName; }

private:
    bool writeNodeValues(const QString& path, const OvMesh* mesh, const OvMeshSaveData& save,
                         OvValueAccessor* accessor, int dimFilter, const OvXdmfFileFormat::AttributeLayout& layout,
                         const double* scale, const double* offset, const char* tableKind);
    // Runs write; an HDF5 or allocation failure is logged with message and
    // answered false.
    bool guardedWrite(const QString& message, const OvMesh* mesh, const QString& path,
                      const std::function<void()>& write);
    void logDatasetError(const QString& text, const OvMesh* mesh, const QString& path, const QString& function,
                         const QString& detail) const;

    const OvLogCategory& _logger;
    QString _fileName;
    int64_t _file = -1;
    const OvFileFormat* _format = nullptr;
    bool _singlePrecision = false;
};
