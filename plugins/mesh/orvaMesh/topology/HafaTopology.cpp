/*
 * Builds and extends the tables that link each half-side, a face of a solid cell or an edge of a
 * surface cell, to the one across it. init fills them in a fixed order, because later steps read
 * earlier ones: side offsets, opposite table O, node records VH, then border loops B for surfaces
 * or the optional edge map EH for solids. addNewCells runs the same steps for cells appended at
 * the end; _pairedEarlier carries the earlier sides that met a new cell from the O step to the VH
 * step. A failed allocation or a side count above INT_MAX makes either return false. The reports
 * at the end print ids counted from one.
 */
#include "HafaTopology.h"

#include "HafaQuery.h"
#include "HafaTopologyWalks.h"

#include "log/OvLog.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvCell.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Entries before the old size keep their values, so the same helper serves the first build and
// later growth. False means that the vector could not grow and nothing was filled.
template <class Vec>
bool appendFilled(Vec& v, quint64 n, bool exact, quint32 value)
{
    const quint64 old = v.size();
    if (!v.addValues(n, exact))
        return false;
    for (quint64 i = old; i < old + n; ++i)
        v[i] = value;
    return true;
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

template <class G>
HafaTopology<G>::HafaTopology(OvCellMesh* mesh) : G(mesh)
{
}

template <class G>
HafaTopology<G>::HafaTopology(typename G::NodeData* nodeData, typename G::CellData* cellData) : G(nodeData, cellData)
{
}

template <class G>
HafaTopology<G>::~HafaTopology() = default;

// Index in O of the cell's first side. With one type it is a product: cell 5 with 4 sides starts
// at 20. Mixed meshes read Of, or the connectivity offset when no table exists. That shortcut
// works only where types have as many nodes as sides: after a triangle and a quadrilateral both
// counts stand at 7.
template <class G>
quint64 HafaTopology<G>::offset(int cell) const
{
    if constexpr (!G::isHybrid)
        return this->_singleTemplate ? quint64(cell) * quint64(this->_singleTemplate->numSides()) : 0;
    if (hasOffsetTable)
        return Of[quint64(cell)];
    return quint64(this->co(cell));
}

// Visits cells first to last, both included, in ascending cell and side order, and hands fn the
// side's index in O as its last argument. Cells without a template, such as lines, are passed
// over. The first false from fn ends the walk and becomes the result, which is how callers pass on
// a failed allocation.
template <class G>
template <class Fn>
bool HafaTopology<G>::forEachSide(int first, int last, Fn fn) const
{
    for (int c = first; c <= last; ++c) {
        const HafaOrvaTemplate* t = this->tt(c);
        if (!t)
            continue;
        const int* nodes = this->cn(c);
        const quint64 off = offset(c);
        for (int s = 0; s < t->numSides(); ++s)
            if (!fn(c, s, t, nodes, off + quint64(s)))
                return false;
    }
    return true;
}

// Sorting makes the key independent of where a face starts and which way it turns: 7,2,5 and 2,5,7
// both give 2,5,7,-1. The padding keeps a triangle apart from a quadrilateral that has the same
// three smallest ids. The caller's list is left sorted, so its face order is lost.
template <class G>
HafaFaceKey HafaTopology<G>::makeSolidKey(FaceList& list)
{
    std::sort(list.begin(), list.end());
    HafaFaceKey key;
    for (int i = 0; i < 4; ++i)
        key.v[i] = i < list.size() ? list[i] : -1;
    return key;
}

// A six-node triangle has three edges, so one such type is enough to rule out connectivity offsets
// as side offsets. Null entries, the types without a template, are not compared.
template <class G>
bool HafaTopology<G>::numNodesDifferentFromNumEdges() const
{
    for (const HafaOrvaTemplate* t : this->_templates)
        if (t && t->numNodes() != t->numEdges())
            return true;
    return false;
}

// Total number of half-sides, creating or growing the offset table on the way when the mesh needs
// one. Zero is the failure value for callers. The sum is held in 64 bits so that a count beyond
// INT_MAX is noticed before it is narrowed to int.
template <class G>
int HafaTopology<G>::halfSideCount(bool update, int n)
{
    const int total = this->numCells();
    qint64 count = numHalfSides;
    if constexpr (!G::isHybrid) {
        Q_UNUSED(update);
        Q_UNUSED(n);
        if (this->_singleTemplate)
            count = qint64(this->_singleTemplate->numSides()) * total;
    } else {
        // Without a table the last cell's connectivity offset plus its own sides gives the total:
        // 7 + 3 = 10 for a triangle, a quadrilateral and a triangle.
        if (this->solid() || this->strange() || numNodesDifferentFromNumEdges())
            count = update ? updateOffsetTable(n) : buildOffsetTable();
        else
            count = qint64(this->co(total - 1)) + this->numSides(total - 1);
    }
    return count > INT_MAX ? 0 : int(count);
}

// For a structure whose tables are still empty: the builders append and do not clear first. An
// empty mesh succeeds without building anything, and addNewCells can fill the tables later. A mesh
// in which no half-sides are counted fails, as zero also stands for overflow.
template <class G>
bool HafaTopology<G>::init(bool useEdgeMap)
{
    useEdgeHalfFaceMap = useEdgeMap;
    const int n = this->numCells();
    if (n == 0)
        return true;
    numHalfSides = halfSideCount(false, n);
    if (numHalfSides == 0)
        return false;
    if (!buildOppositeTable() || !buildVertexHalfSideTable())
        return false;
    if (!this->solid()) {
        if (!buildBordersTable())
            return false;
    } else if (useEdgeHalfFaceMap && !edgeHalfFaceMapTraverseCells(0, n - 1)) {
        return false;
    }
    // Set only after all steps succeeded, because addNewCells takes this number as the point where
    // the new cells begin.
    numIndexedCells = n;
    return true;
}

// Running sum of side counts: cells with 4, 6 and 5 faces give the offsets 0, 4, 10 and the result
// 15. The limit is tested before each store and again for the total, as the last cell alone can
// exceed it.
template <class G>
int HafaTopology<G>::buildOffsetTable()
{
    const int n = this->numCells();
    if (!Of.addValues(quint64(n), true))
        return 0;
    quint64 next = 0;
    for (int c = 0; c < n; ++c) {
        if (next > quint64(INT_MAX))
            return 0;
        Of[quint64(c)] = quint32(next);
        next += quint64(this->numSides(c));
    }
    hasOffsetTable = true;
    return next > quint64(INT_MAX) ? 0 : int(next);
}

// Pairs sides with equal keys. The first side with a key waits in pending; the second finds it,
// both O entries are set, and the slot is emptied. A third side with that key therefore waits as a
// new first one. On return pending holds the sides still without a partner, which
// updateOppositeTable goes on to match with earlier cells.
template <class G>
template <class Key, class KeyFn>
bool HafaTopology<G>::oppositeTableTraverseCells(KeyFn keyFn, int first, int last, HafaHashMap<Key>& pending)
{
    // Sides are matched one cell behind their keys, whose slots are fetched
    // meanwhile; the matching order stays the visiting order.
    struct Side {
        Key key;
        quint32 hs;
        // The side's own index in O, kept from the visit so that only the partner's has to be
        // computed.
        quint64 i;
    };
    QVarLengthArray<Side, 16> keyed, ready;
    const auto match = [&]() {
        for (const Side& side : ready) {
            // This relies on a new slot reading as invalid; otherwise a first side would be paired
            // with garbage. Null means the map could not grow.
            quint32* other = pending.slot(side.key);
            if (!other)
                return false;
            if (*other != invalid) {
                O[side.i] = *other;
                O[linearHs(*other)] = side.hs;
                *other = invalid;
            } else {
                *other = side.hs;
            }
        }
        ready.clear();
        return true;
    };
    FaceList list;
    int cell = -1;
    const bool ok = forEachSide(first, last, [&](int c, int s, const HafaOrvaTemplate* t, const int* nodes, quint64 i) {
        if (c != cell) {
            cell = c;
            // At the first side of a new cell, keyed holds the previous cell's sides and ready is
            // empty from the last match. The swap hands over the full list and leaves an empty one
            // to collect into.
            std::swap(keyed, ready);
            if (!match())
                return false;
        }
        if (this->solid()) {
            const int* local = t->faceVertices(s);
            list.resize(t->numFaceVertices(s));
            for (int k = 0; k < list.size(); ++k)
                list[k] = nodes[local[k]];
        } else {
            int a, b;
            t->edgeVertices(s, &a, &b, nodes);
            list.resize(2);
            list[0] = a;
            list[1] = b;
        }
        keyed.append({keyFn(list), hsMake(c, s), i});
        pending.prefetch(keyed.last().key);
        return true;
    });
    if (!ok)
        return false;
    // The last cell has no successor to trigger its matching, so its sides are matched here.
    std::swap(keyed, ready);
    return match();
}

template <class G>
bool HafaTopology<G>::buildOppositeTable()
{
    // Sides that find no partner keep this value, which is what marks them as border for the steps
    // that follow.
    if (!appendFilled(O, quint64(numHalfSides), true, invalid))
        return false;
    const int last = this->numCells() - 1;
    if (this->solid()) {
        HafaHashMap<HafaFaceKey> pending;
        return pending.reserve(quint64(numHalfSides)) &&
               oppositeTableTraverseCells(makeSolidKey, 0, last, pending);
    }
    // Room for one key per side is enough even if no two sides match.
    HafaHashMap<quint64> pending;
    return pending.reserve(quint64(numHalfSides)) && oppositeTableTraverseCells(makeSurfaceKey, 0, last, pending);
}

// Records one half-side per node for the given cells, from which walks around the node can start.
// O must be complete for these cells, since the choice depends on which sides are border.
template <class G>
void HafaTopology<G>::vertexHalfSideTableTraverseCells(int first, int last)
{
    const quint64 numVH = VH.size();
    const auto claim = [&](int node, quint32 hs, bool border) {
        if (node < 0 || quint64(node) >= numVH)
            return;
        quint32& entry = VH[quint64(node)];
        // The first side met is kept until a border side replaces it, and an inner side never
        // replaces a border one. With sides inner, border, inner the record ends on the second.
        // With several border sides the last one visited wins.
        if (border || entry == invalid)
            entry = hs;
    };
    List edge;
    forEachSide(first, last, [&](int c, int s, const HafaOrvaTemplate* t, const int* nodes, quint64 i) {
        const bool border = isBorderValue(O[i]);
        const quint32 hs = hsMake(c, s);
        if (this->solid()) {
            const int* local = t->faceNodes(s);
            const int n = t->numFaceNodes(s, true);
            for (int k = 0; k < n; ++k)
                claim(nodes[local[k]], hs, border);
        } else {
            t->edgeNodes(s, edge, nodes);
            // The last node is left out because it begins the next edge. A corner's record is thus
            // an edge leaving it, which lets buildBordersTable follow a border from node to node.
            // For an edge 4,9,5 nodes 4 and 9 are claimed, 5 is not.
            for (int k = 0; k + 1 < edge.size(); ++k)
                claim(edge[k], hs, border);
        }
        return true;
    });
    // Centre nodes are marked over whatever a side recorded.
    for (int c = first; c <= last; ++c) {
        const int mid = this->midCellNode(c);
        if (mid >= 0 && quint64(mid) < numVH)
            VH[quint64(mid)] = quint32(c) | midMark;
    }
}

template <class G>
bool HafaTopology<G>::buildVertexHalfSideTable()
{
    if (!appendFilled(VH, quint64(this->numNodes()), true, invalid))
        return false;
    vertexHalfSideTableTraverseCells(0, this->numCells() - 1);
    return true;
}

// Follows each border of a surface mesh once, stores its first half-edge in B and writes the
// loop's number into O for its edges. For a lone triangle with edges 0-1, 1-2, 2-0 the walk from
// node 0 marks all three with loop 0 and B gets one entry. B must be empty on entry. A border that
// can not be followed still returns true, with B empty.
template <class G>
bool HafaTopology<G>::buildBordersTable()
{
    const int numNodes = int(VH.size());
    std::vector<quint8> visited(size_t(numNodes), 0);
    QVarLengthArray<quint64, 16> collected;
    List edge;
    int k = 0;
    // Marks of earlier loops go: what no loop reaches below stays 0xFFFFFFFF.
    for (quint64 i = 0; i < O.size(); ++i)
        if (isBorderValue(O[i]))
            O[i] = invalid;
    // Gives up the border table without failing the build: neighbour queries need only O and VH.
    // The marks written so far are taken back, as they would number loops that B no longer has.
    const auto notManifold = [&](int cell, int node) {
        if (OvPanicLogger().isEnabled(WarningLevel))
            OvPanicLogger().log(WarningLevel, QStringLiteral("Non manifold edge detected while building topology "
                                                             "border. Cell %1, starting from node %2.\nThe border "
                                                             "table was not built.")
                                                  .arg(cell + 1)
                                                  .arg(node + 1));
        B.clear();
        for (quint64 i = 0; i < O.size(); ++i)
            if (isBorderValue(O[i]))
                O[i] = invalid;
        return true;
    };
    for (int v = 0; v < numNodes; ++v) {
        quint32 hs = VH[quint64(v)];
        if (visited[size_t(v)] || !hsIsValid(hs) || !isBorderHs(hs))
            continue;
        // Loops start at a vertex where its recorded border edge starts, so a
        // low-numbered mid-edge node never starts one.
        int a, b;
        // v is a loop's start only if the recorded edge begins there; a mid-edge node has the same
        // edge recorded but is not its first node.
        this->edgeVertices(hsCell(hs), hsSide(hs), &a, &b);
        if (a != v)
            continue;
        B.append(hs);
        // k is the index in B of the loop being walked. It advances only when the loop is kept, so
        // marks and B entries stay in step.
        const quint32 mark = borderMark | quint32(k);
        bool allInterface = true;
        collected.clear();
        int current = v;
        int steps = 0;
        for (;;) {
            // A node met twice, or a border that can not be followed: no loops.
            if (visited[size_t(current)] || !hsIsValid(hs) || !isBorderHs(hs) || ++steps > numHalfSides)
                return notManifold(hsIsValid(hs) ? hsCell(hs) : -1, v);
            const int c = hsCell(hs);
            const quint64 i = linearHs(hs);
            O[i] = mark;
            // Indexes are collected only while all cells so far are interfaces. One other cell
            // settles that the loop stays, and the list is then not needed.
            if (allInterface) {
                if (this->tt(c)->isInterface())
                    collected.append(i);
                else
                    allInterface = false;
            }
            this->edgeNodes(c, hsSide(hs), edge);
            // The end node is left unmarked, since it is the next step's start and would be taken
            // for a second visit. The start node v is marked in the first step, but the loop ends
            // on reaching it before that test.
            for (int j = 0; j + 1 < edge.size(); ++j)
                if (edge[j] >= 0 && edge[j] < numNodes)
                    visited[size_t(edge[j])] = 1;
            current = edge.last();
            if (current < 0 || current >= numNodes)
                current = v;  // a node outside the table ends the loop
            // The next border edge is the one recorded for the node just reached. This works
            // because border edges win in VH; an inner edge here means the border can not be
            // followed.
            hs = VH[quint64(current)];
            if (current == v)
                break;
        }
        // A border made only of interface cells does not count as one: its B entry goes and its
        // edges return to plain unpaired. k stays, so the next loop reuses the number.
        if (allInterface) {
            B.removeLast();
            for (quint64 i : collected)
                O[i] = invalid;
        } else {
            ++k;
        }
    }
    // A fan touching the others only at vertices whose records lie elsewhere
    // is on no loop.
    for (int c = 0; c < this->numCells(); ++c) {
        // Interface cells are skipped because their loops were just reset to this same value on
        // purpose.
        const HafaOrvaTemplate* t = this->tt(c);
        if (!t || t->isInterface())
            continue;
        for (int s = 0; s < t->numSides(); ++s)
            if (oppositeHs(c, s) == invalid) {
                int a, b;
                this->edgeVertices(c, s, &a, &b);
                return notManifold(c, a);
            }
    }
    return true;
}

// Maps each edge, smaller node id first, to one half-face on it, as a starting point for walks
// around the edge. Used for the whole mesh and for appended cells alike, so entries of earlier
// cells are still there and may be replaced.
template <class G>
bool HafaTopology<G>::edgeHalfFaceMapTraverseCells(int first, int last)
{
    if (!EH.reserve(quint64(numHalfSides) / 2))
        return false;
    return forEachSide(first, last, [&](int c, int f, const HafaOrvaTemplate* t, const int* nodes, quint64 i) {
        const bool border = isBorderValue(O[i]);
        const int* local = t->faceVertices(f);
        const int nv = t->numFaceVertices(f);
        for (int k = 0; k < nv; ++k) {
            const int a = nodes[local[k]];
            // The modulo closes the face: with four vertices the last edge runs from index 3 back
            // to 0.
            const int b = nodes[local[(k + 1) % nv]];
            // Two faces of a cell that share an edge run along it in opposite directions, so
            // taking just the ascending one avoids handling it twice. Edge 8 to 3 is skipped here
            // and entered as 3 to 8 from the neighbouring face.
            if (a >= b)
                continue;
            quint32* entry = EH.slot(quint64(quint32(a)) << 32 | quint32(b));
            if (!entry)
                return false;
            // A border face replaces an inner one, so that a walk through an open fan of cells can
            // begin at its end.
            if (border || *entry == invalid)
                *entry = hsMake(c, f);
        }
        return true;
    });
}

// Extends the tables by the cells added since the last success; they must stand at the end of the
// mesh. Having fewer cells than before is refused, because entries are not removed here. No new
// cells is a success.
template <class G>
bool HafaTopology<G>::addNewCells()
{
    const int total = this->numCells();
    const int n = total - numIndexedCells;
    if (n == 0)
        return true;
    // The cell types come first: side counts, and whether an offset table is needed at all, depend
    // on the templates.
    if (n < 0 || !this->updateCellTypes(n))
        return false;
    numHalfSides = halfSideCount(true, n);
    if (numHalfSides == 0)
        return false;
    // The order matters: pairing new with earlier surface sides walks the old borders through VH
    // as it was, and only then may VH change.
    if (!updateOppositeTable(n) || !updateVertexHalfSideTable(n))
        return false;
    if (!this->solid()) {
        if (!updateBordersTable(n))
            return false;
    } else if (useEdgeHalfFaceMap && !edgeHalfFaceMapTraverseCells(total - n, total - 1)) {
        return false;
    }
    numIndexedCells = total;
    return true;
}

template <class G>
int HafaTopology<G>::updateOffsetTable(int n)
{
    // The new cells can be the first to need a table, for instance a first six-node triangle among
    // three-node ones. It is then built for all cells.
    if (!hasOffsetTable)
        return buildOffsetTable();
    const int total = this->numCells();
    if (!Of.addValues(quint64(n), false))
        return 0;
    for (int c = total - n; c < total; ++c) {
        // Each offset follows from the cell before, so the first new cell continues from the last
        // earlier one: offset 7 with 3 sides gives 10.
        const quint64 next = quint64(Of[quint64(c - 1)]) + quint64(this->numSides(c - 1));
        if (next > quint64(INT_MAX))
            return 0;
        Of[quint64(c)] = quint32(next);
    }
    const quint64 count = quint64(Of[quint64(total - 1)]) + quint64(this->numSides(total - 1));
    return count > quint64(INT_MAX) ? 0 : int(count);
}

// Pairs the new cells among themselves first, then offers what is left in pending to unpaired
// sides of earlier cells. Each earlier side that finds a partner goes to _pairedEarlier, because
// node records may still name it as border. If nothing was built before, the full build is used.
template <class G>
bool HafaTopology<G>::updateOppositeTable(int n)
{
    if (O.size() == 0)
        return buildOppositeTable();
    if (quint64(numHalfSides) > O.size() && !appendFilled(O, quint64(numHalfSides) - O.size(), false, invalid))
        return false;
    const int total = this->numCells();
    quint64 newSides = 0;
    for (int c = total - n; c < total; ++c)
        newSides += quint64(this->numSides(c));
    FaceList list;
    if (this->solid()) {
        HafaHashMap<HafaFaceKey> pending;
        if (!pending.reserve(newSides) || !oppositeTableTraverseCells(makeSolidKey, total - n, total - 1, pending))
            return false;
        _pairedEarlier.clear();
        for (int c = 0; c < total - n; ++c) {
            const HafaOrvaTemplate* t = this->tt(c);
            if (!t)
                continue;
            const quint64 off = offset(c);
            for (int s = 0; s < t->numSides(); ++s) {
                // In a solid mesh an unpaired side keeps the plain invalid value, as border loops
                // are built for surfaces only.
                if (O[off + quint64(s)] != invalid)
                    continue;
                // The list is read again for each side, since makeSolidKey sorts it in place.
                this->sideVertices(c, s, list);
                quint32* match = pending.find(makeSolidKey(list));
                if (!match || *match == invalid)
                    continue;
                O[off + quint64(s)] = *match;
                O[linearHs(*match)] = hsMake(c, s);
                *match = invalid;
                _pairedEarlier.append(hsMake(c, s));
            }
        }
        return true;
    }
    HafaHashMap<quint64> pending;
    if (!pending.reserve(newSides) || !oppositeTableTraverseCells(makeSurfaceKey, total - n, total - 1, pending))
        return false;
    // Links an earlier half-edge with the waiting new one in both directions and empties the slot,
    // so that no other earlier edge can take the same partner.
    const auto pair = [&](quint32 hs, const FaceList& side) {
        quint32* match = pending.find(makeSurfaceKey(side));
        if (match && *match != invalid) {
            O[linearHs(hs)] = *match;
            O[linearHs(*match)] = hs;
            *match = invalid;
            _pairedEarlier.append(hs);
        }
    };
    _pairedEarlier.clear();
    if (B.isEmpty()) {
        // No loops to walk (the border table was dropped as non-manifold):
        // every earlier border edge may meet a new cell.
        for (int c = 0; c < total - n; ++c)
            for (int s = 0; s < this->numSides(c); ++s)
                if (isBorderHs(c, s)) {
                    this->sideVertices(c, s, list);
                    pair(hsMake(c, s), list);
                }
        return true;
    }
    // Only border edges can meet a new cell, so walking the known loops avoids a pass over all
    // earlier cells.
    for (const quint32 start : qAsConst(B)) {
        quint32 hs = start;
        int steps = 0;
        do {
            this->sideVertices(hsCell(hs), hsSide(hs), list);
            pair(hs, list);
            // Steps to the border edge recorded for the end vertex. VH is not updated yet, so the
            // old loop stays walkable although pair has already overwritten O entries on it. The
            // step limit ends a walk that does not return to its start.
            hs = vertexHs(list.last());
        } while (hsIsValid(hs) && hs != start && ++steps < numHalfSides);
    }
    return true;
}

// Adds entries for new nodes, lets the new cells claim theirs, then corrects nodes whose recorded
// side has just stopped being border. Needs O finished and _pairedEarlier from
// updateOppositeTable, and empties the latter.
template <class G>
bool HafaTopology<G>::updateVertexHalfSideTable(int n)
{
    if (VH.size() == 0)
        return buildVertexHalfSideTable();
    const quint64 numNodes = quint64(this->numNodes());
    if (numNodes > VH.size() && !appendFilled(VH, numNodes - VH.size(), false, invalid))
        return false;
    const int total = this->numCells();
    vertexHalfSideTableTraverseCells(total - n, total - 1);
    // A node whose recorded side was just paired may still lie on the border
    // through another side: record that one.
    if (!this->solid()) {
        for (const quint32 he : qAsConst(_pairedEarlier)) {
            int v, w;
            this->edgeVertices(hsCell(he), hsSide(he), &v, &w);
            // Another record means that a border side of a new cell has already taken the node, or
            // that it never named this edge.
            if (vertexHs(v) != he)
                continue;
            // Turn against the cells' order to the border edge leaving v.
            quint32 hs = he;
            int steps = 0;
            for (;;) {
                const quint32 o = oppositeHs(hs);
                if (!hsIsValid(o)) {
                    VH[quint64(v)] = hs;
                    break;
                }
                // The opposite edge ends in v, so the one after it leaves v again, one cell
                // further round. Reaching he once more means that v is now an inner node, and its
                // record may stay as it is.
                hs = nextHs(o);
                if (hs == he || ++steps >= numHalfSides)
                    break;
            }
        }
        // Assigning an empty vector also gives the memory back; the list is of no use after this
        // step.
        _pairedEarlier = QVector<quint32>();
        return true;
    }
    FaceList nodes;
    for (const quint32 hf : qAsConst(_pairedEarlier)) {
        this->faceNodes(hsCell(hf), hsSide(hf), true, nodes);
        for (int node : nodes) {
            // Only nodes recorded with this very face need a new one. If the walk below finds no
            // unpaired face at the node, it has become an inner node and keeps hf as a valid
            // starting point.
            if (vertexHs(node) != hf)
                continue;
            solidVertexTraverseCells(*this, node, hsCell(hf), [&](int c, int local) {
                List faces;
                // Restricts the search to faces that contain the node; a border face elsewhere on
                // the cell would be a wrong record.
                this->tt(c)->nodeFaces(local, faces);
                for (int f : faces)
                    if (f >= 0 && oppositeHs(c, f) == invalid) {
                        VH[quint64(node)] = hsMake(c, f);
                        // One border face is enough, so the walk stops here.
                        return false;
                    }
                return true;
            });
        }
    }
    _pairedEarlier = QVector<quint32>();
    return true;
}

// Loops can merge, split or vanish when cells are added, so they are traced anew. B must be
// cleared first, since the builder appends.
template <class G>
bool HafaTopology<G>::updateBordersTable(int)
{
    B.clear();
    return buildBordersTable();
}

// The deleter casts back to the class that was created, as destruction has to go through the
// concrete type. The query keeps a pointer to this structure and must not be used after it is
// gone.
template <class G>
HafaTopologyBase::Query HafaTopology<G>::newQuery()
{
    if (this->solid())
        return {new HafaSolidQuery<G>(this),
                [](OvCellMeshTopology* q) { delete static_cast<HafaSolidQuery<G>*>(q); }};
    return {new HafaSurfaceQuery<G>(this), [](OvCellMeshTopology* q) { delete static_cast<HafaSurfaceQuery<G>*>(q); }};
}

// Reports.

template <class G>
QString HafaTopology<G>::hsText(quint32 v) const
{
    QString left;
    QString right = QStringLiteral("-");
    // Tested before the side number, because the all-ones value would otherwise read as side 15
    // and print as a border loop.
    if (v == invalid)
        left = QStringLiteral("INV");
    else if (hsSide(v) == 15)
        left = QStringLiteral("BORDER:%1").arg((v & 0x0FFFFFFFu) + 1);
    else if (hsSide(v) == 14)
        left = QStringLiteral("MID:%1").arg(hsCell(v) + 1);
    else {
        // Cell, side and index in O are counted from one: side 2 of cell 4 in a triangle mesh
        // prints as 5:3 (15), from 4 * 3 + 2 + 1.
        left = QStringLiteral("%1:%2").arg(hsCell(v) + 1).arg(hsSide(v) + 1);
        right = QString::number(linearHs(v) + 1);
    }
    return QStringLiteral("%1 (%2)").arg(left, 9).arg(right);
}

template <class G>
void HafaTopology<G>::printParameters(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    QStringList names;
    for (const HafaOrvaTemplate* t : this->_templates)
        if (t)
            names << QLatin1String(OvCell::typeToStr(t->type()));
    logger.log(level, QStringLiteral("Topological structure:"));
    OvLogIdenter indent;
    logger.log(level, QStringLiteral("Structure type: HAFA - solid = %1, hybrid = %2, has strange cells = %3")
                          .arg(boolText(this->solid()), boolText(G::isHybrid), boolText(this->strange())));
    logger.log(level, QStringLiteral("Template types: [%1]").arg(names.join(QStringLiteral(", "))));
    logger.log(level, QStringLiteral("Num half %1: %2")
                          .arg(this->solid() ? QStringLiteral("faces") : QStringLiteral("edges"))
                          .arg(numHalfSides));
    logger.log(level, QStringLiteral("Table sizes   : Of = %1, O = %2, VH = %3, B = %4, EH = %5")
                          .arg(Of.size())
                          .arg(O.size())
                          .arg(VH.size())
                          .arg(B.size())
                          .arg(EH.size()));
}

template <class G>
quint64 HafaTopology<G>::usedMemory() const
{
    // 40 bytes is the charge per edge map entry, whatever the map's layout.
    return O.memory() + Of.memory() + VH.memory() + quint64(B.capacity()) * 4 + EH.size() * 40;
}

template <class G>
quint64 HafaTopology<G>::printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level) const
{
    // Computed before the level test, because callers get the total even when nothing is logged.
    const quint64 total = usedMemory();
    if (!logger.isEnabled(level))
        return total;
    logger.log(level, QStringLiteral("Topology structure:   %1").arg(OvLogFormatMemory(total)));
    OvLogIdenter indent;
    logger.log(level, QStringLiteral("Opposite table        : %1").arg(OvLogFormatMemory(O.memory())));
    logger.log(level, QStringLiteral("Side offset table     : %1").arg(OvLogFormatMemory(Of.memory())));
    logger.log(level, QStringLiteral("Vertex half-side table: %1").arg(OvLogFormatMemory(VH.memory())));
    logger.log(level, QStringLiteral("Border table          : %1").arg(OvLogFormatMemory(quint64(B.capacity()) * 4)));
    logger.log(level, QStringLiteral("Edge half-face map    : %1").arg(OvLogFormatMemory(EH.size() * 40)));
    return total;
}

template <class G>
void HafaTopology<G>::print(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    const auto line = [&](const QString& text) { logger.log(level, text); };
    const auto row = [](quint64 i) { return QStringLiteral("%1").arg(i + 1, 6); };
    line(QStringLiteral("Topological structure type: HAFA - solid = %1, hybrid = %2, has strange cells = %3")
             .arg(boolText(this->solid()), boolText(G::isHybrid), boolText(this->strange())));
    line(QStringLiteral("Num half %1: %2")
             .arg(this->solid() ? QStringLiteral("faces") : QStringLiteral("edges"))
             .arg(numHalfSides));
    line(QStringLiteral("Table sizes   : Of = %1, O = %2, VH = %3, B = %4, EH = %5")
             .arg(Of.size())
             .arg(O.size())
             .arg(VH.size())
             .arg(B.size())
             .arg(EH.size()));
    line(QStringLiteral("Templates:"));
    {
        OvLogIdenter indent;
        for (const HafaOrvaTemplate* t : this->_templates)
            if (t)
                t->print(logger, level);
    }
    if (hasOffsetTable) {
        line(QStringLiteral("Of:"));
        OvLogIdenter indent;
        for (quint64 i = 0; i < Of.size(); ++i)
            line(QStringLiteral("%1 - %2").arg(row(i)).arg(quint64(Of[i]) + 1));
    }
    line(QStringLiteral("O:"));
    {
        OvLogIdenter indent;
        // Both limits are needed, as O can be shorter than the side count after a step that
        // failed.
        for (quint64 i = 0; i < quint64(numHalfSides) && i < O.size(); ++i)
            line(QStringLiteral("%1 - %2").arg(row(i), hsText(O[i])));
    }
    line(QStringLiteral("VH:"));
    {
        OvLogIdenter indent;
        for (quint64 i = 0; i < VH.size(); ++i)
            line(QStringLiteral("%1 - %2").arg(row(i), hsText(VH[i])));
    }
    if (!this->solid()) {
        line(QStringLiteral("B:"));
        OvLogIdenter indent;
        for (int k = 0; k < B.size(); ++k)
            line(QStringLiteral("%1 - %2").arg(k + 1).arg(hsText(B[k])));
        return;
    }
    line(QStringLiteral("EH:"));
    OvLogIdenter indent;
    std::vector<std::pair<quint64, quint32>> entries;
    entries.reserve(EH.size());
    // Goes through all slots of the hash map, used or not, so capacity and not size is the limit.
    for (quint64 i = 0; i < EH.capacity(); ++i)
        if (!EH.isEmptySlot(i))
            entries.emplace_back(EH.keyAt(i), EH.valueAt(i));
    // Slot order says nothing to a reader. With the first node in the high half of the key, this
    // sorts by first node and then by second.
    std::sort(entries.begin(), entries.end());
    for (const auto& e : entries)
        line(QStringLiteral("(%1-%2) -> %3")
                 .arg((e.first >> 32) + 1, 6)
                 .arg((e.first & 0xFFFFFFFFu) + 1, 6)
                 .arg(hsText(e.second)));
}

// These four must match the combinations instantiated in HafaQuery.cpp, since newQuery creates the
// query classes for the same geometry type.
template class HafaTopology<HafaOrvaCellMeshDataGeometry<0, OvSingleVector>>;
template class HafaTopology<HafaOrvaCellMeshDataGeometry<1, OvSingleVector>>;
template class HafaTopology<HafaOrvaCellMeshDataGeometry<0, OvDualVector>>;
template class HafaTopology<HafaOrvaCellMeshDataGeometry<1, OvDualVector>>;
