#include "tools/EfemPos.h"

#include "mesh/EfemMesh.h"

#include "log/OvLogCategory.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

bool EfemPos::updateFractureConnectivity(EfemMesh* mesh, const QList<int>& elements)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    const auto linear = [mesh](double ref) { return mesh->toLinearGhostIndex(ghostIndex(ref)); };
    for (int e : elements) {
        if (!hasElement(mesh, e))
            return false;
        const EfemEnrichedElementData* data = mesh->enrichedData(mesh->element(e));
        if (!data)
            continue;
        const QList<arma::vec> records = data->cutPoints;
        for (const arma::vec& r : records) {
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
                    if (elements.contains(n) || n < 0 || n >= mesh->numCells())
                        continue;
                    EfemEnrichedElementData* other = mesh->enrichedData(mesh->element(n));
                    for (int i = 0; other && i < other->numIndexPairs();)
                        if (other->indexPair(i).first == linear(r[l]))
                            other->removeIndexPair(i);
                        else
                            ++i;
                }
        for (const arma::vec& r : records) {
            EfemFracture* fracture = fractures[int(r[0])];
            QList<int> list = {e};
            for (arma::uword l = 1; l < r.n_elem; ++l)
                list.append(linear(r[l]));
            fracture->appendIndexLists({list});
            // A node in four crack paths lies inside the fracture surface.
            for (int m = 1; m < list.size(); ++m) {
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
                        fracture->setElementPair(i, {list[m], false});
                        found = true;
                    }
                if (!found)
                    fracture->appendElementPair({list[m], false});
            }
        }
        for (const arma::vec& r : records)
            for (const QList<int>& list : fractures[int(r[0])]->indexLists)
                for (int i = 1; list.size() >= 2 && list[0] == e && i < list.size(); ++i)
                    if (!testFrontNode(mesh, int(r[0]), e, list[i]))
                        return false;
        if (records.isEmpty())
            continue;
        for (const QList<int>& list : fractures[int(records.last()[0])]->indexLists)
            if (!list.isEmpty() && list[0] == e && !testCrackFaces(mesh, list))
                return false;
    }
    return true;
}

bool EfemPos::checkFractureTips(OvMesh*) { return notAvailable(); }

bool EfemPos::setRegionsToCheck(OvMesh*) { return notAvailable(); }

bool EfemPos::checkPropagation(OvMesh*) { return notAvailable(); }

bool EfemPos::updateGeomEnrich(OvMesh*) { return notAvailable(); }

bool EfemPos::setUpdateAssembler(OvMesh*) { return notAvailable(); }

namespace {

struct Level {
    int fracture;
    int level;
    bool changed;
};

// Whether a record of another fracture sits at the level; records of the
// fracture itself are its own, never a conflict.
bool clashes(const arma::mat& record, int fracture, int level)
{
    return record.n_elem >= 2 && int(record[1]) == level && int(record[0]) != fracture;
}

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

int firstCutOf(const EfemEnrichedElementData* data, int fracture)
{
    for (int i = 0; i < data->cutPoints.size(); ++i)
        if (int(data->cutPoints[i][0]) == fracture)
            return i;
    return -1;
}

}  // namespace

bool EfemPos::updateEnrichedDofStateVars(EfemMesh* mesh)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    const int existing = existingLevels(mesh);
    // Crossings (fracture, new element) and one level entry per crossing fracture.
    QList<QPair<int, int>> crossings;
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
                    t.level = int(data->elementMatrices[l][1]);
                    found = true;
                }
            if (found)
                break;
        }
    }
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
        Level& t = table[entryOf(f)];
        const auto raise = [&t] {
            ++t.level;
            t.changed = true;
        };
        const EfemEnrichedElementData* own = dataOf(e);
        QList<QPair<const OvCell*, int>> neighbours;
        if (_dimension == 2 && e >= 0 && e < mesh->numCells() &&
            !nodeNeighbours(mesh, mesh->element(e), true, neighbours))
            return false;
        // Every raise is followed by a full pass: the pass ends without conflict.
        bool conflict = true;
        while (conflict) {
            conflict = false;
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
                    if (!listed(id) && other >= 0 && other < fractures.size())
                        fractures[other]->appendCutElements({id});
                }
                if (!conflict && clashesInKeyed(n, f, t.level, false))
                    conflict = true;
            }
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
