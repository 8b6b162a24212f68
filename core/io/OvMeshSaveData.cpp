/*
 * Works out what a save of one mesh writes before anything is written: the ghost mode fixes the
 * node range, the cell filters fix the cells, and the counts, the node map and the extra nodes
 * follow from them. The setters for node options and cell filter come first, prepare() turns them
 * into counts, and setRuleSets() then uses those counts for the integration points. savedCellType
 * carries the state between them: -2 before any count, -1 for mixed or no cells, otherwise the one
 * type saved. mapCellNodes() translates cell nodes to file numbers through the same map.
 */
#include "io/OvMeshSaveData.h"

#include "geometry/OvIntegrationRule.h"
#include "io/OvFileFormat.h"
#include "io/OvSaveExtraNodes.h"
#include "io/OvSaveNodeMap.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <QDir>

#include <algorithm>

namespace {
// Whether values defined on nodes of kind a suit a ghost save mode.
bool modeAccepts(int mode, int a, const OvMesh* mesh)
{
    // Mode 0 saves mesh nodes, 1 ghost nodes and 2 both, so mode 2 takes geometry-only values just
    // when the mesh has no ghost nodes and nothing would lack a value.
    switch (mode) {
    case 0:
        return a != OV_AFFECTED_GHOST;
    case 1:
        return a != OV_AFFECTED_GEOMETRY;
    case 2:
        return a == OV_AFFECTED_BOTH || (a == OV_AFFECTED_GEOMETRY && mesh->numGhostNodes() == 0);
    default:
        return false;
    }
}
}  // namespace

OvMeshSaveData::OvMeshSaveData(OvMesh* m, const OvFileFormat* f) : mesh(m), format(f) {}

// Defined here because unique_ptr needs the complete OvSaveNodeMap and OvSaveExtraNodes to delete
// them, and the header merely declares both.
OvMeshSaveData::~OvMeshSaveData() = default;

void OvMeshSaveData::setNodeOptions(int mode, bool skipUnused)
{
    ghostSaveMode = mode;
    skipUnusedNodes = skipUnused;
}

void OvMeshSaveData::setCellFilter(bool active, const OvCellGroupSet* groups)
{
    activeOnly = active;
    cellGroups = groups;
}

void OvMeshSaveData::setRuleSets(const QVector<int>& sets)
{
    ruleSets = sets;
    savedNumGaussPoints.clear();
    if (const auto* elementMesh = dynamic_cast<const OvElementMesh*>(mesh))
        computeGaussPointCounts(elementMesh);
}

// Clears results but keeps the options and ruleSets, which lets prepare() recompute the point
// totals after a mesh change.
void OvMeshSaveData::reset()
{
    nodeMap.reset();
    extraNodes.reset();
    savedCellType = -2;
    savedMeshNodes = savedNumCells = savedNumCellNodes = savedNumInvalidCells = maxCellNodes = 0;
    std::fill(cellTypeCounts, cellTypeCounts + OV_NUM_CELL_TYPES, 0);
    savedNumGaussPoints.clear();
}

bool OvMeshSaveData::prepare(const QString& fileName, const OvLogCategory& logger)
{
    const bool wasReset = savedCellType != -2;
    if (wasReset)
        reset();
    if (!modeAccepts(ghostSaveMode, mesh->nodeCoordInfo()->affectedNodes(), mesh)) {
        OV_LOG(logger, ErrorLevel,
               QObject::tr("Error preparing data for saving mesh '%1' to file '%2'.\n"
                           "The requested ghost saving mode is incompatible with the mesh.")
                   .arg(mesh->id(), QDir::toNativeSeparators(fileName)));
        return false;
    }
    const int n = mesh->numNodes();
    const int g = mesh->numGhostNodes();
    savedMeshNodes = ghostSaveMode == 0 ? n : (ghostSaveMode == 1 ? g : n + g);

    auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh);
    // Ghost-only saves that keep unused nodes need no cell pass, so the cell counts stay 0 here.
    if (!cellMesh || (ghostSaveMode == 1 && !skipUnusedNodes)) {
        savedCellType = -1;
        return true;
    }
    const bool extra = countCells(cellMesh);
    if (!ruleSets.isEmpty() && wasReset)
        if (const auto* elementMesh = dynamic_cast<const OvElementMesh*>(mesh))
            computeGaussPointCounts(elementMesh);
    // When every cell is saved the nodes keep their numbers and no map is built.
    if (skipUnusedNodes && savedNumCells != cellMesh->numCells()) {
        nodeMap.reset(new OvSaveNodeMap(mesh, ghostSaveMode));
        if (!nodeMap->build(activeOnly, cellGroups, savedNumInvalidCells ? format : nullptr)) {
            OV_LOG(logger, ErrorLevel,
                   QObject::tr("Error preparing node renumbering data for saving mesh '%1' to file '%2'.")
                       .arg(mesh->id(), QDir::toNativeSeparators(fileName)));
            return false;
        }
    }
    // Comes after the node map because numSavedNodes() reads it.
    if (extra && ghostSaveMode != 1)
        extraNodes.reset(new OvSaveExtraNodes(format, cellMesh, activeOnly, cellGroups, numSavedNodes()));
    return true;
}

void OvMeshSaveData::countType(OvCellType t, int n, bool* extra)
{
    const int support = format->cellTypeSupport(t);
    if (support == 0) {
        savedNumInvalidCells += n;
        return;
    }
    // The order's length includes the positions of extra nodes, so savedNumCellNodes counts file
    // positions. Ten cells of length 3 and five of length 4 give 15 cells, 50 positions and a
    // maximum of 4.
    const int len = format->cellNodeOrder(t).size();
    savedNumCells += n;
    cellTypeCounts[t] += n;
    savedNumCellNodes += n * len;
    maxCellNodes = std::max(maxCellNodes, len);
    if (support == 2)
        *extra = true;
    // Once two types have met, -1 differs from every real type and sticks.
    if (savedCellType == -2)
        savedCellType = t;
    else if (savedCellType != t)
        savedCellType = -1;
}

bool OvMeshSaveData::countCells(const OvCellMesh* cellMesh)
{
    bool extra = false;
    const int* counts = activeOnly ? cellMesh->numActiveCellTypes() : cellMesh->numCellTypes();
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
        if (counts[t] > 0)
            countType(OvCellType(t), counts[t], &extra);
    if (cellGroups) {
        // The mesh totals above serve for a group set only if all mesh cells share one supported
        // type without extra nodes and inactive cells count too; then the group's size is enough.
        // Otherwise the totals are dropped and the selected cells counted one by one.
        if (activeOnly || savedCellType < 0 || savedNumInvalidCells != 0 || extra) {
            savedNumCells = savedNumCellNodes = savedNumInvalidCells = maxCellNodes = 0;
            std::fill(cellTypeCounts, cellTypeCounts + OV_NUM_CELL_TYPES, 0);
            extra = false;
            savedCellType = -2;
            forEachSelectedCell(cellMesh, activeOnly, cellGroups,
                                [&](const OvCell* cell) { countType(cell->type(), 1, &extra); });
        } else {
            const OvCellType t = OvCellType(savedCellType);
            savedNumCells = cellGroups->numCells();
            cellTypeCounts[t] = savedNumCells;
            savedNumCellNodes = format->cellNodeOrder(t).size() * savedNumCells;
        }
    }
    if (savedCellType == -2)
        savedCellType = -1;
    return extra;
}

void OvMeshSaveData::computeGaussPointCounts(const OvElementMesh* elementMesh)
{
    // A type without a rule in the set adds 0 points.
    auto points = [&](int t, int r) {
        const OvIntegrationRule* rule = elementMesh->elementIntegrationRule(OvCellType(t), r);
        return rule ? rule->numPoints() : 0;
    };
    // One total per rule set, in the order of ruleSets: ten cells with 1 point and five with 4
    // give 30.
    for (int r : ruleSets) {
        int total = 0;
        if (savedCellType < 0) {
            for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
                if (cellTypeCounts[t] != 0)
                    total += points(t, r) * cellTypeCounts[t];
        } else {
            total = points(savedCellType, r) * savedNumCells;
        }
        savedNumGaussPoints.append(total);
    }
}

bool OvMeshSaveData::isCompatible(const OvValueAccessor* accessor) const
{
    return modeAccepts(ghostSaveMode, accessor->info()->affectedNodes(), mesh);
}

void OvMeshSaveData::nodeRange(const OvValueAccessor* accessor, int* count, int* first) const
{
    *count = savedMeshNodes;
    *first = 0;
    // Values for both kinds hold the mesh nodes first, so a ghost-only save starts behind them;
    // ghost-only values start at 0. A null accessor is treated as both kinds.
    if (ghostSaveMode == 1 && (!accessor || accessor->info()->affectedNodes() == OV_AFFECTED_BOTH))
        *first = mesh->numNodes();
}

void OvMeshSaveData::mapCellNodes(int* out, const OvCell* cell, const QVector<int>& order) const
{
    const int* table = nodeMap ? nodeMap->map.get() : nullptr;
    for (int k = 0; k < order.size(); ++k) {
        const int e = order[k];
        if (e < 0) {
            // Uses up one number per extra position, so mapping a cell twice gives its extra nodes
            // new numbers the second time.
            out[k] = extraNodes ? extraNodes->nextIndex++ : -1;
            continue;
        }
        int node = cell->nodeIndex(e);
        if (nodeMap) {
            if (OvMesh::isGhostNode(node)) {
                const int g = OvMesh::clearGhostFlag(node);
                // In mode 2 ghosts follow the mesh nodes: with 100 mesh nodes, ghost 3 becomes 103
                // before the map is applied.
                node = ghostSaveMode == 2 ? g + mesh->numNodes() : g;
            }
            if (table)
                node = table[node];
        }
        out[k] = node;
    }
}

int OvMeshSaveData::numSavedNodes() const
{
    return nodeMap ? nodeMap->numSavedNodes : savedMeshNodes;
}

int OvMeshSaveData::numExtraNodes() const
{
    return extraNodes ? extraNodes->pairs.size() : 0;
}

void OvMeshSaveData::forEachSavedCell(const std::function<void(const OvCell*)>& f) const
{
    const auto* cellMesh = dynamic_cast<const OvCellMesh*>(mesh);
    if (!cellMesh)
        return;
    forEachSelectedCell(cellMesh, activeOnly, cellGroups, [&](const OvCell* cell) {
        if (format->cellTypeSupport(cell->type()) != 0)
            f(cell);
    });
}

void OvMeshSaveData::forEachSelectedCell(const OvCellMesh* cellMesh, bool active, const OvCellGroupSet* groups,
                                         const std::function<void(const OvCell*)>& f)
{
    const int n = groups ? groups->numCells() : cellMesh->numCells();
    for (int i = 0; i < n; ++i) {
        const OvCell* cell = groups ? groups->cell(i) : cellMesh->cell(i);
        if (!active || cell->isActive())
            f(cell);
    }
}
