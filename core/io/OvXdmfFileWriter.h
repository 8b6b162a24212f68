#pragma once
// XDMF 3 results: the XML document (light data) written step by step, the
// arrays in HDF5 data files beside it (OvXdmfHdf5File), optionally split
// into one data file per few steps, with a readable partial copy of the
// document while a long run goes on, and restart after a state restore.
// Each attribute keeps one layout (OvXdmfFileFormat::attributeLayout) for
// the whole document. Serves OvFileIO only: the serializer operations
// answer false.

#include "io/OvFileWriter.h"
#include "io/OvXdmfFileFormat.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>

class OvXdmfHdf5File;

class OvXdmfFileWriter : public OvFileWriter, public OvXdmfFileFormat
{
public:
    explicit OvXdmfFileWriter(const OvLogCategory& logger);
    // Finishes an open file as a normal close.
    ~OvXdmfFileWriter() override;

    // Logs that XDMF files go through the file IO object.
    bool prepareResultsFile(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                            const QMap<QString, QVariant>& options, int numNodeFields, int numCellFields,
                            int gaussRuleSetIndex, bool multipleResults) override;
    bool prepareFile(const QString& fileName, const OvSimulationData* simData, OvMeshSaveData* ctx,
                     const QMap<QString, QVariant>& options, bool multipleResults, bool hasGaussData,
                     bool hasDiscontinuities, int dumpMode, const QString& timeUnit) override;
    bool beginStep(int iteration, double time) override;
    bool saveGeometry(OvValueAccessor* coordAccessor, const double* scale, const double* offset) override;
    bool saveDiscontinuities(const QList<OvDiscontinuitySet*>& sets, int mode, UnitConverter* coordConverter,
                             const double* scale, const double* offset) override;
    bool saveData(const QVector<OvResultNodeDataSrc*>& nodeSources, const QVector<OvResultCellDataSrc*>& cellSources,
                  const QVector<OvResultGaussDataSrc*>& gaussSources, int extraColumns,
                  const QVector<int>& propertySetColumns) override;
    bool closeFile(bool removeFiles) override;
    void flush() override {}
    OvFileFormat* fileFormat() override { return this; }
    bool canDump() override { return _dumpMode != 0; }
    bool fillStateControlMapData(QMap<QString, QVariant>& controlMap) override;
    bool stateControlMapDataLoaded(const QMap<QString, QVariant>& controlMap) override;

private:
    struct DataItem;

    // Document text.
    void line(const QString& text);
    void openGrid(const QString& name);
    void closeGrid();
    void openStepGrid();
    void closeStepGrid();
    QString timeLine() const;
    // The lines that close the document from the current state.
    QString trailer() const;
    void writeTrailer();
    void writeDataItem(const DataItem& item);
    void writeGeometryAndTopology(const QString& geometryGroup, int sequence, bool pointGrid, int pointCount);
    void writeMeshGrid();
    void writeDiscontinuityGrids();
    // Opens the document for writing and writes its header; logged on failure.
    bool createDocument();
    void writeHeader();
    // layout's columns, else nlin x ncol (the value's own shape).
    void writeAttribute(const QString& name, const QString& unit, const AttributeLayout& layout, int nlin, int ncol,
                        const char* center, int pointCount, int storage, const QString& path);
    // The layout of an attribute of one data group (its parent, no step) in
    // this document: the one of its first step, kept across restarts, so a
    // document holds one layout per attribute. False, logged, when a kept
    // layout does not fit the value.
    bool documentLayout(const QString& parent, const QString& name, const OvValueInfo& info, int dimFilter,
                        AttributeLayout& layout);
    // A restore from a dump that kept no layouts: the document so far is
    // closed and kept under another name, and a new one goes on.
    bool continueInNewDocument();

    // Paths and names.
    QString meshGroup() const;
    QString ruleGroup(int ruleIndex) const;
    QString dataGroup(const QString& parent, const char* kind, int iteration) const;
    QString dataFileName(int sequence) const;
    QString discontinuityGroup(const QString& setId, bool original) const;
    QString dataFilePath(int sequence) const;
    QString partialName(const char* kind, const char* extension) const;

    bool openDataFile();
    bool closeDataFile();
    // A step group with multiple results; the parent group alone otherwise.
    bool prepareStepGroup(const QString& group);
    bool writePartialDocument();
    // Partial documents and working copies of this document's base; the
    // numbered data files too when asked.
    bool removePartialFiles(bool withDataFiles);
    bool removeDataFiles(int fromSequence, int toSequence);
    bool isCellGrid() const;

    QString _docName;
    FILE* _doc = nullptr;
    // The document name without its extension.
    QString _base;
    std::unique_ptr<OvXdmfHdf5File> _dataFile;
    const OvSimulationData* _simData = nullptr;
    OvMeshSaveData* _save = nullptr;
    // -1 until the first prepareFile, which canDump answers true.
    int _dumpMode = -1;
    QString _indent;
    bool _gridOpen = false;
    bool _spatialOpen = false;
    bool _multiple = false;
    bool _hasGauss = false;
    bool _hasDiscontinuities = false;
    bool _singlePrecision = false;
    int _splitFrequency = 0;
    int _partialFrequency = 0;
    double _startTime = 0.0;
    double _currentTime = 0.0;
    int _currentIteration = 0;
    QString _timeUnit;
    int _currentSequence = 0;
    double _sequenceStartTime = 0.0;
    bool _dataFileJustOpened = false;
    int _lastGeometryIteration = -1;
    int _lastGeometrySequence = -1;
    int _lastDiscontinuityIteration = -1;
    int _lastDiscontinuitySequence = -1;
    qint64 _lastPartialOffset = 0;
    int _lastPartialSuffix = 0;
    int _geometryDim = 0;
    int _geometryStorage = 0;
    QString _geometryUnit;
    // By data group and attribute name: the layout written so far in this
    // document.
    QMap<QString, AttributeLayout> _layouts;
    QStringList _discontinuityNames;
    int _discontinuityMode = 0;
    // Per saved set: own nodes, polylines, topology length; intersection nodes, bars.
    QVector<int> _discontinuityCounts;
    // Set by a restore: what the run before the restart wrote stays.
    bool _restored = false;
    qint64 _restoredLength = 0;
    int _restoredSequence = 0;
    int _restoredIndent = 0;
};
