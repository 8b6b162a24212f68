// EfemTools' 3D geometry: the fracture connectivity of crossed elements, the
// plane and face primitives, the tracing of a fracture front through
// hexahedral elements and the intersection of fracture polygons with
// volume elements.

#include "tools/EfemTools.h"

#include "imesh/FractureVolumeIntersection.h"
#include "mesh/EfemMesh.h"

#include "geometry/OvCellType.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Messages are looked up under the translation context "EfemTools", so a changed text here loses
// its translation until the catalogue follows.
QString tr(const char* text) { return QCoreApplication::translate("EfemTools", text); }

// The bound is strict and holds per axis, so the region is a cube, not a ball: with tol 0.01,
// offsets of 0.009 on all three axes still coincide although the distance is about 0.0156. A tol
// of 0 matches nothing, not even equal points.
bool coincide(const arma::vec& a, const arma::vec& b, double tol)
{
    return std::fabs(a[0] - b[0]) < tol && std::fabs(a[1] - b[1]) < tol && std::fabs(a[2] - b[2]) < tol;
}

// X needs at least three columns; further columns are ignored.
arma::vec row3(const arma::mat& X, arma::uword r) { return {X(r, 0), X(r, 1), X(r, 2)}; }

// The mesh node indices of a face's nodes.
QList<int> faceMeshNodes(const OvCell* cell, const OvCellGeometry& g, int face)
{
    QList<int> nodes;
    for (int i = 0; i < g.numFaceNodes(face); ++i)
        nodes.append(cell->nodeIndex(g.faceNode(face, i)));
    return nodes;
}

// The neighbour across a face: (face, [neighbour, its face]) entries.
int faceNeighbour(const EfemMesh* mesh, int element, int face)
{
    // Entries with an empty list are passed over, so -1 means that nothing lies across the face.
    // The number returned may reach numCells or more, which is why users compare it with numCells
    // before taking it as a cell index.
    for (const QPair<int, QList<int>>& entry : mesh->elementFaceNeighbours(element))
        if (entry.first == face && !entry.second.isEmpty())
            return entry.second[0];
    return -1;
}

bool cutByFracture(const EfemEnrichedElementData* data, int f)
{
    // A cell without enrichment data counts as uncut. In a cut record entry 0 is the fracture
    // index and the entries after it are the cut points, so only entry 0 is compared.
    if (!data)
        return false;
    for (const arma::vec& r : data->cutPoints)
        if (r.n_elem > 0 && int(r[0]) == f)
            return true;
    return false;
}

}  // namespace

// ---- Helpers

bool EfemTools::faceCorners(const OvCell* cell, int face, arma::mat& out) const
{
    const OvCellGeometry g = cell->geometry();
    const int n = g.numFaceBoundaryNodes(face);
    if (n != 4) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Element %1: faces with %2 corners are not supported.").arg(cell->id() + 1).arg(n));
        return false;
    }
    // The rows keep the cell's own corner order, so rows k and (k + 1) % 4 bound an edge. The edge
    // tests and the clipping of lines at a face all build their edges this way and would test
    // diagonals if the rows were reordered.
    out.set_size(4, 3);
    for (int i = 0; i < 4; ++i)
        out.row(arma::uword(i)) = coordinates(cell->nodeIndex(g.faceNode(face, i))).t();
    return true;
}

bool EfemTools::onFaceEdge(const arma::mat& face, const arma::vec& p, bool& on)
{
    const double tol = _options.geometricTol;
    const arma::uword n = face.n_rows;
    // The answer is in on; the return value only tells whether the segment test could run. Since
    // that test finds interior points on axis-parallel segments only, a point on a slanted edge is
    // recognised just at the edge's ends.
    on = false;
    for (arma::uword k = 0; k < n && !on; ++k) {
        int code = 0;
        if (!locatePointOnSegment3D(row3(face, k), row3(face, (k + 1) % n), p, tol, code))
            return false;
        on = code != 0;
    }
    return true;
}

bool EfemTools::faceEdgesHold(const OvCell* cell, const arma::vec& a, const arma::vec& b, bool& held)
{
    held = false;
    arma::mat F;
    for (int f = 0; f < cell->geometry().numFaces() && !held; ++f) {
        bool atA = false, atB = false;
        if (!faceCorners(cell, f, F) || !onFaceEdge(F, a, atA))
            return false;
        // Both points must lie on edges of the same face, so b is tested only on a face that
        // already holds a. Two points on edges of different faces leave held false.
        if (atA && !onFaceEdge(F, b, atB))
            return false;
        held = atA && atB;
    }
    return true;
}

arma::vec EfemTools::crackNodeCoordinates(const EfemMesh* mesh, int node) const
{
    // Linear numbers below numNodes are mesh nodes. From numNodes on they are ghost nodes, which
    // are turned back into a local ghost index with the ghost flag set, the form that
    // coordinates() expects.
    return coordinates(node < mesh->numNodes() ? node : OvMesh::setGhostFlag(mesh->toLocalGhostIndex(node)));
}

bool EfemTools::crackNodeEdge(const EfemMesh* mesh, const OvCell* element, int node, int& a, int& b, bool& found)
{
    const OvCellGeometry g = element->geometry();
    const arma::vec p = crackNodeCoordinates(mesh, node);
    found = false;
    for (int k = 0; k < g.numEdges() && !found; ++k) {
        // a and b are overwritten for each edge tried, so they are meaningful only when found is
        // true; otherwise they hold the last edge. They are local node numbers of the element, not
        // mesh indices.
        a = g.edgeNode(k, 0);
        b = g.edgeNode(k, 1);
        int code = 0;
        if (!locatePointOnSegment3D(coordinates(element->nodeIndex(a)), coordinates(element->nodeIndex(b)), p,
                                    _options.geometricTol, code))
            return false;
        found = code != 0;
    }
    return true;
}

bool EfemTools::testFrontNode(EfemMesh* mesh, int f, int element, int node)
{
    if (!hasElement(mesh, element))
        return false;
    const EfemElement* cell = mesh->element(element);
    EfemEnrichedElementData* data = mesh->enrichedData(cell);
    // The node can be recorded as front only in the element's enrichment data, so a crack path in
    // an element without it stops the whole connectivity build instead of being skipped.
    if (!data) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Element %1 carries a crack path of fracture %2 but is not enriched.").arg(element + 1).arg(f + 1));
        return false;
    }
    int a = 0, b = 0;
    bool onEdge = false;
    if (!crackNodeEdge(mesh, cell, node, a, b, onEdge))
        return false;
    bool active = false;
    if (onEdge) {
        const OvCellGeometry g = cell->geometry();
        const int ma = cell->nodeIndex(a), mb = cell->nodeIndex(b);
        // A node is on the front when one face at its edge has a neighbour that fracture f does
        // not cut. Faces without a neighbour do not count, so a crack that ends at the mesh border
        // has no front there. The search ends at the first such face, which keeps the two index
        // pairs from being added once per face.
        for (int face = 0; face < g.numFaces() && !active; ++face) {
            const QList<int> nodes = faceMeshNodes(cell, g, face);
            if (!nodes.contains(ma) || !nodes.contains(mb))
                continue;
            const int n = faceNeighbour(mesh, element, face);
            if (n < 0)
                continue;
            // A neighbour that the fracture cuts too carries the surface on.
            if (n < mesh->numCells() && cutByFracture(mesh->enrichedData(mesh->element(n)), f))
                continue;
            data->addIndexPair(node, a, true);
            data->addIndexPair(node, b, true);
            active = true;
        }
    }
    EfemFracture* fracture = mesh->naturalFractures()[f];
    for (int i = 0; i < fracture->elementPairs.size(); ++i) {
        if (fracture->elementPairs[i].first != node)
            continue;
        // The active flag only ever rises. The same node is visited from several elements, and one
        // that sees no front must not clear what another has found.
        if (active && !fracture->elementPairs[i].second)
            fracture->setElementPair(i, {node, true});
        return true;
    }
    fracture->appendElementPair({node, active});
    return true;
}

bool EfemTools::testCrackFaces(EfemMesh* mesh, const QList<int>& list)
{
    // An index list is the element followed by its crack nodes. Lists emptied by the node filter
    // of setFractureConnectivity come through here too and hold nothing to pair.
    if (list.size() < 2)
        return true;
    const int element = list[0];
    if (!hasElement(mesh, element))
        return false;
    const EfemElement* cell = mesh->element(element);
    EfemEnrichedElementData* data = mesh->enrichedData(cell);
    // This is passed over without a message because testFrontNode, which setFractureConnectivity
    // runs over the same lists first, has already refused an element without enrichment data.
    if (!data)
        return true;
    const OvCellGeometry g = cell->geometry();
    const int faceNodes = g.numFaceNodes(0);
    QList<int> window, ends;
    // Once round the list and back to its first node.
    for (int visit = 0; visit < list.size(); ++visit) {
        // For a list [e, n1, n2, n3] the four visits take n1, n2, n3 and then n1 again, so the
        // closing segment n3-n1 is examined like the others.
        const int node = list[visit == list.size() - 1 ? 1 : visit + 1];
        window.append(node);
        int a = 0, b = 0;
        bool found = false;
        if (!crackNodeEdge(mesh, cell, node, a, b, found))
            return false;
        // Each crack node on an edge adds that edge's two mesh nodes. With four nodes per face,
        // ends is full after two such nodes, and window then holds the crack segment between them.
        // A node on no edge enters window but adds nothing to ends.
        if (found)
            ends << cell->nodeIndex(a) << cell->nodeIndex(b);
        if (ends.size() != faceNodes)
            continue;
        int matched = -1;
        for (const QList<int>& aux : data->auxNodeLists) {
            if (aux.size() < 2)
                continue;
            // The last entry of an auxiliary list is the neighbour's index, so it is left out of
            // the count. The comparison ignores order, so a segment walked the other way round is
            // recognised as the same one.
            int u = 0;
            for (int j = 0; j + 1 < aux.size(); ++j)
                if (aux[j] == window[0] || (window.size() > 1 && aux[j] == window[1]))
                    ++u;
            if (u + 1 == aux.size()) {
                matched = u;
                break;
            }
        }
        // A new list is added only when no stored one matches the window. The face must contain
        // all the edge ends collected, that is both edges, and must have a neighbour, whose index
        // closes the list.
        if (matched != window.size()) {
            for (int face = 0; face < g.numFaces(); ++face) {
                const QList<int> nodes = faceMeshNodes(cell, g, face);
                if (!std::all_of(ends.begin(), ends.end(), [&](int n) { return nodes.contains(n); }))
                    continue;
                const int n = faceNeighbour(mesh, element, face);
                if (n < 0)
                    continue;
                data->appendAuxNodeList(QList<int>(window) << n);
                break;
            }
        }
        // The window slides on by one node, and the last two ends, those of the newest node's
        // edge, stay: the end of this segment is the start of the next.
        window.removeFirst();
        ends = ends.mid(ends.size() - 2);
    }
    return true;
}

// ---- Fracture connectivity

bool EfemTools::setFractureConnectivity(EfemMesh* mesh)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    for (int f = 0; f < fractures.size(); ++f) {
        QList<QList<int>> lists;
        for (const arma::vec& c : fractures[f]->crackPaths) {
            QList<int> list;
            for (arma::uword i = 1; i < c.n_elem; ++i) {
                // Nodes shared with later fractures' paths four times or more
                // lie inside the network, not on this fracture's front.
                int count = 1;
                // The comparison is between the stored ghost references, and only with fractures
                // after f. The count starts at 1 for the node itself, so three matches in later
                // paths are enough to drop it.
                for (int h = f + 1; h < fractures.size(); ++h)
                    for (const arma::vec& d : fractures[h]->crackPaths)
                        for (arma::uword j = 1; j < d.n_elem; ++j)
                            if (c[i] == d[j])
                                ++count;
                if (count >= 4)
                    continue;
                // The element index goes in with the first node that is kept. A path whose nodes
                // are all dropped therefore gives an empty list, which the loops below pass over
                // because they start at entry 1.
                if (list.isEmpty())
                    list.append(int(c[0]));
                list.append(mesh->toLinearGhostIndex(ghostIndex(c[i])));
            }
            lists.append(list);
        }
        fractures[f]->appendIndexLists(lists);
    }
    // Every fracture's index lists are complete before any node is tested, and all front nodes are
    // tested before the faces, since testCrackFaces relies on the enrichment check made here.
    for (int f = 0; f < fractures.size(); ++f)
        for (const QList<int>& list : fractures[f]->indexLists)
            for (int i = 1; i < list.size(); ++i)
                if (!testFrontNode(mesh, f, list[0], list[i]))
                    return false;
    for (const EfemFracture* fracture : fractures)
        for (const QList<int>& list : fracture->indexLists)
            if (!testCrackFaces(mesh, list))
                return false;
    return true;
}

// ---- Plane and face primitives

bool EfemTools::intersectSegmentWithFace(arma::vec p, arma::vec r, arma::mat face, arma::vec n, arma::vec& x,
                                         int& code)
{
    code = 0;
    if (face.n_rows != 4)
        return true;
    // With n = (0, 0, 1), a face at z = 2 and a segment from z = 0 to z = 4, F is 4, H is -2 and t
    // = 0.5, so x lies at z = 2. F grows with the segment's length, so a very short segment can
    // count as parallel.
    const double F = arma::dot(n, r - p), H = arma::dot(n, p - row3(face, 0));
    if (std::fabs(F) < _options.geometricTol) {
        // Lying in the plane is an exact test: a parallel segment that is off the plane by
        // rounding alone gives 0. x is not written on this path.
        code = H == 0.0 ? 2 : 0;
        return true;
    }
    const double t = -H / F;
    if (t < 0.0 || t > 1.0)
        return true;
    // x is written as soon as the segment reaches the plane, even when code then ends as 0 because
    // the point lies inside or outside the face but on no edge. Read x only for code 1.
    x = p + t * (r - p);
    bool on = false;
    if (!onFaceEdge(face, x, on))
        return false;
    code = on ? 1 : 0;
    return true;
}

bool EfemTools::planeFaceLine(const arma::mat& polygon, const arma::vec& nA, const arma::mat& face,
                              const arma::vec& nB, arma::vec& c, arma::vec& g, int& code) const
{
    // A false return here is not a failure: the callers take it as "no line", answer true and pass
    // code on. On a true return code is still 0, and the callers raise it to 2 once they have
    // points.
    code = 0;
    if (face.n_rows != 4 || polygon.n_rows == 0)
        return false;
    const arma::vec a0 = row3(polygon, 0), b0 = row3(face, 0);
    g = arma::cross(nA, nB);
    // Planes within about 0.1 of parallel count as parallel.
    arma::vec snapped = g;
    // The snapped copy decides only whether the planes are parallel and which axis to solve for.
    // The line itself keeps the exact g, since a snapped direction would drift off both planes.
    snapped.transform([](double v) { return std::fabs(v) < 0.1 ? 0.0 : v; });
    const float gx = std::fabs(float(snapped[0])), gy = std::fabs(float(snapped[1])), gz = std::fabs(float(snapped[2]));
    if (_options.geometricTol >= double(gx + gy + gz)) {
        code = arma::dot(nA, b0 - a0) == 0.0 ? 1 : 0;
        return false;
    }
    // k is the axis of the largest component of g. Past the parallel test that component is at
    // least 0.1, so the divisions by g[k] below are well conditioned. On a tie the later axis
    // wins.
    const int k = gx > gy && gx > gz ? 0 : (gy > gz ? 1 : 2);
    const double d1 = arma::dot(nA, a0), d2 = arma::dot(nB, b0);
    // The line point whose k-coordinate is 0, then the point level with A0
    // along the exact direction: on both planes whatever the line's slope.
    arma::vec p0(3, arma::fill::zeros);
    // With x_k = 0 the two plane equations are a 2 x 2 system whose determinant is g[k]. For nA =
    // (0, 1, 0) through (5, 2, 7) and nB = (0, 0, 1) through (0, 0, 3), g = (1, 0, 0) and k = 0,
    // so p0 = (0, 2, 3), and c = (5, 2, 3) has the same x as the polygon's first point.
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    p0[arma::uword(i)] = (d1 * nB[arma::uword(j)] - d2 * nA[arma::uword(j)]) / g[arma::uword(k)];
    p0[arma::uword(j)] = (d2 * nA[arma::uword(i)] - d1 * nB[arma::uword(i)]) / g[arma::uword(k)];
    c = p0 + ((a0[arma::uword(k)] - p0[arma::uword(k)]) / g[arma::uword(k)]) * g;
    return true;
}

namespace {

// The stretch t0..t1 of the line c + t g inside the convex face (its
// corners in order, its plane's normal nB), each side widened by widen;
// false when the line misses it (a line along a side within tol of it
// does not). A face that is no box clips the line at its sides, not at the
// box around it.
bool faceStretch(const arma::mat& face, const arma::vec& nB, const arma::vec& c, const arma::vec& g, double widen,
                 double tol, double& t0, double& t1)
{
    // Starts from the whole line, and each side cuts it shorter. For the unit square in z = 0 with
    // c = (-1, 0.5, 0), g = (1, 0, 0) and no widening, the left side gives t >= 1 and the right
    // side t <= 2, so the stretch is 1..2. The values are multiples of g, not lengths.
    t0 = -arma::datum::inf;
    t1 = arma::datum::inf;
    // The mean of the corners lies inside a convex face, so it tells which way each side's normal
    // points inwards. That makes the result independent of the corners' turning sense and of the
    // sign of nB.
    arma::vec centre(3, arma::fill::zeros);
    for (arma::uword r = 0; r < face.n_rows; ++r)
        centre += face.row(r).cols(0, 2).t();
    centre /= double(face.n_rows);
    for (arma::uword r = 0; r < face.n_rows; ++r) {
        const arma::vec p = face.row(r).cols(0, 2).t(), q = face.row((r + 1) % face.n_rows).cols(0, 2).t();
        arma::vec m = arma::cross(nB, q - p);
        const double length = arma::norm(m);
        if (length == 0.0)
            continue;
        m /= length;
        if (arma::dot(m, centre - p) < 0.0)
            m = -m;
        // m . (c + t g - p) >= -widen
        const double at = arma::dot(m, c - p) + widen, slope = arma::dot(m, g);
        // A line parallel to a side gives no crossing to divide by: it is wholly within the side
        // or wholly beyond it. The widening is taken out again, so only tol decides here.
        if (std::fabs(slope) < 1e-14) {
            if (at - widen < -tol)
                return false;
            continue;
        }
        // With m pointing inwards, a positive slope means that the line enters across this side,
        // which raises the lower end; a negative one means that it leaves, which lowers the upper
        // end.
        const double t = -at / slope;
        if (slope > 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 <= t1;
}

}  // namespace

bool EfemTools::intersectPlaneWithFace(arma::mat polygon, arma::vec nA, arma::mat face, arma::vec nB, arma::mat& S,
                                       int& code)
{
    arma::vec c, g;
    if (!planeFaceLine(polygon, nA, face, nB, c, g, code))
        return true;
    // g is not a unit vector, so a difference of line parameters has to be multiplied by its norm
    // before it can be compared with the tolerance, which is a length.
    const double tol = _options.geometricTol, scale = arma::norm(g);
    double t0 = 0.0, t1 = 0.0, e0 = 0.0, e1 = 0.0;
    if (!faceStretch(face, nB, c, g, tol, tol, t0, t1))
        return true;
    // The anchor moved along the line into the face; the far point where
    // the face ends along the line, inwards where the anchor sits on a side.
    // A line that touches the face within tol only keeps its widened ends.
    if (!faceStretch(face, nB, c, g, 0.0, tol, e0, e1)) {
        e0 = t0;
        e1 = t1;
    }
    // The anchor is the point of the stretch nearest to c. For a stretch 1..2 it is 1 and the far
    // point 2; for -2..-1 it is -1 and the far point turns back to -2. For -1..3 it is c itself,
    // so the two points need not span the face's whole chord.
    const double anchor = std::min(std::max(0.0, e0), e1);
    const double far = (e1 - anchor) * scale > tol ? e1 : e0;
    // Both rows go above what S already holds, the anchor first. Callers that read S from the top
    // therefore meet the anchor before the far point.
    S = arma::join_cols(arma::join_cols(arma::rowvec((c + anchor * g).t()), arma::rowvec((c + far * g).t())), S);
    code = 2;
    return true;
}

bool EfemTools::intersectPlanesAtFaceEdge(arma::mat polygon, arma::vec nA, arma::mat face, arma::vec nB,
                                          arma::mat& S, int& code, const double* h)
{
    arma::vec c, g;
    if (!planeFaceLine(polygon, nA, face, nB, c, g, code))
        return true;
    bool on = false;
    if (!onFaceEdge(face, c, on))
        return false;
    if (!on)
        return true;
    // One point along the line, 4h from the anchor or where the face ends,
    // whichever is nearer, inwards: it stays on both planes.
    double t0 = 0.0, t1 = 0.0;
    // When the line only touches the face, the stretch is reduced to nothing and the point
    // inserted is c itself.
    if (!faceStretch(face, nB, c, g, 0.0, _options.geometricTol, t0, t1))
        t0 = t1 = 0.0;
    // The forward direction is taken whenever the face extends more than the tolerance that way;
    // the line is followed backwards only when c sits at its forward end.
    const bool forward = t1 * arma::norm(g) > _options.geometricTol;
    const double exit = forward ? t1 : std::max(0.0, -t0), sign = forward ? 1.0 : -1.0;
    const double reach = h ? std::min(4.0 * *h, exit) : exit;
    S = arma::join_cols(arma::rowvec((c + sign * reach * g).t()), S);
    code = 2;
    return true;
}

// ---- Front tracing

bool EfemTools::traceFrontPatch3D(EfemMesh* mesh, const OvCell* current, QList<int> candidates, arma::vec normal,
                                  arma::mat& patch, arma::mat excluded, QList<arma::mat>& points, int& element,
                                  bool& stop)
{
    const double tol = _options.geometricTol;
    // Exactly four rows are needed: rows 0 and 3 are the front ends, and stopHere reads rows 2 and
    // 3.
    if (patch.n_rows != 4 || patch.n_cols < 3) {
        OV_LOG(*_logger, ErrorLevel, tr("A front patch needs four points of three coordinates."));
        return false;
    }
    // The face frames are taken at the first point of the current element's
    // first fracture piece.
    const EfemEnrichedElementData* own = mesh->enrichedData(static_cast<const EfemElement*>(current));
    // Sub-elements are stored with the regular pieces first, so the index numRegularSubElements is
    // the first fracture piece. Without such a piece, or without integration points in it, there
    // is no xi at which to take the face frames.
    const OvIntegrationRule* pieceRule =
        own && own->numFractureSubElements() > 0
            ? mesh->subElementIntegrationRule(own->subElements[own->numRegularSubElements], _ruleSet)
            : nullptr;
    if (!pieceRule || pieceRule->numPoints() == 0) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Element %1 holds a fracture front but has no fracture sub-element.").arg(current->id() + 1));
        return false;
    }
    arma::vec xi;
    double weight = 0.0;
    pieceRule->integrationPoint(0, xi, &weight);
    const OvShape* shape = OvShape::shapeFromElementType(OV_INT3DL8, 0, 0);
    // Ending the front is a regular outcome, so it returns true. Rows 2 and 3 are kept in reverse
    // order, which turns Q0..Q3 into [Q3; Q2]. points and element may already be filled by then,
    // so a caller has to look at stop first. Nothing here clears stop, so it must come in false.
    const auto stopHere = [&] {
        patch = arma::flipud(patch.rows(2, patch.n_rows - 1)).eval();
        stop = true;
        return true;
    };
    // Neighbouring faces share edges, so the plane meets the same corner of the cut once per face;
    // this keeps it from being taken twice. points has to come in empty, because its entries are
    // also counted towards the two new corners.
    const auto listed = [&](const arma::vec& x) {
        for (const arma::mat& p : points)
            if (coincide(x, arma::vectorise(p), tol))
                return true;
        return false;
    };
    const arma::vec q0 = row3(patch, 0), q3 = row3(patch, 3);

    // The candidate entered through a face holding both front ends, and the
    // two points where the patch plane leaves it.
    arma::mat F;
    for (int e : candidates) {
        if (!hasElement(mesh, e))
            return false;
        const EfemElement* cell = mesh->element(e);
        const int numFaces = cell->geometry().numFaces();
        bool entered = false;
        if (!faceEdgesHold(cell, q0, q3, entered))
            return false;
        if (!entered)
            continue;
        // The search ends as soon as two distinct points are known. The third row of the local
        // frame R serves as the face's normal.
        for (int f = 0; f < numFaces && points.size() < 2; ++f) {
            if (!faceCorners(cell, f, F))
                return false;
            arma::mat J, R(3, 3, arma::fill::zeros), S;
            shape->jacobian(xi, F, J, true);
            rotationFromVector(shape, J, R);
            int code = 0;
            if (!intersectPlaneWithFace(patch, normal, F, R.row(2).t(), S, code))
                return false;
            if (code != 2)
                continue;
            for (arma::uword r = 0; r < S.n_rows && points.size() < 2; ++r) {
                const arma::vec s = row3(S, r);
                // Points that coincide with a row of excluded are refused as well; an excluded
                // matrix with fewer than three columns is ignored.
                bool skip = listed(s);
                for (arma::uword x = 0; excluded.n_cols >= 3 && x < excluded.n_rows && !skip; ++x)
                    skip = coincide(s, row3(excluded, x), tol);
                if (!skip)
                    points.append(arma::mat(s));
            }
        }
        if (points.size() == 2) {
            element = e;
            break;
        }
    }
    if (points.size() < 2)
        return stopHere();
    // From here the entries are [Q0, X1, X2, Q3]. The steps below rely on it: indices 1 and 2 are
    // the new points, and 3 - k is the other one.
    points.prepend(arma::mat(q0));
    points.append(arma::mat(q3));

    // A patch whose points all lie on the current element's faces does not
    // leave it. The face of the last point found is where neighbours' cut
    // points are taken over.
    const int currentFaces = current->geometry().numFaces();
    int counted = 0;
    for (const arma::mat& p : points) {
        for (int f = 0; f < currentFaces; ++f) {
            bool on = false;
            if (!faceCorners(current, f, F) || !onFaceEdge(F, arma::vectorise(p), on))
                return false;
            if (on) {
                ++counted;
                break;
            }
        }
    }
    // Copied because later loops load other faces into F. It still holds the face at which the
    // loop stopped for Q3, the last of the four points.
    const arma::mat shared = F;
    if (counted == 4)
        return stopHere();

    // The order of the new points that gives the patch its larger measure.
    arma::mat M(4, 3), J;
    // The four points are treated as a quadrilateral in list order. When X1 and X2 are the wrong
    // way round its sides cross and the Jacobian measure at xi shrinks, so the order with the
    // larger value is the one that runs round the patch.
    for (arma::uword r = 0; r < 4; ++r)
        M.row(r) = arma::vectorise(points[int(r)]).t();
    shape->jacobian(xi, M, J, true);
    const double a1 = shape->scaledJacobianDet(J);
    M.swap_rows(1, 2);
    shape->jacobian(xi, M, J, true);
    if (a1 < shape->scaledJacobianDet(J))
        points.swapItemsAt(1, 2);
    if (points.size() != int(patch.n_rows))
        return stopHere();

    const EfemElement* next = mesh->element(element);
    const QList<QPair<int, QList<int>>> neighbours = mesh->elementFaceNeighbours(element);
    // The interior cut points of an enriched neighbour's records.
    const auto interiorCutPoints = [&](const EfemEnrichedElementData* data) {
        // The first and last points of a record are left out: [f, g1, g2, g3, g4] gives g2 and g3.
        // Records with fewer than three points give nothing.
        QList<arma::vec> out;
        for (const arma::vec& r : data->cutPoints)
            for (arma::uword l = 2; l + 1 < r.n_elem; ++l)
                out.append(coordinates(ghostIndex(r[l])));
        return out;
    };
    const auto enrichedNeighbour = [&](const QPair<int, QList<int>>& entry) -> const EfemEnrichedElementData* {
        const int t = entry.second.isEmpty() ? -1 : entry.second[0];
        return t >= 0 && t < mesh->numCells() ? mesh->enrichedData(mesh->element(t)) : nullptr;
    };

    // Interior points on an edge of the shared face take over the nearest
    // cut point that an enriched neighbour of the new element holds strictly
    // inside the same edge.
    for (int k = 1; k <= 2; ++k) {
        // x keeps the position from before any takeover, so edges tried later in this loop are
        // still tested against the original point.
        const arma::vec x = arma::vectorise(points[k]);
        for (arma::uword e = 0; e < 4; ++e) {
            const arma::vec a = row3(shared, e), b = row3(shared, (e + 1) % 4);
            int code = 0;
            if (!locatePointOnSegment3D(a, b, x, tol, code))
                return false;
            if (code == 0)
                continue;
            for (const auto& entry : neighbours) {
                const EfemEnrichedElementData* data = enrichedNeighbour(entry);
                if (!data)
                    continue;
                const EfemElement* t = mesh->element(entry.second[0]);
                double best = 0.0;
                arma::vec found;
                for (int h = 0; h < t->geometry().numFaces(); ++h) {
                    arma::mat G;
                    if (!faceCorners(t, h, G))
                        return false;
                    for (arma::uword m = 0; m < 4; ++m) {
                        const arma::vec c = row3(G, m), d = row3(G, (m + 1) % 4);
                        // Exact comparison is meant: both cells read the coordinates of the same
                        // mesh nodes. Either direction is accepted, because the two cells may list
                        // the shared edge in opposite order.
                        if (!(arma::all(c == a) && arma::all(d == b)) && !(arma::all(c == b) && arma::all(d == a)))
                            continue;
                        for (const arma::vec& p : interiorCutPoints(data)) {
                            for (arma::uword n = 0; n < 4; ++n) {
                                int pc = 0;
                                if (!locatePointOnSegment3D(row3(G, n), row3(G, (n + 1) % 4), p, tol, pc))
                                    return false;
                                if (pc == 0)
                                    continue;
                                // Code 3 shuts out cut points that sit on a corner of the face. A
                                // best of 0 stands for "none yet".
                                if (pc == 3) {
                                    const double r = arma::norm(p - x);
                                    if (best == 0.0 || r < best) {
                                        best = r;
                                        found = p;
                                    }
                                }
                                break;
                            }
                        }
                    }
                }
                if (found.is_empty())
                    continue;
                // A point already in the list is not taken again, since the patch would lose a
                // corner; the interior point then stays where it is.
                if (!listed(found))
                    points[k] = arma::mat(found);
                break;
            }
        }
    }

    // Unless a face of the new element holds the interior points on two of
    // its edges, the other interior point is clamped into the face that
    // holds one that a neighbour's cut point fixes.
    arma::mat X;
    next->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
    const int nextFaces = next->geometry().numFaces();
    bool twoEdges = false;
    for (int f = 0; f < nextFaces && !twoEdges; ++f) {
        if (!faceCorners(next, f, F))
            return false;
        // Counts the edges of this face that hold at least one of the two interior points. Two
        // points on the same edge count once, so exactly 2 means that the patch crosses this face
        // from edge to edge.
        int edges = 0;
        for (arma::uword e = 0; e < 4; ++e) {
            for (int k = 1; k <= 2; ++k) {
                int code = 0;
                if (!locatePointOnSegment3D(row3(F, e), row3(F, (e + 1) % 4), arma::vectorise(points[k]), tol, code))
                    return false;
                if (code != 0) {
                    ++edges;
                    break;
                }
            }
        }
        twoEdges = edges == 2;
    }
    for (int k = 1; k <= 2 && !twoEdges; ++k) {
        const arma::vec y = arma::vectorise(points[k]);
        bool fixed = false;
        for (const auto& entry : neighbours) {
            const EfemEnrichedElementData* data = enrichedNeighbour(entry);
            for (const arma::vec& p : data ? interiorCutPoints(data) : QList<arma::vec>())
                fixed = fixed || coincide(p, y, tol);
        }
        if (!fixed)
            continue;
        for (int f = 0; f < nextFaces && !twoEdges; ++f) {
            bool on = false;
            if (!faceCorners(next, f, F) || !onFaceEdge(F, y, on))
                return false;
            if (!on)
                continue;
            const int other = 3 - k;
            // The face's axis-aligned box does the clamping. For a face at z = 1 over the unit
            // square, (0.5, 1.2, 0.8) becomes (0.5, 1, 1).
            const arma::rowvec lo = arma::min(F, 0), hi = arma::max(F, 0);
            arma::vec z = arma::vectorise(points[other]);
            for (arma::uword a = 0; a < 3; ++a)
                z[a] = std::min(std::max(z[a], lo[a]), hi[a]);
            points[other] = arma::mat(z);
            twoEdges = true;
        }
    }

    // Points on a node of the new element: an end point ends the front there;
    // an interior point is moved along its face edges, and ends the front
    // when it cannot be moved off.
    const auto nodeAt = [&](const arma::vec& y) {
        for (arma::uword r = 0; r < X.n_rows; ++r)
            if (coincide(y, row3(X, r), tol))
                return int(r);
        return -1;
    };
    if (nodeAt(q0) >= 0 || nodeAt(q3) >= 0)
        return stopHere();
    for (int k = 1; k <= 2; ++k) {
        arma::vec y = arma::vectorise(points[k]);
        const int node = nodeAt(y);
        if (node < 0)
            continue;
        // K is the other interior point and A the front end next to this one in the list, Q0 for k
        // = 1 and Q3 for k = 2.
        const arma::vec K = arma::vectorise(points[3 - k]), A = arma::vectorise(points[k == 1 ? 0 : 3]);
        const arma::vec nodeX = row3(X, arma::uword(node));
        // A coordinate that agrees with neither K nor A is set to K's. That alone can take y off
        // the node, and the face search below then does not run.
        for (arma::uword i = 0; i < 3; ++i)
            if (std::fabs(y[i] - K[i]) > tol && std::fabs(y[i] - A[i]) > tol)
                y[i] = K[i];
        for (int f = 0; f < nextFaces && coincide(y, nodeX, tol); ++f) {
            if (!faceCorners(next, f, F))
                return false;
            // pass 0 looks for an edge that holds y; after that the remaining edges are tested for
            // the end point A.
            int pass = 0;
            bool done = false;
            for (arma::uword e = 0; e < 4 && !done; ++e) {
                const arma::vec a = row3(F, e), b = row3(F, (e + 1) % 4);
                const bool testsA = pass == 1;
                int code = 0;
                if (!locatePointOnSegment3D(a, b, testsA ? A : y, tol, code))
                    return false;
                if (code == 0)
                    continue;
                ++pass;
                if (!testsA)
                    continue;
                // The end point's edge: move y along an edge next to it.
                for (arma::uword m = 0; m < 4 && !done; ++m) {
                    const arma::vec c = row3(F, m), d = row3(F, (m + 1) % 4);
                    const bool adjacent = arma::all(c == a) || arma::all(c == b) || arma::all(d == a) ||
                                          arma::all(d == b);
                    int onCode = 0;
                    if (!adjacent || !locatePointOnSegment3D(c, d, y, tol, onCode))
                        continue;
                    if (onCode == 0)
                        continue;
                    done = true;
                    int axis = -1;
                    for (arma::uword i = 0; i < 3 && axis < 0; ++i)
                        if (std::fabs(c[i] - d[i]) > tol)
                            axis = int(i);
                    if (axis < 0)
                        continue;
                    // y goes halfway towards A along the first axis on which the edge extends:
                    // from 0 with A at 1 it goes to 0.5. If A has the same coordinate, y has not
                    // moved, and K's coordinate is tried instead.
                    const arma::uword i = arma::uword(axis);
                    y[i] = 0.5 * (y[i] + A[i]);
                    if (coincide(y, nodeX, tol))
                        y[i] = K[i];
                }
            }
            if (done)
                break;
        }
        if (coincide(y, nodeX, tol))
            return stopHere();
        points[k] = arma::mat(y);
    }

    // This bound is a fixed 0.001 per axis, independent of the geometric tolerance. Two corners
    // that close make a degenerate patch, so the front ends instead of being carried on.
    for (int i = 0; i < points.size(); ++i)
        for (int j = i + 1; j < points.size(); ++j)
            if (arma::all(arma::abs(arma::vectorise(points[i]) - arma::vectorise(points[j])) < 0.001))
                return stopHere();
    return true;
}

// ---- Fracture/volume intersection

bool EfemTools::intersectVolume(const arma::mat& nodes, const QList<arma::mat>& elements,
                                const QList<arma::mat>& fractures, arma::mat& points, QList<arma::mat>& slices)
{
    std::vector<std::vector<double>> nodeValues, fractureValues;
    std::vector<std::vector<int>> elementNodes;
    for (arma::uword r = 0; r < nodes.n_rows; ++r) {
        const arma::rowvec x = nodes.row(r);
        nodeValues.emplace_back(x.begin(), x.begin() + std::min<arma::uword>(3, x.n_elem));
    }
    for (const arma::mat& e : elements) {
        // Skipped elements leave no gap in the list that is handed on, so after a skip, positions
        // in it no longer match those in elements.
        if (e.n_elem != 4 && e.n_elem != 8)
            continue;
        std::vector<int> numbers;
        for (double v : e)
            numbers.push_back(int(v));
        elementNodes.push_back(numbers);
    }
    // Matrices are read column by column, so a polygon has to be one flat vector or have one
    // column per vertex; a matrix with one row per vertex would mix up the coordinates.
    for (const arma::mat& f : fractures)
        fractureValues.emplace_back(f.begin(), f.end());
    iMesh::FractureVolumeMeshLoader loader;
    const iMesh::VolumeMesh* volume = loader.load(nodeValues, elementNodes, fractureValues);
    if (!volume) {
        OV_LOG(*_logger, ErrorLevel, QStringLiteral("Error creating volumeMesh in EfemTools::intersectVolume."));
        return false;
    }
    iMesh::FractureVolumeIntersection intersection(volume, loader.fractures());
    const std::clock_t start = std::clock();
    const unsigned int count = intersection.computeSlices(false);
    const std::clock_t end = std::clock();
    OV_LOG(*_logger, InfoLevel, tr("Intersection produced %1 slices.").arg(count));
    OV_LOG(*_logger, InfoLevel,
           tr("Time to perform intersections: %1 miliseconds.")
               .arg(double(end - start) * 1000.0 / double(CLOCKS_PER_SEC), 0, 'g'));
    // The input buffers are reused for the results, so they are emptied first. points and slices
    // are replaced as well, not extended.
    nodeValues.clear();
    fractureValues.clear();
    intersection.saveValues(nodeValues, fractureValues);
    points.set_size(nodeValues.size(), 3);
    for (std::size_t i = 0; i < nodeValues.size(); ++i)
        for (arma::uword k = 0; k < 3; ++k)
            points(i, k) = k < nodeValues[i].size() ? nodeValues[i][k] : 0.0;
    slices.clear();
    for (const std::vector<double>& record : fractureValues)
        slices.append(arma::mat(arma::vec(record)));
    return true;
}

bool EfemTools::intersectFractureElement(EfemMesh* mesh, const OvCell*, QList<int> candidates, arma::vec,
                                         arma::mat patch, arma::mat, QList<arma::mat>& points, int& element,
                                         bool& stop)
{
    if (patch.n_rows == 0 || patch.n_cols < 3) {
        OV_LOG(*_logger, ErrorLevel, tr("A fracture patch needs corners of three coordinates."));
        return false;
    }
    const arma::vec q0 = row3(patch, 0), qe = row3(patch, patch.n_rows - 1);
    for (int e : candidates) {
        if (!hasElement(mesh, e))
            return false;
        const EfemElement* cell = mesh->element(e);
        bool entered = false;
        if (!faceEdgesHold(cell, q0, qe, entered))
            return false;
        if (!entered)
            continue;
        arma::mat X, P;
        cell->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
        // Transposed so that vectorise yields x0, y0, z0, x1 and so on, the order that
        // intersectVolume reads.
        const arma::mat corners = patch.cols(0, 2).t();
        QList<arma::mat> slices;
        // The cell is passed alone, with nodes numbered 1 to n in the row order of X. A refused
        // polygon is a failure here, whereas a polygon that misses the cell ends the front below.
        if (!intersectVolume(X, {arma::regspace<arma::vec>(1, double(X.n_rows))}, {arma::vectorise(corners)}, P,
                             slices))
            return false;
        // A patch of four corners must give four distinct points, twelve values in P. With any
        // other count the cut cannot stand in for the patch, and the front ends before element is
        // written.
        if (slices.isEmpty() || P.n_elem != 3 * patch.n_rows) {
            stop = true;
            return true;
        }
        element = e;
        const arma::mat& record = slices.first();
        // Three values precede the pairs, so the point numbers sit at entries 4, 6, 8 and so on,
        // and four corners fill a record of 11 entries. The numbers start at 1, hence the - 1.
        // Following the record instead of the rows of P gives the order round the cut.
        for (arma::uword q = 0; q < P.n_rows && 4 + 2 * q < record.n_elem; ++q)
            points.append(arma::mat(P.row(arma::uword(record[4 + 2 * q]) - 1)));
        break;
    }
    // This also covers the case where no candidate was entered: points is then empty and the front
    // stops. points must come in empty for the count to hold, and stop must come in false, since
    // it is only ever set here.
    if (points.size() != int(patch.n_rows))
        stop = true;
    return true;
}
