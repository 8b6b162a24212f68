#pragma once
// Saves one mesh with chosen node, cell and Gauss data, extra columns and
// discontinuity sets through a file writer, in one call or as a series of
// result sets, driven by an option map. As a state-dump group object it
// keeps a series going across a restart.

#include "dump/OvGroupDumpItem.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class LuaTable;
class OvBoundaryCondition;
class OvCellGroupSet;
class OvCellMesh;
class OvDiscontinuitySet;
class OvElementMesh;
class OvFileFormat;
class OvFileReader;
class OvFileWriter;
class OvLogCategory;
class OvMesh;
class OvMeshSaveData;
class OvResultCellDataSrc;
class OvResultGaussDataSrc;
class OvResultNodeDataSrc;
class OvSimulationData;
class OvValueAccessor;
class OvValueInfo;
class OvValueSetData;
class UnitConverter;

class OvFileIO : public OvGroupDumpItem
{
public:
    enum ExtraColumns {
        NodeIdColumn = 1,
        CellIdColumn = 2,
        CellTypeColumn = 4,
        CellActiveColumn = 8,
        CellMatColumn = 16,
        GaussIdColumn = 32,
        BcTagColumn = 64
    };

    // "xdmf", "medit", "nf" (also "pos", "dat"), exact; an object without
    // writer when forWriting is false;
    // null for any other type, without a message.
    static OvFileIO* createInstance(const QString& type, bool forWriting, const OvLogCategory& logger);
    ~OvFileIO() override;
    OvFileIO(const OvFileIO&) = delete;
    OvFileIO& operator=(const OvFileIO&) = delete;

    // Data sources from a list of definitions; a definition that does not
    // parse empties the list and answers false.
    bool setNodeData(LuaTable* list, OvMesh* mesh, bool split);
    bool setCellData(LuaTable* list, OvMesh* mesh, bool split);
    bool setGaussData(LuaTable* list, OvMesh* mesh, bool split);

    // Writes the file in one call and closes it.
    bool saveData(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                  const OvCellGroupSet* cellGroups, const QMap<QString, QVariant>& options);
    // Opens the file for a series of result sets.
    bool prepareForSaving(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                          const OvCellGroupSet* cellGroups, const QMap<QString, QVariant>& options);
    bool saveCurrentResult(double time, bool meshChanged, bool discontinuitiesChanged);
    bool closeFile();
    QString tempFile() const;

    bool addStateItemsToGroup(OvStateDump* dump, int group) override;
    bool stateAboutToBeSaved(OvStateDump* dump) override;
    bool stateLoaded(OvStateDump* dump) override;

    // The dataset name of an extra column; for CellMatColumn "cellMat" on a
    // mesh with one property set, else "cellMat_" and the id of property
    // set index.
    static QString extraColumnName(ExtraColumns kind, const OvCellMesh* mesh, int index);

private:
    OvFileIO(OvFileWriter* writer, const OvLogCategory& logger);

    template <class Src, class MeshT, class Factory>
    bool addSources(LuaTable* list, MeshT* mesh, bool split, const char* kind, QVector<Src*>& sources,
                    Factory factory);
    OvFileFormat* format() const;
    bool savePrepare(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                     const OvCellGroupSet* cellGroups, const QMap<QString, QVariant>& options, bool prepareOnly,
                     QVector<double>& stateTimes);
    bool checkDataForSaving(bool prepareOnly);
    bool hasSources() const;
    // False, with a message, when sources of another mesh are pending.
    bool checkSourcesMesh(const OvMesh* mesh);
    bool parseAndCheckDumpMode(bool multipleSaves);
    bool parseAndCheckStates(bool multipleSaves, int* state, bool* allStates, QVector<double>& stateTimes);
    bool adjustAcStates(int state);
    bool parseAndCheckGaussRules(QVector<int>& ruleSets);
    bool parseAndCheckGaussInterpolationOptions(const OvSimulationData* simData);
    // Interpolates every Gauss source to its node record.
    bool prepareNodeInterpolatedValues();
    bool parseAndCheckCoordAccessor();
    bool parseAndCheckDiscontinuityOptions(const OvSimulationData* simData);
    bool parseAndCheckExtraColumnOptions(const OvSimulationData* simData);
    // ORs the tag masks of the selected b.c. into the bcTag column's values.
    bool prepareNodeBcValues();
    bool doSaveGeometry();
    bool doSaveDiscontinuities();
    bool doSaveData();
    bool closePrepared();
    // Releases every per-save object; closes an open file, discarding it on
    // error. Always false.
    bool cleanup(bool error);

    const OvLogCategory& _logger;
    std::unique_ptr<OvFileWriter> _writer;
    std::unique_ptr<OvFileReader> _reader;
    std::unique_ptr<OvMeshSaveData> _saveData;
    QString _fileName;
    int _dumpMode = 0;
    OvMesh* _mesh = nullptr;
    // The mesh the pending data sources read: they index its nodes and cells.
    const OvMesh* _sourcesMesh = nullptr;
    QVector<OvResultNodeDataSrc*> _nodeAccessors;
    QVector<OvResultCellDataSrc*> _cellAccessors;
    QVector<OvResultGaussDataSrc*> _gaussAccessors;
    std::unique_ptr<OvValueAccessor> _coordAccessor;
    bool _transformCoords = false;
    double _coordScale[3] = {1.0, 1.0, 1.0};
    double _coordOffset[3] = {0.0, 0.0, 0.0};
    bool _prepared = false;
    int _resultCount = 0;
    QMap<QString, QVariant> _options;
    int _extraColumns = 0;
    QVector<int> _cellMatPropertySets;
    QList<OvBoundaryCondition*> _bcTagConditions;
    // The bcTag column: its definition and values; its source is in _nodeAccessors.
    std::unique_ptr<OvValueInfo> _bcTagInfo;
    std::unique_ptr<OvValueSetData> _bcTagValues;
    OvResultNodeDataSrc* _bcTagSource = nullptr;
    struct GaussInterpSettings;
    std::unique_ptr<GaussInterpSettings> _gaussInterp;
    QList<OvDiscontinuitySet*> _discontinuitySets;
    int _discontinuityMode = 0;
    std::unique_ptr<UnitConverter> _discontinuityUnitConverter;
    QMap<QString, QVariant> _ctrlMap;
};
