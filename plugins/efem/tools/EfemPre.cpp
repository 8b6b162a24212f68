#include "tools/EfemPre.h"

#include "mesh/EfemMesh.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "discontinuity/OvPolylineDiscontinuity.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("EfemPre", text); }

// A fracture's path points as plain pairs, read where many segment pairs
// are tried.
using Path = std::vector<std::array<double, 2>>;

Path pathOf(const EfemFracture* f)
{
    Path p;
    p.reserve(size_t(f->numPathPoints));
    for (const arma::vec& x : f->pathPoints)
        p.push_back({x[0], x[1]});
    return p;
}

arma::vec at(const Path& p, int i) { return {p[size_t(i)][0], p[size_t(i)][1]}; }

// The boxes of fracture path segments on a uniform grid, so that a segment
// meets only the segments whose boxes overlap its own. Entries name
// (fracture, segment) of the caller's paths; a segment that later shrinks
// keeps its larger box, and one that no longer exists is skipped by the
// caller.
class SegmentGrid
{
public:
    SegmentGrid(const std::vector<Path>& paths, double pad) : _paths(paths), _pad(pad)
    {
        double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
        size_t count = 0;
        for (const Path& path : paths)
            for (const auto& p : path) {
                lo[0] = std::min(lo[0], p[0]);
                lo[1] = std::min(lo[1], p[1]);
                hi[0] = std::max(hi[0], p[0]);
                hi[1] = std::max(hi[1], p[1]);
                ++count;
            }
        if (count == 0)
            return;
        _n = std::max(1, int(std::ceil(std::sqrt(double(count)))));
        _x0 = lo[0] - pad;
        _y0 = lo[1] - pad;
        _dx = hi[0] > lo[0] ? (hi[0] - lo[0] + 2 * pad) / _n : 1.0;
        _dy = hi[1] > lo[1] ? (hi[1] - lo[1] + 2 * pad) / _n : 1.0;
        _buckets.resize(size_t(_n) * size_t(_n));
        for (int f = 0; f < int(paths.size()); ++f)
            insert(f);
    }

    void insert(int f)
    {
        for (int s = 0; s + 1 < int(_paths[size_t(f)].size()); ++s) {
            const Box b = box(f, s);
            for (int j = row(b[1]); j <= row(b[3]); ++j)
                for (int i = column(b[0]); i <= column(b[2]); ++i)
                    _buckets[size_t(j) * size_t(_n) + size_t(i)].push_back({f, s});
        }
    }

    // The entries whose buckets meet segment s of fracture f, sorted by
    // (fracture, segment).
    void query(int f, int s, std::vector<std::pair<int, int>>& out) const
    {
        out.clear();
        if (_buckets.empty())
            return;
        const Box b = box(f, s);
        for (int j = row(b[1]); j <= row(b[3]); ++j)
            for (int i = column(b[0]); i <= column(b[2]); ++i) {
                const auto& bucket = _buckets[size_t(j) * size_t(_n) + size_t(i)];
                out.insert(out.end(), bucket.begin(), bucket.end());
            }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    using Box = std::array<double, 4>;

    Box box(int f, int s) const
    {
        const auto &a = _paths[size_t(f)][size_t(s)], &b = _paths[size_t(f)][size_t(s) + 1];
        return {std::min(a[0], b[0]) - _pad, std::min(a[1], b[1]) - _pad, std::max(a[0], b[0]) + _pad,
                std::max(a[1], b[1]) + _pad};
    }
    // Clamped in double first: far or non-finite values give a border bucket.
    int bucket(double t) const { return t >= 0.0 ? int(std::min(std::floor(t), double(_n - 1))) : 0; }
    int column(double x) const { return bucket((x - _x0) / _dx); }
    int row(double y) const { return bucket((y - _y0) / _dy); }

    const std::vector<Path>& _paths;
    double _pad;
    double _x0 = 0, _y0 = 0, _dx = 1, _dy = 1;
    int _n = 1;
    std::vector<std::vector<std::pair<int, int>>> _buckets;
};

// The entry of list equal to want in size and values, -1 when none is.
template <class M>
int findEntry(const QList<M>& list, const arma::mat& want)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].n_elem == want.n_elem && arma::all(arma::vectorise(list[i]) == arma::vectorise(want)))
            return i;
    return -1;
}

}  // namespace

EfemMesh* EfemPre::enriched(OvMesh* mesh) const
{
    auto* m = dynamic_cast<EfemMesh*>(mesh);
    if (!m)
        OV_LOG(*_logger, ErrorLevel, tr("The fracture pre-processing needs an enriched mesh."));
    return m;
}

bool EfemPre::linesToFracPath(OvMesh* mesh)
{
    if (_dimension == 3)
        return true;
    EfemMesh* m = enriched(mesh);
    if (!m)
        return false;
    for (EfemFracture* f : m->naturalFractures())
        if (!computeFracturePathPoints(m, f, _options.geometricTol))
            return false;
    return true;
}

bool EfemPre::GeomEnrich(OvMesh* mesh, const QList<OvpFemPhysics*>& physics)
{
    EfemMesh* m = enriched(mesh);
    if (!m)
        return false;
    m->setOptionCopies(_options.noCubicLaw, _options.multiPhasic, _options.nonIsoThermal,
                       _options.relativePermeabilityModel & 0xFF);
    if (_dimension == 3) {
        if (!collectEnrichedElements(m) || !createCrackGhostNodes(m) || !buildAdjacency3D(m) ||
            !setFractureConnectivity(m) || !addSaturationAttribute(m) || !createSubElements3D(m))
            return false;
    } else if (_dimension == 2) {
        if (!prepareFractures2D(m, physics) || !createPathGhostNodes(m) || !registerCrackPaths(m, physics) ||
            !addSaturationAttribute(m) || !createSubElements2D(m))
            return false;
    }
    return assignFractureLevels(m) && enrichElements(m) && updateCutElements(m);
}

bool EfemPre::GeomEnrichRefresh(OvMesh* mesh, const QList<OvpFemPhysics*>&) { return enriched(mesh) != nullptr; }

bool EfemPre::prepareFractures2D(EfemMesh* mesh, const QList<OvpFemPhysics*>&)
{
    return splitCrossingFractures(mesh) && computeElemCutPositions(mesh) && collectEnrichedElements(mesh);
}

bool EfemPre::splitCrossingFractures(EfemMesh* mesh)
{
    const double tol = _options.geometricTol;
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    std::vector<Path> paths;
    for (const EfemFracture* f : fractures)
        paths.push_back(pathOf(f));
    SegmentGrid grid(paths, 2.0 * tol);
    std::vector<std::pair<int, int>> candidates;
    arma::vec P(2);
    // A split leaves no proper crossing before it in scan order (the cut
    // pieces lie on the segment just met), so the scan goes on where it was
    // instead of starting over; the copies come last, as in a new scan.
    for (int a = 0; a + 1 < fractures.size(); ++a) {
        for (int s = 0; s + 1 < int(paths[size_t(a)].size()); ++s) {
            bool split = true;
            while (split) {
                split = false;
                grid.query(a, s, candidates);
                for (const auto& c : candidates) {
                    const int b = c.first, t = c.second;
                    if (b <= a || t + 1 >= int(paths[size_t(b)].size()))
                        continue;
                    const Path &A = paths[size_t(a)], &B = paths[size_t(b)];
                    bool found = false, nearA2 = false, nearA1 = false, nearB2 = false, nearB1 = false;
                    if (!intersectSegmentsPoint2D(tol, at(A, s), at(A, s + 1), at(B, t), at(B, t + 1), P, found,
                                                  nearA2, nearA1, nearB2, nearB1))
                        return false;
                    if (!found || nearA2 || nearA1 || nearB2 || nearB1)
                        continue;
                    EfemFracture* cut = fractures[b];
                    auto* copy = new EfemFracture(*cut);
                    mesh->addNaturalFracture(copy);
                    const int count = cut->numPathPoints;
                    cut->setPathPoint(t + 1, P);
                    copy->setPathPoint(t, P);
                    cut->removePathPoints(t + 2, count, true);
                    copy->removePathPoints(0, t, true);
                    paths[size_t(b)] = pathOf(cut);
                    paths.push_back(pathOf(copy));
                    grid.insert(int(paths.size()) - 1);
                    split = true;
                    break;
                }
            }
        }
    }
    return true;
}

bool EfemPre::registerCrackPaths(EfemMesh* mesh, const QList<OvpFemPhysics*>&)
{
    const double tol = _options.geometricTol;
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    const int M = fractures.size();
    // Each element's data looked up once for the three passes.
    std::vector<EfemEnrichedElementData*> known(size_t(mesh->numCells()), nullptr);
    const auto dataOf = [&](double element) -> EfemEnrichedElementData* {
        if (!hasElement(mesh, element))
            return nullptr;
        EfemEnrichedElementData*& data = known[size_t(element)];
        if (!data) {
            EfemElement* e = mesh->element(int(element));
            if (!e->isEnriched())
                mesh->createEnrichedData(e);
            data = mesh->enrichedData(e);
        }
        return data;
    };
    // Segments with a crack path; a fracture added after the path steps has none.
    const auto segments = [](const EfemFracture* f) { return std::min(f->numPathPoints - 1, f->numCrackPaths()); };

    for (int k = 0; k < M; ++k) {
        EfemFracture* f = fractures[k];
        for (int i = 0; i < segments(f); ++i) {
            const arma::vec& c = f->crackPaths[i];
            f->appendSavedCrackPath(c, true);
            EfemEnrichedElementData* data = dataOf(c[0]);
            if (!data)
                return false;
            data->appendCutPoint(arma::vec{double(k), c[1], c[2]}, true);
        }
    }

    // Pairs whose boxes meet, in the order (k, l, Q, m) of a full scan.
    std::vector<Path> paths;
    for (const EfemFracture* f : fractures)
        paths.push_back(pathOf(f));
    SegmentGrid grid(paths, 2.0 * tol);
    std::vector<std::array<int, 4>> pairs;
    std::vector<std::pair<int, int>> candidates;
    for (int k = 0; k < M; ++k)
        for (int Q = 0; Q < segments(fractures[k]); ++Q) {
            grid.query(k, Q, candidates);
            for (const auto& c : candidates)
                if (c.first > k && c.second < segments(fractures[c.first]))
                    pairs.push_back({k, c.first, Q, c.second});
        }
    std::sort(pairs.begin(), pairs.end());

    QSet<double> handled;
    arma::vec P(2);
    for (const auto& p : pairs) {
        const int k = p[0], l = p[1], Q = p[2], m = p[3];
        const EfemFracture *K = fractures[k], *L = fractures[l];
        const Path &KP = paths[size_t(k)], &LP = paths[size_t(l)];
        bool found = false, nearA2 = false, nearA1 = false, nearB2 = false, nearB1 = false;
        if (!intersectSegmentsPoint2D(tol, at(KP, Q), at(KP, Q + 1), at(LP, m), at(LP, m + 1), P, found, nearA2,
                                      nearA1, nearB2, nearB1))
            return false;
        if (!found)
            continue;
        // Through-going fracture and its touched segment, the ending
        // fracture, its point number there and whether it touches with the
        // second point of its segment.
        int through = 0, touched = 0, ending = 0;
        double node = 0.0;
        bool withEnd = true;
        arma::vec side(3, arma::fill::zeros);
        if (nearA2) {
            if (nearB2 || nearA1 || nearB1)
                continue;
            through = l, touched = m, ending = k, node = K->crackPaths[Q][2];
            orientationSideFlag2D(at(LP, m), at(LP, m + 1), at(KP, Q), side);
        } else if (nearB2) {
            if (nearA1 || nearB1)
                continue;
            through = k, touched = Q, ending = l, node = L->crackPaths[m][2];
            orientationSideFlag2D(at(KP, Q), at(KP, Q + 1), at(LP, m), side);
        } else if (nearA1) {
            if (nearB1)
                continue;
            through = l, touched = m, ending = k, node = K->crackPaths[Q][1], withEnd = false;
            orientationSideFlag2D(at(LP, m), at(LP, m + 1), at(KP, Q + 1), side);
        } else if (nearB1) {
            through = k, touched = Q, ending = l, node = L->crackPaths[m][1], withEnd = false;
            orientationSideFlag2D(at(KP, Q), at(KP, Q + 1), at(LP, m + 1), side);
        } else {
            continue;
        }
        EfemEnrichedElementData* E = dataOf(L->crackPaths[m][0]);
        if (!E)
            return false;
        E->appendElementCutPosition(arma::vec{double(through), double(ending), side[2]}, true);

        const double number = L->crackPaths[m][2];
        if (handled.isEmpty()) {
            handled.insert(number);
            // The saved path and the segment of the touched piece, found by
            // content: their positions need not match the path's.
            EfemFracture* T = fractures[through];
            const arma::vec c = T->crackPaths[touched];
            const int saved = findEntry(T->savedCrackPaths, c);
            if (saved >= 0)
                T->splitSavedCrackPath(saved, arma::vec{c[0], c[1], node}, arma::vec{c[0], node, c[2]});
            if (touched < T->elemCutPositions.size()) {
                const arma::vec e = T->elemCutPositions[touched];
                const int segment = findEntry(T->segments, e);
                if (segment >= 0)
                    T->splitSegment(segment, arma::vec{e[0], e[1], 100.0}, arma::vec{e[0], 100.0, e[2]});
            }
        } else if (!handled.contains(number)) {
            handled.insert(number);
            EfemFracture* F = fractures[ending];
            (withEnd ? F->endTipActive : F->startTipActive) = false;
            (withEnd ? F->endTipPropagated : F->startTipPropagated) = false;
            // The third fracture of an earlier junction here, at its other tip.
            for (int r = 0; r + 1 < E->elementCutPositions.size(); ++r) {
                const arma::mat& J = E->elementCutPositions[r];
                const int main = int(J[0]), branch = int(J[1]);
                const int third = main == k || main == l ? branch : branch == k || branch == l ? main : -1;
                if (third < 0 || third >= M || third == k || third == l)
                    continue;
                EfemFracture* G = fractures[third];
                (withEnd ? G->startTipActive : G->endTipActive) = false;
                (withEnd ? G->startTipPropagated : G->endTipPropagated) = false;
                break;
            }
        }
    }

    for (int i = 0; i < M; ++i)
        for (const arma::mat& c : fractures[i]->savedCrackPaths) {
            EfemEnrichedElementData* data = dataOf(c[0]);
            if (!data)
                return false;
            data->appendFractureSegment(arma::vec{double(i), c[1], c[2]}, true);
        }
    return true;
}

bool EfemPre::addSaturationAttribute(EfemMesh* mesh)
{
    if (!_options.multiPhasic || _options.nonIsoThermal)
        return true;
    const QString id = QStringLiteral("Sw");
    // The physics maps its saturation accessor when it loads, before this
    // step: a scalar Gauss attribute the model file declares is the one.
    if (const OvValueInfo* declared = mesh->gaussAttributeInfo(id))
        if (declared->size() == 1)
            return true;
    // Another kind is refused without taking the definition over.
    if (mesh->gaussAttributeInfo(id) || mesh->cellAttributeInfo(id)) {
        OV_LOG(*_logger, ErrorLevel, tr("The enriched mesh already has an attribute '%1'.").arg(id));
        return false;
    }
    return mesh->addGaussAttributeSet(new OvValueInfo(id, QStringLiteral("Gauss Points wetting fluid saturation"),
                                                      Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1));
}

bool EfemPre::enrichElements(EfemMesh* mesh)
{
    for (int r = 0; r < mesh->numFracturedElements(); ++r)
        if (!fillElementNodeLists(mesh, mesh->fracturedElement(r)[0]))
            return false;
    return true;
}

QList<int> EfemPre::junctionElements(const EfemMesh* mesh) const
{
    QList<int> ids;
    for (int r = 0; r < mesh->numFracturedElements(); ++r) {
        const double e = mesh->fracturedElement(r)[0];
        if (!(e >= 0.0 && e < double(mesh->numCells())))
            continue;
        const EfemEnrichedElementData* data = mesh->enrichedData(mesh->element(int(e)));
        if (data && !data->elementCutPositions.isEmpty())
            ids.append(int(e));
    }
    return ids;
}

bool EfemPre::enrichJunctionElements(EfemMesh* mesh)
{
    for (int id : junctionElements(mesh))
        if (!fillKeyedNodeLists(mesh, id))
            return false;
    return true;
}

bool EfemPre::processJunctionElements(EfemMesh* mesh)
{
    QList<int> ids = junctionElements(mesh);
    const QList<int> own = ids;
    for (int id : own)
        if (!setNeighbourKeyedMatrices(mesh, id, ids) || !addNeighbourCutElements(mesh, id, ids))
            return false;
    return true;
}

bool EfemPre::buildAdjacency3D(EfemMesh* mesh)
{
    const int cells = mesh->numCells(), nodes = mesh->numNodes();
    // Every cell's geometry nodes and face tables read once: the passes
    // below read them several times.
    std::map<int, std::vector<std::vector<int>>> faceTables;
    std::vector<const std::vector<std::vector<int>>*> facesOf(static_cast<size_t>(cells));
    std::vector<int> cellFirst(size_t(cells) + 1, 0), cellNodes;
    for (int c = 0; c < cells; ++c) {
        const OvCell* cell = mesh->cell(c);
        auto it = faceTables.find(int(cell->type()));
        if (it == faceTables.end()) {
            const OvCellGeometry g = cell->geometry();
            std::vector<std::vector<int>> table(size_t(g.numFaces()));
            for (int f = 0; f < g.numFaces(); ++f)
                for (int j = 0; j < g.numFaceNodes(f); ++j)
                    table[size_t(f)].push_back(g.faceNode(f, j));
            it = faceTables.emplace(int(cell->type()), std::move(table)).first;
        }
        facesOf[size_t(c)] = &it->second;
        for (int i = 0; i < cell->numNodes(); ++i)
            cellNodes.push_back(cell->nodeIndex(i));
        cellFirst[size_t(c) + 1] = int(cellNodes.size());
    }
    const auto nodeOf = [&](int c, int local) { return cellNodes[size_t(cellFirst[size_t(c)] + local)]; };
    // A cell's distinct mesh nodes, in node order.
    std::vector<int> local;
    const auto geometryNodes = [&](int c) {
        local.clear();
        for (int j = cellFirst[size_t(c)]; j < cellFirst[size_t(c) + 1]; ++j) {
            const int n = cellNodes[size_t(j)];
            if (n >= 0 && n < nodes && std::find(local.begin(), local.end(), n) == local.end())
                local.push_back(n);
        }
    };

    // Node to cells as offsets into one array, cells in index order.
    std::vector<int> first(size_t(nodes) + 1, 0), around;
    for (int c = 0; c < cells; ++c) {
        geometryNodes(c);
        for (int n : local)
            ++first[size_t(n) + 1];
    }
    for (int n = 0; n < nodes; ++n)
        first[size_t(n) + 1] += first[size_t(n)];
    around.resize(size_t(first[size_t(nodes)]));
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (int c = 0; c < cells; ++c) {
        geometryNodes(c);
        for (int n : local)
            around[size_t(fill[size_t(n)]++)] = c;
    }
    for (int n = 0; n < nodes; ++n) {
        QList<int> list;
        list.reserve(first[size_t(n) + 1] - first[size_t(n)]);
        for (int j = first[size_t(n)]; j < first[size_t(n) + 1]; ++j)
            list.append(around[size_t(j)]);
        mesh->addNodeElements(list);
    }
    const auto holds = [&](int n, int d) {
        return n >= 0 && n < nodes &&
               std::binary_search(around.begin() + first[size_t(n)], around.begin() + first[size_t(n) + 1], d);
    };

    // rank[d]: d's position in the neighbour list of the cell seen[d] names.
    std::vector<int> seen(size_t(cells), -1), rank(size_t(cells), 0);
    std::vector<int> faceNodes, candidates;
    for (int c = 0; c < cells; ++c) {
        geometryNodes(c);
        QList<int> neighbours;
        for (int n : local)
            for (int j = first[size_t(n)]; j < first[size_t(n) + 1]; ++j) {
                const int d = around[size_t(j)];
                if (d == c || seen[size_t(d)] == c)
                    continue;
                seen[size_t(d)] = c;
                rank[size_t(d)] = neighbours.size();
                neighbours.append(d);
            }
        mesh->addElementNeighbours(neighbours);

        QList<QPair<int, QList<int>>> faces;
        const std::vector<std::vector<int>>& own = *facesOf[size_t(c)];
        for (int f = 0; f < int(own.size()); ++f) {
            faceNodes.clear();
            for (int j : own[size_t(f)])
                faceNodes.push_back(nodeOf(c, j));
            if (faceNodes.empty() || faceNodes[0] < 0 || faceNodes[0] >= nodes)
                continue;
            // The cells holding every node of the face, in neighbour order.
            candidates.clear();
            for (int j = first[size_t(faceNodes[0])]; j < first[size_t(faceNodes[0]) + 1]; ++j) {
                const int d = around[size_t(j)];
                if (d != c && std::all_of(faceNodes.begin() + 1, faceNodes.end(), [&](int n) { return holds(n, d); }))
                    candidates.push_back(d);
            }
            std::sort(candidates.begin(), candidates.end(),
                      [&](int x, int y) { return rank[size_t(x)] < rank[size_t(y)]; });
            bool matched = false;
            for (int d : candidates) {
                const std::vector<std::vector<int>>& other = *facesOf[size_t(d)];
                for (int e = 0; e < int(other.size()) && !matched; ++e) {
                    const auto inFace = [&](int n) {
                        for (int j : other[size_t(e)])
                            if (nodeOf(d, j) == n)
                                return true;
                        return false;
                    };
                    if (std::all_of(faceNodes.begin(), faceNodes.end(), inFace)) {
                        faces.append({f, QList<int>{d, e}});
                        matched = true;
                    }
                }
                if (matched)
                    break;
            }
        }
        mesh->addElementFaceNeighbours(faces);
    }
    return true;
}

// ---- Polyline crossings

bool EfemPre::countPolylineCuts(EfemMesh* mesh, const OvCell* cell, const OvDiscontinuitySet* set)
{
    if (_dimension != 2) {
        OV_LOG(*_logger, ErrorLevel, tr("Polyline cuts are counted in plane meshes only."));
        return false;
    }
    const int n = set->cell2DPolylineIntersections(cell).size();
    if (n == 0)
        return true;
    EfemElement* element = mesh->element(cell->id());
    if (!element->isEnriched())
        mesh->createEnrichedData(element);
    mesh->enrichedData(element)->setCutPointCount(n, 0);
    return true;
}

bool EfemPre::collectIntersectionPoints(const OvDiscontinuitySet* set, QList<arma::vec>& points, QList<int>& ids)
{
    for (const OvDiscontinuity* d : set->discontinuities()) {
        const auto* polyline = dynamic_cast<const OvPolylineDiscontinuity*>(d);
        if (!polyline) {
            OV_LOG(*_logger, ErrorLevel, tr("Discontinuity set '%1' holds other discontinuities than polylines.")
                                             .arg(set->id()));
            return false;
        }
        const auto& crossings = polyline->intersections();
        if (crossings.isEmpty())
            continue;
        for (const OvCompact2DSegmentCellIntersection* r : crossings) {
            ids.append(points.size());
            points.append(r->cartCoord(0));
        }
        ids.append(points.size());
        points.append(crossings.last()->cartCoord(1));
    }
    return mergeCoincidentPoints(points, ids);
}

bool EfemPre::mergeCoincidentPoints(QList<arma::vec>& points, QList<int>& ids)
{
    const int n = points.size();
    if (ids.size() != n) {
        OV_LOG(*_logger, ErrorLevel, tr("%1 point numbers given for %2 points.").arg(ids.size()).arg(n));
        return false;
    }
    // Exact coordinates; +0.0 folds -0.0 into 0.0, which compare equal.
    QHash<QPair<double, double>, int> firstAt;
    QList<int> merged;
    QList<arma::vec> kept;
    for (int j = 0; j < n; ++j) {
        const QPair<double, double> key(points[j][0] + 0.0, points[j][1] + 0.0);
        const auto it = firstAt.constFind(key);
        if (it == firstAt.constEnd()) {
            firstAt.insert(key, j);
            merged.append(kept.size());
            kept.append(points[j]);
        } else {
            ids[j] = it.value();
            merged.append(merged[it.value()]);
        }
    }
    ids.append(merged);
    points = kept;
    return true;
}

bool EfemPre::attachGhostNodesToCells(EfemMesh* mesh, const OvDiscontinuitySet* set, const QList<int>& ids)
{
    const int n = ids.size() / 2;
    int offset = 0;
    for (const OvDiscontinuity* d : set->discontinuities()) {
        const auto* polyline = dynamic_cast<const OvPolylineDiscontinuity*>(d);
        if (!polyline || polyline->intersections().isEmpty())
            continue;
        const auto& crossings = polyline->intersections();
        if (offset + crossings.size() >= n) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("The ghost-node numbers do not match the polylines of set '%1'.").arg(set->id()));
            return false;
        }
        for (int q = 0; q < crossings.size(); ++q) {
            const int c = crossings[q]->cellId();
            if (c < 0 || c >= mesh->numCells()) {
                OV_LOG(*_logger, ErrorLevel, tr("Polyline '%1' crosses cell %2, which the mesh does not have.")
                                                 .arg(polyline->id())
                                                 .arg(c));
                return false;
            }
            OvCell* cell = mesh->cell(c);
            for (int node : {ids[n + offset + q], ids[n + offset + q + 1]})
                if (!holdGhostNode(cell, OvMesh::setGhostFlag(node)))
                    return false;
        }
        offset += crossings.size() + 1;
    }
    return true;
}

bool EfemPre::addIntersectionGhostNodes(EfemMesh* mesh, const OvDiscontinuitySet* set)
{
    QList<arma::vec> points;
    QList<int> ids;
    if (!collectIntersectionPoints(set, points, ids))
        return false;
    const int base = mesh->numGhostNodes();
    if (!points.isEmpty() && mesh->addGhostNodes(points.size()) < 0) {
        OV_LOG(*_logger, ErrorLevel, tr("Cannot add %1 ghost nodes to the enriched mesh.").arg(points.size()));
        return false;
    }
    for (int i = 0; i < points.size(); ++i)
        _coordAccessor->setVectorValue(OvMesh::setGhostFlag(base + i), points[i]);
    // The merged numbers become the new nodes' numbers.
    for (int j = ids.size() / 2; j < ids.size(); ++j)
        ids[j] += base;
    return attachGhostNodesToCells(mesh, set, ids);
}
