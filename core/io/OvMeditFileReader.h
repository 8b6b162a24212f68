#pragma once
// Loads a mesh and node and cell values from a Medit pair (".mesh" and
// ".sol") into a mesh: checkFileData sizes the mesh and creates the value
// sets, the loads fill them. Files are read as words; keywords are matched
// without case and unknown blocks are skipped. Malformed numbers, early
// ends, negative counts and node numbers outside the vertices fail.

#include "io/OvFileReader.h"
#include "io/OvMeditFileFormat.h"

#include <memory>

class OvMeditWordReader;

class OvMeditFileReader : public OvFileReader, public OvMeditFileFormat
{
public:
    explicit OvMeditFileReader(const OvLogCategory& logger);
    ~OvMeditFileReader() override;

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
    bool checkSolution(OvMesh* mesh, int dim, const QStringList& nodeIds, const QList<Unit>& nodeUnits,
                       const QStringList& cellIds, const QList<Unit>& cellUnits);
    // Reads a block's field line: the count must be expected, the codes
    // 1..3; false (unlogged) otherwise.
    bool readFieldLine(OvMeditWordReader& in, int expected, QList<int>* codes);
    bool readError(const OvMeditWordReader& in);
    bool missingValue(const OvMesh* mesh, const QString& id);

    std::unique_ptr<OvMeditWordReader> _meshIn;
    std::unique_ptr<OvMeditWordReader> _solIn;
    int _numVertices = 0;
};
