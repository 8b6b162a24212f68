#pragma once
// A writer of a mesh and its results into a file of one format. Two
// drivers use it: the results serializer (prepareResultsFile, saveNodes,
// saveCells, saveNodeResults, saveCellResults) and OvFileIO (prepareFile,
// beginStep, saveGeometry, saveDiscontinuities, saveData). Every failure is
// logged on the writer's category and answered false; the driver then calls
// closeFile(true), which removes what was written.

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

class OvCellAccessor;
class OvCellMesh;
class OvDiscontinuitySet;
class OvFileFormat;
class OvGaussAccessor;
class OvLogCategory;
class OvMesh;
class OvMeshSaveData;
class OvResultCellDataSrc;
class OvResultGaussDataSrc;
class OvResultNodeDataSrc;
class OvSimulationData;
class OvValueAccessor;
class UnitConverter;

class OvFileWriter
{
public:
    explicit OvFileWriter(const OvLogCategory& logger) : _logger(logger) {}
    virtual ~OvFileWriter() = default;
    OvFileWriter(const OvFileWriter&) = delete;
    OvFileWriter& operator=(const OvFileWriter&) = delete;

    // gaussRuleSetIndex is -1 without Gauss accessors.
    virtual bool prepareResultsFile(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                                    const QMap<QString, QVariant>& options, int numNodeFields, int numCellFields,
                                    int gaussRuleSetIndex, bool multipleResults);
    // dumpMode: 0 none, 1 for dumping, 2 for restore. Formats written only
    // through the results serializer refuse, saying so.
    virtual bool prepareFile(const QString& fileName, const OvSimulationData* simData, OvMeshSaveData* ctx,
                             const QMap<QString, QVariant>& options, bool multipleResults, bool hasGaussData,
                             bool hasDiscontinuities, int dumpMode, const QString& timeUnit);
    // iteration: the state number from 1, or 0 for a single save.
    virtual bool beginStep(int iteration, double time) = 0;
    // scale and offset hold one value per coordinate, or are both null.
    virtual bool saveGeometry(OvValueAccessor* coordAccessor, const double* scale, const double* offset) = 0;
    // mode: 1 the sets' own polylines, 2 their intersections with the cells, 3 both.
    virtual bool saveDiscontinuities(const QList<OvDiscontinuitySet*>& sets, int mode, UnitConverter* coordConverter,
                                     const double* scale, const double* offset) = 0;
    virtual bool saveData(const QVector<OvResultNodeDataSrc*>& nodeSources,
                          const QVector<OvResultCellDataSrc*>& cellSources,
                          const QVector<OvResultGaussDataSrc*>& gaussSources, int extraColumns,
                          const QVector<int>& propertySetColumns) = 0;
    virtual bool saveNodes(OvMesh* mesh, OvValueAccessor* coordAccessor, const QList<double>& scaleFactors,
                           const QList<double>& offsets);
    virtual bool saveCells(OvCellMesh* mesh);
    virtual bool saveNodeResults(OvMesh* mesh, const QList<OvValueAccessor*>& accessors, int iteration, double time,
                                 bool split);
    virtual bool saveCellResults(OvCellMesh* mesh, const QList<OvCellAccessor*>& cellAccessors,
                                 const QList<OvGaussAccessor*>& gaussAccessors, int iteration, double time,
                                 bool split);
    // removeFiles: discard what was written (a failure path).
    virtual bool closeFile(bool removeFiles) = 0;
    virtual QString tempFile() { return QString(); }
    virtual void flush() = 0;
    virtual OvFileFormat* fileFormat() = 0;
    virtual bool canDump() { return false; }
    virtual bool fillStateControlMapData(QMap<QString, QVariant>&) { return true; }
    virtual bool stateControlMapDataLoaded(const QMap<QString, QVariant>&) { return true; }

protected:
    const OvLogCategory& _logger;
};
