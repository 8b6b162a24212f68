/*
 * Builds the index by merging two ascending sequences: the mesh's cell numbers, walked by
 * setCells, and the ids of the set's cells. A cell that is not next in the id list is reported as
 * outside the filter.
 */
#include "model/OvFilteredCellSetGaussIndex.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"

#include <algorithm>
#include <new>
#include <vector>

OvFilteredCellSetGaussIndex::OvFilteredCellSetGaussIndex(const OvCellGroupSet* set, bool activeOnly, int ruleSet)
    : _set(set), _activeOnly(activeOnly), _ruleSet(ruleSet)
{
}

bool OvFilteredCellSetGaussIndex::init()
{
    const auto* mesh = qobject_cast<const OvElementMesh*>(_set->mesh());
    if (!mesh)
        return false;
    const int numSetCells = _set->numCells();
    std::vector<int> included;
    try {
        included.reserve(std::size_t(std::max(numSetCells, 0)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < numSetCells; ++i) {
        const OvCell* c = _set->cell(i);
        if (!_activeOnly || c->isActive())
            included.push_back(c->id());
    }
    // The merge below needs ascending ids: with 5 before 2, cell 2 would be passed over while the
    // cursor waits for 5.
    if (!_set->ordered())
        std::sort(included.begin(), included.end());

    std::size_t next = 0;
    int lastType = -1, points = 0;
    return setCells(mesh->numCells(), [&](int c) {
        if (next == included.size() || included[next] != c)
            return -1;
        // Skips repeated ids, so {2, 2, 5} counts cell 2 once and does not block cell 5.
        while (next < included.size() && included[next] == c)
            ++next;
        const OvCellType type = mesh->cell(c)->type();
        // The rule is looked up again only when the type changes between included cells.
        if (type != lastType) {
            points = mesh->elementIntegrationRule(type, _ruleSet)->numPoints();
            lastType = type;
        }
        return points;
    });
}
