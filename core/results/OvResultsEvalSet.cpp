/*
 * Turns a Lua description of nodes, cells and free points into one flat range of line numbers, and
 * maps a line back to a node, a cell with an integration point, or a cell with a position.
 * loadFromTable() parses and checks the entries, turning counts from 1 into indices from 0;
 * prepare() then fixes the size of each block of lines and locates the points. The lookups and
 * texts subtract those sizes from the line, so they need a prepare() that succeeded.
 * hasIpBasedLines() and hasPosBasedLines() use the parsed data alone, which lets a rule choose
 * interpolators before it calls prepare().
 */
#include "results/OvResultsEvalSet.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvElementMesh.h"
#include "mesh/OvMesh.h"
#include "mesh/OvNodeSet.h"
#include "model/OvFixedMeshSetGaussIndex.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "results/OvResultTrackedIndexData.h"
#include "shape/OvShape.h"
#include "utils/OvVectorUtils.h"

#include <luakit/LuaTable.h>

#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <new>
#include <set>

namespace {

// Line words keep 29 bits for the index.
constexpr int maxLineIndex = (1 << 29) - 1;

// A field that is missing or holds another type is not a table here, and loadFromTable() then
// takes that part of the definition as not given instead of failing.
bool isTable(const QVariant& v)
{
    return v.userType() == qMetaTypeId<LuaTable>();
}

// Accepts a number only when it is whole, so 3.0 gives 3 while 3.5 and NaN are refused. Strings
// are refused even when they read as a number, since the parsers treat a string as a name. The
// bound is symmetric: -2147483648 is refused too, so a caller can negate n without overflow.
bool toInteger(const QVariant& v, int& n)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || v.type() == QVariant::String || d != std::floor(d) || std::fabs(d) > 2147483647.0)
        return false;
    n = int(d);
    return true;
}

QString pointText(const arma::Col<double>& x)
{
    return OvVectorUtils::toString(x, 0, 'g', -1, false);
}

// The first 25 entries joined by ",", then "..." when there are more.
template <class F>
QString listText(int n, F entry, int shown = 25)
{
    QStringList parts;
    for (int i = 0; i < n && i < shown; ++i)
        parts << entry(i);
    if (n > shown)
        parts << QStringLiteral("...");
    return parts.join(QLatin1Char(','));
}

}  // namespace

// Starts with full coverage of one kind and none of the other: a node set takes all nodes and no
// cells, a cell or Gauss set the reverse. The parsers narrow this when their table is there. A
// negative ruleSet becomes 0, the first rule set.
OvResultsEvalSet::OvResultsEvalSet(OvMesh* mesh, bool nodeSet, int evalAt, int ruleSet)
    : _mesh(mesh), _coordDim(mesh->nodeCoordInfo()->size()), _allNodes(nodeSet), _allCells(!nodeSet),
      _evalAt(evalAt), _ruleSet(ruleSet < 0 ? 0 : ruleSet)
{
}

OvResultsEvalSet::~OvResultsEvalSet() = default;

OvResultsEvalSet* OvResultsEvalSet::loadFromTable(const QVariant& table, OvMesh* mesh,
                                                  const QString& tableName, const QString& ruleName,
                                                  bool nodeSet, int evalAt, int ruleSet,
                                                  const OvLogCategory& logger)
{
    // The unique_ptr holds the set until the end, so an early return of null frees what was parsed
    // so far. The nodes field is read for node sets alone, which keeps the node block of a cell or
    // Gauss set at zero lines.
    std::unique_ptr<OvResultsEvalSet> set(new OvResultsEvalSet(mesh, nodeSet, evalAt, ruleSet));
    if (!isTable(table))
        return set.release();
    LuaTable t = table.value<LuaTable>();
    // Taken from the argument, because the constructor has already turned -1 into 0. When the
    // caller names a rule set, as for Gauss data, a ruleSet field in the cells table has no
    // effect.
    set->_chooseRuleSet = ruleSet < 0;
    QString error;
    if (nodeSet) {
        const QVariant nodes = t.getField("nodes");
        if (isTable(nodes)) {
            LuaTable nt = nodes.value<LuaTable>();
            if (!set->parseNodes(nt, error)) {
                OV_LOG(logger, ErrorLevel,
                       QString("Error while parsing %1.nodes table for %2: %3").arg(tableName, ruleName, error));
                return nullptr;
            }
        }
    }
    const QVariant cells = t.getField("cells");
    if (isTable(cells)) {
        // parseCells() uses its own cast of the mesh without testing it, so a mesh without cells
        // has to be turned away here.
        if (!dynamic_cast<OvCellMesh*>(mesh)) {
            OV_LOG(logger, ErrorLevel,
                   QString("Unable to parse %1.cells table for %2: invalid mesh type.").arg(tableName, ruleName));
            return nullptr;
        }
        LuaTable ct = cells.value<LuaTable>();
        if (!set->parseCells(ct, error)) {
            OV_LOG(logger, ErrorLevel,
                   QString("Error while parsing %1.cells table for %2: %3").arg(tableName, ruleName, error));
            return nullptr;
        }
    }
    const QVariant points = t.getField("points");
    if (isTable(points)) {
        LuaTable pt = points.value<LuaTable>();
        if (!set->parsePoints(pt, error)) {
            OV_LOG(logger, ErrorLevel,
                   QString("Error while parsing %1.points table for %2: %3").arg(tableName, ruleName, error));
            return nullptr;
        }
    }
    return set.release();
}

// Collects the entries in a std::set, so a node named twice or shared by two groups gives one
// line, and the lines come out in ascending order. Ghost nodes carry bit 31, which makes the int
// negative, so they sort before the plain nodes.
bool OvResultsEvalSet::parseNodes(LuaTable& table, QString& error)
{
    // From here on the table decides: an empty one gives a set with no node lines, not the whole
    // mesh.
    _allNodes = false;
    std::set<int> nodes;
    const auto* cellMesh = dynamic_cast<const OvCellMesh*>(_mesh);
    for (int i = 1, n = table.size(); i <= n; ++i) {
        const QVariant entry = table.getIndex(i);
        int k;
        if (entry.type() == QVariant::String) {
            const QString name = entry.toString();
            // Ends the parsing at once: entries after "mesh" are not looked at, while a bad entry
            // before it has already failed the set.
            if (name == QLatin1String("mesh")) {
                _allNodes = true;
                _nodes.clear();
                return true;
            }
            // A node set hides a boundary of the same name. Boundaries are looked up on cell
            // meshes alone, hence the test of cellMesh before the second search.
            if (OvNodeSet* set = _mesh->nodeSets().value(name)) {
                for (int j = 0; j < set->numNodes(); ++j)
                    nodes.insert(set->node(j));
            } else if (OvCellBoundary* boundary =
                           cellMesh ? cellMesh->cellBoundaryGroups().value(name) : nullptr) {
                int count = 0;
                int* list = boundary->buildNodeList(&count);
                if (list)
                    nodes.insert(list, list + count);
                // The list belongs to this function and comes from the C heap. Its nodes were
                // copied into the set above, and free() accepts a null list.
                free(list);
            } else {
                error = QString("Unknown node set or boundary name ('%1')").arg(name);
                return false;
            }
        } else if (toInteger(entry, k) && k > 0) {
            // Users count from 1: entry 5 is node 4 and needs a mesh of at least five nodes. Zero
            // matches neither sign and ends in the error below.
            if (k - 1 >= _mesh->numNodes()) {
                error = QStringLiteral("Invalid node index");
                return false;
            }
            nodes.insert(k - 1);
        } else if (toInteger(entry, k) && k < 0) {
            // Negative entries count ghost nodes from 1: -3 becomes ghost index 2, stored with the
            // ghost flag, which is the form nodeIndex() returns.
            if (-k - 1 >= _mesh->numGhostNodes()) {
                error = QStringLiteral("Invalid ghost node index");
                return false;
            }
            nodes.insert(OvMesh::setGhostFlag(-k - 1));
        } else {
            error = QStringLiteral("Invalid node index");
            return false;
        }
    }
    try {
        _nodes.assign(nodes.begin(), nodes.end());
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Unable to allocate memory for the node set.");
        return false;
    }
    return true;
}

// Reads the evaluation options first, then the cells. The fields ruleSet and evalAt apply to
// element meshes; on another cell mesh they are not read and the constructor's values stay. An
// error can leave the set half changed, and loadFromTable() then drops it.
bool OvResultsEvalSet::parseCells(LuaTable& table, QString& error)
{
    auto* cellMesh = dynamic_cast<OvCellMesh*>(_mesh);
    if (auto* elementMesh = dynamic_cast<const OvElementMesh*>(_mesh)) {
        if (_chooseRuleSet) {
            const QVariant v = table.getField("ruleSet");
            int k = 0;
            // The field counts rule sets from 1, and 0 stands for the default: 2 selects index 1,
            // while 0 or a missing field selects index 0.
            if (v.isValid() && (!toInteger(v, k) || k < 0 || k > elementMesh->numIntegrationRuleSets())) {
                error = QStringLiteral("Invalid rule set for cells data.");
                return false;
            }
            _ruleSet = k > 0 ? k - 1 : 0;
        }
        // Has to follow the choice of the rule set, which decides the largest point number
        // accepted.
        const QVariant at = table.getField("evalAt");
        if (at.isValid()) {
            int k = 0;
            const QString text = at.toString().toLower();
            if (at.type() == QVariant::String && text == QLatin1String("all")) {
                _evalAt = -2;
            } else if (at.type() == QVariant::String && text == QLatin1String("centroid")) {
                _evalAt = -1;
            } else if (toInteger(at, k) && k - 1 >= -2 && k - 1 < elementMesh->maxNumIntPoints(_ruleSet)) {
                // One less than the user's number: 3 becomes point 2, 0 the centroid (-1) and -1
                // all points (-2). The limit is maxNumIntPoints(), not the count of one cell, so
                // the rule's readers still compare the point with each cell's integration rule.
                _evalAt = k - 1;
            } else {
                error = QStringLiteral("Invalid integration point for cells data.");
                return false;
            }
        }
    }
    // A table without any listed entry therefore selects no cells; options combined with
    // whole-mesh coverage need the entry "mesh".
    _allCells = false;
    std::set<int> cells;
    for (int i = 1, n = table.size(); i <= n; ++i) {
        const QVariant entry = table.getIndex(i);
        int k;
        if (entry.type() == QVariant::String) {
            const QString name = entry.toString();
            if (name == QLatin1String("mesh")) {
                _allCells = true;
                _cells.clear();
                return true;
            }
            // Cell groups are searched before boundaries, so a group wins when both have the name.
            // The ids go through the std::set, which drops cells shared by several entries and
            // sorts the lines by cell id.
            const int group = cellMesh->cellGroupIds().indexOf(name);
            if (group >= 0) {
                for (int j = 0; j < cellMesh->numCellsInGroup(group); ++j)
                    cells.insert(cellMesh->cellInGroup(group, j)->id());
            } else if (OvCellBoundary* boundary = cellMesh->cellBoundaryGroups().value(name)) {
                for (int j = 0; j < boundary->numCells(); ++j)
                    cells.insert(boundary->cell(j)->id());
            } else {
                error = QString("Unknown cell group / boundary name ('%1')").arg(name);
                return false;
            }
        } else if (toInteger(entry, k) && k > 0 && k - 1 < cellMesh->numCells()) {
            cells.insert(k - 1);
        } else {
            error = QStringLiteral("Invalid cell index");
            return false;
        }
    }
    try {
        _cells.assign(cells.begin(), cells.end());
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Unable to allocate memory for the cell set.");
        return false;
    }
    return true;
}

// Reads each point from a sub-table with as many coordinates as the mesh has; further entries are
// not read, and a value that does not convert to a number counts as 0. Unlike nodes and cells,
// points keep the table's order and its duplicates.
bool OvResultsEvalSet::parsePoints(LuaTable& table, QString& error)
{
    try {
        for (int i = 1, n = table.size(); i <= n; ++i) {
            const QVariant entry = table.getIndex(i);
            if (!isTable(entry)) {
                error = QString("Invalid entry. Expecting a sub-table at index %1.").arg(i);
                return false;
            }
            LuaTable point = entry.value<LuaTable>();
            arma::Col<double> x(size_t(_coordDim), arma::fill::zeros);
            for (int j = 0; j < _coordDim; ++j)
                x[j] = point.getIndex(j + 1).toDouble();
            _points.push_back(std::move(x));
        }
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Unable to allocate memory for extra points data.");
        return false;
    }
    _numPoints = int(_points.size());
    return true;
}

// Counts selected cells, not lines: with all integration points chosen, one cell can give several
// lines. Whole-mesh coverage of a mesh without cells gives 0.
int OvResultsEvalSet::numCells() const
{
    if (!_allCells)
        return int(_cells.size());
    const auto* cellMesh = dynamic_cast<const OvCellMesh*>(_mesh);
    return cellMesh ? cellMesh->numCells() : 0;
}

// Must not use _nodeLines or _cellLines: they are set later, in prepare(), and an argument of that
// call depends on this answer.
bool OvResultsEvalSet::hasIpBasedLines() const
{
    return dynamic_cast<const OvElementMesh*>(_mesh) && _evalAt != -1 && numCells() > 0;
}

// Both cases need a position inside a cell: user points, and cells evaluated at their centroid.
// Cells at a fixed integration point do not count.
bool OvResultsEvalSet::hasPosBasedLines() const
{
    return _numPoints > 0 || (_evalAt == -1 && dynamic_cast<const OvCellMesh*>(_mesh) && numCells() > 0);
}

// The order matters: block sizes first, since lines are addressed through them, then the index
// limit, then the coordinate accessor that buildPointIndex() uses. With 100 nodes, 20 ghost nodes
// and both kinds affected, a whole-mesh set gets 120 node lines; an explicit list keeps its length
// whatever is affected.
bool OvResultsEvalSet::prepare(const OvSpatialIndex* spatialIndex, bool naturalCoordinates,
                               OvAffectedNodes affected, const QString& ruleName,
                               const OvLogCategory& logger)
{
    _affected = affected;
    if (!_allNodes)
        _nodeLines = int(_nodes.size());
    else
        _nodeLines = (affected != OV_AFFECTED_GHOST ? _mesh->numNodes() : 0) +
                     (affected != OV_AFFECTED_GEOMETRY ? _mesh->numGhostNodes() : 0);
    QString error;
    if (_evalAt == -2) {
        if (!buildIpIndex(error)) {
            OV_LOG(logger, ErrorLevel, QString("Error building IP index for %1: %2").arg(ruleName, error));
            return false;
        }
    } else {
        // With the centroid or one fixed point a cell gives exactly one line, so no
        // integration-point index is needed.
        _cellLines = dynamic_cast<const OvCellMesh*>(_mesh) ? numCells() : 0;
    }
    // The largest index a line word has to hold.
    qint64 largest = _allNodes ? qMax(_mesh->numNodes(), _mesh->numGhostNodes()) - 1 : -1;
    // The flag in bit 31 would make the index negative, and the limit concerns the bare index. For
    // whole-mesh coverage _nodes is empty and the value above stands.
    for (int node : _nodes)
        largest = qMax<qint64>(largest, OvMesh::clearGhostFlag(node));
    largest = qMax<qint64>(largest, numCells() - 1);
    if (largest > maxLineIndex) {
        OV_LOG(logger, ErrorLevel,
               QString("Error building evaluation set for %1: index %2 is above 536870911.")
                   .arg(ruleName)
                   .arg(largest));
        return false;
    }
    // cellPos() computes centroids from the node coordinates, and buildPointIndex() the natural
    // coordinates of user points; other sets do without the accessor.
    if (_evalAt == -1 || (naturalCoordinates && _numPoints > 0))
        _coordAccessor.reset(_mesh->nodeCoordAccessor(Unit(), logger));
    if (!buildPointIndex(spatialIndex, naturalCoordinates, error)) {
        OV_LOG(logger, ErrorLevel, QString("Error building Point index for %1: %2").arg(ruleName, error));
        return false;
    }
    return true;
}

// The number of points can differ from cell to cell, so a line cannot simply be divided into cell
// and point; the index does that mapping. Without elements or selected cells the block stays at
// zero lines, which counts as success.
bool OvResultsEvalSet::buildIpIndex(QString& error)
{
    _cellLines = 0;
    const auto* elementMesh = dynamic_cast<const OvElementMesh*>(_mesh);
    if (!elementMesh || numCells() == 0)
        return true;
    _gaussIndex.reset(new OvFixedMeshSetGaussIndex(elementMesh, _allCells ? nullptr : _cells.data(),
                                                   numCells(), _ruleSet));
    if (!_gaussIndex->init()) {
        error = QStringLiteral("Error allocating memory for the IP index");
        return false;
    }
    _cellLines = _gaussIndex->numPoints();
    return true;
}

// Fails at the first point for which no cell is found, so after success _pointCells holds a cell
// id for each point. Natural coordinates are stored just when asked for, and cellPos() may request
// them for a point only then. A set without points needs no spatial index.
bool OvResultsEvalSet::buildPointIndex(const OvSpatialIndex* index, bool natural, QString& error)
{
    if (_numPoints == 0)
        return true;
    if (!index || !index->hasCapability(QStringLiteral("containingCell"))) {
        error = QStringLiteral("Invalid spatial index to locate the cells containing given point coordinates.");
        return false;
    }
    try {
        _pointCells.assign(size_t(_numPoints), -1);
        if (natural)
            _naturalPoints.assign(size_t(_numPoints), arma::Col<double>());
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Error allocating memory for storing point coordinate cells / natural coordinates.");
        return false;
    }
    for (int i = 0; i < _numPoints; ++i) {
        const OvCell* cell = index->getContainingCell(_points[size_t(i)]);
        if (!cell) {
            error = QString("Error finding point %1 cell.").arg(pointText(_points[size_t(i)]));
            return false;
        }
        _pointCells[size_t(i)] = cell->id();
        if (!natural)
            continue;
        const auto* element = dynamic_cast<const OvElement*>(cell);
        arma::Mat<double> X;
        bool inside = false;
        if (element && _coordAccessor)
            cell->fillNodeMatrix(_coordAccessor.get(), X, true, OvCellFillMode(0));
        // The tests run from left to right: a cell that is no element, or a missing accessor,
        // stops before shape() is called. A conversion that works but reports the point outside
        // the element counts as a failure too.
        if (!element || !_coordAccessor ||
            !element->shape()->cartesianToNatural(_points[size_t(i)], X, _naturalPoints[size_t(i)], &inside) ||
            !inside) {
            error = QString("Error finding natural coordinates for point %1.").arg(pointText(_points[size_t(i)]));
            return false;
        }
    }
    return true;
}

int OvResultsEvalSet::nodeIndex(int line) const
{
    if (!_allNodes)
        return _nodes[size_t(line)];
    switch (_affected) {
    case OV_AFFECTED_GEOMETRY:
        return line;
    case OV_AFFECTED_GHOST:
        return OvMesh::setGhostFlag(line);
    case OV_AFFECTED_BOTH:
        return line < _mesh->numNodes() ? line : OvMesh::setGhostFlag(line - _mesh->numNodes());
    }
    return -1;
}

int OvResultsEvalSet::cellIpIndex(int line, int* ip, int* ruleSet) const
{
    const int offset = line - _nodeLines;
    if (ruleSet)
        *ruleSet = _ruleSet;
    if (_evalAt == -2) {
        // cellIp() yields a position in the cell selection, not a cell id: for the selected cells
        // 4 and 9, position 1 becomes cell 9 in cellAt().
        const int k = _gaussIndex->cellIp(offset, ip);
        return cellAt(k);
    }
    *ip = _evalAt;
    return cellAt(offset);
}

// The result tells the two cases apart: true for a cell line, where position is left untouched,
// and false for a user point, where it receives the coordinates from the table.
bool OvResultsEvalSet::cellData(int line, int& cell, arma::Col<double>& position) const
{
    if (!isUserPointBased(line)) {
        cell = cellAt(line - _nodeLines);
        return true;
    }
    const size_t p = size_t(line - _nodeLines - _cellLines);
    cell = _pointCells.empty() ? -1 : _pointCells[p];
    position = _points[p];
    return false;
}

// The position is natural or Cartesian as asked, with one exception: for a cell that is no element
// the Cartesian centroid is returned even when natural is set.
int OvResultsEvalSet::cellPos(int line, bool natural, arma::Col<double>& position) const
{
    int cell;
    if (!cellData(line, cell, position)) {
        if (natural)
            position = _naturalPoints[size_t(line - _nodeLines - _cellLines)];
        return cell;
    }
    const auto* cellMesh = dynamic_cast<const OvCellMesh*>(_mesh);
    const OvCell* c = cellMesh->cell(cell);
    const auto* element = dynamic_cast<const OvElement*>(c);
    if (natural && element)
        element->naturalCenter(position);
    else
        c->centroidCartesian(_coordAccessor.get(), position, OvCellGeometryMode(0));
    return cell;
}

QString OvResultsEvalSet::explain(int line) const
{
    if (isNodeBased(line)) {
        const int node = nodeIndex(line);
        return OvMesh::isGhostNode(node) ? QString("Ghost node %1").arg(OvMesh::clearGhostFlag(node) + 1)
                                         : QString("Node %1").arg(node + 1);
    }
    // User points must be sorted out before the test of _evalAt, which belongs to the whole set:
    // with -1 a point line would otherwise be described as a centroid.
    if (isUserPointBased(line)) {
        int cell;
        arma::Col<double> x;
        cellData(line, cell, x);
        return QString("Cell %1 @ %2").arg(cell + 1).arg(pointText(x));
    }
    if (_evalAt == -1)
        return QString("Cell %1 @ centroid").arg(cellAt(line - _nodeLines) + 1);
    int ip;
    const int cell = cellIpIndex(line, &ip);
    return QString("Cell %1 @ ip %2").arg(cell + 1).arg(ip + 1);
}

// Follows the order of tests in explain(), but passes indices from 0 where the text counts from 1.
// The ghost flag is removed, since the line type already tells the kind.
void OvResultsEvalSet::explainToIndex(OvResultTrackedIndexData& index, int line) const
{
    if (isNodeBased(line)) {
        const int node = nodeIndex(line);
        if (OvMesh::isGhostNode(node))
            index.addLine(OvResultTrackedIndexData::GhostNodeLine, OvMesh::clearGhostFlag(node));
        else
            index.addLine(OvResultTrackedIndexData::NodeLine, node);
    } else if (isUserPointBased(line)) {
        int cell;
        arma::Col<double> x;
        cellData(line, cell, x);
        index.addLine(OvResultTrackedIndexData::CellPointLine, cell, x);
    } else if (_evalAt == -1) {
        index.addLine(OvResultTrackedIndexData::CellCentroidLine, cellAt(line - _nodeLines));
    } else {
        int ip;
        const int cell = cellIpIndex(line, &ip);
        index.addLine(OvResultTrackedIndexData::CellIpLine, cell, ip);
    }
}

// The node and cell blocks show up once prepare() has counted them; points show as soon as they
// are parsed, with cell 0 while they are not located.
void OvResultsEvalSet::print(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    if (_nodeLines > 0) {
        QString text;
        if (_allNodes) {
            const QString kind = _mesh->numGhostNodes() > 0 && _affected != OV_AFFECTED_BOTH
                                     ? OvValueInfo::affectedNodesToStr(_affected) + QLatin1Char(' ')
                                     : QString();
            text = QString("all %1mesh nodes (%2)").arg(kind).arg(_nodeLines);
        } else {
            text = QString("%1 user defined nodes: [%2]")
                       .arg(_nodes.size())
                       .arg(listText(int(_nodes.size()), [this](int i) {
                           const int node = _nodes[size_t(i)];
                           // Printed as a user would write them in the nodes table: node index 2
                           // as 3, ghost index 2 as -3.
                           return QString::number(OvMesh::isGhostNode(node) ? -(OvMesh::clearGhostFlag(node) + 1)
                                                                            : node + 1);
                       }));
        }
        logger.log(level, QString("Nodes: %1").arg(text));
    }
    if (_cellLines > 0) {
        const QString at = _evalAt == -1   ? QStringLiteral("the centroid")
                           : _evalAt == -2 ? QString("all ips with rule set %1").arg(_ruleSet + 1)
                                           : QString("ip %1 with rule set %2").arg(_evalAt + 1).arg(_ruleSet + 1);
        const QString evaluated = QStringLiteral("evaluated at ") + at;
        QString text;
        if (_allCells)
            text = QString("all mesh cells (%2) %3").arg(numCells()).arg(evaluated);
        else
            text = QString("%1 user defined cells %2: [%3]")
                       .arg(_cells.size())
                       .arg(evaluated)
                       .arg(listText(int(_cells.size()), [this](int i) { return QString::number(_cells[size_t(i)] + 1); }));
        logger.log(level, QString("Cells: %1").arg(text));
    }
    if (_numPoints > 0) {
        const QString list = listText(
            _numPoints,
            [this](int i) {
                return QString("%1@%2").arg(pointText(_points[size_t(i)])).arg(_pointCells.empty() ? 0 : _pointCells[size_t(i)] + 1);
            },
            10);
        logger.log(level, QString("Points: %1 user defined points: %2").arg(_numPoints).arg(list));
    }
}
