#include "model/OvMeshGaussIndex.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"


namespace {

// Every new cell has the same count; a rule without points still adds cells.
std::function<int(int)> everyCell(int points)
{
    return [points](int) { return points; };
}

}  // namespace

OvMeshGaussIndex::OvMeshGaussIndex(const OvElementMesh* mesh, int ruleSet) : _mesh(mesh), _ruleSet(ruleSet) {}

int OvMeshGaussIndex::rulePoints(int type) const
{
    return _mesh->elementIntegrationRule(OvCellType(type), _ruleSet)->numPoints();
}

// Appends mesh cells first .. first + count - 1, with one rule lookup per
// run of equal types.
bool OvMeshGaussIndex::addMeshCells(int first, int count)
{
    if (count <= 0)
        return true;
    const OvCellType firstType = _mesh->cell(first)->type();
    bool single = true;
    for (int k = 1; k < count && single; ++k)
        single = _mesh->cell(first + k)->type() == firstType;
    if (single) {
        const int points = rulePoints(firstType);
        return addCells(count, points, everyCell(points));
    }
    int lastType = -1, points = 0;
    return addCells(count, 0, [&](int k) {
        const int type = _mesh->cell(first + k)->type();
        if (type != lastType) {
            points = rulePoints(type);
            lastType = type;
        }
        return points;
    });
}

bool OvMeshGaussIndex::init()
{
    clear();
    const int n = _mesh->numCells();
    if (n == 0)
        return true;
    // The type counts settle the uniform case without visiting the cells.
    if (const int* counts = _mesh->numCellTypes()) {
        int type = -1, used = 0;
        for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
            if (counts[t]) {
                type = t;
                ++used;
            }
        const int points = used == 1 ? rulePoints(type) : 0;
        if (points > 0)
            return addCells(n, points, everyCell(points));
    }
    return addMeshCells(0, n);
}

bool OvMeshGaussIndex::addValues(int firstNewCell)
{
    // The index ends where the mesh's new cells begin; counting from its own
    // end keeps it in step even when told otherwise.
    Q_UNUSED(firstNewCell);
    return addMeshCells(numCells(), _mesh->numCells() - numCells());
}

bool OvMeshGaussIndex::addValues(const int* typeCounts)
{
    int count = 0, used = 0, type = -1;
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
        if (typeCounts[t] > 0) {
            count += typeCounts[t];
            type = t;
            ++used;
        }
    if (count == 0)
        return true;
    if (used == 1) {
        const int points = rulePoints(type);
        return addCells(count, points, everyCell(points));
    }
    // New cell k in type order; addCells walks k from 0 upwards, once per pass.
    int t = -1, left = 0, points = 0;
    return addCells(count, 0, [&](int k) {
        if (k == 0) {
            t = -1;
            left = 0;
        }
        while (left == 0) {
            ++t;
            left = typeCounts[t] > 0 ? typeCounts[t] : 0;
            if (left)
                points = rulePoints(t);
        }
        --left;
        return points;
    });
}
