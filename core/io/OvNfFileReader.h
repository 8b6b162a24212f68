#pragma once
// Loads a neutral file into an element mesh through nfread: fills an empty
// mesh with the file's nodes and cells, or checks that a mesh with nodes
// matches it, then loads node and Gauss fields of the first result case, one
// saved state per step (the last step is the current state).

#include "io/OvFileReader.h"
#include "io/OvNfFileFormat.h"

#include <QMap>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class OvElementMesh;
class OvGaussAccessor;
class OvValueAccessor;
typedef struct nfread_File nfread_File;
typedef struct nfread_Import nfread_Import;

class OvNfFileReader : public OvFileReader, public OvNfFileFormat
{
public:
    explicit OvNfFileReader(const OvLogCategory& logger);
    ~OvNfFileReader() override;

    // The cache pair beside the file is converted under unique names and
    // renamed into place, so concurrent readers never share a half-written pair.
    bool openFile(const QString& fileName, int numNodeFields, int numCellFields) override;
    bool checkFileData(OvMesh* mesh, const QStringList& nodeIds, const QList<Unit>& nodeUnits,
                       const QStringList& cellIds, const QList<Unit>& cellUnits) override;
    bool loadNodes(OvMesh* mesh, Unit coordUnit) override;
    bool loadCells(OvCellMesh* mesh) override;
    bool loadNodeData(OvMesh* mesh, const QStringList& ids, const QList<Unit>& units) override;
    bool loadCellData(OvCellMesh* mesh, const QStringList& ids, const QList<Unit>& units) override;
    bool closeFile() override;
    OvFileFormat* fileFormat() override { return this; }

private:
    struct NodeField
    {
        int kind;
        std::unique_ptr<OvValueAccessor> accessor;
    };
    struct GaussField
    {
        int kind;
        std::unique_ptr<OvGaussAccessor> accessor;
    };

    bool incompatible(const OvMesh* mesh, const char* reason);
    bool checkGaussPoints(OvElementMesh* mesh);
    void readFieldLabels(int stepId);
    // The 1-based column of an id among its kind's labels, 0 when absent.
    int column(int kind, const QString& id) const;
    // Fills value from the file's components of a kind.
    void convert(int kind, const float* in, const OvValueInfo* info, double* value) const;
    // Step ids of a load: all of them, or only the last on a reload.
    QVector<int> loadSteps(bool reload);

    QString _fileName;
    QVector<int> _cellElementIds;
    int _dimension = 0;
    int _gaussRuleSet = 0;
    bool _compareMode = false;
    nfread_Import* _import = nullptr;
    nfread_File* _file = nullptr;
    QMap<int, QStringList> _fieldLabels;
    int _caseId = 0;
    QVector<int> _stepIds;
    // The kind each id was found under at check time.
    QMap<QString, int> _chosenKinds;
    std::vector<NodeField> _nodeFields;
    std::vector<GaussField> _gaussFields;
};
