/*
 * Finds the mesh edges cut by a triangulated surface and decides for each cut cell whether its cut
 * edges form a closed polygon. findIntersections() drives it all: it queries the cell edges
 * against a triangle tree, accepts or rejects each cut edge over all cells that recorded it, lets
 * validate() order the accepted edges of each cell, and finally compares the cells around each
 * edge. Cells meet through the shared edge key, under which the hits and the acceptance are
 * stored. The passes depend on each other in this order, since validate() reads hits and
 * acceptance, and the last check reads the lists validate() has rewritten.
 */
#include "discontinuity/OvTriSurfaceDiscontinuity.h"

#include "discontinuity/OvDiscontinuitySet.h"
#include "discontinuity/OvTriangleBvh.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvCellMeshTopology.h"
#include "model/OvValueAccessor.h"

#include "unit/Unit.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <memory>

OvTriSurfaceDiscontinuity::OvTriSurfaceDiscontinuity(const OvDiscontinuitySet* set, int index, const QString& id,
                                                     int cellGroupIndex, const QVector<int>& propertyIndices)
    : OvDiscontinuity(set, index, id, cellGroupIndex, propertyIndices)
{
}

OvTriSurfaceDiscontinuity::~OvTriSurfaceDiscontinuity() { clearGeometry(); }

void OvTriSurfaceDiscontinuity::clearGeometry()
{
    // Released with free(), so the arrays given to setGeometry() must come from malloc() or a
    // relative. Results of an earlier search stay until the next one starts.
    std::free(_points);
    std::free(_triangles);
    _points = nullptr;
    _triangles = nullptr;
    _numPoints = _numTriangles = 0;
}

void OvTriSurfaceDiscontinuity::setGeometry(double* coords, int numPoints, int* items, int numItems)
{
    // The object takes over both arrays. The old ones are freed first, so the new ones must be
    // different blocks.
    clearGeometry();
    _points = coords;
    _numPoints = numPoints;
    _triangles = items;
    _numTriangles = numItems;
}

quint64 OvTriSurfaceDiscontinuity::usedIntersectionMemory() const
{
    // Counts the cut edge lists and the hits only; the validity, the acceptance and the cached
    // tables are left out.
    quint64 bytes = quint64(_cutEdges.size()) * 8 + quint64(_edgeHits.size()) * sizeof(EdgeHit);
    for (const QVector<CutEdge>& edges : _cutEdges)
        bytes += quint64(edges.size()) * sizeof(CutEdge);
    return bytes;
}

// Table [edge][edge], true when both edges lie on a common face, with an edge of a face also
// adjacent to itself. It is built once per geometry type. It has its own hash, apart from
// incidence(), so a caller can hold a reference from each at the same time.
const OvTriSurfaceDiscontinuity::BoolTable& OvTriSurfaceDiscontinuity::adjacency(const OvCellGeometry& g)
{
    auto it = _adjacency.find(g.type());
    if (it != _adjacency.end())
        return it.value();
    BoolTable table(g.numEdges(), QVector<bool>(g.numEdges(), false));
    for (int f = 0; f < g.numFaces(); ++f)
        for (int i = 0; i < g.numFaceEdges(f); ++i)
            for (int j = 0; j < g.numFaceEdges(f); ++j)
                table[g.faceEdge(f, i)][g.faceEdge(f, j)] = true;
    return _adjacency.insert(g.type(), table).value();
}

// Table [face][edge], true when the edge borders the face; built once per geometry type from the
// faces of each edge.
const OvTriSurfaceDiscontinuity::BoolTable& OvTriSurfaceDiscontinuity::incidence(const OvCellGeometry& g)
{
    auto it = _incidence.find(g.type());
    if (it != _incidence.end())
        return it.value();
    BoolTable table(g.numFaces(), QVector<bool>(g.numEdges(), false));
    for (int e = 0; e < g.numEdges(); ++e)
        for (int j = 0; j < g.numEdgeFaces(e); ++j)
            table[g.edgeFace(e, j)][e] = true;
    return _incidence.insert(g.type(), table).value();
}

bool OvTriSurfaceDiscontinuity::findIntersections(const OvLogCategory& logger)
{
    // Results of an earlier search go first. A surface without triangles then counts as a
    // successful search with no cuts.
    _edgeHits.clear();
    _cutEdges.clear();
    _validity.clear();
    _accepted.clear();
    if (_numTriangles == 0)
        return true;
    const OvCellMesh* mesh = set()->mesh();

    OvTriangleBvh bvh;
    // The tree takes the surface points as they are, so they must be in the same unit as the node
    // coordinates read below.
    bvh.build(_points, _triangles, _numTriangles);

    {
        // The enclosing block drops the accessor and the node matrix before the checks, which work
        // on indices alone.
        std::unique_ptr<OvValueAccessor> coordAcc(mesh->nodeCoordAccessor(Unit(), logger));
        arma::Mat<double> X;
        QVector<CutEdge> recorded;
        OvTriangleBvh::Hit hit;
        for (int c = 0; c < mesh->numCells(); ++c) {
            const OvCell* cell = mesh->cell(c);
            const OvCellGeometry g = cell->geometry();
            if (g.isInterface())
                continue;
            cell->fillNodeMatrix(coordAcc.get(), X, true, FILL_NODES);
            recorded.clear();
            for (int e = 0; e < g.numEdges(); ++e) {
                // The end nodes define the edge; its key comes from their mesh-wide indices, while
                // a and b are the local columns of X.
                const int a = g.firstEdgeNode(e), b = g.lastEdgeNode(e);
                const quint64 key = edgeKey(cell->nodeIndex(a), cell->nodeIndex(b));
                // A cell that cut this edge earlier has stored the hits already. They are reused,
                // so all cells with the edge share the same points, and only the local edge number
                // differs.
                if (_edgeHits.contains(key)) {
                    recorded.append({key, e});
                    continue;
                }
                // An edge missed once is queried again by the next cell: it
                // may walk the edge the other way, and a borderline hit may
                // then be found.
                if (!bvh.querySegment(X.colptr(a), X.colptr(b), hit))
                    continue;
                EdgeHit record;
                const double* pa = X.colptr(a);
                const double* pb = X.colptr(b);
                double d[3], length = 0.0;
                for (int k = 0; k < 3; ++k) {
                    d[k] = pb[k] - pa[k];
                    length += d[k] * d[k];
                }
                length = std::sqrt(length);
                // The hit parameters are lengths from node a, not fractions, hence the division of
                // d by the length: on an edge from (0,0,0) to (4,0,0) a hit at 1 gives (1,0,0).
                // The length is not zero here, because querySegment() finds nothing on such an
                // edge. With one hit both points coincide.
                const double t2 = hit.count >= 2 ? hit.t2 : hit.t1;
                for (int k = 0; k < 3; ++k) {
                    record.first[k] = pa[k] + hit.t1 * (d[k] / length);
                    record.second[k] = pa[k] + t2 * (d[k] / length);
                }
                record.count = hit.count;
                _edgeHits.insert(key, record);
                recorded.append({key, e});
            }
            // Stored under the cell id, which the later passes hand to mesh->cell(), so the id
            // must also work as the cell's index there. Cells without a cut edge get no entry.
            if (!recorded.isEmpty())
                _cutEdges.insert(cell->id(), recorded);
        }
    }

    // The hash has no useful key order; sorting lets the passes below walk the cells by ascending
    // id.
    QList<int> cells = _cutEdges.keys();
    std::sort(cells.begin(), cells.end());

    // Acceptance: an edge is consistent in a cell when a face through it
    // holds exactly one other cut edge of the cell; it must be so in all.
    for (int c : cells) {
        const OvCellGeometry g = mesh->cell(c)->geometry();
        const BoolTable& inc = incidence(g);
        const QVector<CutEdge>& edges = _cutEdges[c];
        for (const CutEdge& e : edges) {
            // In a hexahedron cut through its four parallel edges, each side face holds two of
            // them, so each edge sees one other and is consistent. A face with three cut edges
            // shows two others and does not count, but the second face of the edge may still do
            // so.
            bool consistent = false;
            for (int j = 0; j < g.numEdgeFaces(e.second) && !consistent; ++j) {
                const int f = g.edgeFace(e.second, j);
                int others = 0;
                for (const CutEdge& o : edges)
                    if (o.second != e.second && inc[f][o.second])
                        ++others;
                consistent = others == 1;
            }
            // The first cell sets the value and later ones can only turn it to false, so the order
            // of the cells does not matter.
            auto it = _accepted.find(e.first);
            if (it == _accepted.end())
                _accepted.insert(e.first, consistent);
            else
                it.value() = it.value() && consistent;
        }
    }

    for (int c : cells) {
        // This needs a loop of its own: an edge may still lose its acceptance until the last cell
        // has been seen. validate() rewrites the stored list through the reference.
        const OvCellGeometry g = mesh->cell(c)->geometry();
        _validity.insert(c, validate(g, _cutEdges[c]));
    }

    // Neighbour check: every cell sharing a cut edge of a valid cell must
    // have that edge cut too. Missing cells join as invalid cut cells with
    // no edges after the walk, so that the hash is not grown while walked.
    const OvCellMeshTopology* topology = mesh->topology(true);
    // On this way out the cut edges and the validity found so far stay in place.
    if (!topology) {
        OV_LOG(logger, ErrorLevel,
               QCoreApplication::translate("OvTriSurfaceDiscontinuity",
                                           "Mesh '%1' lacks topological support required by triangulated-surface "
                                           "discontinuity '%2'.")
                   .arg(mesh->id(), id()));
        return false;
    }
    bool result = true;
    QVector<int> missing;
    QVector<const OvCell*> around;
    for (int c : cells) {
        // Only valid cells make demands on their neighbours; the cells they meet may be valid or
        // not.
        if (!_validity.value(c))
            continue;
        const OvCell* cell = mesh->cell(c);
        for (const CutEdge& e : _cutEdges.value(c)) {
            topology->edgeAdjacentCells(cell, e.second, around);
            for (const OvCell* other : around) {
                // Looks for the shared key, since the local number of the edge may differ in the
                // other cell. The check also fails for a cell that missed a borderline edge which
                // a later cell then found.
                const auto it = _cutEdges.constFind(other->id());
                const bool has = it != _cutEdges.cend() &&
                                 std::any_of(it.value().cbegin(), it.value().cend(),
                                             [&e](const CutEdge& o) { return o.first == e.first; });
                if (it == _cutEdges.cend() && !missing.contains(other->id()))
                    missing.append(other->id());
                if (!has) {
                    result = false;
                    // Ends the walk around this edge only. The remaining edges and cells are still
                    // visited, so that missing cells there are collected too.
                    break;
                }
            }
        }
    }
    for (int c : missing) {
        _cutEdges.insert(c, QVector<CutEdge>());
        _validity.insert(c, false);
    }
    return result;
}

// Drops the edges that were not accepted, then tries to put the rest in a ring where each edge
// shares a face with the next. Returns early with the list untouched when that fails on the way.
bool OvTriSurfaceDiscontinuity::validate(const OvCellGeometry& g, QVector<CutEdge>& edges)
{
    QVector<CutEdge> accepted;
    for (const CutEdge& e : edges)
        if (_accepted.value(e.first))
            accepted.append(e);
    const BoolTable& adj = adjacency(g);
    const BoolTable& inc = incidence(g);
    // Fewer than three edges cannot enclose an area.
    if (accepted.size() < 3)
        return false;
    if (accepted.size() == 3) {
        // Any order of three edges is a ring, so it is enough that each pair shares a face, as
        // with the three edges cut near the corner of a tetrahedron.
        const int a = accepted[0].second, b = accepted[1].second, c = accepted[2].second;
        if (!(adj[a][b] && adj[b][c] && adj[a][c]))
            return false;
        edges = accepted;
        return true;
    }

    // Chain the edges face by face, from an edge hit only once when there is one.
    int start = 0;
    // Walks backwards, so the last edge with a single hit becomes the start; without one it is the
    // first edge.
    for (int i = accepted.size() - 1; i >= 0; --i) {
        if (_edgeHits.value(accepted[i].first).count < 2) {
            start = i;
            break;
        }
    }
    QVector<CutEdge> ordered{accepted.takeAt(start)};
    QVector<bool> usedFaces(g.numFaces(), false);
    while (!accepted.isEmpty()) {
        const int current = ordered.last().second;
        const int nf = g.numEdgeFaces(current);
        // Takes the first unused face of the edge and falls back to its last face, used or not.
        // For an edge with two faces, the one through which the chain arrived is thereby left for
        // the other.
        int face = g.edgeFace(current, nf - 1);
        for (int j = 0; j < nf - 1; ++j) {
            if (!usedFaces[g.edgeFace(current, j)]) {
                face = g.edgeFace(current, j);
                break;
            }
        }
        usedFaces[face] = true;
        int next = -1, count = 0;
        for (int i = 0; i < accepted.size(); ++i) {
            if (inc[face][accepted[i].second]) {
                next = i;
                ++count;
            }
        }
        // With no candidate the chain breaks, with several the next edge is ambiguous. Otherwise
        // one edge moves over in each round, so the loop ends.
        if (count != 1)
            return false;
        ordered.append(accepted.takeAt(next));
    }
    // The ordered list is stored before the closing test: the first and last edge must share a
    // face too. A chain that stays open is invalid but keeps the new order.
    edges = ordered;
    return adj[ordered.first().second][ordered.last().second];
}

void OvTriSurfaceDiscontinuity::printGeometry(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!_points || !logger.isEnabled(level))
        return;
    QStringList points, triangles;
    for (int i = 0; i < _numPoints; ++i)
        points << QString("{%1, %2, %3}").arg(_points[3 * i]).arg(_points[3 * i + 1]).arg(_points[3 * i + 2]);
    // Point indices are stored from 0 and printed from 1.
    for (int i = 0; i < _numTriangles; ++i)
        triangles << QString("{%1, %2, %3}")
                         .arg(_triangles[3 * i] + 1)
                         .arg(_triangles[3 * i + 1] + 1)
                         .arg(_triangles[3 * i + 2] + 1);
    logger.log(level, QString("%1 - coordinates : %2").arg(id(), points.join(", ")));
    logger.log(level, QString("%1 - triangles : %2").arg(id(), triangles.join(", ")));
}

void OvTriSurfaceDiscontinuity::printIntersections(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    logger.log(level, QString("%1 :").arg(id()));
    // The larger node index is in the high bits, so sorting the keys orders the edges by that node
    // first. Nodes 3 and 7 appear as 7 * 2^32 + 3 = 30064771075.
    QList<quint64> keys = _edgeHits.keys();
    std::sort(keys.begin(), keys.end());
    for (quint64 key : keys) {
        const EdgeHit& h = _edgeHits[key];
        logger.log(level, QString("EdgeID: %1 - \tStart: (%2, %3, %4) \tEnd: (%5, %6, %7)")
                              .arg(key)
                              .arg(h.first[0])
                              .arg(h.first[1])
                              .arg(h.first[2])
                              .arg(h.second[0])
                              .arg(h.second[1])
                              .arg(h.second[2]));
    }
    QList<int> cells = _cutEdges.keys();
    std::sort(cells.begin(), cells.end());
    for (int c : cells) {
        // Cell ids and edge numbers are printed as stored, without the shift by one used for the
        // triangles.
        QString line = QString("CellID: %1, %2 - ").arg(c).arg(_validity.value(c) ? "(valid)" : "(invalid)");
        for (const CutEdge& e : _cutEdges[c])
            line += QString("%1, ").arg(e.second);
        logger.log(level, line);
    }
}
