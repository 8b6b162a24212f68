/*
 * Grows cracks through an enriched mesh by one element per tip or front patch. The region pass
 * stores integration points ahead of each active crack end, the criterion pass compares their
 * largest principal value with the cell's "SPMax", and updateGeomEnrich extends the ends whose
 * propagated flag or state was set. These passes share state through the fracture records and the
 * enriched data of the elements, so regions must be stored before the criterion is judged, and the
 * criterion before the geometry is updated. Each geometric pass starts by emptying the lists of
 * cut elements, fills them while the crack advances, and ends with a closing phase that re-splits
 * the listed elements, carries their Gauss values over, settles the enrichment levels and rebuilds
 * the node lists. Most methods return false on an error; a crack that merely stops is reported
 * through a separate flag while the method still returns true.
 */
#include "tools/EfemPos.h"

#include "mesh/EfemGaussAccessor.h"
#include "mesh/EfemMesh.h"

#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMeshTopology.h"
#include "geometry/OvIntegrationRule.h"
#include "model/OvCellAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvGaussValueSet.h"
#include "unit/Unit.h"
#include "shape/OvShape.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Turns the crack records of the elements cut in a 3D pass into front topology: an index list
// [element, linear nodes ...] per record, and front entries that tell whether a node may still
// grow. Runs first in the 3D closing phase, before the elements are re-split. Returns false when
// an element is missing, a record names no existing fracture, or a front or face test fails.
bool EfemPos::updateFractureConnectivity(EfemMesh* mesh, const QList<int>& elements)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    // Records hold ghost references as doubles, while index lists and index pairs hold linear
    // indices; comparisons between the two go through this conversion.
    const auto linear = [mesh](double ref) { return mesh->toLinearGhostIndex(ghostIndex(ref)); };
    for (int e : elements) {
        if (!hasElement(mesh, e))
            return false;
        const EfemEnrichedElementData* data = mesh->enrichedData(mesh->element(e));
        if (!data)
            continue;
        // Taken by value, so the loops below walk the records as they stand here.
        const QList<arma::vec> records = data->cutPoints;
        for (const arma::vec& r : records) {
            // Checked for all records before anything is changed, since the loops below use r[0]
            // as an index without testing it again. An empty record is reported as fracture 0;
            // other numbers are printed one-based.
            if (r.n_elem == 0 || r[0] < 0 || r[0] >= fractures.size()) {
                OV_LOG(*_logger, ErrorLevel,
                       QCoreApplication::translate("EfemTools", "Element %1 names fracture %2, which does not exist.")
                           .arg(e + 1)
                           .arg(r.n_elem ? r[0] + 1 : 0));
                return false;
            }
        }
        // Nodes of the element are no longer on the front of the neighbours
        // that this pass does not revisit.
        for (const arma::vec& r : records)
            for (arma::uword l = 1; l < r.n_elem; ++l)
                for (int n : mesh->elementNeighbours(e)) {
                    // Neighbours cut in the same pass are left alone here because they get their
                    // own turn in the outer loop.
                    if (elements.contains(n) || n < 0 || n >= mesh->numCells())
                        continue;
                    EfemEnrichedElementData* other = mesh->enrichedData(mesh->element(n));
                    // The counter moves on only when nothing was removed: a removal shifts the
                    // next pair into place i, and stepping past it would leave that pair untested.
                    for (int i = 0; other && i < other->numIndexPairs();)
                        if (other->indexPair(i).first == linear(r[l]))
                            other->removeIndexPair(i);
                        else
                            ++i;
                }
        for (const arma::vec& r : records) {
            EfemFracture* fracture = fractures[int(r[0])];
            // The element comes first and its nodes follow, which is why the loops over index
            // lists start at 1.
            QList<int> list = {e};
            for (arma::uword l = 1; l < r.n_elem; ++l)
                list.append(linear(r[l]));
            fracture->appendIndexLists({list});
            // A node in four crack paths lies inside the fracture surface.
            for (int m = 1; m < list.size(); ++m) {
                // Counts crack paths, not occurrences: the flag "in" ends the inner loop at the
                // first hit, so a path adds at most one.
                int count = 0;
                for (const arma::vec& c : fracture->crackPaths) {
                    bool in = false;
                    for (arma::uword j = 1; j < c.n_elem && !in; ++j)
                        in = linear(c[j]) == list[m];
                    count += in ? 1 : 0;
                }
                if (count != 4)
                    continue;
                bool found = false;
                for (int i = 0; i < fracture->elementPairs.size(); ++i)
                    if (fracture->elementPairs[i].first == list[m]) {
                        // False as the second value takes the node off the front: regionsToCheck3D
                        // passes it over and checkPropagation3D records it as not propagating.
                        fracture->setElementPair(i, {list[m], false});
                        found = true;
                    }
                if (!found)
                    fracture->appendElementPair({list[m], false});
            }
        }
        // Runs once the lists of all the element's records are stored, so the node tests see the
        // complete set and not the part built so far.
        for (const arma::vec& r : records)
            for (const QList<int>& list : fractures[int(r[0])]->indexLists)
                for (int i = 1; list.size() >= 2 && list[0] == e && i < list.size(); ++i)
                    if (!testFrontNode(mesh, int(r[0]), e, list[i]))
                        return false;
        if (records.isEmpty())
            continue;
        // The face test is made for the lists of this element in the fracture of its last record.
        for (const QList<int>& list : fractures[int(records.last()[0])]->indexLists)
            if (!list.isEmpty() && list[0] == e && !testCrackFaces(mesh, list))
                return false;
    }
    return true;
}

namespace {

// Working entry for a fracture that cut elements in the pass: the enrichment level it sits on, and
// whether that level was raised and must be written back to its older elements.
struct Level {
    int fracture;
    int level;
    bool changed;
};

// Whether a record of another fracture sits at the level; records of the
// fracture itself are its own, never a conflict.
bool clashes(const arma::mat& record, int fracture, int level)
{
    // A record is [fracture, level]. Against fracture 0 at level 1, the record [2, 1] clashes,
    // while [0, 1] and [2, 2] do not; a record with fewer than two entries counts as no conflict.
    return record.n_elem >= 2 && int(record[1]) == level && int(record[0]) != fracture;
}

// Looks for a clash in the matrices stored per key. With firstHalf set, the leading half of each
// list is searched, rounded down: of five matrices the first two.
bool clashesInKeyed(const EfemEnrichedElementData* data, int fracture, int level, bool firstHalf)
{
    for (const EfemEnrichedElementData::KeyedMatrices& entry : data->keyedMatrixList) {
        const int n = firstHalf ? int(entry.matrices.size() * 0.5) : entry.matrices.size();
        for (int i = 0; i < n; ++i)
            if (clashes(entry.matrices[i], fracture, level))
                return true;
    }
    return false;
}

// Looks for a clash among the element's own records, leaving out the one at index skip; -1 leaves
// out none. The search length is the smaller of the stored cut count and the list size, because an
// element cut in this pass has its cut counted before its level record is appended.
bool clashesInRecords(const EfemEnrichedElementData* data, int fracture, int level, int skip)
{
    int count = 0;
    data->cutPointCount(count, 0);
    count = std::min(count, int(data->elementMatrices.size()));
    for (int l = 0; l < count; ++l)
        if (l != skip && clashes(data->elementMatrices[l], fracture, level))
            return true;
    return false;
}

// The place of the fracture's first cut point in the element, -1 when it has none. Callers use it
// as an index into elementMatrices, so cut points and level records must keep the same order.
int firstCutOf(const EfemEnrichedElementData* data, int fracture)
{
    for (int i = 0; i < data->cutPoints.size(); ++i)
        if (int(data->cutPoints[i][0]) == fracture)
            return i;
    return -1;
}

}  // namespace

// Gives each fracture that cut elements in this pass a level that differs from those of other
// fractures it meets. The level starts from the one the fracture already has, is raised by one
// until no conflict is left, is written back to the older elements when it changed, and is then
// recorded in the new elements. The cut point counts must be up to date before this runs.
bool EfemPos::updateEnrichedDofStateVars(EfemMesh* mesh)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    // Read before any level is raised, since the levels to register at the end start one above it.
    const int existing = existingLevels(mesh);
    // Crossings (fracture, new element) and one level entry per crossing fracture.
    QList<QPair<int, int>> crossings;
    // A fracture without an older recorded level starts at 1.
    QList<Level> table;
    QSet<int> crossed;
    for (int f = 0; f < fractures.size(); ++f) {
        const QList<int> cut = fractures[f]->cutElementList();
        for (int e : cut) {
            crossings.append(qMakePair(f, e));
            crossed.insert(e);
        }
        if (!cut.isEmpty())
            table.append({f, 1, false});
    }
    if (crossings.isEmpty())
        return true;
    const auto dataOf = [&](int e) -> EfemEnrichedElementData* {
        return e >= 0 && e < mesh->numCells() ? mesh->enrichedData(mesh->element(e)) : nullptr;
    };
    // The elements of a fracture's paths that no fracture cut in this pass. Those that were cut
    // are left out because they receive a fresh record at the end.
    const auto oldPaths = [&](int f) {
        QList<int> elements;
        for (const arma::vec& path : fractures[f]->crackPaths)
            if (!crossed.contains(int(path[0])))
                elements.append(int(path[0]));
        return elements;
    };
    // The level a fracture already has, from its first older element that records it.
    for (Level& t : table) {
        bool found = false;
        for (int e : oldPaths(t.fracture)) {
            const EfemEnrichedElementData* data = dataOf(e);
            if (!data)
                continue;
            int count = 0;
            data->cutPointCount(count, 0);
            for (int l = 0; l < std::min(count, int(data->elementMatrices.size())) && !found; ++l)
                if (int(data->elementMatrices[l][0]) == t.fracture) {
                    // Keeps the level from earlier passes, so that a growing fracture stays on one
                    // level unless a conflict forces it up.
                    t.level = int(data->elementMatrices[l][1]);
                    found = true;
                }
            if (found)
                break;
        }
    }
    // Finds the entry of a fracture. It yields a valid index for the crossings, since the first
    // loop adds an entry for every fracture whose cut list is not empty.
    const auto entryOf = [&](int f) {
        int d = -1;
        for (int k = 0; k < table.size(); ++k)
            if (table[k].fracture == f)
                d = k;
        return d;
    };
    const auto listed = [&](int e) {
        for (const EfemFracture* fracture : fractures)
            if (fracture->cutElements.contains(e))
                return true;
        return false;
    };
    int required = 0;
    for (const QPair<int, int>& x : crossings) {
        const int f = x.first, e = x.second;
        // A reference into the table, so a raise made for one crossing holds for the fracture's
        // later crossings too. The table does not grow from here on, which keeps the reference
        // valid.
        Level& t = table[entryOf(f)];
        const auto raise = [&t] {
            ++t.level;
            t.changed = true;
        };
        const EfemEnrichedElementData* own = dataOf(e);
        QList<QPair<const OvCell*, int>> neighbours;
        // Filled in 2D alone; in 3D the list stays empty and the neighbour loop below does
        // nothing.
        if (_dimension == 2 && e >= 0 && e < mesh->numCells() &&
            !nodeNeighbours(mesh, mesh->element(e), true, neighbours))
            return false;
        // Every raise is followed by a full pass: the pass ends without conflict.
        bool conflict = true;
        while (conflict) {
            conflict = false;
            // With a single cut the element holds no other fracture's record to compare with, so
            // the test starts at two.
            if (own && own->cutPoints.size() > 1 && clashesInRecords(own, f, t.level, firstCutOf(own, f)))
                conflict = true;
            else if (own && clashesInKeyed(own, f, t.level, true))
                conflict = true;
            for (int i = 0; i < neighbours.size() && !conflict; ++i) {
                const EfemEnrichedElementData* n = mesh->enrichedData(static_cast<const EfemElement*>(neighbours[i].first));
                if (!n || n->elementCutPositions.isEmpty())
                    continue;
                const int skip = firstCutOf(n, f);
                int count = 0;
                n->cutPointCount(count, 0);
                for (int l = 0; l < std::min(count, int(n->elementMatrices.size())) && !conflict; ++l) {
                    if (l == skip || !clashes(n->elementMatrices[l], f, t.level))
                        continue;
                    conflict = true;
                    // The neighbour's fracture must enrich it anew.
                    const int id = neighbours[i].first->id();
                    const int other = int(n->elementMatrices[l][0]);
                    // The crossings were gathered at the top, so an element added here gets no new
                    // level record in this call. It enters cutElements, which reenrichCutElements
                    // reads afterwards to rebuild the element's node lists.
                    if (!listed(id) && other >= 0 && other < fractures.size())
                        fractures[other]->appendCutElements({id});
                }
                if (!conflict && clashesInKeyed(n, f, t.level, false))
                    conflict = true;
            }
            // The older elements are searched only when this round has found no conflict yet;
            // otherwise the level is raised at once and the whole round starts again.
            for (int old : conflict ? QList<int>() : oldPaths(f)) {
                const EfemEnrichedElementData* data = dataOf(old);
                if (data && (clashesInRecords(data, f, t.level, -1) || clashesInKeyed(data, f, t.level, false))) {
                    conflict = true;
                    break;
                }
            }
            if (conflict)
                raise();
        }
        if (t.level > existing)
            required = t.level;
    }
    // A raised level has to reach the older elements as well, or one fracture would sit on two
    // levels along its length. The fracture is also marked as changed.
    for (const Level& t : table) {
        if (!t.changed)
            continue;
        fractures[t.fracture]->geometryChanged = true;
        for (int e : oldPaths(t.fracture)) {
            EfemEnrichedElementData* data = dataOf(e);
            for (int l = 0; data && l < data->elementMatrices.size(); ++l)
                if (int(data->elementMatrices[l][0]) == t.fracture)
                    data->setElementMatrix(arma::vec{double(t.fracture), double(t.level)}, l);
        }
    }
    // Runs after the loop over all crossings, because a later crossing may still raise the level
    // of a fracture seen earlier.
    for (const QPair<int, int>& x : crossings) {
        if (x.second < 0 || x.second >= mesh->numCells())
            continue;
        EfemElement* element = mesh->element(x.second);
        mesh->createEnrichedData(element);
        mesh->enrichedData(element)->appendElementMatrix(
            arma::vec{double(x.first), double(table[entryOf(x.first)].level)});
    }
    return registerLevels(mesh, existing + 1, required, physicsType());
}

namespace {

QString tr(const char* text) { return QCoreApplication::translate("EfemPos", text); }

// A fracture a script added after the pre-processing has no path yet.
bool hasPath(const EfemFracture* f) { return !f->elemCutPositions.isEmpty() && !f->crackPaths.isEmpty(); }

}  // namespace

// One switch for criterion, average and opening tests: strain under MaxPe, stress under the other
// criteria. Reading through it keeps these steps on the same quantity.
EfemGaussAccessor* EfemPos::selectedAccessor() const
{
    return _options.propagationCriterion == EfemSolverOptions::MaxPe ? _emAccessor : _stressAccessor;
}

// The selected stress or strain at point k of the cell, four components in 2D and six in 3D,
// copied into a vector of its own. The cell's threshold is fetched when the caller passes a place
// for it; null skips that.
arma::vec EfemPos::pointValue(const OvCell* cell, int k, const arma::vec& nat, double* threshold) const
{
    if (threshold)
        *threshold = _spMaxAccessor->scalarValueAt(cell, &nat, k);
    const double* v = selectedAccessor()->valueAt(cell, k, &nat);
    return arma::vec(v, arma::uword(2 * _dimension));
}

namespace {

// The mesh of a step, with a message when it is not an enriched one.
EfemMesh* enriched(OvMesh* mesh, const OvLogCategory& logger)
{
    // A null mesh also yields null from the cast and is reported in the same way.
    EfemMesh* m = dynamic_cast<EfemMesh*>(mesh);
    if (!m)
        OV_LOG(logger, ErrorLevel, tr("The fracture post-processing needs an enriched mesh."));
    return m;
}

}  // namespace

// ---- Tips

bool EfemPos::checkFractureTips(OvMesh* meshArg)
{
    // The two tip flags belong to 2D paths; a 3D front is judged node by node through
    // elementPairs.
    if (_dimension == 3)
        return true;
    EfemMesh* mesh = enriched(meshArg, *_logger);
    if (!mesh)
        return false;
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    for (int i = 0; i < fractures.size(); ++i) {
        EfemFracture* f = fractures[i];
        if (!hasPath(f))
            continue;
        // Asked for only when a tip is to be judged.
        if (!mesh->topology(true)) {
            OV_LOG(*_logger, ErrorLevel, tr("The enriched mesh has no topology."));
            return false;
        }
        // The start tip is the first position record with its code at index 1, the end tip the
        // last record with its code at index 2. With a single record both tips share it and differ
        // in the code alone.
        for (const bool endTip : {false, true}) {
            const arma::vec& U = endTip ? f->elemCutPositions.last() : f->elemCutPositions.first();
            if (U.n_elem < 3 || !hasElement(mesh, U[0]))
                return false;
            const EfemElement* cell = mesh->element(int(U[0]));
            // Codes as locatePathPoint gives them: 1 to the number of edges for a point on that
            // edge, -(v + 1) for vertex v, 100 for a point inside. So -1 is vertex 0, and 3 is the
            // edge with index 2.
            const int code = int(endTip ? U[2] : U[1]);
            // Judged by the flag of this fracture's last segment in the tip
            // element: another fracture's piece may come after it.
            bool open = false;
            if (const EfemEnrichedElementData* data = mesh->enrichedData(cell))
                for (int k = data->fractureSegments.size() - 1; k >= 0; --k)
                    if (int(data->fractureSegments[k][0]) == i) {
                        data->flag(open, k);
                        break;
                    }
            const OvCellGeometry g = cell->geometry();
            // Without enriched data, or without a segment of this fracture in the element, open
            // has stayed false and the tip is withdrawn.
            bool withdrawn = !open;
            if (code >= 1 && code <= g.numEdges()) {
                // The code counts edges from 1 and the cell from 0. An edge without a neighbour
                // lies on the mesh boundary, where the crack has nothing to enter.
                withdrawn = withdrawn || !cell->adjacentCell(code - 1, nullptr);
            } else if (code < 0 && -code - 1 < cell->numNodes()) {
                // A vertex tip on the boundary: an edge at that vertex has no neighbour.
                for (int e = 0; e < g.numEdges(); ++e)
                    if ((g.edgeNode(e, 0) == -code - 1 || g.edgeNode(e, 1) == -code - 1) &&
                        !cell->adjacentCell(e, nullptr))
                        withdrawn = true;
            } else if (code != 100) {
                // Whatever is neither an edge, a vertex nor an interior point, such as the code 0
                // of an unlocated point, cannot be advanced.
                withdrawn = true;
            }
            if (withdrawn) {
                (endTip ? f->endTipActive : f->startTipActive) = false;
                (endTip ? f->endTipPropagated : f->startTipPropagated) = false;
            }
        }
    }
    return true;
}

// ---- Regions

bool EfemPos::setRegionsToCheck(OvMesh* meshArg)
{
    EfemMesh* mesh = enriched(meshArg, *_logger);
    if (!mesh)
        return false;
    if (_dimension == 3)
        return _options.evaluationZone == EfemSolverOptions::Tip ? setRegionsToCheckTip3D(mesh)
                                                                 : setRegionsToCheck3D(mesh);
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    for (int i = 0; i < fractures.size(); ++i) {
        EfemFracture* f = fractures[i];
        QList<arma::mat> endTip, startTip;
        if (hasPath(f)) {
            // Chooses between two ways of collecting tip points: a search by radius around the
            // tip, or a square laid ahead of it.
            const bool ok = _options.evaluationZone == EfemSolverOptions::NonLocalCircle
                                ? setTipRegionsByRadius2D(mesh, f, endTip, startTip)
                                : setTipRegions2D(mesh, f, endTip, startTip, i);
            if (!ok)
                return false;
        }
        // Emptied for fractures without a path too, so no regions of an earlier step are left for
        // the criterion.
        f->startMatrices.clear();
        f->endMatrices.clear();
        // The names are exchanged on purpose throughout: startMatrices holds the regions of the
        // end tip and endMatrices those of the start tip. checkTipPropagation and averageTipStress
        // read them with the same exchange, so a change on one side needs the other.
        f->appendStartMatrices(endTip);
        f->appendEndMatrices(startTip);
    }
    return true;
}

// Builds the regions of the active tips: a square ahead of the tip, checked against the fractures,
// then turned into lists of integration points. An inactive tip leaves its list empty, which the
// criterion reads as no growth.
bool EfemPos::setTipRegions2D(EfemMesh* mesh, EfemFracture* fracture, QList<arma::mat>& endTip,
                              QList<arma::mat>& startTip, int fractureIndex)
{
    for (const bool end : {true, false}) {
        if (!(end ? fracture->endTipActive : fracture->startTipActive))
            continue;
        // A copy, since the start tip's ends are exchanged below and the stored path must keep its
        // direction.
        arma::vec path = end ? fracture->crackPaths.last() : fracture->crackPaths.first();
        if (path.n_elem < 3)
            return false;
        // The path runs towards the tip.
        if (!end)
            std::swap(path[1], path[2]);
        arma::mat region;
        if (!tipRegion2D(mesh, path, region) || !checkRegionAgainstFractures(mesh, path, region, fractureIndex) ||
            !collectZonePoints(mesh, region, end ? endTip : startTip, path))
            return false;
    }
    return true;
}

// The radius variant of the tip regions. It too hands on a path that runs towards the tip, so the
// start path is reversed on a copy.
bool EfemPos::setTipRegionsByRadius2D(EfemMesh* mesh, EfemFracture* fracture, QList<arma::mat>& endTip,
                                      QList<arma::mat>& startTip)
{
    if (fracture->endTipActive && !collectTipRegionElements(mesh, fracture->crackPaths.last(), endTip))
        return false;
    if (fracture->startTipActive) {
        arma::vec path = fracture->crackPaths.first();
        std::swap(path[1], path[2]);
        if (!collectTipRegionElements(mesh, path, startTip))
            return false;
    }
    return true;
}

// Lays a square ahead of the tip, its size taken from the tip element: the square root of the
// element's area, so a cell of 2 by 0.5 gives 1. Fails when the cell has no area, the tip segment
// has no length, or no region comes out.
bool EfemPos::tipRegion2D(EfemMesh* mesh, arma::vec path, arma::mat& region)
{
    if (!hasElement(mesh, path[0]))
        return false;
    arma::mat X;
    mesh->cell(int(path[0]))->fillNodeMatrix(_coordAccessor, X, false, FILL_VERTICES);
    double area = 0.0;
    if (!polygonArea(X, area)) {
        OV_LOG(*_logger, ErrorLevel, tr("Tip element %1 has no area.").arg(int(path[0]) + 1));
        return false;
    }
    const arma::mat Q = ghostPoints(path);
    arma::vec d(2);
    if (!pathDirection(Q, d)) {
        OV_LOG(*_logger, ErrorLevel, tr("The tip segment in element %1 has coincident ends.").arg(int(path[0]) + 1));
        return false;
    }
    return squareAheadOfTip(std::sqrt(area), Q, d, region) && region.n_elem > 0;
}

// Area from the sum over edges of the trapezoids beneath them. For the unit square (0,0), (1,0),
// (1,1), (0,1) the terms are 0, 0, -2 and 0, so s is -2 and the area 1; the other winding gives +2
// and the same area. With no rows or a zero sum it returns false and leaves the area untouched.
bool EfemPos::polygonArea(arma::mat polygon, double& area)
{
    const arma::uword n = polygon.n_rows;
    if (n == 0)
        return false;
    double s = 0.0;
    for (arma::uword j = 0; j < n; ++j) {
        // The vertex before j, wrapping from the first to the last, which closes the polygon.
        const arma::uword p = j == 0 ? n - 1 : j - 1;
        s += (polygon(j, 0) + polygon(p, 0)) * (polygon(p, 1) - polygon(j, 1));
    }
    if (s == 0.0)
        return false;
    area = std::fabs(s / 2.0);
    return true;
}

// ---- Criterion

bool EfemPos::checkPropagation(OvMesh* meshArg)
{
    EfemMesh* mesh = enriched(meshArg, *_logger);
    if (!mesh)
        return false;
    if (_dimension == 3)
        return checkPropagation3D(mesh);
    for (EfemFracture* f : mesh->naturalFractures()) {
        if (!hasPath(f))
            continue;
        // The flags tested here are the ones checkFractureTips withdraws and stopAtBoundary
        // clears, so a tip that was stopped is not judged again.
        if (f->endTipActive && !checkTipPropagation(mesh, f, true))
            return false;
        if (f->startTipActive && !checkTipPropagation(mesh, f, false))
            return false;
    }
    return true;
}

namespace {

// Tells whether both accessors are there and logs the first one missing. The strain flag picks the
// attribute name in the message and has no influence on the result.
bool accessorsPresent(const EfemGaussAccessor* values, const OvCellAccessor* strength, bool strain,
                      const OvLogCategory& logger)
{
    if (!values)
        OV_LOG(logger, ErrorLevel,
               tr("The enriched mesh has no integration-point attribute \"%1\".").arg(strain ? "Em" : "S"));
    else if (!strength)
        OV_LOG(logger, ErrorLevel, tr("The enriched mesh has no cell property \"SPMax\"."));
    return values && strength;
}

// The points a region row lists from entry first on that its cell's rule
// holds, with their natural coordinates; others are passed over.
std::vector<std::pair<int, arma::vec>> regionPoints(const OvIntegrationRule* rule, const arma::mat& region,
                                                    arma::uword first)
{
    // A null rule gives an empty list. The parameter first is 1 for regions [element, points ...]
    // and 2 for regions [front node, element, points ...].
    std::vector<std::pair<int, arma::vec>> points;
    for (arma::uword j = first; rule && j < region.n_elem; ++j) {
        const int k = int(region[j]);
        if (k < 0 || k >= rule->numPoints())
            continue;
        arma::vec nat;
        double w = 0.0;
        rule->integrationPoint(k, nat, &w);
        points.emplace_back(k, nat);
    }
    return points;
}

}  // namespace

// Sets the propagated flag of one tip: true as soon as one point of its regions has a largest
// principal value strictly above the threshold. A region [12, 0, 3] stands for points 0 and 3 of
// element 12. Without regions the flag ends up false and the call succeeds.
bool EfemPos::checkTipPropagation(EfemMesh* mesh, EfemFracture* fracture, bool endTip)
{
    const QList<arma::mat>& regions = endTip ? fracture->startMatrices : fracture->endMatrices;
    bool& propagates = endTip ? fracture->endTipPropagated : fracture->startTipPropagated;
    // Reset first, so a result of the previous step cannot survive an early return.
    propagates = false;
    if (regions.isEmpty())
        return true;
    if (!accessorsPresent(selectedAccessor(), _spMaxAccessor,
                          _options.propagationCriterion == EfemSolverOptions::MaxPe, *_logger))
        return false;
    for (const arma::mat& region : regions) {
        if (region.n_elem < 1 || !hasElement(mesh, region[0]))
            return false;
        const OvCell* cell = mesh->cell(int(region[0]));
        const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(cell, _ruleSet);
        for (const auto& [k, nat] : regionPoints(rule, region, 1)) {
            double threshold = 0.0;
            const arma::vec v = pointValue(cell, k, nat, &threshold);
            arma::vec p(3);
            if (!principalValues2D(v, p))
                return false;
            if (p.max() > threshold) {
                propagates = true;
                return true;
            }
        }
    }
    return true;
}

// ---- Tip average and weights

bool EfemPos::averageTipStress(EfemMesh* mesh, EfemFracture* fracture, arma::vec& out, double& meanSPMax,
                               bool endTip)
{
    // The same exchange as in setRegionsToCheck: the end tip reads startMatrices.
    const QList<arma::mat>& regions = endTip ? fracture->startMatrices : fracture->endMatrices;
    if (!accessorsPresent(selectedAccessor(), _spMaxAccessor,
                          _options.propagationCriterion == EfemSolverOptions::MaxPe, *_logger))
        return false;
    const arma::uword n = arma::uword(2 * _dimension);
    // Two sums run side by side: A with the distance weights and uniform without them, the latter
    // as a fallback. Points count by weight times Jacobian determinant: two points with
    // determinant 1, weights 1 and 3 and values 10 and 20 average to 70 / 4 = 17.5.
    arma::vec A(n, arma::fill::zeros), uniform(n, arma::fill::zeros);
    double W = 0.0, detSum = 0.0, S = 0.0;
    int count = 0;
    arma::mat X, J, dN;
    for (const arma::mat& region : regions) {
        if (region.n_elem < 1 || !hasElement(mesh, region[0]))
            return false;
        const OvElement* cell = mesh->element(int(region[0]));
        const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(cell, _ruleSet);
        cell->fillNodeMatrix(_coordAccessor, X, true, FILL_NODES);
        const arma::mat Xd = X.rows(0, arma::uword(_dimension - 1));
        for (const auto& [k, nat] : regionPoints(rule, region, 1)) {
            arma::vec x;
            cell->shape()->jacobianAndPartials(nat, Xd, J, dN);
            const double detJ = arma::det(J);
            double threshold = 0.0;
            const arma::vec v = pointValue(cell, k, nat, &threshold);
            // The threshold is averaged plainly over the points, with neither distance weight nor
            // determinant.
            S += threshold;
            ++count;
            cell->linearShape()->naturalToCartesian(nat, Xd, x);
            double w = 0.0;
            if (!evaluateWeight(mesh, fracture, x, w, endTip))
                return false;
            A += v * (w * detJ);
            W += w * detJ;
            uniform += v * detJ;
            detSum += detJ;
        }
    }
    // Caught here because the mean threshold divides by the count.
    if (count == 0) {
        OV_LOG(*_logger, ErrorLevel, tr("The tip region of fracture %1 holds no integration point.")
                                         .arg(mesh->naturalFractures().indexOf(fracture) + 1));
        return false;
    }
    // Written as a negation so that a sum which is not a number takes the fallback as well.
    if (!(W > 0.0)) {
        // All points beyond the radius, or Gauss weights that underflow.
        OV_LOG(*_logger, WarningLevel, tr("Weights vanish in the region of fracture %1; uniform weights used.")
                                           .arg(mesh->naturalFractures().indexOf(fracture) + 1));
        A = uniform;
        W = detSum;
    }
    out = A / W;
    meanSPMax = S / count;
    return true;
}

// Weight of a point at x by its distance r from the tip. Weight functions other than Gauss and
// Cubic give 1 without looking at the path.
bool EfemPos::evaluateWeight(EfemMesh*, EfemFracture* fracture, arma::vec x, double& w, bool endTip)
{
    const int kind = _options.weightFunction;
    if (kind != EfemSolverOptions::Gauss && kind != EfemSolverOptions::Cubic) {
        w = 1.0;
        return true;
    }
    // The tip is the outer end of its path record: entry 2 of the last path for the end tip, entry
    // 1 of the first path for the start tip.
    const arma::vec& path = endTip ? fracture->crackPaths.last() : fracture->crackPaths.first();
    const arma::vec tip = coordinates(ghostIndex(path[endTip ? 2 : 1]));
    const arma::uword d = arma::uword(_dimension);
    const double r = arma::norm(x.head(d) - tip.head(d)), R = _options.radius;
    if (kind == EfemSolverOptions::Gauss) {
        // The factor in front is the same for all points, and averageTipStress divides by the sum
        // of the weights, so it cancels in the average.
        w = std::exp(-r * r / (2.0 * R * R)) / (std::sqrt(std::pow(2.0 * M_PI, 3)) * R * R * R);
        return true;
    }
    const double q = r / R;
    // The branches join without a jump: at r = R / 2 the first gives -0.5 + 2/3 = 1/6 and the
    // second 4/3 * 1/8 = 1/6. The weight is 2/3 at the tip and 0 at r = R.
    if (r < R / 2.0)
        w = 4.0 * (q - 1.0) * q * q + 2.0 / 3.0;
    else if (r <= R)
        w = 4.0 / 3.0 * std::pow(1.0 - q, 3);
    else
        w = 0.0;
    return true;
}

// True when the latest geometric pass left cut elements behind. The lists last until the next pass
// resets them; a mesh that is not enriched gives false.
bool EfemPos::setUpdateAssembler(OvMesh* meshArg)
{
    const EfemMesh* mesh = dynamic_cast<const EfemMesh*>(meshArg);
    if (!mesh)
        return false;
    for (const EfemFracture* f : mesh->naturalFractures())
        if (!f->cutElements.isEmpty())
            return true;
    return false;
}

// ---- 3D regions and criterion. A group of a fracture is a list of regions
// [front node, element, point indices ...], those of one node in a row.

namespace {

// The mesh nodes of the element that its index pairs name.
QList<int> indexPairNodes(const EfemElement* E, const EfemEnrichedElementData* data)
{
    // The second value of a pair is a node number local to the element; numbers outside its range
    // are dropped. Null data gives an empty list.
    QList<int> nodes;
    for (int p = 0; data && p < data->indexPairs.size(); ++p)
        if (data->indexPairs[p].second >= 0 && data->indexPairs[p].second < E->numNodes())
            nodes.append(E->nodeIndex(data->indexPairs[p].second));
    return nodes;
}

// The cells around each of the nodes, once per node they touch.
QList<const OvCell*> cellsAround(const OvCellMeshTopology* topology, const QList<int>& nodes)
{
    QList<const OvCell*> cells;
    QVector<const OvCell*> around;
    for (int r : nodes) {
        around.clear();
        topology->nodeAdjacentCells(r, around);
        for (const OvCell* c : around)
            cells.append(c);
    }
    return cells;
}

// The fracture's front-node entry of the node; null when it has none (such a
// node is skipped, not judged by another node's entry).
const EfemFracture::ElementFlag* frontEntry(const EfemFracture* f, int node)
{
    // The pointer refers into the fracture's own list, so it holds only as long as elementPairs is
    // not changed.
    const auto pair = std::find_if(f->elementPairs.begin(), f->elementPairs.end(),
                                   [node](const EfemFracture::ElementFlag& e) { return e.first == node; });
    return pair == f->elementPairs.end() ? nullptr : &*pair;
}

// One state per node: true when any of its entries found an exceeding point.
void recordState(EfemFracture* f, int node, bool propagates)
{
    for (int s = 0; s < f->elementStates.size(); ++s)
        if (f->elementStates[s].first == node) {
            // A later false leaves an earlier true in place, and the return below keeps the node
            // from getting a second entry.
            if (propagates)
                f->setElementState(s, qMakePair(node, true));
            return;
        }
    f->appendElementState(qMakePair(node, propagates));
}

}  // namespace

// The mesh's topology, or null after logging an error; callers then return false without a message
// of their own.
const OvCellMeshTopology* EfemPos::requireTopology(EfemMesh* mesh) const
{
    const OvCellMeshTopology* topology = mesh->topology(true);
    if (!topology)
        OV_LOG(*_logger, ErrorLevel, tr("The enriched mesh has no topology."));
    return topology;
}

// Whether the cell holds a cut point of the fracture. Both region searches use this to leave out
// cells the crack has already passed through.
bool EfemPos::crossedBy(const EfemMesh* mesh, const OvCell* cell, int fracture) const
{
    const EfemEnrichedElementData* d = mesh->enrichedData(static_cast<const EfemElement*>(cell));
    return d && std::any_of(d->cutPoints.begin(), d->cutPoints.end(),
                            [fracture](const arma::vec& r) { return int(r[0]) == fracture; });
}

// Runs the visitor over the index lists of the fractures, with the element each list begins with.
// The visitor must not change indexLists, because the loop is iterating over them. A false from
// the visitor or a missing element ends the walk with false.
bool EfemPos::forEachFrontElement(EfemMesh* mesh, const FrontElementVisit& visit)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    for (int i = 0; i < fractures.size(); ++i)
        for (const QList<int>& L : fractures[i]->indexLists) {
            if (L.isEmpty())
                continue;
            if (!hasElement(mesh, L[0]) || !visit(i, fractures[i], L, mesh->element(L[0])))
                return false;
        }
    return true;
}

// Collects the integration points of the candidate cells that lie close to P, as regions [element,
// points ...]. The element skip and cells the caller passes over are left out, and a cell without
// points in reach adds no region.
bool EfemPos::pointsNear(EfemMesh* mesh, const QList<const OvCell*>& candidates, int skip, const arma::vec& P,
                         const std::function<bool(const OvCell*)>& passOver, QList<arma::vec>& regions)
{
    arma::mat X;
    // Candidates may name a cell repeatedly, once per node it touches. The set kept per cell lets
    // a point be taken the first time only, so it does not weigh double in an average.
    QHash<int, QSet<int>> taken;
    for (const OvCell* c : candidates) {
        if (c->id() == skip || passOver(c))
            continue;
        const OvElement* cell = dynamic_cast<const OvElement*>(c);
        const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(c, _ruleSet);
        if (!cell || !rule)
            continue;
        cell->fillNodeMatrix(_coordAccessor, X, true, FILL_VERTICES);
        // The reach is the candidate's own size and not that of the front element, so a large
        // neighbour contributes points from farther away than a small one.
        const double h = cell->characteristicLength(_coordAccessor, GEOMETRY_DEFAULT);
        QSet<int>& seen = taken[c->id()];
        arma::vec region = {double(c->id())};
        for (int k = 0; k < rule->numPoints(); ++k) {
            arma::vec nat, x;
            double w = 0.0;
            rule->integrationPoint(k, nat, &w);
            // The rule gives natural coordinates, while the distance to P is measured in Cartesian
            // ones.
            cell->linearShape()->naturalToCartesian(nat, X.rows(0, 2), x);
            int inside = 0;
            if (!isWithinDistance(x, P, h, _options.geometricTol, inside))
                return false;
            if (inside && !seen.contains(k)) {
                seen.insert(k);
                region = arma::join_cols(region, arma::vec{double(k)});
            }
        }
        // A region holding nothing but its element number has no points and is dropped.
        if (region.n_elem > 1)
            regions.append(region);
    }
    return true;
}

bool EfemPos::setRegionsToCheck3D(EfemMesh* mesh) { return regionsToCheck3D(mesh, false); }

bool EfemPos::setRegionsToCheckTip3D(EfemMesh* mesh) { return regionsToCheck3D(mesh, true); }

// Builds the regions around the front nodes of a 3D fracture, as groups of [front node, element,
// points ...]. The two zones differ in their candidates: with acrossFaces the cells named by the
// element's auxiliary lists, otherwise the cells around the nodes of its index pairs, for which
// the topology is needed.
bool EfemPos::regionsToCheck3D(EfemMesh* mesh, bool acrossFaces)
{
    const OvCellMeshTopology* topology = acrossFaces ? nullptr : requireTopology(mesh);
    if (!acrossFaces && !topology)
        return false;
    const auto listed = [](const QList<arma::mat>& group, int node) {
        return std::any_of(group.begin(), group.end(), [node](const arma::mat& r) { return int(r[0]) == node; });
    };
    return forEachFrontElement(mesh, [&](int i, EfemFracture* f, const QList<int>& L, const EfemElement* E) {
        const EfemEnrichedElementData* data = mesh->enrichedData(E);
        const QList<int> ring = indexPairNodes(E, data);
        QList<arma::mat> group;
        for (int n = 1; n < L.size(); ++n) {
            const int g = L[n];
            // A node gets regions when it is still on the front and has none yet, neither in this
            // group nor in an earlier group of the fracture. Neighbouring front elements share
            // nodes, and without the test their points would be gathered twice.
            const EfemFracture::ElementFlag* pair = frontEntry(f, g);
            if (!pair || !pair->second || listed(group, g) ||
                std::any_of(f->pathGroups.begin(), f->pathGroups.end(),
                            [&](const QList<arma::mat>& s) { return listed(s, g); }))
                continue;
            // Index lists hold linear indices; the coordinates are stored under the flagged local
            // ghost index.
            const arma::vec P = coordinates(OvMesh::setGhostFlag(mesh->toLocalGhostIndex(g)));
            QList<const OvCell*> candidates;
            if (acrossFaces) {
                // An auxiliary list ends with a cell number and names nodes before it, so the last
                // entry is cut off before searching for g.
                for (const QList<int>& aux : data ? data->auxNodeLists : QList<QList<int>>())
                    if (aux.size() > 1 && aux.mid(0, aux.size() - 1).contains(g) && aux.last() >= 0 &&
                        aux.last() < mesh->numCells())
                        candidates.append(mesh->cell(aux.last()));
            } else {
                candidates = cellsAround(topology, ring);
            }
            QList<arma::vec> regions;
            if (!pointsNear(mesh, candidates, E->id(), P, [&](const OvCell* c) { return crossedBy(mesh, c, i); },
                            regions))
                return false;
            // The front node goes in front, which moves the element to entry 1 and the points to
            // entry 2 onwards.
            for (const arma::vec& r : regions)
                group.append(arma::join_cols(arma::vec{double(g)}, r));
        }
        if (!group.isEmpty())
            f->appendPathGroups({group});
        return true;
    });
}

// Judges one point in 3D: the six components become a symmetric tensor whose largest eigenvalue is
// compared strictly with the threshold. The components are handed back when the caller asks for
// them, which saves accumulatePoints a second read.
bool EfemPos::exceedsAt(const OvCell* cell, int k, const arma::vec& nat, bool& exceeds, arma::vec* value)
{
    double threshold = 0.0;
    arma::vec v = pointValue(cell, k, nat, &threshold), values;
    arma::mat T;
    if (!convertVoigtTensor(v, T, 6, QStringLiteral("stress"), true) || !arma::eig_sym(values, T))
        return false;
    exceeds = values.max() > threshold;
    if (value)
        *value = v;
    return true;
}

// Whether one point of the region exceeds its threshold, stopping at the first that does.
// cellEntry says where the element stands: 1 in stored regions that begin with a front node, 0 in
// those straight from pointsNear.
bool EfemPos::regionExceeds(EfemMesh* mesh, const arma::mat& region, arma::uword cellEntry, bool& exceeds)
{
    exceeds = false;
    if (!accessorsPresent(selectedAccessor(), _spMaxAccessor,
                          _options.propagationCriterion == EfemSolverOptions::MaxPe, *_logger) ||
        !hasElement(mesh, region[cellEntry]))
        return false;
    const OvCell* cell = mesh->cell(int(region[cellEntry]));
    for (const auto& [k, nat] : regionPoints(mesh->enrichedElementIntegrationRule(cell, _ruleSet), region,
                                             cellEntry + 1)) {
        if (!exceedsAt(cell, k, nat, exceeds))
            return false;
        if (exceeds)
            return true;
    }
    return true;
}

// Rebuilds the state of the front nodes from the stored regions. Nodes taken off the front get a
// state too, false, since the region loops do not run for them.
bool EfemPos::checkPropagation3D(EfemMesh* mesh)
{
    for (EfemFracture* f : mesh->naturalFractures()) {
        f->elementStates.clear();
        for (const EfemFracture::ElementFlag& pair : f->elementPairs) {
            const int node = pair.first;
            bool propagates = false;
            // The condition carries propagates in both loops, so the search ends with the first
            // exceeding region of the node.
            for (int g = 0; pair.second && g < f->pathGroups.size() && !propagates; ++g)
                for (int r = 0; r < f->pathGroups[g].size() && !propagates; ++r) {
                    const arma::mat& region = f->pathGroups[g][r];
                    if (region.n_elem >= 2 && int(region[0]) == node && !regionExceeds(mesh, region, 1, propagates))
                        return false;
                }
            recordState(f, node, propagates);
        }
    }
    return true;
}

// Judges the front nodes without stored regions: the points near each node are searched on the
// spot among the cells around the element, so pathGroups need not be filled first.
bool EfemPos::checkPropagationNearFront3D(EfemMesh* mesh)
{
    const OvCellMeshTopology* topology = requireTopology(mesh);
    if (!topology)
        return false;
    return forEachFrontElement(mesh, [&](int i, EfemFracture* f, const QList<int>& L, const EfemElement* E) {
        const QList<const OvCell*> around = cellsAround(topology, indexPairNodes(E, mesh->enrichedData(E)));
        for (int n = 1; n < L.size(); ++n) {
            const int node = L[n];
            const EfemFracture::ElementFlag* pair = frontEntry(f, node);
            if (!pair)
                continue;
            bool propagates = false;
            QList<arma::vec> regions;
            if (pair->second && !pointsNear(mesh, around, E->id(), crackNodeCoordinates(mesh, node),
                                            [&](const OvCell* c) { return crossedBy(mesh, c, i); }, regions))
                return false;
            for (int r = 0; r < regions.size() && !propagates; ++r)
                if (!regionExceeds(mesh, regions[r], 0, propagates))
                    return false;
            recordState(f, node, propagates);
        }
        return true;
    });
}

// ---- Geometric update

namespace {

// Opens a geometric pass. The cut lists and the changed mark describe the current pass alone, and
// the closing phase would otherwise treat the elements of the previous pass again.
void resetCutElements(EfemMesh* mesh)
{
    for (EfemFracture* f : mesh->naturalFractures()) {
        f->clearCutElements();
        f->geometryChanged = false;
    }
}

// The elements the pass's fractures cut, none on a mesh of one cell.
QList<int> passCutElements(EfemMesh* mesh)
{
    // The lists are joined as they are; resplitElements takes care of an element named more than
    // once.
    QList<int> cut;
    if (mesh->numCells() < 2)
        return cut;
    for (const EfemFracture* f : mesh->naturalFractures())
        cut.append(f->cutElements);
    return cut;
}

}  // namespace

// Updates the opening state of the pieces in the elements along the fracture's paths, before its
// tips move.
bool EfemPos::updateOpenings(EfemMesh* mesh, EfemFracture* fracture)
{
    for (const arma::vec& c : QList<arma::vec>(fracture->crackPaths)) {
        if (!hasElement(mesh, c[0]))
            return false;
        EfemEnrichedElementData* data = mesh->enrichedData(mesh->element(int(c[0])));
        if (data && !updateSubElementOpening(mesh, c, data))
            return false;
    }
    return true;
}

// The geometric pass in 2D, handing over to its 3D counterpart when needed. The openings of a
// fracture are updated first, then its end tip and its start tip advance by at most one element
// each, and the closing phase runs when elements were cut.
bool EfemPos::updateGeomEnrich(OvMesh* meshArg)
{
    EfemMesh* mesh = enriched(meshArg, *_logger);
    if (!mesh)
        return false;
    // The record of old segment owners is valid for one pass, as it describes the segments before
    // this pass splits them.
    _oldPieceFractures.clear();
    if (_dimension == 3)
        return updateGeomEnrich3D(mesh);
    const int n = mesh->naturalFractures().size();
    resetCutElements(mesh);
    // Branches created in the pass come after n and are not visited.
    for (int i = 0; i < n; ++i) {
        EfemFracture* f = mesh->naturalFractures()[i];
        if (!hasPath(f))
            continue;
        if (!updateOpenings(mesh, f))
            return false;
        bool stopped = false;
        if (f->endTipPropagated && !advanceTip(mesh, i, true, stopped))
            return false;
        if (!stopped && f->startTipPropagated && !advanceTip(mesh, i, false, stopped))
            return false;
    }
    const QList<int> cut = passCutElements(mesh);
    if (cut.isEmpty())
        return true;
    // The order matters: the pieces are split by the segments the tips have just added, the counts
    // are set before the level search reads them, and the node lists are rebuilt once the levels
    // are known. The first step that fails ends the chain.
    return createSubElem2D(mesh, cut) && updateCutPointCounts(mesh, cut) && updateEnrichedDofStateVars(mesh) &&
           reenrichCutElements(mesh) && updateCutElements(mesh);
}

// Moves one tip into the next element and writes the records of the new segment. advanceCrackTip
// finds the element and the exit point; from there the path point, element position, segment,
// crack path, enriched data and ghost node are added at the growing end.
bool EfemPos::advanceTip(EfemMesh* mesh, int i, bool endTip, bool& stopped)
{
    EfemFracture* f = mesh->naturalFractures()[i];
    // Both records are copied because appending to the same lists further down could leave
    // references invalid.
    const arma::vec A = endTip ? f->crackPaths.last() : f->crackPaths.first();
    const arma::vec U = endTip ? f->elemCutPositions.last() : f->elemCutPositions.first();
    if (U.n_elem < 3 || A.n_elem < 3) {
        OV_LOG(*_logger, ErrorLevel, tr("The tip records of fracture %1 are incomplete.").arg(i + 1));
        return false;
    }
    const int code = int(endTip ? U[2] : U[1]);
    arma::vec G;
    double meanSPMax = 0.0;
    if (!averageTipStress(mesh, f, G, meanSPMax, endTip))
        return false;
    QList<arma::vec> P;
    int id = -1;
    stopped = false;
    if (!advanceCrackTip(mesh, f, code, i, endTip, A, G, P, id, stopped))
        return false;
    // A stopped tip returns before anything is written to the path lists, so they keep matching
    // one another.
    if (stopped)
        return true;
    // A tip inside its element starts a branch, which takes the new segment.
    int owner = i, count = 0;
    EfemFracture* fracture = f;
    if (code == 100) {
        if (!createBranchFracture(mesh, f, A, P, endTip, owner, count))
            return false;
        fracture = mesh->naturalFractures()[owner];
    } else {
        fracture->addPathPoints(P, endTip);
    }
    // The new segment lies between the last two path points for the end tip and the first two for
    // the start tip. With four points these are 2 and 3, or 0 and 1.
    const int last = fracture->numPathPoints - 1;
    int H[2] = {0, 0};
    for (int j = 0; j < 2; ++j) {
        arma::mat Q;
        fracture->pathPoint(Q, endTip ? last - 1 + j : j);
        if (!locatePathPoint(mesh, id, arma::vec(Q.memptr(), 2), H[j]))
            return false;
    }
    // The position record is [element, code of the first end, code of the second end], in path
    // order for either tip.
    const arma::vec E = {double(id), double(H[0]), double(H[1])};
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    if (std::none_of(fractures.begin(), fractures.end(),
                     [id](const EfemFracture* x) { return x->cutElements.contains(id); }))
        fracture->appendCutElements({id});
    fracture->appendElemCutPos(E, endTip);
    fracture->appendSegment(E, endTip);
    // The number the new node will get: ghost nodes are counted from 0 and addTipGhostNode adds it
    // as the last step. No other ghost node may be added in between, or the path would refer to
    // the wrong one.
    const int g = mesh->numGhostNodes();
    // The old tip becomes the inner end of the new segment. With old path [4, a, b], growth at the
    // end gives [id, b, new] and growth at the start [id, new, a].
    const arma::vec N = endTip ? arma::vec{double(id), A[2], ghostRef(g)} : arma::vec{double(id), ghostRef(g), A[1]};
    fracture->appendCrackPath(N, endTip);
    fracture->appendSavedCrackPath(N, endTip);
    // Not null here: advanceCrackTip either found data on the element or created it.
    EfemEnrichedElementData* D = mesh->enrichedData(mesh->element(id));
    // Segment, side pair and flag are appended together because they are read by the same index.
    // The pair (1, 0) marks a piece whose opening updateSubElementOpening has still to decide.
    D->appendFractureSegment(arma::vec{double(owner), N[1], N[2]}, true);
    D->addSidePair(1, 0, true);
    D->addFlag(true, true);
    arma::mat X;
    fracture->pathPoint(X, endTip ? fracture->numPathPoints - 1 : 0);
    return addTipGhostNode(mesh, fracture, g, arma::vec(X.memptr(), 2), N, owner);
}

// Decides for the fracture pieces of an element whether they open. A piece already open is left
// alone; one that is flagged with kind 0 opens at once; one of kind 1 opens when a point has its
// component normal to the piece within the allowed band.
bool EfemPos::updateSubElementOpening(EfemMesh* mesh, arma::vec crackPath, EfemEnrichedElementData* data)
{
    if (!hasElement(mesh, crackPath[0]))
        return false;
    const OvCell* cell = mesh->cell(int(crackPath[0]));
    for (int i = 0; i < data->numFractureSubElements() && i < data->sidePairs.size(); ++i) {
        // Fracture pieces follow the regular ones in subElements, whereas side pairs and flags
        // count the fracture pieces from 0.
        const EfemSubElement* sub = data->subElements[data->numRegularSubElements + i];
        quint8 kind = data->sidePairs[i].first, open = data->sidePairs[i].second;
        bool flag = false;
        data->flag(flag, i);
        if (open != 0)
            continue;
        if (flag && kind == 0) {
            data->setSidePair(0, 1, i);
            continue;
        }
        if (kind != 1)
            continue;
        const OvIntegrationRule* rule = mesh->subElementIntegrationRule(sub, _ruleSet);
        const OvShape* shape = OvShape::shapeFromElementType(sub->cellType(), 0, 0);
        if (!rule || !shape)
            continue;
        if (!accessorsPresent(selectedAccessor(), _spMaxAccessor,
                              _options.propagationCriterion == EfemSolverOptions::MaxPe, *_logger))
            return false;
        for (int j = 0; j < rule->numPoints(); ++j) {
            arma::vec xi, zeta;
            double w = 0.0;
            rule->integrationPoint(j, xi, &w);
            // The piece's vertices are parent natural coordinates.
            shape->naturalToCartesian(xi, sub->nodeCoordinates, zeta);
            double s = 0.0;
            // The piece numbers its points from 0, the cell across its pieces; firstGaussPoint is
            // the offset between the two.
            const arma::vec v = pointValue(cell, sub->firstGaussPoint + j, zeta, &s);
            const double t = v[arma::uword(_dimension - 1)];
            // With a threshold of 10 a value of 2 opens the piece, while 4 and -1 do not. One
            // point in the band is enough.
            if (t >= 0.0 && t <= 0.3 * s) {
                data->setSidePair(1, 1, i);
                break;
            }
        }
    }
    return true;
}

// Retires a tip that has run into the boundary. Clearing the active flag takes it out of the
// region and criterion passes from then on.
void EfemPos::stopAtBoundary(EfemFracture* fracture, int fractureIndex, bool endTip)
{
    (endTip ? fracture->endTipActive : fracture->startTipActive) = false;
    (endTip ? fracture->endTipPropagated : fracture->startTipPropagated) = false;
    OV_LOG(*_logger, WarningLevel, tr("Tip of fracture %1 stops at the mesh boundary.").arg(fractureIndex + 1));
}

// Finds the cell a crack enters when its tip sits on a vertex, where no single edge leads on. A
// probe point a thousandth of the cell size ahead of the tip is tested against the cells around
// the vertex; for a size of 2 it lies 0.002 ahead. Returns -1 when no cell holds it, as when the
// direction leaves the mesh.
int EfemPos::cellAtVertex(EfemMesh* mesh, const OvCell* tipCell, int vertex, const arma::vec& tip,
                          const arma::vec& dir, int fractureIndex)
{
    const OvCellMeshTopology* topology = mesh->topology(true);
    arma::mat X;
    tipCell->fillNodeMatrix(_coordAccessor, X, false, FILL_VERTICES);
    double size = 0.0;
    if (!topology || !polygonRootArea2D(X, size))
        return -1;
    const arma::vec probe = tip.head(2) + 1e-3 * size * dir.head(2);
    QVector<const OvCell*> around;
    topology->nodeAdjacentCells(tipCell->nodeIndex(vertex), around);
    for (const OvCell* c : around) {
        // The tip's cell, and cells this fracture already crosses, are passed over so that the
        // crack cannot turn back into itself.
        if (c->id() == tipCell->id())
            continue;
        const EfemEnrichedElementData* d = mesh->enrichedData(static_cast<const EfemElement*>(c));
        if (d && std::any_of(d->cutPoints.begin(), d->cutPoints.end(),
                             [fractureIndex](const arma::vec& r) { return int(r[0]) == fractureIndex; }))
            continue;
        c->fillNodeMatrix(_coordAccessor, X, false, FILL_VERTICES);
        int inside = 0;
        locatePointInPolygon2D(_options.geometricTol * 1e-3, X.cols(0, 1), probe, inside);
        if (inside > 0)
            return c->id();
    }
    return -1;
}

// Finds where the tip goes next: the growth direction, the element entered and the point where the
// crack leaves it. On success with stop false, id and points are set and the element has enriched
// data. With stop true the tip stays where it is and the caller writes nothing; false means an
// error.
bool EfemPos::advanceCrackTip(EfemMesh* mesh, EfemFracture* fracture, int tipCode, int fractureIndex, bool endTip,
                              arma::vec tipPath, arma::vec tipStress, QList<arma::vec>& points, int& id, bool& stop)
{
    stop = false;
    if (!hasElement(mesh, tipPath[0]))
        return false;
    EfemElement* tipElement = mesh->element(int(tipPath[0]));
    const bool inside = tipCode == 100;
    arma::vec X(3), dir(2);
    arma::mat M;
    if (!principalValues2D(tipStress, X) ||
        !tipPropagationDirection(mesh, tipElement, tipStress, X, endTip, tipPath, inside, M, dir, stop))
        return false;
    if (stop)
        return true;
    // The tip in Cartesian coordinates: the second point of the path record for the end tip, the
    // first for the start tip.
    const arma::vec Q = M.row(endTip ? 1 : 0).t();
    const OvCellGeometry geometry = tipElement->geometry();
    const OvCell* T = nullptr;
    if (inside) {
        // A tip inside its element goes on in that same element; the new piece becomes a branch.
        T = tipElement;
    } else if (tipCode >= 1 && tipCode <= geometry.numEdges()) {
        T = tipElement->adjacentCell(tipCode - 1, nullptr);
    } else if (tipCode < 0 && -tipCode - 1 < tipElement->numNodes()) {
        const int c = cellAtVertex(mesh, tipElement, -tipCode - 1, Q, dir, fractureIndex);
        T = c < 0 ? nullptr : mesh->cell(c);
    } else {
        stop = true;
        return true;
    }
    if (!T) {
        // Running out of cells retires the tip for good. The other stops in this method leave its
        // active flag alone, so the tip is judged again later.
        stopAtBoundary(fracture, fractureIndex, endTip);
        stop = true;
        return true;
    }
    id = T->id();
    EfemElement* E = mesh->element(id);
    EfemEnrichedElementData* data = mesh->enrichedData(E);
    // The crack would enter an element it already crosses.
    if (data && !inside &&
        std::any_of(data->cutPoints.begin(), data->cutPoints.end(),
                    [fractureIndex](const arma::vec& r) { return int(r[0]) == fractureIndex; })) {
        // A fracture has one path through an element, so it stops here. A tip inside its element
        // is exempt, as that element necessarily holds the fracture.
        stop = true;
        return true;
    }
    arma::mat N;
    T->fillNodeMatrix(_coordAccessor, N, false, FILL_VERTICES);
    if (!findTipExitPoint(mesh, fracture, T->geometry().numEdges(), N.cols(0, 1), Q, dir, points, endTip, tipPath))
        return false;
    // No exit point means there is no segment to add.
    if (points.isEmpty()) {
        stop = true;
        return true;
    }
    // An element with data may hold other cracks, which can shorten the new segment. For an
    // interior tip the owner is the number of fractures: the index the branch will have once
    // createBranchFracture appends it, after this call.
    if (data)
        return splitFractureSegments(mesh, E, Q, data, points, fractureIndex,
                                     inside ? mesh->naturalFractures().size() : fractureIndex);
    mesh->createEnrichedData(E);
    return true;
}

// Growth direction from the averaged tip stress, turned so that it points ahead. For a tip inside
// its element it also raises stop when the direction runs along another segment there, since the
// branch would lie on that segment.
bool EfemPos::tipPropagationDirection(EfemMesh* mesh, const EfemElement* element, arma::vec tipStress,
                                      arma::vec principal, bool endTip, arma::vec tipPath, bool inside, arma::mat& M,
                                      arma::vec& dir, bool& stop)
{
    dir.set_size(2);
    if (!principalDirection2D(tipStress, principal, 2, dir))
        return false;
    M = ghostPoints(tipPath);
    arma::vec t(2);
    // The rows are flipped for the start tip, so that t runs towards the tip at either end.
    if (!pathDirection(endTip ? M : arma::mat(arma::flipud(M)), t)) {
        OV_LOG(*_logger, ErrorLevel,
               tr("The tip segment in element %1 has coincident ends.").arg(int(tipPath[0]) + 1));
        return false;
    }
    const EfemEnrichedElementData* data = mesh->enrichedData(element);
    if (inside && data) {
        for (const arma::mat& S : data->fractureSegments) {
            // The tip's own segment is recognised by its two ghost nodes and left out of the
            // comparison, as are incomplete segments.
            if (S.n_elem < 3 || (mesh->toLinearGhostIndex(ghostIndex(S[1])) ==
                                     mesh->toLinearGhostIndex(ghostIndex(tipPath[1])) &&
                                 mesh->toLinearGhostIndex(ghostIndex(S[2])) ==
                                     mesh->toLinearGhostIndex(ghostIndex(tipPath[2]))))
                continue;
            arma::vec u(2);
            if (pathDirection(ghostPoints(arma::vec(arma::vectorise(S))), u) && std::fabs(arma::dot(dir, u)) == 1.0)
                stop = true;
        }
    }
    // A principal direction has no sign of its own; the half that continues the crack is taken, so
    // it does not grow backwards.
    if (arma::dot(dir, t) < 0.0)
        dir = -dir;
    return true;
}

// Describes where a point lies in an element: j for edge j counted from 1, a negative number for a
// vertex, 100 strictly inside, 0 for none of these. The tip passes later choose the next element
// by this code.
bool EfemPos::locatePathPoint(EfemMesh* mesh, int element, arma::vec point, int& code)
{
    if (!hasElement(mesh, element))
        return false;
    const double tol = _options.geometricTol;
    const OvCell* cell = mesh->cell(element);
    arma::mat X;
    cell->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
    const OvCellGeometry g = cell->geometry();
    const int edges = g.numEdges();
    const auto corner = [&](int e, int k) {
        return arma::vec{X(arma::uword(g.edgeNode(e, k)), 0), X(arma::uword(g.edgeNode(e, k)), 1)};
    };
    code = 0;
    // Edges and vertices first; the first edge that holds the point wins.
    for (int j = 1; j <= edges && code == 0; ++j) {
        int r = 0;
        if (!locatePointOnSegment2D(corner(j - 1, 0), corner(j - 1, 1), point, tol, r))
            return false;
        // With edges running from vertex j - 1 to vertex j, edge 2 gives -2 at its first corner
        // and -3 at its second, that is vertices 1 and 2 as -(v + 1). Edge 1 is tried first, so
        // vertex 0 comes out as -1 before the closing edge is reached.
        if (r == 1 || r == 2)
            code = 1 - r - j;
        else if (r == 3)
            code = j;
    }
    if (code != 0)
        return true;
    double area = 0.0;
    for (int j = 0; j < edges; ++j) {
        const arma::vec a = corner(j, 0), b = corner(j, 1);
        // The sum's sign tells the winding of the cell, which the inside test below needs; its
        // size does not matter.
        area += a[0] * b[1] - b[0] * a[1];
    }
    if (area == 0.0)
        return true;
    // 100 only strictly inside the cell polygon.
    for (int j = 0; j < edges; ++j) {
        const arma::vec a = corner(j, 0), b = corner(j, 1);
        double o = 0.0;
        orientation2D(a[0], a[1], b[0], b[1], point[0], point[1], o);
        // The sign is turned for clockwise cells so that inside is positive for either winding. A
        // point nearer to an edge than the tolerance allows is not taken as inside, and the code
        // stays 0.
        if (!((area > 0.0 ? o : -o) > tol * arma::norm(b - a)))
            return true;
    }
    code = 100;
    return true;
}

namespace {

// The first entry of the list equal to v, -1 when none.
template <class M>
int findEntry(const QList<M>& list, const arma::vec& v)
{
    // Entries are compared exactly. That works for these lists because they hold element numbers,
    // codes and ghost references that were copied, not computed.
    for (int k = 0; k < list.size(); ++k)
        if (list[k].n_elem == v.n_elem && arma::all(arma::vectorise(list[k]) == v))
            return k;
    return -1;
}

}  // namespace

// Handles a new segment that meets another fracture inside the element. The segment is shortened
// to the nearest crossing, the other fracture's records are split there, and a junction record
// [crossed fracture, owner, side] is stored. Without a crossing the element is left as it is.
bool EfemPos::splitFractureSegments(EfemMesh* mesh, EfemElement* element, arma::vec tip,
                                    EfemEnrichedElementData* data, QList<arma::vec>& points, int fractureIndex,
                                    int owner)
{
    const double tol = _options.geometricTol;
    const arma::vec P0 = points[0];
    // The nearest crossing with another fracture's segment; the first on ties.
    int chosen = -1;
    // Position of the crossing along the way from the tip, 0, to the exit point, 1.
    double t = 0.0;
    for (int r = 0; r < data->cutPoints.size(); ++r) {
        const arma::vec& rec = data->cutPoints[r];
        if (rec.n_elem < 3 || int(rec[0]) == fractureIndex)
            continue;
        double s = 0.0;
        bool met = false;
        if (!intersectSegments2D(tip, P0, coordinates(ghostIndex(rec[1])), coordinates(ghostIndex(rec[2])), tol, s,
                                 met))
            return false;
        // A strict comparison, so that of two equally near crossings the earlier record stays
        // chosen.
        if (met && (chosen < 0 || s < t)) {
            chosen = r;
            t = s;
        }
    }
    if (chosen < 0)
        return true;
    // A copy, as the records of the element and the other fracture are changed below.
    const arma::vec R = data->cutPoints[chosen];
    const int u = int(R[0]);
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    if (u < 0 || u >= fractures.size()) {
        OV_LOG(*_logger, ErrorLevel,
               tr("A cut point of element %1 names fracture %2, which does not exist.").arg(element->id() + 1).arg(u + 1));
        return false;
    }
    const arma::vec A = coordinates(ghostIndex(R[1])), B = coordinates(ghostIndex(R[2]));
    arma::vec J = {double(u), double(owner), 0.0}, side(3);
    // Beyond the tolerance the crack has travelled some way before it meets the other one. At or
    // near 0 the tip already sits on the other fracture and there is nothing to shorten.
    if (t > tol) {
        // The new crack ends on the other fracture, which is split there.
        points = {arma::vec(tip + t * (P0 - tip))};
        EfemFracture* other = fractures[u];
        const int i = findEntry(other->crackPaths, arma::vec{double(element->id()), R[1], R[2]});
        if (i >= 0) {
            // The junction gets the number of the next ghost node. advanceTip reads the same count
            // afterwards for the new tip, so the split fracture and the arriving crack share one
            // node.
            const double G = ghostRef(mesh->numGhostNodes());
            const arma::vec c = other->crackPaths[i];
            const int saved = findEntry(other->savedCrackPaths, c);
            if (saved >= 0)
                other->splitSavedCrackPath(saved, arma::vec{c[0], c[1], G}, arma::vec{c[0], G, c[2]});
            const int j = findEntry(data->fractureSegments, arma::vec{double(u), c[1], c[2]});
            if (j >= 0) {
                // The old pieces keep the order of the segments before the split.
                if (!_oldPieceFractures.contains(element->id())) {
                    // Taken before the first split of the element in this pass, and not replaced
                    // by a second one, since the old pieces match the segments as they were at the
                    // beginning.
                    QVector<int> owners;
                    for (const arma::mat& segment : data->fractureSegments)
                        owners.append(int(segment[0]));
                    _oldPieceFractures.insert(element->id(), owners);
                }
                data->splitFractureSegment(j, arma::vec{double(u), c[1], G}, arma::vec{double(u), G, c[2]});
                // Pieces, side pairs and flags stay in step with the segments.
                if (j < data->sidePairs.size()) {
                    // An entry is inserted at j + 1 by appending one and moving the later ones up.
                    // With pairs a, b, c and j = 0 the list becomes a, a, b, c: both halves of the
                    // split segment inherit its state.
                    data->addSidePair(0, 0, true);
                    for (int k = data->sidePairs.size() - 1; k > j + 1; --k)
                        data->setSidePair(data->sidePairs[k - 1].first, data->sidePairs[k - 1].second, k);
                    data->setSidePair(data->sidePairs[j].first, data->sidePairs[j].second, j + 1);
                }
                if (j < data->flags.size()) {
                    // The flags are shifted in the same way, so that index k still means the same
                    // piece in segments, pairs and flags.
                    data->addFlag(false, true);
                    for (int k = data->flags.size() - 1; k > j + 1; --k)
                        data->setFlag(data->flags[k - 1], k);
                    data->setFlag(data->flags[j], j + 1);
                }
            }
            if (i < other->elemCutPositions.size()) {
                // Positions and crack paths of a fracture are kept in the same order, which lets
                // index i of the path serve here too.
                const arma::vec e = other->elemCutPositions[i];
                // The new common end of the two halves lies inside the element, hence the code 100
                // on either side of the split.
                const int s = findEntry(other->segments, e);
                if (s >= 0)
                    other->splitSegment(s, arma::vec{e[0], e[1], 100.0}, arma::vec{e[0], 100.0, e[2]});
            }
        }
        // The side is where the crack comes from, taken at its tip.
        orientationSideFlag2D(A, B, tip, side);
    } else {
        // The tip lies on the other fracture: a junction only for a branch
        // that starts there.
        if (owner == fractureIndex)
            return true;
        // The tip lies on the line and has no side, so the far end of the branch is asked instead.
        orientationSideFlag2D(A, B, P0, side);
    }
    J[2] = side[2];
    data->appendElementCutPosition(J, true);
    return true;
}

// Starts a new fracture at a tip that lies inside its element and retires that tip of the parent.
// The branch grows at the same end as the parent did, and its other end is closed. The mesh is
// handed the new object; index returns its place at the end of the list and count the new number
// of fractures.
bool EfemPos::createBranchFracture(EfemMesh* mesh, EfemFracture* parent, arma::vec tipPath, QList<arma::vec> points,
                                   bool endTip, int& index, int& count)
{
    const arma::mat M = ghostPoints(tipPath);
    const arma::vec tip = M.row(endTip ? 1 : 0).t();
    const arma::vec& p = points[0];
    if (endTip) {
        parent->endTipActive = false;
        parent->endTipPropagated = false;
    } else {
        parent->startTipActive = false;
        parent->startTipPropagated = false;
    }
    // Points are given in path order: a branch growing at its end begins at the parent's tip, one
    // growing at its start ends there.
    const arma::vec first = endTip ? tip : p, second = endTip ? p : tip;
    auto* branch = new EfemFracture(2, 2, {first[0], first[1], second[0], second[1]}, QStringLiteral("HydraFrac"),
                                    QStringLiteral("Open"));
    mesh->addNaturalFracture(branch);
    count = mesh->naturalFractures().size();
    index = count - 1;
    // The parent's tip is the branch's closed tip.
    branch->addPathPoints({tip}, endTip);
    // Both points of the branch are in place after this, which is why advanceTip adds path points
    // only when it has made no branch.
    branch->addPathPoints(points, endTip);
    (endTip ? branch->startTipActive : branch->endTipActive) = false;
    (endTip ? branch->startTipPropagated : branch->endTipPropagated) = false;
    return true;
}

// Creates the ghost node that the path record already refers to, and registers the segment with
// the element. The number g must be the count of ghost nodes just before the call, so that the
// node added here is the one named g.
bool EfemPos::addTipGhostNode(EfemMesh* mesh, EfemFracture*, int g, arma::vec x, arma::vec crackPath,
                              int fractureIndex)
{
    if (mesh->addGhostNodes(1) < 0) {
        OV_LOG(*_logger, ErrorLevel, tr("Cannot add %1 ghost nodes to the enriched mesh.").arg(1));
        return false;
    }
    // Follows the adding of the node, because there is no entry to write the coordinates to before
    // that.
    _coordAccessor->setValue(OvMesh::setGhostFlag(g), x.memptr());
    if (!hasElement(mesh, crackPath[0]))
        return false;
    EfemElement* cell = mesh->element(int(crackPath[0]));
    // The element has to hold both ends of the segment, the shared one from the previous element
    // as well as the new one.
    for (int k = 1; k <= 2; ++k)
        if (!holdGhostNode(cell, ghostIndex(crackPath[arma::uword(k)])))
            return false;
    mesh->createEnrichedData(cell);
    mesh->enrichedData(cell)->appendCutPoint(arma::vec{double(fractureIndex), crackPath[1], crackPath[2]}, true);
    return true;
}

// ---- Closing phase

bool EfemPos::updateCutPointCounts(EfemMesh* mesh, QList<int> elements)
{
    // The stored count lags behind while cut points are appended. The level search reads this
    // count, so it has to be brought up to date first.
    for (int e : elements) {
        if (!hasElement(mesh, e))
            return false;
        if (EfemEnrichedElementData* data = mesh->enrichedData(mesh->element(e)))
            data->setCutPointCount(data->cutPoints.size(), 0);
    }
    return true;
}

// Rebuilds the node lists of the elements cut in the pass, including neighbours that the level
// search added. An element listed by several fractures is done once.
bool EfemPos::reenrichCutElements(EfemMesh* mesh)
{
    QList<int> elements;
    for (const EfemFracture* f : mesh->naturalFractures())
        for (int e : f->cutElements)
            if (!elements.contains(e))
                elements.append(e);
    for (int e : elements) {
        if (!hasElement(mesh, e))
            return false;
        if (EfemEnrichedElementData* data = mesh->enrichedData(mesh->element(e))) {
            // Emptied before refilling, so that entries for the cracks as they were do not remain
            // beside the new ones.
            data->fractureNodeLists.clear();
            data->setNodeLists({});
            data->clearSideNodeLists();
        }
        if (!fillElementNodeLists(mesh, double(e)))
            return false;
    }
    return true;
}

namespace {

// What is needed to map points of an element from natural to Cartesian coordinates, gathered once
// per element and reused for its pieces.
struct PieceGeometry {
    const EfemElement* element;
    const OvShape* shape;
    arma::mat X;  // d x nodes
};

// The piece's centroid in Cartesian coordinates.
arma::vec pieceCentroid(EfemTools* tools, const PieceGeometry& p, const EfemSubElement* sub)
{
    // The vertices of a piece are stored in the parent's natural coordinates, one per column, and
    // are mapped before the centroid is taken.
    arma::mat polygon(2, sub->nodeCoordinates.n_cols);
    for (arma::uword v = 0; v < sub->nodeCoordinates.n_cols; ++v) {
        arma::vec x;
        p.shape->naturalToCartesian(sub->nodeCoordinates.col(v), p.X, x);
        polygon.col(v) = x.head(2);
    }
    arma::vec c(2);
    // Tried in both windings; if neither gives a centroid, the mean of the corners stands in for
    // it.
    if (!tools->polygonCentroid(polygon, c) && !tools->polygonCentroid(arma::fliplr(polygon), c))
        c = arma::mean(polygon, 1);
    return c;
}

}  // namespace

// Moves stress and strain to the new pieces of an element with a junction. Old and new pieces
// stand side by side at this point: with 4 old of 10 regular and 1 old of 4 fracture pieces, 0 to
// 3 are old regular, 4 to 9 new regular, 10 old fracture and 11 to 13 new fracture. New regular
// pieces take the average of the old ones on their side of the main crack.
bool EfemPos::transferSubElementValues2D(EfemMesh* mesh, EfemElement* element, int oldRegular, int oldFracture)
{
    EfemEnrichedElementData* data = mesh->enrichedData(element);
    if (!data)
        return true;
    const int c = oldRegular, f = oldFracture;
    const int R = data->numRegularSubElements, F = data->numFractureSubElements();
    const int P = data->elementCutPositions.size();
    const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(element, _ruleSet);
    PieceGeometry geometry{element, element->shape(), arma::mat()};
    element->fillNodeMatrix(_coordAccessor, geometry.X, true, FILL_NODES);
    geometry.X = geometry.X.rows(0, 1);
    const arma::uword n = arma::uword(2 * _dimension);
    EfemGaussAccessor* accessors[2] = {_stressAccessor, _emAccessor};
    // A missing attribute reads as zeros and is not written, so the sums below need no case of
    // their own for it.
    const auto read = [&](int a, int g) {
        return accessors[a] ? arma::vec(accessors[a]->valueAt(element, g, nullptr), n) : arma::vec(n, arma::fill::zeros);
    };
    const auto write = [&](int a, int g, const arma::vec& v) {
        if (accessors[a])
            accessors[a]->setValue(element, g, v.memptr());
    };
    const auto detJ = [&](int g) {
        arma::vec nat;
        arma::mat J, dN;
        double w = 0.0;
        rule->integrationPoint(g, nat, &w);
        geometry.shape->jacobianAndPartials(nat, geometry.X, J, dN);
        return arma::det(J);
    };
    if ((P == 1 || P == 2) && rule) {
        // One round per side of the main fracture. Two junction records serve one side each; a
        // single record serves both, with its side flag turned round in the second round.
        for (int s = 0; s < 2; ++s) {
            const arma::mat& record = data->elementCutPositions[std::min(s, P - 1)];
            double flag = record[2];
            if (s == 1 && P == 1)
                flag = flag != 0.0 ? 0.0 : 1.0;
            // A junction without a cut line of its main fracture is skipped.
            const auto line = std::find_if(data->cutPoints.begin(), data->cutPoints.end(),
                                           [&](const arma::vec& r) { return r[0] == record[0] && r.n_elem >= 3; });
            if (line == data->cutPoints.end())
                continue;
            const arma::vec V = coordinates(ghostIndex((*line)[1])), U = coordinates(ghostIndex((*line)[2]));
            const auto onSide = [&](const arma::vec& x) {
                arma::vec out(3);
                orientationSideFlag2D(V, U, x, out);
                return out[2] == flag;
            };
            // Averages are weighted by the Jacobian determinant at the points, without the rule's
            // own weights.
            arma::vec sigma(n, arma::fill::zeros), eps(n, arma::fill::zeros);
            double w = 0.0;
            // A side without old regular pieces takes the average over all of them.
            for (const bool all : {false, true}) {
                for (int k = 0; k < c; ++k) {
                    const EfemSubElement* sub = data->subElements[k];
                    if (!all && !onSide(pieceCentroid(this, geometry, sub)))
                        continue;
                    for (int g = sub->firstGaussPoint; g < sub->firstGaussPoint + sub->numGaussPoints; ++g) {
                        const double d = detJ(g);
                        sigma += d * read(0, g);
                        eps += d * read(1, g);
                        w += d;
                    }
                }
                // The second round over all old pieces is needed only when the first found none on
                // this side.
                if (w > 0.0)
                    break;
            }
            if (!(w > 0.0))
                continue;
            sigma /= w;
            eps /= w;
            // The new regular pieces on this side receive one constant value, whatever their
            // distance from the old points.
            for (int k = c; k < R; ++k) {
                const EfemSubElement* sub = data->subElements[k];
                if (!onSide(pieceCentroid(this, geometry, sub)))
                    continue;
                for (int g = sub->firstGaussPoint; g < sub->firstGaussPoint + sub->numGaussPoints; ++g) {
                    write(0, g, sigma);
                    write(1, g, eps);
                }
            }
            for (int j = 0; j < F - f && j < data->fractureSegments.size(); ++j) {
                const arma::mat& segment = data->fractureSegments[j];
                bool later = false;
                // Of several segments of one fracture the last is used, so a segment is passed
                // over when a later one has the same owner.
                for (int k = j + 1; k < F - f && k < data->fractureSegments.size(); ++k)
                    later = later || data->fractureSegments[k][0] == segment[0];
                if (later || segment[0] != record[1])
                    continue;
                // The branch piece of this side, judged by its segment's midpoint.
                const arma::mat points = ghostPoints(arma::vec(arma::vectorise(segment)));
                if (!onSide(arma::vec(0.5 * (points.row(0) + points.row(1)).t())))
                    continue;
                arma::vec t(2), localS, localE;
                if (!pathDirection(points, t))
                    continue;
                // Rows are the segment's tangent and its normal. A segment along y, with t = (0,
                // 1), gives (0, 1) and (-1, 0); fracture pieces store their values in these axes.
                const arma::mat Rt = {{t[0], t[1]}, {-t[1], t[0]}};
                rotateStressVector(sigma, Rt, localS);
                rotateStrainVector(eps, Rt, localE);
                const EfemSubElement* sub = data->subElements[R + f + j];
                for (int g = sub->firstGaussPoint; g < sub->firstGaussPoint + sub->numGaussPoints; ++g) {
                    write(0, g, localS);
                    write(1, g, localE);
                }
                // One branch piece per side is filled, then the search ends.
                break;
            }
        }
    }
    // Runs after the averages, so where a fracture had a piece in this element before, the values
    // of that piece replace the averaged ones.
    const std::vector<CarriedValue> values = carriedValues(mesh, true);
    for (int j = 0; j < F - f; ++j)
        carryFractureValues(mesh, element, j, f, values);
    // Comes last, because the values above are read from the old pieces and the index arithmetic
    // counts them.
    removeOldPieces(mesh, element, c, f);
    return true;
}

// One state of one Gauss attribute in the enriched numbering of the rule set.
struct EfemPos::CarriedValue {
    // The accessor is owned by the entry, which can therefore be moved but not copied; callers
    // pass the vector by reference.
    std::unique_ptr<EfemGaussAccessor> accessor;
    int kind;  // 1 stress, 2 strain, 0 carried unrotated
    arma::uword size;
};

// Opens accessors on the mesh's Gauss attributes that use this rule set, one for each state an
// attribute has. With stressAndStrainOnly the others are left out. An accessor that cannot be made
// is skipped.
std::vector<EfemPos::CarriedValue> EfemPos::carriedValues(EfemMesh* mesh, bool stressAndStrainOnly) const
{
    std::vector<CarriedValue> out;
    for (const OvGaussValueSet* set : mesh->gaussValueSets()) {
        const QString id = set->info()->id();
        const int kind = id == QLatin1String("S") ? 1 : id == QLatin1String("Em") ? 2 : 0;
        if (set->info()->ruleSet() != _ruleSet || (stressAndStrainOnly && kind == 0))
            continue;
        for (int s = 0; s < mesh->numGaussAttributeStates(id); ++s) {
            CarriedValue v{std::unique_ptr<EfemGaussAccessor>(
                               mesh->enrichedGaussAttributeAccessor(id, s, true, Unit(), *_logger)),
                           kind, arma::uword(set->info()->size())};
            if (v.accessor)
                out.push_back(std::move(v));
        }
    }
    return out;
}

// Copies the values of a fracture's old piece to its new piece j, and returns whether there was
// one. Without one the caller has to find values elsewhere. Axes are not turned, as both pieces
// belong to the same fracture.
bool EfemPos::carryFractureValues(EfemMesh* mesh, EfemElement* element, int j, int oldFracture,
                                  const std::vector<CarriedValue>& values)
{
    // Old piece k belongs to segment k as the segments stood before the pass:
    // a junction split since then shifted them, so its record decides.
    EfemEnrichedElementData* data = mesh->enrichedData(element);
    const int R = data->numRegularSubElements;
    if (j >= data->fractureSegments.size())
        return false;
    const auto shifted = _oldPieceFractures.constFind(element->id());
    const auto owner = [&](int k) {
        // Suppose the segments belonged to fractures 0 and 1 and the first was split: they now
        // read 0, 0, 1. Old piece 1 still belongs to fracture 1, which the saved owners tell while
        // the present segment 1 does not.
        return shifted != _oldPieceFractures.constEnd() && k < shifted->size() ? (*shifted)[k]
                                                                                 : int(data->fractureSegments[k][0]);
    };
    bool carried = false;
    for (int k = 0; k < oldFracture && k < data->fractureSegments.size(); ++k) {
        if (owner(k) != int(data->fractureSegments[j][0]))
            continue;
        const EfemSubElement* from = data->subElements[R + k];
        const EfemSubElement* to = data->subElements[R + oldFracture + j];
        for (const CarriedValue& c : values)
            for (int m = 0; m < from->numGaussPoints && m < to->numGaussPoints; ++m) {
                // Point m goes to point m, up to the smaller of the two counts. The value is
                // copied out before the write through the same accessor.
                const arma::vec v(c.accessor->valueAt(element, from->firstGaussPoint + m, nullptr), c.size);
                c.accessor->setValue(element, to->firstGaussPoint + m, v.memptr());
            }
        carried = true;
    }
    return carried;
}

// Carries values over in a re-split element without a junction. New regular points take the value
// of the nearest old regular point; new fracture pieces take those of the fracture's old piece or,
// failing that, of the nearest regular point turned into the segment's axes. The old pieces must
// still be in place, and the caller removes them afterwards.
bool EfemPos::carryRegularValues(EfemMesh* mesh, EfemElement* element, int oldRegular, int oldFracture)
{
    EfemEnrichedElementData* data = mesh->enrichedData(element);
    const int R = data->numRegularSubElements, F = data->numFractureSubElements();
    const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(element, _ruleSet);
    if (!rule)
        return true;
    const std::vector<CarriedValue> values = carriedValues(mesh, false);
    const auto natural = [&](int g) {
        arma::vec nat;
        double w = 0.0;
        rule->integrationPoint(g, nat, &w);
        return nat;
    };
    // The old regular point nearest in natural coordinates; -1 when none.
    const auto nearest = [&](const arma::vec& at) {
        // Distances are measured in natural coordinates, so nearness does not depend on how
        // stretched the element is. The first of equally near points wins.
        int best = -1;
        double d = HUGE_VAL;
        for (int k = 0; k < oldRegular; ++k) {
            const EfemSubElement* sub = data->subElements[k];
            for (int g = sub->firstGaussPoint; g < sub->firstGaussPoint + sub->numGaussPoints; ++g) {
                const double e = arma::norm(natural(g) - at);
                if (e < d) {
                    d = e;
                    best = g;
                }
            }
        }
        return best;
    };
    const auto copy = [&](int from, int to, const arma::mat* frame) {
        for (const CarriedValue& c : values) {
            arma::vec v(c.accessor->valueAt(element, from, nullptr), c.size), local;
            if (frame && c.kind != 0) {
                // Stress and strain vectors turn by different rules, hence the two functions;
                // other attributes are copied as they are.
                if (!(c.kind == 1 ? rotateStressVector(v, *frame, local) : rotateStrainVector(v, *frame, local)))
                    return false;
                v = local;
            }
            c.accessor->setValue(element, to, v.memptr());
        }
        return true;
    };
    for (int k = oldRegular; k < R; ++k) {
        const EfemSubElement* sub = data->subElements[k];
        for (int g = sub->firstGaussPoint; g < sub->firstGaussPoint + sub->numGaussPoints; ++g) {
            const int from = nearest(natural(g));
            if (from >= 0 && !copy(from, g, nullptr))
                return false;
        }
    }
    for (int j = 0; j < F - oldFracture; ++j) {
        // The fracture's own history comes first; the regular points are a substitute for a piece
        // that has none.
        if (carryFractureValues(mesh, element, j, oldFracture, values))
            continue;
        const EfemSubElement* sub = data->subElements[R + oldFracture + j];
        arma::mat frame;
        // Without a segment or a frame for it, the piece is left without carried values and the
        // loop goes on.
        if (j >= data->fractureSegments.size() || !segmentFrame(mesh, data->fractureSegments[j], sub, frame))
            continue;
        // A fracture piece's points are not in the enriched rule: mapped
        // from its own rule through its vertices.
        const OvIntegrationRule* own = mesh->subElementIntegrationRule(sub, _ruleSet);
        const OvShape* shape = OvShape::shapeFromElementType(sub->cellType(), 0, 0);
        for (int m = 0; own && shape && m < sub->numGaussPoints && m < own->numPoints(); ++m) {
            arma::vec xi, nat;
            double w = 0.0;
            own->integrationPoint(m, xi, &w);
            shape->naturalToCartesian(xi, sub->nodeCoordinates, nat);
            const int from = nearest(nat);
            if (from >= 0 && !copy(from, sub->firstGaussPoint + m, &frame))
                return false;
        }
    }
    return true;
}

// The local axes of a crack segment as rows. In 2D they are tangent and normal; in 3D they come
// from the interface shape laid over the cut polygon, which needs four points, so other polygons
// return false.
bool EfemPos::segmentFrame(EfemMesh* mesh, const arma::mat& segment, const EfemSubElement* piece, arma::mat& frame)
{
    const arma::mat points = ghostPoints(arma::vec(arma::vectorise(segment)));
    if (_dimension == 2) {
        arma::vec t(2);
        if (!pathDirection(points, t))
            return false;
        frame = {{t[0], t[1]}, {-t[1], t[0]}};
        return true;
    }
    // The interface shape over the cut polygon at the piece's first point.
    const OvIntegrationRule* rule = mesh->subElementIntegrationRule(piece, _ruleSet);
    if (!rule || rule->numPoints() == 0 || points.n_rows != 4)
        return false;
    arma::vec xi;
    double w = 0.0;
    rule->integrationPoint(0, xi, &w);
    const OvShape* shape = OvShape::shapeFromElementType(OV_INT3DL8, 0, 0);
    arma::mat J;
    shape->jacobian(xi, points, J, true);
    rotationFromVector(shape, J, frame);
    return frame.n_rows == 3;
}

// Removes the pieces from before the split. Index 0 is removed repeatedly because the rest move
// down. With 4 old of 10 regular pieces, 6 remain, and the old fracture pieces then begin at index
// 6, which is why that number is read after the first loop.
void EfemPos::removeOldPieces(EfemMesh* mesh, EfemElement* element, int oldRegular, int oldFracture)
{
    for (int k = 0; k < oldRegular; ++k)
        mesh->removeSubElement(element, 0);
    const int R = mesh->enrichedData(element)->numRegularSubElements;
    for (int k = 0; k < oldFracture; ++k)
        mesh->removeSubElement(element, R);
}

bool EfemPos::createSubElem2D(EfemMesh* mesh, QList<int> elements)
{
    return resplitElements(mesh, elements, false);
}

bool EfemPos::createSubElem(EfemMesh* mesh, QList<int> elements)
{
    return resplitElements(mesh, elements, true);
}

// Splits the elements anew along their segments and moves the Gauss values to the new pieces. New
// pieces are added beside the old ones, values are carried across, and only then are the old
// pieces removed.
bool EfemPos::resplitElements(EfemMesh* mesh, const QList<int>& elements, bool solid)
{
    // An element listed twice is re-split once.
    QList<int> once;
    for (int e : elements)
        if (!once.contains(e))
            once.append(e);
    for (int e : once) {
        if (!hasElement(mesh, e))
            return false;
        EfemElement* element = mesh->element(e);
        mesh->createEnrichedData(element);
        const EfemEnrichedElementData* data = mesh->enrichedData(element);
        // Counted before the new pieces are added; these two numbers are what later tells old
        // pieces from new.
        const int regular = data->numRegularSubElements, fracture = data->numFractureSubElements();
        // Junction records are used in 2D alone; a solid element goes through the regular
        // transfer.
        const bool junction = !solid && !data->elementCutPositions.isEmpty();
        QList<arma::mat> pieces;
        if (solid) {
            if (!tetrahedralizeElement(mesh, element, pieces))
                return false;
            OvLogMemoryUsage(*_logger, QStringLiteral("at EFEM POS after createSubElem"));
        } else if (!splitElement2D(mesh, element, pieces, _options.geometricTol)) {
            return false;
        }
        if (!createSubElements(mesh, element, pieces))
            return false;
        // Values of a re-split element live at its old pieces, not in its
        // ordinary points.
        if (regular + fracture == 0) {
            // First split of the element: its values are still at its ordinary points, and there
            // are no old pieces to remove.
            if (!transferGaussValues(mesh, element))
                return false;
        } else if (junction) {
            if (!transferSubElementValues2D(mesh, element, regular, fracture))
                return false;
        } else {
            if (!carryRegularValues(mesh, element, regular, fracture))
                return false;
            removeOldPieces(mesh, element, regular, fracture);
        }
    }
    return true;
}

// ---- 3D front

bool EfemPos::frontNodeFrame3D(EfemMesh* mesh, EfemFracture* fracture, int node, arma::mat& frame, bool& degenerate)
{
    // The sums for the front normal, e with weight W, and for the in-plane direction, p with
    // weight T, over all index lists that contain the node.
    arma::vec e(3, arma::fill::zeros), p(3, arma::fill::zeros);
    double W = 0.0, T = 0.0;
    bool middle = true;
    const OvShape* shape = OvShape::shapeFromElementType(OV_INT3DL8, 0, 0);
    const auto at = [&](int n) { return crackNodeCoordinates(mesh, n); };
    for (const QList<int>& L : fracture->indexLists) {
        // Searched from position 1, as position 0 holds the element number and could equal a
        // node's index by chance.
        const int i = L.indexOf(node, 1);
        if (i < 1)
            continue;
        const arma::vec P = at(node);
        const int k = L.size();
        arma::vec u1(3, arma::fill::zeros), u2(3, arma::fill::zeros);
        double H = 0.0, G = 0.0;
        // Unit vector and length from a neighbouring node to P; coincident points give zeros and
        // so drop out of the sum.
        const auto toward = [&](const arma::vec& from, arma::vec& u, double& length) {
            length = arma::norm(P - from);
            u = length > 0.0 ? arma::vec((P - from) / length) : arma::vec(3, arma::fill::zeros);
        };
        // Four nodes form a ring: the first node's predecessor is the fourth, and the fourth's
        // successor the first.
        if (k == 5) {
            toward(at(i == 1 ? L[4] : L[i - 1]), u1, H);
            toward(at(i == 4 ? L[1] : L[i + 1]), u2, G);
        } else if (k == 4 && i == 2) {
            toward(at(L[1]), u1, H);
            toward(at(L[3]), u2, G);
        } else if (k == 3 || (k == 4 && (i == 1 || i == 3))) {
            // With two nodes, or at the end of three, the node has a neighbour on one side only.
            // The direction then runs along the edge between nodes instead of outwards, and the
            // frame below is put together differently.
            middle = false;
            const arma::vec a = at(L[i == 3 ? 3 : 2]), b = at(L[i == 3 ? 2 : 1]);
            H = arma::norm(b - a);
            if (H > 0.0)
                u1 = (b - a) / H;
        }
        // Long sides weigh more, as the unit vectors are multiplied by their lengths again.
        p += H * u1 + G * u2;
        T += H + G;
        // The fracture normal from the element's last cut polygon.
        if (!hasElement(mesh, L[0]))
            return false;
        const EfemEnrichedElementData* D = mesh->enrichedData(mesh->element(L[0]));
        if (!D || D->cutPoints.isEmpty() || D->numFractureSubElements() == 0)
            continue;
        const arma::mat M = ghostPoints(D->cutPoints.last());
        if (M.n_rows == 3 || M.n_rows == 5 || M.n_rows == 6) {
            // Polygons other than quadrilaterals: their own normal, weighted
            // as a quadrilateral's Jacobian at its centre (a quarter of the
            // area).
            arma::vec3 twiceArea(arma::fill::zeros);
            for (arma::uword r = 0; r < M.n_rows; ++r)
                twiceArea += arma::cross(arma::vec3(M.row(r).t()), arma::vec3(M.row((r + 1) % M.n_rows).t()));
            const double area = arma::norm(twiceArea) / 2.0;
            if (area > 0.0) {
                // The sign matches the quadrilateral case below, which also takes the normal
                // reversed, so the two kinds of polygon do not cancel each other.
                e += -(area / 4.0) * arma::normalise(twiceArea);
                W += area / 4.0;
            }
            continue;
        }
        const OvIntegrationRule* rule = mesh->subElementIntegrationRule(D->subElements[D->numRegularSubElements], _ruleSet);
        if (!rule || rule->numPoints() == 0 || M.n_rows != 4)
            continue;
        arma::vec xi;
        double w = 0.0;
        rule->integrationPoint(0, xi, &w);
        arma::mat J, R;
        shape->jacobian(xi, M, J, true);
        rotationFromVector(shape, J, R);
        const double a = shape->scaledJacobianDet(J);
        e += -a * R.row(2).t();
        W += a;
    }
    // Nothing to build axes from: no polygon, no length, or contributions that cancel out. The
    // call still succeeds and leaves frame unset, so the flag has to be checked before the frame
    // is used.
    degenerate = !(W > 0.0 && T > 0.0 && arma::norm(e) > 0.0 && arma::norm(p) > 0.0);
    if (degenerate)
        return true;
    const arma::vec d = arma::normalise(e / W), c = arma::normalise(p / T);
    const arma::vec cd = arma::cross(c, d);
    if (arma::norm(cd) == 0.0) {
        degenerate = true;
        return true;
    }
    // Row 0 is the direction of growth and row 2 the normal. If p pointed outwards it is row 0
    // itself; if an element gave an edge direction, p counts as running along the front and moves
    // to row 1, and its cross product with the normal becomes row 0.
    frame = middle ? arma::join_cols(c.t(), cd.t(), d.t()) : arma::join_cols(cd.t(), c.t(), d.t());
    // Small components are dropped, so (0.05, 0.9987, 0) becomes (0, 0.9987, 0). Rows may then be
    // slightly shorter than 1; advanceFrontNode3D normalises its direction again.
    frame.elem(arma::find(arma::abs(frame) < 0.1)).zeros();
    return true;
}

// Adds the values of a region's points in one cell to the sums A and W, weighted by the Jacobian
// determinant. With exceedingOnly, points at or below their threshold are left out. The sums are
// not reset here, so several cells can be added up.
bool EfemPos::accumulatePoints(const EfemMesh* mesh, const EfemElement* cell, const arma::mat& region,
                               arma::uword first, bool exceedingOnly, arma::vec& A, double& W)
{
    // One rule and one accessor per cell: an enriched cell's points are
    // those of its enriched rule, read through its own values.
    const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(cell, _ruleSet);
    EfemGaussAccessor* accessor = cell->isEnriched() ? _stressAccessor : selectedAccessor();
    if (!accessorsPresent(accessor, _spMaxAccessor, accessor == _emAccessor, *_logger))
        return false;
    arma::mat X, J, dN;
    cell->fillNodeMatrix(_coordAccessor, X, true, FILL_NODES);
    for (const auto& [k, nat] : regionPoints(rule, region, first)) {
        arma::vec v;
        bool exceeds = true;
        if (exceedingOnly) {
            if (!exceedsAt(cell, k, nat, exceeds, &v))
                return false;
        } else {
            v = arma::vec(accessor->valueAt(cell, k, &nat), 6);
        }
        if (!exceeds)
            continue;
        cell->shape()->jacobianAndPartials(nat, X.rows(0, 2), J, dN);
        const double detJ = arma::det(J);
        A += detJ * v;
        W += detJ;
    }
    return true;
}

// Turns the sums into principal values and directions of the mean, after rotating it into the
// frame when one is given. Without a positive weight there is no mean: noPoints stays true and the
// call succeeds. Values come in ascending order with their directions as columns.
bool EfemPos::decomposeMean(const arma::vec& A, double W, const arma::mat* frame, arma::vec& values,
                            arma::mat& vectors, bool& noPoints)
{
    noPoints = true;
    if (!(W > 0.0))
        return true;
    arma::vec mean = A / W;
    if (frame) {
        const bool strain = selectedAccessor() == _emAccessor;
        if (!(strain ? rotateStrainVector(arma::vec(mean), *frame, mean)
                     : rotateStressVector(arma::vec(mean), *frame, mean)))
            return false;
    }
    arma::mat T;
    if (!convertVoigtTensor(mean, T, 6, QStringLiteral("stress"), true) || !arma::eig_sym(values, vectors, T, "dc"))
        return false;
    noPoints = false;
    return true;
}

// The mean over the stored regions of a front node, exceeding or not. It is decomposed in global
// axes, which the directions must have for advanceFrontNode3D to compare them with the front's
// frame.
bool EfemPos::averageFrontStress3D(EfemMesh* mesh, EfemFracture* fracture, int node, arma::mat, arma::vec& values,
                                   arma::mat& vectors, bool& noPoints)
{
    arma::vec A(6, arma::fill::zeros);
    double W = 0.0;
    for (const QList<arma::mat>& group : fracture->pathGroups)
        for (const arma::mat& region : group) {
            if (region.n_elem < 2 || int(region[0]) != node)
                continue;
            if (!hasElement(mesh, region[1]) ||
                !accumulatePoints(mesh, mesh->element(int(region[1])), region, 2, false, A, W))
                return false;
        }
    return decomposeMean(A, W, nullptr, values, vectors, noPoints);
}

bool EfemPos::frameGiven(const arma::mat& frame, int node) const
{
    if (frame.n_rows == 3 && frame.n_cols == 3)
        return true;
    OV_LOG(*_logger, ErrorLevel, tr("The frame of front node %1 is not a 3 x 3 matrix.").arg(node));
    return false;
}

// The mean near a front node from freshly searched points instead of stored regions. It leaves out
// enriched cells and points that do not exceed their threshold, and gives the principal directions
// in the axes of the frame.
bool EfemPos::averageStressNearNode3D(EfemMesh* mesh, const EfemElement* element, int node, arma::mat frame,
                                      arma::vec& values, arma::mat& vectors, bool& noPoints)
{
    noPoints = true;
    const OvCellMeshTopology* topology = requireTopology(mesh);
    if (!topology || !frameGiven(frame, node))
        return false;
    QList<int> nodes;
    for (int i = 0; i < element->numNodes(); ++i)
        nodes.append(element->nodeIndex(i));
    QList<arma::vec> regions;
    if (!pointsNear(mesh, cellsAround(topology, nodes), element->id(), crackNodeCoordinates(mesh, node),
                    [](const OvCell* c) { return static_cast<const EfemElement*>(c)->isEnriched(); }, regions))
        return false;
    arma::vec A(6, arma::fill::zeros);
    double W = 0.0;
    for (const arma::vec& region : regions)
        if (!accumulatePoints(mesh, mesh->element(int(region[0])), region, 1, true, A, W))
            return false;
    return decomposeMean(A, W, &frame, values, vectors, noPoints);
}

bool EfemPos::advanceFrontNode3D(EfemMesh* mesh, const EfemElement* element, int node, arma::mat frame,
                                 arma::vec values, arma::mat vectors, arma::mat& corners, arma::vec& normal,
                                 arma::mat& patch, QList<int>& patchNodes)
{
    // A tension crack grows normal to the largest principal stress: the
    // front's outward direction (row 0 of its frame) with its component
    // along that eigenvector (a column) taken out, so a crack opened by a
    // tension across its plane grows in that plane. Tension along the
    // outward direction leaves no such component: the front goes straight.
    if (!frameGiven(frame, node))
        return false;
    const arma::vec t = frame.row(0).t(), n1 = vectors.col(values.index_max());
    // With t = (1, 0, 0) and n1 = (0.6, 0, 0.8) the part along n1 is 0.6, leaving (0.64, 0, -0.48)
    // of length 0.8, so the crack turns to (0.8, 0, -0.6). With n1 = (0, 0, 1) nothing is taken
    // out and it goes straight on.
    arma::vec v = t - arma::dot(t, n1) * n1;
    const double length = arma::norm(v);
    v = length > 1e-8 * arma::norm(t) ? arma::vec(v / length) : arma::normalise(t);
    return advancePatch(mesh, element, node, v, false, corners, normal, patch, patchNodes);
}

// The variant that grows along the frame's outward row whatever the principal stresses are; they
// keep their places in the signature but are not read.
bool EfemPos::advanceFrontNodeInFrame3D(EfemMesh* mesh, const EfemElement* element, int node, arma::mat frame,
                                        arma::vec, arma::mat, arma::mat& corners, arma::vec& normal,
                                        arma::mat& patch, QList<int>& patchNodes)
{
    return frameGiven(frame, node) &&
           advancePatch(mesh, element, node, frame.row(0).t(), true, corners, normal, patch, patchNodes);
}

// Adds a front node to the patch as two points, the node and a point four element lengths ahead.
// The second node closes the patch to a quadrilateral, and its normal is computed. After the first
// node the patch holds two rows and the method returns.
bool EfemPos::advancePatch(EfemMesh* mesh, const EfemElement* element, int node, const arma::vec& v,
                           bool cornersEveryCall, arma::mat& corners, arma::vec& normal, arma::mat& patch,
                           QList<int>& patchNodes)
{
    const arma::rowvec P = crackNodeCoordinates(mesh, node).t();
    const double h = element->characteristicLength(_coordAccessor, GEOMETRY_DEFAULT);
    patchNodes.append(node);
    patch = arma::join_cols(patch, P);
    patch = arma::join_cols(patch, P + 4.0 * h * v.t());
    const EfemEnrichedElementData* D = mesh->enrichedData(element);
    const bool closes = patch.n_rows == 4;
    if ((closes || cornersEveryCall) && D && !D->cutPoints.isEmpty())
        corners = ghostPoints(D->cutPoints.last());
    if (!closes)
        return true;
    // The rows arrive as node 1, far 1, node 2, far 2. Exchanging the last two makes them run
    // round the quadrilateral instead of across it.
    patch.swap_rows(2, 3);
    const OvIntegrationRule* rule =
        D && D->numFractureSubElements() > 0
            ? mesh->subElementIntegrationRule(D->subElements[D->numRegularSubElements], _ruleSet)
            : nullptr;
    // The centre of the interface shape, used when the element has no fracture piece with a rule
    // of its own.
    arma::vec xi = {0.0, 0.0};
    double w = 0.0;
    if (rule && rule->numPoints() > 0)
        rule->integrationPoint(0, xi, &w);
    const OvShape* shape = OvShape::shapeFromElementType(OV_INT3DL8, 0, 0);
    arma::mat J, R;
    shape->jacobian(xi, patch, J, true);
    if (_options.geometricTol > shape->scaledJacobianDet(J)) {
        // Degenerate: the patch restarts from this node.
        patch = arma::flipud(patch.rows(2, 3)).eval();
        // The patch has kept the second node with its far point, so the first node leaves the list
        // too and both stay in step.
        patchNodes.removeFirst();
        return true;
    }
    rotationFromVector(shape, J, R);
    // Reversed in the same way as the normals in frontNodeFrame3D.
    normal = -R.row(2).t();
    return true;
}

namespace {

// Compares coordinate by coordinate, so the tolerance spans a box around the point and not a ball.
bool coincide(const arma::vec& a, const arma::vec& b, double tol)
{
    return std::fabs(a[0] - b[0]) < tol && std::fabs(a[1] - b[1]) < tol && std::fabs(a[2] - b[2]) < tol;
}

}  // namespace

// The geometric pass in 3D. For every front element it walks the nodes in order and lets each two
// consecutive propagating nodes span a patch, which is traced into the next element and added to
// the fracture. Cut elements then go through the closing phase, which here begins with the front
// connectivity.
bool EfemPos::updateGeomEnrich3D(EfemMesh* mesh)
{
    const int n = mesh->naturalFractures().size();
    resetCutElements(mesh);
    for (int j = 0; j < n; ++j) {
        EfemFracture* f = mesh->naturalFractures()[j];
        if (!updateOpenings(mesh, f))
            return false;
        // A copy of the lists, so the walk covers the front as it was when the fracture's turn
        // began.
        for (const QList<int>& W : QList<QList<int>>(f->indexLists)) {
            if (W.isEmpty())
                continue;
            if (!hasElement(mesh, W[0]))
                return false;
            const EfemElement* H = mesh->element(W[0]);
            const QList<int> K = mesh->elementNeighbours(W[0]);
            arma::mat Q(0, 3), Xe, Dframe;
            arma::vec N;
            QList<int> p2;
            // The last round returns to the first node and closes the ring. With W = [7, a, b, c]
            // the nodes are a, b, c, a, giving three pairs; with two nodes the ring would repeat
            // the same pair, so it ends after the second.
            for (int l = 1; l <= W.size(); ++l) {
                // With fewer than three front nodes the last is not paired with the first.
                if (l == W.size() && W.size() - 1 < 3)
                    break;
                const int node = W[l == W.size() ? 1 : l];
                for (const EfemFracture::ElementFlag& state : f->elementStates) {
                    if (state.first != node)
                        continue;
                    bool drop = !state.second;
                    if (!drop) {
                        bool degenerate = false, noPoints = false;
                        arma::vec values;
                        arma::mat vectors;
                        if (!frontNodeFrame3D(mesh, f, node, Dframe, degenerate))
                            return false;
                        if (!degenerate &&
                            !averageFrontStress3D(mesh, f, node, Dframe, values, vectors, noPoints))
                            return false;
                        drop = degenerate || noPoints;
                        if (!drop && !advanceFrontNode3D(mesh, H, node, Dframe, values, vectors, Xe, N, Q, p2))
                            return false;
                    }
                    // A node that does not grow breaks the chain: the patch is emptied and the
                    // next node starts a new one.
                    if (drop) {
                        Q.reset();
                        Q.set_size(0, 3);
                        p2.clear();
                    }
                    break;
                }
                // Fewer rows mean that one node is in so far, or none, and there is nothing to
                // trace yet.
                if (Q.n_rows != 4)
                    continue;
                bool stop = false;
                QList<arma::mat> Lp;
                QList<arma::vec> matched;
                int e = -1, g = 0;
                arma::vec m;
                if (!traceFrontPatch3D(mesh, H, K, N, Q, Xe, Lp, e, stop))
                    return false;
                if (!stop && !extendFracture3D(mesh, Q, Lp, e, j, g, m, stop, matched))
                    return false;
                if (!stop && !addTipGhostNodes3D(mesh, Lp, matched, m, j))
                    return false;
                // extendFracture3D has reduced the patch to its second node, which is also the
                // first of the next pair; the node list follows.
                if (!p2.isEmpty())
                    p2.removeFirst();
            }
        }
    }
    const QList<int> cut = passCutElements(mesh);
    if (cut.isEmpty())
        return true;
    // Connectivity comes before the split, and the rest follows the 2D order: counts before
    // levels, levels before node lists.
    return updateFractureConnectivity(mesh, cut) && createSubElem(mesh, cut) && updateCutPointCounts(mesh, cut) &&
           updateEnrichedDofStateVars(mesh) && reenrichCutElements(mesh) && updateCutElements(mesh);
}

// Enters a traced polygon into fracture fi for element e. Points that already exist as cut points
// in neighbouring elements are reused, the others get numbers for new ghost nodes. The path is
// returned in crackPath as [element, references ...], together with the reused points; stop is
// raised when the fracture already crosses e.
bool EfemPos::extendFracture3D(EfemMesh* mesh, arma::mat& patch, QList<arma::mat> points, int e, int fi, int& g,
                               arma::vec& crackPath, bool& stop, QList<arma::vec>& matched)
{
    const double tol = _options.geometricTol;
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    // A closed patch is node 1, far 1, far 2, node 2. Keeping the last two rows and flipping them
    // leaves node 2, far 2, ready for the next node; this is done on a stop as well, so the walk
    // can go on.
    const auto slide = [&patch] { patch = arma::flipud(patch.rows(2, patch.n_rows - 1)).eval(); };
    if (!hasElement(mesh, e))
        return false;
    const EfemEnrichedElementData* own = mesh->enrichedData(mesh->element(e));
    if (own && std::any_of(own->cutPoints.begin(), own->cutPoints.end(),
                           [fi](const arma::vec& r) { return int(r[0]) == fi; })) {
        // The fracture already crosses e.
        slide();
        stop = true;
        return true;
    }
    const QList<int> neighbours = mesh->elementNeighbours(e);
    QList<arma::vec> fresh;
    for (int r = 0; r < points.size(); ++r) {
        const arma::vec P = arma::vectorise(points[r]);
        bool found = false;
        for (int c : neighbours) {
            const EfemEnrichedElementData* d =
                c >= 0 && c < mesh->numCells() ? mesh->enrichedData(mesh->element(c)) : nullptr;
            for (int k = 0; d && k < d->cutPoints.size() && !found; ++k)
                for (arma::uword q = 1; q < d->cutPoints[k].n_elem && !found; ++q)
                    if (coincide(coordinates(ghostIndex(d->cutPoints[k][q])), P, tol)) {
                        // Point numbers start at 1 here, and the tests against matched add 1 to
                        // the loop index accordingly.
                        matched.append(arma::vec{double(r + 1), d->cutPoints[k][q]});
                        found = true;
                    }
            if (found)
                break;
        }
        if (!found)
            fresh.append(P);
    }
    if (!fresh.isEmpty())
        fractures[fi]->addPathPoints(fresh, true);
    slide();
    if (std::none_of(fractures.begin(), fractures.end(),
                     [e](const EfemFracture* x) { return x->cutElements.contains(e); }))
        fractures[fi]->appendCutElements({e});
    crackPath.zeros(arma::uword(points.size() + 1));
    crackPath[0] = e;
    g = mesh->numGhostNodes();
    int k = 0;
    for (int i = 0; i < points.size(); ++i) {
        const auto w = std::find_if(matched.begin(), matched.end(),
                                    [&](const arma::vec& x) { return int(x[0]) == i + 1; });
        // Reused points keep their reference and the rest are numbered on from g. With four
        // points, of which 2 and 3 are reused, and g = 20, points 1 and 4 become ghost nodes 20
        // and 21.
        crackPath[arma::uword(i + 1)] = w != matched.end() ? (*w)[1] : ghostRef(g + k++);
    }
    fractures[fi]->appendCrackPath(crackPath, true);
    fractures[fi]->appendSavedCrackPath(crackPath, true);
    return true;
}

// Creates the ghost nodes that crackPath already names and registers the polygon with its element.
// It must follow extendFracture3D with no ghost nodes added in between, as the numbers were given
// out there.
bool EfemPos::addTipGhostNodes3D(EfemMesh* mesh, QList<arma::mat> points, const QList<arma::vec>& matched,
                                 arma::vec crackPath, int fi)
{
    if (!hasElement(mesh, crackPath[0]))
        return false;
    EfemElement* T = mesh->element(int(crackPath[0]));
    mesh->createEnrichedData(T);
    EfemEnrichedElementData* D = mesh->enrichedData(T);
    // Reused points have their nodes already; when all points were reused nothing is added.
    const int fresh = points.size() - matched.size();
    if (fresh > 0 && mesh->addGhostNodes(fresh) < 0) {
        OV_LOG(*_logger, ErrorLevel, tr("Cannot add %1 ghost nodes to the enriched mesh.").arg(fresh));
        return false;
    }
    for (int j = 0; j < points.size(); ++j) {
        if (std::any_of(matched.begin(), matched.end(), [j](const arma::vec& w) { return int(w[0]) == j + 1; }))
            continue;
        const arma::vec x = arma::vectorise(points[j]);
        _coordAccessor->setValue(ghostIndex(crackPath[arma::uword(j + 1)]), x.memptr());
    }
    QList<int> linear;
    for (arma::uword k = 1; k < crackPath.n_elem; ++k)
        linear.append(mesh->toLinearGhostIndex(ghostIndex(crackPath[k])));
    // The element takes its ghost nodes in ascending order of linear index, not in the order they
    // have round the polygon.
    sortIndices(linear);
    for (int l : linear)
        if (!holdGhostNode(T, OvMesh::setGhostFlag(mesh->toLocalGhostIndex(l))))
            return false;
    // Cut points and segments begin with the fracture, crack paths with the element, so the first
    // entry is replaced.
    arma::vec r = crackPath;
    r[0] = fi;
    D->appendCutPoint(r, true);
    D->appendFractureSegment(r, true);
    D->addSidePair(1, 0, true);
    D->addFlag(true, true);
    return true;
}

// ---- Hydraulic seed

bool EfemPos::createHydraulicFracture(EfemMesh* mesh)
{
    if (!accessorsPresent(selectedAccessor(), _spMaxAccessor,
                          _options.propagationCriterion == EfemSolverOptions::MaxPe, *_logger))
        return false;
    const double tol = _options.geometricTol;
    // The search keeps the cell whose mean exceeds its own threshold and has the largest principal
    // value. As best starts at 0, a cell without a positive principal value is not chosen.
    int seed = -1;
    double best = 0.0;
    arma::vec average, principal;
    arma::mat X, Xt, J, dN;
    for (int i = 0; i < mesh->numCells(); ++i) {
        const EfemElement* cell = mesh->element(i);
        const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(cell, _ruleSet);
        if (!rule || rule->numPoints() == 0)
            continue;
        cell->fillNodeMatrix(_coordAccessor, Xt, true, FILL_NODES);
        // One threshold per cell, read without a position, is compared with the cell's mean.
        const double s = _spMaxAccessor->scalarValueAt(cell, nullptr, 0);
        arma::vec a(4, arma::fill::zeros), p(3);
        double W = 0.0;
        for (int j = 0; j < rule->numPoints(); ++j) {
            arma::vec nat;
            double w = 0.0;
            rule->integrationPoint(j, nat, &w);
            cell->shape()->jacobianAndPartials(nat, Xt.rows(0, 1), J, dN);
            const double detJ = arma::det(J);
            a += detJ * pointValue(cell, j, nat, nullptr);
            W += detJ;
        }
        if (!(W > 0.0) || !principalValues2D(a / W, p))
            return false;
        if (p.max() > s && p.max() > best) {
            best = p.max();
            seed = i;
            average = a / W;
            principal = p;
        }
    }
    // No cell exceeds its threshold: no fracture is created, and this counts as success.
    if (seed < 0)
        return true;
    EfemElement* element = mesh->element(seed);
    element->fillNodeMatrix(_coordAccessor, X, false, FILL_VERTICES);
    X = X.cols(0, 1);
    arma::vec u(2), c(2);
    double L = 0.0;
    if (!principalDirection2D(average, principal, 2, u) || !polygonRootArea2D(X, L) ||
        (!polygonCentroid(X.t(), c) && !polygonCentroid(arma::fliplr(X.t()), c)))
        return false;
    // The segment runs through the centroid and reaches twice the cell's size to either side; for
    // a unit square that is from 2 before the centre to 2 beyond it. It is later cut back to the
    // cell's edges.
    const arma::vec A = c - 2.0 * L * u, B = c + 2.0 * L * u;
    const int edges = element->geometry().numEdges();
    QList<double> params;
    // A seed through a node meets both edges there at one point.
    if (!edgeCrossings2D(A, B, X, edges, tol, params) || !sortMergeParameters(params, tol))
        return false;
    // Exactly two crossings are needed as the ends of the seed. Equal ones have been merged, so a
    // segment through a vertex counts once there.
    if (params.size() != 2) {
        OV_LOG(*_logger, ErrorLevel, tr("Seed segment of element %1 does not cross it twice.").arg(seed + 1));
        return false;
    }
    // Crossings are given as fractions of the way from A to B.
    const arma::vec P0 = A + params[0] * (B - A), P1 = A + params[1] * (B - A);
    arma::vec e(2);
    if (!pathDirection(arma::join_cols(P0.t(), P1.t()), e))
        return false;
    const bool reversed = e[0] != u[0] && e[1] != u[1];
    auto* fracture = new EfemFracture(2, 2, {P0[0], P0[1], P1[0], P1[1]}, QStringLiteral("HydraFrac"),
                                      QStringLiteral("Open"));
    mesh->addNaturalFracture(fracture);
    const int fi = mesh->naturalFractures().size() - 1;
    fracture->addPathPoints(reversed ? QList<arma::vec>{P1, P0} : QList<arma::vec>{P0, P1}, true);
    int codes[2] = {0, 0};
    for (int l = 0; l < 2; ++l)
        if (!locatePathPoint(mesh, seed, fracture->pathPoints[l], codes[l]))
            return false;
    // A position record as in advanceTip, made from the edge or vertex codes of the two ends.
    const arma::vec U = {double(seed), double(codes[0]), double(codes[1])};
    fracture->appendCutElements({seed});
    fracture->appendElemCutPos(U, true);
    fracture->appendSegment(U, true);
    const int g = mesh->numGhostNodes();
    // Both ends are new here, so the path names the next two ghost nodes before they exist; they
    // have to be added in this order.
    const arma::vec path = {double(seed), ghostRef(g), ghostRef(g + 1)};
    fracture->appendCrackPath(path, true);
    fracture->appendSavedCrackPath(path, true);
    mesh->createEnrichedData(element);
    // The first point's node, then the second's with the element's records.
    if (mesh->addGhostNodes(1) < 0) {
        OV_LOG(*_logger, ErrorLevel, tr("Cannot add %1 ghost nodes to the enriched mesh.").arg(1));
        return false;
    }
    _coordAccessor->setValue(OvMesh::setGhostFlag(g), fracture->pathPoints[0].memptr());
    // Adds the second node and has the element hold both, so the first must have been created and
    // placed before this call.
    return addTipGhostNode(mesh, fracture, g + 1, fracture->pathPoints[1], path, fi);
}
