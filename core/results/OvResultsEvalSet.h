#pragma once
// Where a rule evaluates the sources of one kind: node lines, then cell
// lines (one per cell, or per integration point of each cell), then lines
// of user points located in their cells. Each line is explained as text
// and as a line of a tracked index for the monitor.

#include "log/OvLogCategory.h"
#include "model/OvValueInfo.h"

#include <armadillo>

#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class LuaTable;
class OvCellMesh;
class OvElementMesh;
class OvFixedMeshSetGaussIndex;
class OvMesh;
class OvSpatialIndex;
class OvValueAccessor;
struct OvResultTrackedIndexData;

class OvResultsEvalSet
{
public:
    // evalAt: -2 every integration point, -1 the centroid, k >= 0 point k.
    // ruleSet -1 lets the cells table choose it. Without a table the set
    // covers every node (nodeSet) or every cell. Null after logging.
    static OvResultsEvalSet* loadFromTable(const QVariant& table, OvMesh* mesh,
                                           const QString& tableName, const QString& ruleName,
                                           bool nodeSet, int evalAt, int ruleSet,
                                           const OvLogCategory& logger);
    ~OvResultsEvalSet();
    OvResultsEvalSet(const OvResultsEvalSet&) = delete;
    OvResultsEvalSet& operator=(const OvResultsEvalSet&) = delete;

    // Counts the lines and locates the user points; false after logging.
    bool prepare(const OvSpatialIndex* spatialIndex, bool naturalCoordinates,
                 OvAffectedNodes affected, const QString& ruleName, const OvLogCategory& logger);

    int numLines() const { return _nodeLines + _cellLines + _numPoints; }
    bool isNodeBased(int line) const { return line < _nodeLines; }
    bool isIpBased(int line) const { return _evalAt != -1 && !isNodeBased(line) && line < _nodeLines + _cellLines; }
    bool isPosBased(int line) const { return !isNodeBased(line) && (_evalAt == -1 || isUserPointBased(line)); }
    bool isUserPointBased(int line) const { return line >= _nodeLines + _cellLines; }
    bool hasIpBasedLines() const;
    bool hasPosBasedLines() const;
    int evalAt() const { return _evalAt; }
    int ruleSet() const { return _ruleSet; }

    // The node of a node line (ghost nodes with bit 31); -1 otherwise.
    int nodeIndex(int line) const;
    // The cell of an integration-point line and its point (and rule set).
    int cellIpIndex(int line, int* ip, int* ruleSet = nullptr) const;
    // The cell of a centroid or point line and the position in it.
    int cellPos(int line, bool natural, arma::Col<double>& position) const;

    QString explain(int line) const;
    void explainToIndex(OvResultTrackedIndexData& index, int line) const;
    void print(const OvLogCategory& logger, OvLogLevel level) const;

    bool changed() const { return _changed; }
    void resetChanges() { _changed = false; }

private:
    OvResultsEvalSet(OvMesh* mesh, bool nodeSet, int evalAt, int ruleSet);

    bool parseNodes(LuaTable& table, QString& error);
    bool parseCells(LuaTable& table, QString& error);
    bool parsePoints(LuaTable& table, QString& error);
    bool buildIpIndex(QString& error);
    bool buildPointIndex(const OvSpatialIndex* index, bool natural, QString& error);
    int numCells() const;
    // The cell of the k-th cell position (list entry or mesh cell).
    int cellAt(int k) const { return _allCells ? k : _cells[size_t(k)]; }
    // Cell line: its cell; point line: the containing cell and the point.
    bool cellData(int line, int& cell, arma::Col<double>& position) const;

    OvMesh* _mesh;
    std::unique_ptr<OvValueAccessor> _coordAccessor;
    int _coordDim;
    bool _allNodes;
    std::vector<int> _nodes;
    bool _allCells;
    std::vector<int> _cells;
    int _evalAt;
    int _ruleSet;
    bool _chooseRuleSet = false;
    std::vector<arma::Col<double>> _points;
    int _numPoints = 0;
    bool _changed = true;
    OvAffectedNodes _affected = OV_AFFECTED_GEOMETRY;
    int _nodeLines = -1;
    int _cellLines = 0;
    std::unique_ptr<OvFixedMeshSetGaussIndex> _gaussIndex;
    std::vector<int> _pointCells;
    std::vector<arma::Col<double>> _naturalPoints;
};
