#pragma once
// Writes a mesh and its result steps into a neutral file for the results
// serializer. A single result goes straight into the file (steady layout);
// a series keeps its steps in a temporary file that closing appends after
// the transient result headers, and that a state dump can carry.

#include "io/OvFileWriter.h"
#include "io/OvNfFileFormat.h"
#include "io/OvTextFileOutput.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

struct OvNfFileColumn;
class QTemporaryFile;

class OvNfFileWriter : public OvFileWriter, public OvNfFileFormat
{
public:
    explicit OvNfFileWriter(const OvLogCategory& logger);
    ~OvNfFileWriter() override;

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
    // Fails before the element section when a cell type has no node order.
    bool saveCells(OvCellMesh* mesh) override;
    bool saveNodeResults(OvMesh* mesh, const QList<OvValueAccessor*>& accessors, int iteration, double time,
                         bool split) override;
    bool saveCellResults(OvCellMesh* mesh, const QList<OvCellAccessor*>& cellAccessors,
                         const QList<OvGaussAccessor*>& gaussAccessors, int iteration, double time,
                         bool split) override;
    // A failed final append keeps the file and its temporary step file.
    bool closeFile(bool removeFiles) override;
    QString tempFile() override;
    void flush() override;
    OvFileFormat* fileFormat() override { return this; }
    bool canDump() override;
    bool fillStateControlMapData(QMap<QString, QVariant>& controlMap) override;
    bool stateControlMapDataLoaded(const QMap<QString, QVariant>& controlMap) override;

private:
    OvTextFileOutput& out() { return _step.file() ? _step : _main; }
    // In labels quotes and line breaks become blanks, cut to 80 bytes; in
    // free text '%' becomes a blank. A change is warned once per file.
    QByteArray label(const QString& text);
    QByteArray freeText(const QString& text);
    void beginResultStep(int iteration, double time);
    void writeLabels(const QVector<OvNfFileColumn>& columns);
    void writeQuadratureSection(OvCellMesh* mesh);
    bool writeElementSection(OvCellMesh* mesh);
    // The saved temporary file must be one the mask could have made.
    bool isOwnTempName(const QString& name) const;
    // Logs a failed write of the stream and answers false.
    bool checkOutput(const OvTextFileOutput& out);

    QString _fileName;
    OvTextFileOutput _main;
    OvTextFileOutput _step;
    std::unique_ptr<QTemporaryFile> _tempFile;
    QString _tempMask;
    int _materialSetIndex = -1;
    int _gaussRuleSet = -2;
    int _quadratureId[OV_NUM_CELL_TYPES];
    int _numSteps = 0;
    int _lastIteration = -1;
    bool _saveDisplacements = false;
    bool _displacementWarned = false;
    bool _textsWarned = false;
    QVector<QPair<int, int>> _extraNodes;
};
