#pragma once
// The walks around a node and an edge of a half-face structure, shared by
// its update and its queries (sources only). Every walk stays inside the
// tables and is bounded by the number of half-sides: tables of
// inconsistently oriented or non-manifold meshes give partial answers, never
// endless ones.

#include "HafaTopology.h"

#include <QSet>
#include <QVarLengthArray>

// A set of cell or node indices kept inline until it grows past 32 entries.
class HafaSmallSet
{
public:
    // False when value was in the set already.
    bool insert(int value)
    {
        if (_spill.isEmpty()) {
            for (int v : _inline)
                if (v == value)
                    return false;
            if (_inline.size() < 32) {
                _inline.append(value);
                return true;
            }
            for (int v : _inline)
                _spill.insert(v);
        }
        if (_spill.contains(value))
            return false;
        _spill.insert(value);
        return true;
    }

private:
    QVarLengthArray<int, 32> _inline;
    QSet<int> _spill;
};

// Surface mesh: fan(hs, last) for the half-edges around a vertex, side(hs,
// midElement) for a node that is no vertex.
template <class G, class Fan, class Side>
void surfaceVertexTraverseCells(const HafaTopology<G>& t, int node, Fan fan, Side side, bool reportLast)
{
    using T = HafaTopology<G>;
    quint32 hs = t.vertexHs(node);
    if (T::hsIsMidElement(hs)) {
        side(hs, true);
        return;
    }
    if (!T::hsIsValid(hs))
        return;
    int a, b;
    t.edgeVertices(T::hsCell(hs), T::hsSide(hs), &a, &b);
    const quint32 start = hs;
    int steps = 0;
    if (node != a) {
        // Only interface cells chain; other border entries read 0xFFFFFFFF
        // once the border table was dropped.
        if (!t.isInterfaceBorderHs(hs) || !t.tt(T::hsCell(hs))->isInterface()) {
            side(hs, false);
            return;
        }
        // The chain of interface border half-edges.
        do {
            side(hs, false);
            t.edgeVertices(T::hsCell(hs), T::hsSide(hs), &a, &b);
            hs = t.vertexHs(b);
        } while (T::hsIsValid(hs) && hs != start && ++steps < t.numHalfSides);
        return;
    }
    do {
        fan(hs, false);
        const quint32 p = t.prevHs(hs);
        hs = t.oppositeHs(p);
        if (reportLast && !T::hsIsValid(hs))
            fan(p, true);
    } while (T::hsIsValid(hs) && hs != start && ++steps < t.numHalfSides);
}

// Solid mesh: visitor(cell, local node index) for the cells face-connected
// around node from startCell, depth first; false ends the walk.
template <class G, class Visitor>
void solidVertexTraverseCells(const HafaTopology<G>& t, int node, int startCell, Visitor visitor)
{
    using T = HafaTopology<G>;
    HafaSmallSet visited;
    QVarLengthArray<int, 16> stack;
    stack.append(startCell);
    typename T::List faces;
    while (!stack.isEmpty()) {
        const int c = stack.last();
        stack.removeLast();
        if (!visited.insert(c))
            continue;
        const int local = t.findNodeIndex(c, node);
        if (local < 0)
            continue;
        if (!visitor(c, local))
            return;
        t.tt(c)->nodeFaces(local, faces);
        for (int f : faces) {
            if (f < 0)
                continue;
            const quint32 e = t.oppositeHs(c, f);
            if (T::hsIsValid(e))
                stack.append(T::hsCell(e));
        }
    }
}

// Solid mesh: appends the cells around the edge a-b, starting with the cell
// of hf, whose face holds the edge.
template <class G, class P>
void solidEdgeTraverseCells(const HafaTopology<G>& t, quint32 hf, int a, int b, QVector<P>& cells)
{
    using T = HafaTopology<G>;
    // The O entry across face edge k of cur, invalid where the template has no face there.
    const auto radial = [&t](quint32 cur, int k) {
        const int c = T::hsCell(cur);
        const int f = t.tt(c)->adjacentFaces(T::hsSide(cur))[k];
        return f < 0 ? T::invalid : t.oppositeHs(c, f);
    };
    int k = t.findFaceEdge(T::hsCell(hf), T::hsSide(hf), &a, &b);
    if (k < 0)
        return;
    quint32 cur = hf;
    int steps = 0;
    for (;;) {
        cells.append(t.cell(T::hsCell(cur)));
        cur = radial(cur, k);
        if (!T::hsIsValid(cur))
            break;
        k = t.findFaceEdge(T::hsCell(cur), T::hsSide(cur), a, b);
        if (k < 0 || cur == hf || ++steps >= t.numHalfSides)
            return;
    }
    if (t.isBorderHs(hf))
        return;
    cur = t.oppositeHs(hf);
    while (T::hsIsValid(cur) && ++steps < t.numHalfSides) {
        cells.append(t.cell(T::hsCell(cur)));
        k = t.findFaceEdge(T::hsCell(cur), T::hsSide(cur), b, a);
        if (k < 0)
            return;
        cur = radial(cur, k);
    }
}
