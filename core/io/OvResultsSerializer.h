#pragma once
// Saves a mesh and chosen node, cell and Gauss values into a result file
// through a file writer's serializer operations: once (the current state or
// every stored state) or step by step while a simulation runs. As a
// state-dump group object it lets a restarted run append to the same file.

#include "dump/OvGroupDumpItem.h"

#include <unit/Unit.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class OvCellAccessor;
class OvCellMesh;
class OvFileWriter;
class OvGaussAccessor;
class OvLogCategory;
class OvMesh;
class OvSimulationData;
class OvValueAccessor;

class OvResultsSerializer : public OvGroupDumpItem
{
public:
    // "medit", "nf" or "h5" (an XDMF writer, which refuses serializer
    // saves); null for any other type.
    static OvResultsSerializer* createInstance(const QString& type, const OvLogCategory& logger);
    // Closes an open file normally.
    ~OvResultsSerializer() override;
    OvResultsSerializer(const OvResultsSerializer&) = delete;
    OvResultsSerializer& operator=(const OvResultsSerializer&) = delete;

    // Empty unit lists keep each value's own unit.
    bool prepareFile(const OvSimulationData* simData, OvMesh* mesh, const QStringList& nodeIds,
                     const QList<Unit>& nodeUnits, const Unit& coordUnit, const QStringList& cellIds,
                     const QList<Unit>& cellUnits, const QString& fileName, const QMap<QString, QVariant>& options);
    bool addCurrentResult(double time);
    bool closeFile();
    bool saveMeshDataToFile(const OvSimulationData* simData, OvMesh* mesh, const QStringList& nodeIds,
                            const QList<Unit>& nodeUnits, const Unit& coordUnit, const QStringList& cellIds,
                            const QList<Unit>& cellUnits, const QString& fileName,
                            const QMap<QString, QVariant>& options);
    QString tempFile() const;

    bool addStateItemsToGroup(OvStateDump* dump, int group) override;
    bool stateAboutToBeSaved(OvStateDump* dump) override;
    bool stateLoaded(OvStateDump* dump) override;

private:
    friend class OvResultsSerializerTestAccess;
    OvResultsSerializer(const QString& type, OvFileWriter* writer, const OvLogCategory& logger);

    bool doPrepareFile(const OvSimulationData* simData, OvMesh* mesh, const QStringList& nodeIds,
                       const QList<Unit>& nodeUnits, const Unit& coordUnit, const QStringList& cellIds,
                       const QList<Unit>& cellUnits, const QString& fileName, const QMap<QString, QVariant>& options,
                       bool multipleResults);
    void fillNodeAccessorList(const QStringList& ids, const QList<Unit>& units, int state, int dim);
    // Returns the Gauss rule set of the kept Gauss accessors, -1 without any.
    int fillElementAccessorList(OvCellMesh* mesh, const QStringList& ids, const QList<Unit>& units, int state,
                                int dim, bool activeOnly);
    void updateAccessorLists(int state);
    // Closes an open file (removing it when asked) and releases the
    // accessors; always false.
    bool cleanup(bool removeFiles);

    const OvLogCategory& _logger;
    std::unique_ptr<OvFileWriter> _writer;
    QString _fileType;
    OvMesh* _mesh = nullptr;
    QList<OvValueAccessor*> _nodeAccessors;
    QList<OvCellAccessor*> _cellAccessors;
    QList<OvGaussAccessor*> _gaussAccessors;
    bool _fileOpen = false;
    int _iteration = 0;
    bool _split = false;
    QMap<QString, QVariant> _ctrlMap;
};
