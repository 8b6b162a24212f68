#pragma once
// Writes one mesh and one step of node and cell values as a Medit pair:
// "base.mesh" and, when values are saved, "base.sol". Serves the results
// serializer only. Block keywords stand on their own line with the count
// on the next, the form every Medit reader accepts.

#include "io/OvFileWriter.h"
#include "io/OvMeditFileFormat.h"
#include "io/OvTextFileOutput.h"

#include <QString>

#include <memory>

struct OvSaveNodeMap;

class OvMeditFileWriter : public OvFileWriter, public OvMeditFileFormat
{
public:
    explicit OvMeditFileWriter(const OvLogCategory& logger);
    // Finishes an open pair as closeFile(false) does.
    ~OvMeditFileWriter() override;

    bool prepareResultsFile(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                            const QMap<QString, QVariant>& options, int numNodeFields, int numCellFields,
                            int gaussRuleSetIndex, bool multipleResults) override;
    bool beginStep(int, double) override { return true; }
    bool saveGeometry(OvValueAccessor*, const double*, const double*) override { return false; }
    bool saveDiscontinuities(const QList<OvDiscontinuitySet*>&, int, UnitConverter*, const double*,
                             const double*) override
    {
        return false;
    }
    bool saveData(const QVector<OvResultNodeDataSrc*>&, const QVector<OvResultCellDataSrc*>&,
                  const QVector<OvResultGaussDataSrc*>&, int, const QVector<int>&) override
    {
        return false;
    }
    bool saveNodes(OvMesh* mesh, OvValueAccessor* coordAccessor, const QList<double>& scaleFactors,
                   const QList<double>& offsets) override;
    bool saveCells(OvCellMesh* mesh) override;
    bool saveNodeResults(OvMesh* mesh, const QList<OvValueAccessor*>& accessors, int iteration, double time,
                         bool split) override;
    // Gauss accessors are not written.
    bool saveCellResults(OvCellMesh* mesh, const QList<OvCellAccessor*>& cellAccessors,
                         const QList<OvGaussAccessor*>& gaussAccessors, int iteration, double time,
                         bool split) override;
    // False when finishing the files failed; the partial pair is removed then.
    bool closeFile(bool removeFiles) override;
    void flush() override;
    OvFileFormat* fileFormat() override { return this; }

private:
    // A vector needs dim components and a matrix dim x dim; logs the first refusal.
    bool checkShapes(const QList<const OvValueInfo*>& infos, int dim, bool nodeValues) const;
    void writeTimeLine(double time);
    void writeFieldLine(const QList<const OvValueInfo*>& infos);
    // Logs a failed write of the stream and answers false.
    bool checkStream(OvTextFileOutput& out, const QString& name);
    bool closeStreams(bool finish);
    void removeFiles();
    int nodeNumber(int node) const;

    QString _meshFileName;
    QString _solFileName;
    OvTextFileOutput _mesh;
    OvTextFileOutput _sol;
    int _materialSetIndex = -1;
    bool _activeOnly = false;
    std::unique_ptr<OvSaveNodeMap> _nodeMap;
};
