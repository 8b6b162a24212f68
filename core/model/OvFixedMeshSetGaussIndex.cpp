/*
 * Builds the index for listed cells, or for the whole mesh, with few rule lookups. init first
 * measures the leading run of equal cell types; if it covers the list, one count serves all cells,
 * otherwise a callback supplies the count per cell.
 */
#include "model/OvFixedMeshSetGaussIndex.h"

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

// The cell count is fixed here, even for a null list, and the list is read again by init, so it
// must stay valid until then.
OvFixedMeshSetGaussIndex::OvFixedMeshSetGaussIndex(const OvElementMesh* mesh, const int* cells, int numCells,
                                                   int ruleSet)
    : _mesh(mesh), _cells(cells), _count(cells ? numCells : mesh->numCells()), _ruleSet(ruleSet)
{
}

bool OvFixedMeshSetGaussIndex::init()
{
    clear();
    if (_count <= 0)
        return true;
    auto typeOf = [this](int k) { return _mesh->cell(_cells ? _cells[k] : k)->type(); };
    auto points = [this](OvCellType type) { return _mesh->elementIntegrationRule(type, _ruleSet)->numPoints(); };
    const OvCellType firstType = typeOf(0);
    int prefix = 1;
    while (prefix < _count && typeOf(prefix) == firstType)
        ++prefix;
    const int firstPoints = points(firstType);
    if (prefix == _count)
        return addCells(_count, firstPoints, everyCell(firstPoints));
    OvCellType lastType = firstType;
    int lastPoints = firstPoints;
    // lastType and lastPoints change together, so the result does not depend on the order of k.
    // For types A A B B A the prefix is 2, and rules are looked up for the first A, the first B
    // and the last A.
    return addCells(_count, 0, [&](int k) {
        if (k < prefix)
            return firstPoints;
        const OvCellType type = typeOf(k);
        if (type != lastType) {
            lastPoints = points(type);
            lastType = type;
        }
        return lastPoints;
    });
}
