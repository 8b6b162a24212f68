/*
 * Walks a polyline segment by segment through a 2D cell mesh and appends a record for each piece
 * that runs inside a cell and is longer than a tolerance. run looks up a start cell, cuts the
 * segment with it in intersectCell, and gets the next cells to try from the exit point through
 * candidates, until the segment ends or no cell continues it. Points near a node or an edge are
 * snapped with a relative tolerance. If the set wants no internal nodes, a last pass merges,
 * extends or drops the pieces that end inside a cell.
 */
#include "discontinuity/OvPolylineTrace.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "discontinuity/OvPolylineDiscontinuity.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvCellMeshTopology.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"

#include "unit/Unit.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

using OvSegmentGeometry::distance;
using OvSegmentGeometry::intersectSegments;
using OvSegmentGeometry::pointInPolygon;
using OvSegmentGeometry::SegmentIntersection;

namespace {

QString tr(const char* text) { return QCoreApplication::translate("OvPolylineTrace", text); }

arma::Col<double> toCol(const OvSegmentGeometry::Point& p) { return arma::Col<double>{p.x, p.y}; }

// The shortest piece, relative to its cell's edge, that is more than rounding.
const double kSliver = 1e-12;

}  // namespace

OvPolylineTrace::OvPolylineTrace(OvPolylineDiscontinuity* polyline, const OvLogCategory& logger)
    : _polyline(polyline),
      _logger(logger),
      _mesh(polyline->set()->mesh()),
      _index(polyline->set()->spatialIndex()),
      _coordAcc(_mesh->nodeCoordAccessor(Unit(), logger)),
      _tol(polyline->set()->snapTolerance()),
      _withElementId(polyline->set()->autoAddElements())
{
    // Without topology _topology is not set here, and candidates falls back to scanning all cells
    // for neighbours.
    if (_mesh->hasCapability("topology"))
        _topology = _mesh->topology(true);
}

OvPolylineTrace::~OvPolylineTrace() { delete _coordAcc; }

// Interface and line cells make the check fail. Missing topology and quadratic cells only give a
// warning, as the trace can still run: slower, or on the straight-sided shape of the cell.
bool OvPolylineTrace::checkMesh(const OvCellMesh* mesh, const OvLogCategory& logger)
{
    if (!mesh->hasCapability("topology"))
        OV_LOG(logger, WarningLevel,
               tr("Mesh '%1' lacks topological support. Discontinuity-mesh intersection computations may take very "
                  "long.")
                   .arg(mesh->id()));
    const int* counts = mesh->numCellTypes();
    bool warned = false;
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        if (counts[t] == 0)
            continue;
        const OvCellGeometry g{OvCellType(t)};
        if (g.isInterface()) {
            OV_LOG(logger, ErrorLevel,
                   tr("Discontinuity-mesh intersections can not yet be computed for mesh '%1' since it includes "
                      "interface elements.")
                       .arg(mesh->id()));
            return false;
        }
        if (g.isLine()) {
            OV_LOG(logger, ErrorLevel,
                   tr("Discontinuity-mesh intersections can not yet be computed for mesh '%1' since it includes bar "
                      "elements.")
                       .arg(mesh->id()));
            return false;
        }
        // Logged once per mesh, even if it holds several quadratic cell types.
        if (g.order() >= 2 && !warned) {
            warned = true;
            OV_LOG(logger, WarningLevel,
                   tr("Discontinuity-mesh intersections can not be computed for quadratic elements yet. Mesh '%1' "
                      "elements will be processed as if they have linear geometry.")
                       .arg(mesh->id()));
        }
    }
    return true;
}

void OvPolylineTrace::loadCorners(const OvCell* cell, CellCorners& c) const
{
    // The corners of the last cell are kept, so repeated cuts of one cell, as when several short
    // segments lie inside it, don't load them again.
    if (c.cell == cell)
        return;
    const OvCellGeometry g = cell->geometry();
    c.cell = cell;
    c.shape = OvShape::linearShapeFromElementType(cell->type(), 1, 1);
    // At most 8 corners and edges are taken. Only vertex nodes are read, which is what gives a
    // quadratic cell straight sides.
    c.numCorners = std::min(g.numVertices(), 8);
    c.numEdges = std::min(g.numEdges(), 8);
    for (int k = 0; k < c.numCorners; ++k) {
        const double* x = _coordAcc->value(cell->nodeIndex(k));
        c.corners[k] = {x[0], x[1]};
    }
    for (int e = 0; e < c.numEdges; ++e) {
        c.edgeA[e] = g.firstEdgeNode(e);
        c.edgeB[e] = g.lastEdgeNode(e);
    }
}

OvPolylineTrace::PiecePoint OvPolylineTrace::edgePoint(const CellCorners& c, int edge, double t, double s,
                                                       const Point& x) const
{
    PiecePoint pp;
    pp.t = t;
    if (s <= _tol) {
        pp.kind = PointKindNode;
        pp.border = c.edgeA[edge];
        pp.p = c.corners[pp.border];
        pp.s = 0.0;
    } else if (s + _tol >= 1.0) {
        pp.kind = PointKindNode;
        pp.border = c.edgeB[edge];
        pp.p = c.corners[pp.border];
        pp.s = 1.0;
    } else {
        pp.kind = PointKindEdge;
        pp.border = edge;
        pp.p = x;
        pp.s = s;
    }
    return pp;
}

// Classifies a segment end lying in the cell. It is projected onto each edge, and if the nearest
// edge is close enough the point moves onto that edge or one of its nodes; otherwise it stays
// internal. t is kept as given, so ordering along the segment is not affected.
OvPolylineTrace::PiecePoint OvPolylineTrace::endPoint(const CellCorners& c, const Point& p, double t) const
{
    PiecePoint pp;
    pp.t = t;
    pp.p = p;
    pp.kind = PointKindInternal;
    int best = -1;
    double bestDist = 0.0, bestT = 0.0;
    Point bestPoint{0.0, 0.0};
    for (int e = 0; e < c.numEdges; ++e) {
        const Point& a = c.corners[c.edgeA[e]];
        const Point& b = c.corners[c.edgeB[e]];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double ee = ex * ex + ey * ey;
        // An edge of zero length would divide by zero; its first node is used as the projection
        // instead.
        double te = ee > 0.0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / ee : 0.0;
        te = std::clamp(te, 0.0, 1.0);
        const Point q{a.x + te * ex, a.y + te * ey};
        const double dist = distance(p, q);
        if (best < 0 || dist < bestDist) {
            best = e;
            bestDist = dist;
            bestT = te;
            bestPoint = q;
        }
    }
    if (best < 0)
        return pp;
    // The snap distance scales with the mean length of the two edges next to the nearest one,
    // which approximates the cell's size across that edge. In a 4 by 2 rectangle with _tol = 0.01,
    // a point near a long edge snaps within 0.01 * 2 = 0.02. The modulo wraps around the cell: for
    // edge 0 of 4 the neighbours are 3 and 1.
    const int before = (best + c.numEdges - 1) % c.numEdges, after = (best + 1) % c.numEdges;
    const double h = 0.5 * (distance(c.corners[c.edgeA[before]], c.corners[c.edgeB[before]]) +
                            distance(c.corners[c.edgeA[after]], c.corners[c.edgeB[after]]));
    // The comparison is strict, so with a zero tolerance even a point exactly on the edge stays
    // internal. Written negated, it also leaves the point internal if a distance is NaN.
    if (!(_tol * h > bestDist))
        return pp;
    // run reads this flag to start the next segment from the moved point instead of the original
    // one.
    pp.snapped = true;
    if (bestT <= _tol) {
        pp.kind = PointKindNode;
        pp.border = c.edgeA[best];
        pp.p = c.corners[pp.border];
    } else if (bestT + _tol >= 1.0) {
        pp.kind = PointKindNode;
        pp.border = c.edgeB[best];
        pp.p = c.corners[pp.border];
    } else {
        pp.kind = PointKindEdge;
        pp.border = best;
        pp.p = bestPoint;
        pp.s = bestT;
    }
    return pp;
}

bool OvPolylineTrace::naturalOfPoint(const OvCell* cell, const OvValueAccessor* coordAcc, const arma::Col<double>& x,
                                     arma::Col<double>& nat)
{
    const OvShape* shape = OvShape::linearShapeFromElementType(cell->type(), 1, 1);
    if (!shape)
        return false;
    arma::Mat<double> X;
    cell->fillNodeMatrix(coordAcc, X, true, FILL_VERTICES);
    const int n = shape->numFunctions();
    // Only as many nodes as the linear shape has functions may enter the mapping, so surplus
    // columns are cut off.
    if (int(X.n_cols) > n)
        X = X.cols(0, n - 1);
    // The flag is not evaluated: a point that rounding puts slightly outside the cell is still
    // accepted, and only a failed conversion returns false.
    bool inside = false;
    return shape->cartesianToNatural(x, X, nat, &inside);
}

void OvPolylineTrace::naturalCoordinates(const CellCorners& c, const PiecePoint& pp, int segment,
                                         arma::Col<double>& nat)
{
    // Nodes and edge points take their coordinates from the shape's nodes, without the inverse
    // mapping and its possible failure. Linear interpolation is exact here because the shape is
    // linear along an edge.
    if (pp.kind == PointKindNode) {
        c.shape->nodeNaturalCoord(pp.border, nat);
        return;
    }
    if (pp.kind == PointKindEdge) {
        arma::Col<double> a, b;
        c.shape->nodeNaturalCoord(c.edgeA[pp.border], a);
        c.shape->nodeNaturalCoord(c.edgeB[pp.border], b);
        nat = (1.0 - pp.s) * a + pp.s * b;
        return;
    }
    if (!naturalOfPoint(c.cell, _coordAcc, toCol(pp.p), nat)) {
        // The trace goes on after a failed conversion: the record gets zero natural coordinates of
        // the right size, and the error is logged.
        nat.zeros(c.shape->numNaturalCoord());
        OV_LOG(_logger, ErrorLevel,
               tr("Cartesian to Natural error while calculating segment-cell intersection for mesh '%1', cell %2, "
                  "segment (%3, %4).")
                   .arg(_mesh->id())
                   .arg(c.cell->id() + 1)
                   .arg(_polyline->index() + 1)
                   .arg(segment + 1));
    }
}

// Returns the local edge that both ends of a piece lie on, or -1 when the piece crosses the
// interior. Ends on edges 0 and 2 give -1, two points on edge 2 give 2. Internal points carry
// border -1 and so give -1 at once.
int OvPolylineTrace::pieceEdge(const OvCell* cell, OvSegmentCellIntersectionPointKind k0, int b0,
                               OvSegmentCellIntersectionPointKind k1, int b1)
{
    if (b0 < 0 || b1 < 0)
        return -1;
    const OvCellGeometry g = cell->geometry();
    if (k0 == PointKindNode && k1 == PointKindNode)
        return g.edgeFromNodes(b0, b1);
    if (k0 == PointKindNode && k1 == PointKindEdge)
        return g.nodeOnEdge(b0, b1) ? b1 : -1;
    if (k0 == PointKindEdge && k1 == PointKindNode)
        return g.nodeOnEdge(b1, b0) ? b0 : -1;
    if (k0 == PointKindEdge && k1 == PointKindEdge)
        return b0 == b1 ? b0 : -1;
    return -1;
}

// Cuts the segment p0-p1 with one cell and fills piece with its entry, exit and record. It returns
// false if the segment misses the cell or merely touches it at one point without an end inside. A
// piece too short to count still returns true, marked collapsed, so that run can step through the
// cell without storing a record.
bool OvPolylineTrace::intersectCell(const OvCell* cell, const Point& p0, const Point& p1, int entryEdge,
                                    int segment, Piece& piece)
{
    loadCorners(cell, _corners);
    const CellCorners& c = _corners;
    if (c.numEdges == 0)
        return false;
    PiecePoint pts[2];
    int n = 0, lastNode = -1, overlapEdge = -1;
    // Starting at the edge the segment came in through finds the entry point first. With entry
    // edge 2 of 4 the order is 2, 3, 0, 1, and the loop stops as soon as two points are known.
    const int start = entryEdge >= 0 ? entryEdge : 0;
    for (int k = 0; k < c.numEdges && n < 2; ++k) {
        const int e = (start + k) % c.numEdges;
        const SegmentIntersection r = intersectSegments(p0, p1, c.corners[c.edgeA[e]], c.corners[c.edgeB[e]]);
        // A segment running along an edge has both its ends on that edge, so the overlap replaces
        // a point found earlier and ends the search.
        if (r.kind == OvSegmentGeometry::OverlapIntersection) {
            // Ends ordered along the segment, each snapped with its own s.
            pts[0] = edgePoint(c, e, r.t[0], r.s[0], r.point[0]);
            pts[1] = edgePoint(c, e, r.t[1], r.s[1], r.point[1]);
            n = 2;
            overlapEdge = e;
            break;
        }
        if (r.kind != OvSegmentGeometry::SingleIntersection)
            continue;
        const PiecePoint pp = edgePoint(c, e, r.t[0], r.s[0], r.point[0]);
        if (pp.kind == PointKindNode) {
            // One remembered node is enough: a second distinct point ends the loop, so no more
            // than one corner has been stored when this test runs.
            if (pp.border == lastNode)
                continue;  // the segment passes through a corner shared by two edges
            lastNode = pp.border;
        }
        pts[n++] = pp;
    }
    if (n == 0) {
        // No edge was hit, so the segment lies wholly inside or wholly outside, and testing one
        // end settles which.
        if (!pointInPolygon(p0, c.corners, c.numCorners))
            return false;
        pts[0] = endPoint(c, p0, 0.0);
        pts[1] = endPoint(c, p1, 1.0);
    } else if (n == 1) {
        // With a single border point the other end of the piece must be a segment end inside the
        // cell. A hit at t = 0 means p0 is itself that border point, so only p1 is left to try. If
        // neither end is inside, the segment just grazes the cell.
        if (pts[0].t > 0.0 && pointInPolygon(p0, c.corners, c.numCorners))
            pts[1] = endPoint(c, p0, 0.0);
        else if (pts[0].t < 1.0 && pointInPolygon(p1, c.corners, c.numCorners))
            pts[1] = endPoint(c, p1, 1.0);
        else
            return false;
    }
    // Edges are visited in cell order, not in the direction of travel; entry and exit must follow
    // the segment.
    if (pts[0].t > pts[1].t)
        std::swap(pts[0], pts[1]);

    OvSegmentCellIntersection& rec = piece.record;
    rec.cellId = cell->id();
    rec.segmentId = {_polyline->index(), segment};
    rec.edge = overlapEdge >= 0 ? overlapEdge : pieceEdge(cell, pts[0].kind, pts[0].border, pts[1].kind, pts[1].border);
    rec.face = -1;
    rec.continuous = false;
    // Callers reuse the same Piece for many cells, so flags left by an earlier cut have to be
    // reset.
    rec.collapsed = false;
    for (int i = 0; i < 2; ++i) {
        OvSegmentCellIntersectionPoint& out = rec.points[i];
        out.cart = toCol(pts[i].p);
        out.kind = pts[i].kind;
        out.border = pts[i].border;
        naturalCoordinates(c, pts[i], segment, out.nat);
    }
    // Entry and exit keep their own values even if the record collapses below, since the walk
    // continues from the exit.
    piece.entry = pts[0];
    piece.exit = pts[1];
    // A piece along an edge no longer than the tolerance of the edge, or
    // any piece no longer than rounding of the cell's longest edge, only
    // touches the cell: a polyline through a corner meets the cells around
    // it there, or, its points rounded, crosses one by a sliver of ulps.
    double length = 0.0;
    if (rec.edge >= 0)
        length = distance(c.corners[c.edgeA[rec.edge]], c.corners[c.edgeB[rec.edge]]);
    else
        for (int e = 0; e < c.numEdges; ++e)
            length = std::max(length, distance(c.corners[c.edgeA[e]], c.corners[c.edgeB[e]]));
    // On an edge of length 2 with _tol = 0.01, pieces up to 0.02 collapse. Across the interior
    // only the tiny rounding limit applies, so a real cut through a corner of the cell is kept
    // however short it is compared with _tol.
    const double tol = rec.edge >= 0 ? std::max(_tol, kSliver) : kSliver;
    if (!(distance(pts[0].p, pts[1].p) > tol * length)) {
        rec.points[1] = rec.points[0];
        rec.collapsed = true;
    }
    return true;
}

// Finds the first cell the segment enters. The spatial index answers directly when p0 is inside a
// cell that the segment goes on through. Otherwise all cells are cut and the smallest entry
// parameter wins, which also covers a p0 outside the mesh whose segment enters it later. On
// failure the contents of piece have no meaning.
bool OvPolylineTrace::findStartCell(const Point& p0, const Point& p1, int segment, Piece& piece)
{
    // A piece must leave its start point: one that does not only touches
    // the cell there.
    if (_index) {
        const OvCell* cell = _index->getContainingCell(toCol(p0));
        if (cell && intersectCell(cell, p0, p1, -1, segment, piece) && piece.exit.t > 0.0)
            return true;
    }
    bool found = false;
    Piece trial;
    for (int i = 0; i < _mesh->numCells(); ++i) {
        if (!intersectCell(_mesh->cell(i), p0, p1, -1, segment, trial) || !(trial.exit.t > 0.0))
            continue;
        // The best piece is held apart from trial, because each further cut overwrites trial.
        if (!found || trial.entry.t < piece.entry.t) {
            found = true;
            piece = trial;
            // No cell can be entered before the start of the segment, so the scan may stop here.
            if (piece.entry.t <= 0.0)
                break;
        }
    }
    return found;
}

// Lists the cells that may hold the next piece, each with the edge it is entered through, or -1 if
// unknown. An edge exit gives the neighbour across the edge, a node exit the other cells around
// the node, and an internal exit the same cell again. An empty list tells run that the polyline
// has reached the mesh boundary.
void OvPolylineTrace::candidates(const OvCell* cell, const PiecePoint& exit, bool segmentEnded, Candidates& out) const
{
    out.clear();
    const OvCellGeometry g = cell->geometry();
    if (exit.kind == PointKindEdge) {
        if (_topology) {
            int adjEdge = -1;
            const OvCell* adj = _topology->adjacentCell(cell, exit.border, &adjEdge);
            if (adj)
                out.append({adj, adjEdge});
        } else {
            const int a = cell->nodeIndex(g.firstEdgeNode(exit.border));
            const int b = cell->nodeIndex(g.lastEdgeNode(exit.border));
            for (int i = 0; i < _mesh->numCells() && out.isEmpty(); ++i) {
                const OvCell* other = _mesh->cell(i);
                if (other == cell)
                    continue;
                const OvCellGeometry og = other->geometry();
                for (int e = 0; e < og.numEdges(); ++e) {
                    // Neighbours with the same orientation run through a shared edge in opposite
                    // directions: edge (5, 9) of this cell is edge (9, 5) of the other.
                    if (other->nodeIndex(og.firstEdgeNode(e)) == b && other->nodeIndex(og.lastEdgeNode(e)) == a) {
                        out.append({other, e});
                        break;
                    }
                }
            }
        }
    } else if (exit.kind == PointKindNode) {
        const int node = cell->nodeIndex(exit.border);
        if (_topology) {
            QVector<const OvCell*> around;
            _topology->nodeAdjacentCells(node, around);
            for (const OvCell* other : around)
                if (other != cell)
                    out.append({other, -1});
        } else {
            for (int i = 0; i < _mesh->numCells(); ++i) {
                const OvCell* other = _mesh->cell(i);
                if (other == cell)
                    continue;
                for (int j = 0; j < other->numNodes(); ++j) {
                    if (other->nodeIndex(j) == node) {
                        out.append({other, -1});
                        break;
                    }
                }
            }
        }
    } else {
        out.append({cell, -1});
        return;
    }
    // A segment that ended on the border may be followed by one that turns back into this cell. It
    // comes last, so the neighbours are tried first.
    if (segmentEnded)
        out.append({cell, -1});
}

// current, lastExit and lastEnded carry the walk from one segment to the next; a null current
// means the cell has to be searched anew. continuing tells whether the next record joins the end
// of the last one. The record list must be empty on entry, which findIntersections sees to.
void OvPolylineTrace::run()
{
    QVector<OvCompact2DSegmentCellIntersection*>& records = _polyline->_intersections;
    const int numPoints = _polyline->_numPoints;
    const double* xy = _polyline->_points;
    if (numPoints < 2 || !xy)
        return;

    const OvCell* current = nullptr;
    PiecePoint lastExit;
    bool lastEnded = false;
    bool continuing = false;
    bool moveStart = false;
    Point nextStart{xy[0], xy[1]};
    Candidates cands;
    Piece piece;
    // Every step moves forward along the segment; the bound only guards
    // against a mesh whose cells overlap.
    const int maxSteps = 4 * _mesh->numCells() + 16;

    for (int seg = 0; seg + 1 < numPoints; ++seg) {
        Point p0 = moveStart ? nextStart : Point{xy[2 * seg], xy[2 * seg + 1]};
        const Point p1{xy[2 * seg + 2], xy[2 * seg + 3]};
        moveStart = false;
        double progress = 0.0;  // exit parameter the next piece must pass
        for (int step = 0; step < maxSteps; ++step) {
            bool found = false;
            if (!current) {
                found = findStartCell(p0, p1, seg, piece);
                continuing = false;
            } else {
                candidates(current, lastExit, lastEnded, cands);
                for (const auto& cand : cands) {
                    // Requiring an exit beyond progress keeps the walk moving forward. After
                    // leaving a cell at t = 0.4, a neighbour covering 0.4 to 0.7 is taken, while
                    // one that only touches at 0.4 is passed over.
                    if (intersectCell(cand.first, p0, p1, cand.second, seg, piece) && piece.exit.t > progress) {
                        found = true;
                        break;
                    }
                }
            }
            if (!found) {
                current = nullptr;
                // The search restarts once from the end of the last record. findStartCell then
                // looks for a re-entry, and since continuing is cleared with it, a second failure
                // leaves the loop instead of repeating.
                if (continuing && !records.isEmpty()) {
                    // The polyline left the mesh; it may enter it again further on.
                    const double* x = records.last()->rawCartCoord(1);
                    p0 = {x[0], x[1]};
                    progress = 0.0;
                    continue;
                }
                break;
            }
            if (!piece.record.collapsed) {
                piece.record.continuous = continuing;
                records.append(OvCompact2DSegmentCellIntersection::instance(piece.record, records.size(), _withElementId));
                continuing = true;
            }
            // Done for collapsed pieces too: they leave no record, but the walk must pass through
            // their cell to reach the one behind it.
            current = _mesh->cell(piece.record.cellId);
            lastExit = piece.exit;
            lastEnded = piece.exit.t >= 1.0;
            if (lastEnded) {
                // The end point was moved onto a node or edge, so the next segment has to start
                // from the moved point, or the two records would not meet.
                if (piece.exit.kind == PointKindNode || piece.exit.snapped) {
                    nextStart = piece.exit.p;
                    moveStart = true;
                }
                break;
            }
            // From a node the rest of the segment is aimed anew from the corner to p1. Parameters
            // now count from that corner, so progress restarts at 0; in the other case p0 is
            // unchanged and the old parameter stays comparable.
            if (piece.exit.kind == PointKindNode) {
                p0 = piece.exit.p;
                progress = 0.0;
            } else {
                progress = piece.exit.t;
            }
        }
    }
    if (_polyline->set()->noInternalNodes())
        removeInternalNodes();
}

// Works in two passes. The first joins connected pieces in the same cell, so a polyline vertex
// inside a cell disappears: edge to vertex and vertex to edge become one edge to edge piece. The
// second handles what still ends inside a cell, such as a tip of the polyline, by extending it to
// the cell's border or dropping it.
void OvPolylineTrace::removeInternalNodes()
{
    QVector<OvCompact2DSegmentCellIntersection*>& records = _polyline->_intersections;
    const auto hasInternal = [](const OvCompact2DSegmentCellIntersection* r) {
        return r->kind(0) == PointKindInternal || r->kind(1) == PointKindInternal;
    };
    QVector<OvCompact2DSegmentCellIntersection*> kept;
    for (int i = 0; i < records.size();) {
        OvCompact2DSegmentCellIntersection* r = records[i];
        int j = i + 1;
        while (j < records.size() && records[j]->continuous() && records[j]->cellId() == r->cellId() &&
               hasInternal(records[j]))
            ++j;
        if (j > i + 1) {
            const OvCompact2DSegmentCellIntersection* last = records[j - 1];
            const int edge = pieceEdge(_mesh->cell(r->cellId()), r->kind(0), r->border(0), last->kind(1),
                                       last->border(1));
            // The first record takes over the end of the last one. This must come before the
            // deletes, as last is among the records deleted.
            r->updateOutputData(last, edge);
            for (int k = i + 1; k < j; ++k)
                delete records[k];
        }
        kept.append(r);
        i = j;
    }

    // Clears just the pointers; the records live on in kept, and each is put back or deleted
    // below.
    records.clear();
    for (OvCompact2DSegmentCellIntersection* r : kept) {
        if (!hasInternal(r)) {
            records.append(r);
            continue;
        }
        const OvCell* cell = _mesh->cell(r->cellId());
        loadCorners(cell, _corners);
        double longest = 0.0;
        for (int e = 0; e < _corners.numEdges; ++e)
            longest = std::max(longest, distance(_corners.corners[_corners.edgeA[e]], _corners.corners[_corners.edgeB[e]]));
        // Long enough to leave the cell from its middle in both directions. A triangle is never
        // wider than its longest edge (3 / 2 = 1), a quadrilateral never wider than two of them (4
        // / 2 = 2): the unit square gets 2 against a diagonal of 1.41.
        const double reach = longest * (_corners.numEdges / 2);
        const double* a = r->rawCartCoord(0);
        const double* b = r->rawCartCoord(1);
        double dx = b[0] - a[0], dy = b[1] - a[1];
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0) {
            dx /= length;
            dy /= length;
        }
        const Point mid{0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1])};
        const Point q0{mid.x - reach * dx, mid.y - reach * dy};
        const Point q1{mid.x + reach * dx, mid.y + reach * dy};
        Piece piece;
        if (intersectCell(cell, q0, q1, -1, r->segmentId().second, piece)) {
            const double* c0 = piece.record.points[0].cart.memptr();
            const double* c1 = piece.record.points[1].cart.memptr();
            const double newSq = (c1[0] - c0[0]) * (c1[0] - c0[0]) + (c1[1] - c0[1]) * (c1[1] - c0[1]);
            // Compares squares to avoid roots: the piece is extended if it covers at least half of
            // the full chord. For a chord of 1, a piece of 0.6 passes (0.25 <= 0.36), and one of
            // 0.4 is dropped (0.25 > 0.16).
            if (0.25 * newSq <= length * length) {
                piece.record.continuous = r->continuous();
                // The index 0 is provisional; the loop at the end numbers all records.
                records.append(OvCompact2DSegmentCellIntersection::instance(piece.record, 0,
                                                                            r->hasIntersectionElementId()));
                delete r;
                continue;
            }
        }
        delete r;
    }
    // Merging and dropping change the positions, and splitIntersection relies on the index being
    // the position in the list.
    for (int i = 0; i < records.size(); ++i)
        records[i]->setSegmentIdIndex(i);
}
