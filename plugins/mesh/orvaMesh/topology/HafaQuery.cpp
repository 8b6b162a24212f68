/*
 * Answers neighbour questions on a cell mesh by reading the half-side tables, changing nothing in
 * them. Side and edge queries go from a cell and a local index to a half-side; node queries start
 * at the one half-side recorded for the node and let the walks of HafaTopologyWalks.h visit the
 * rest, collecting results through lambdas. The public overloads for const and non-const cells
 * forward to one private template, so a change there reaches both. Result vectors are emptied
 * before the first early return, so a refused argument gives an empty list and not old contents.
 */
#include "HafaQuery.h"

#include "HafaTopologyWalks.h"

#include "mesh/OvCell.h"

template <class G>
const HafaOrvaTemplate* HafaQuery<G>::indexedTemplate(const OvCell* cell) const
{
    // The null test must come first, since the id is read from the cell. A line cell can pass both
    // tests and still give null from its template, so callers need to test only the returned
    // pointer.
    if (!cell || !_topology->cellIsIndexed(cell->id()))
        return nullptr;
    return _topology->tt(cell->id());
}

template <class G>
OvCell* HafaQuery<G>::adjacentCell(const OvCell* cell, int side, int* adjSide) const
{
    using T = HafaTopology<G>;
    const HafaOrvaTemplate* t = indexedTemplate(cell);
    if (!t || side < 0 || side >= t->numSides())
        return nullptr;
    // The range test above has to precede this read: a side number past the last one would index
    // into the entries of the next cell.
    const quint32 e = _topology->oppositeHs(cell->id(), side);
    // Covers unpaired sides and, on surfaces, entries that hold a border loop mark in place of a
    // neighbour. adjSide is left untouched then, so callers must look at the returned cell before
    // using it.
    if (!T::hsIsValid(e))
        return nullptr;
    if (adjSide)
        *adjSide = T::hsSide(e);
    return _topology->cell(T::hsCell(e));
}

template <class G>
bool HafaQuery<G>::isBorderNode(int node) const
{
    // One lookup is enough, because the vertex table prefers a border side over an inner one
    // whenever a node has both.
    const quint32 hs = _topology->vertexHs(node);
    return HafaTopology<G>::hsIsValid(hs) && _topology->isNonInterfaceBorderHs(hs);
}

template <class G>
void HafaQuery<G>::printParameters(const OvLogCategory& logger, OvLogLevel level) const
{
    _topology->printParameters(logger, level);
}

template <class G>
void HafaQuery<G>::print(const OvLogCategory& logger, OvLogLevel level) const
{
    _topology->print(logger, level);
}

template <class G>
size_t HafaQuery<G>::printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level) const
{
    return size_t(_topology->printMemoryStatistics(logger, level));
}

template <class G>
size_t HafaQuery<G>::usedMemory() const
{
    return size_t(_topology->usedMemory());
}

// Solid meshes.

template <class G>
template <class P>
void HafaSolidQuery<G>::cellsAroundNode(int node, QVector<P>& cells) const
{
    using T = HafaTopology<G>;
    const T& t = *this->_topology;
    cells.clear();
    const quint32 hs = t.vertexHs(node);
    // A centre node lies inside one cell and on none of its neighbours, so its record names that
    // cell and no walk is needed.
    if (T::hsIsMidElement(hs)) {
        cells.append(t.cell(T::hsCell(hs)));
        return;
    }
    if (!T::hsIsValid(hs))
        return;
    // The visitor returns true to go on; false would stop the walk after the current cell.
    solidVertexTraverseCells(t, node, T::hsCell(hs), [&](int c, int) {
        cells.append(t.cell(c));
        return true;
    });
}

template <class G>
void HafaSolidQuery<G>::nodeAdjacentCells(int node, QVector<const OvCell*>& cells) const
{
    cellsAroundNode(node, cells);
}

template <class G>
void HafaSolidQuery<G>::nodeAdjacentCells(int node, QVector<OvCell*>& cells) const
{
    cellsAroundNode(node, cells);
}

template <class G>
void HafaSolidQuery<G>::nodeAdjacentNodes(int node, OvCellMeshTopology::QueryOptions option, QVector<int>& nodes) const
{
    using T = HafaTopology<G>;
    const T& t = *this->_topology;
    nodes.clear();
    const quint32 hs = t.vertexHs(node);
    if (!T::hsIsValid(hs))
        return;
    // Cells around a node share edges, so the same neighbour comes up once per cell; the set lets
    // only its first appearance through and keeps the visiting order.
    HafaSmallSet listed;
    typename T::List around;
    solidVertexTraverseCells(t, node, T::hsCell(hs), [&](int c, int local) {
        // Corners come first in the local numbering, so in a cell with four corners a local index
        // of 4 or more is an extra node. A mid-edge node has just the two ends of its edge as
        // neighbours, which the first cell already knows, hence the stop. Extra nodes without
        // exactly two entries add nothing.
        if (local >= t.tt(c)->numVertices()) {
            int a, b;
            if (t.quadraticMidEdgeNodeAdjacentVertices(c, local, &a, &b)) {
                nodes.append(a);
                nodes.append(b);
            }
            return false;
        }
        if (option == OvCellMeshTopology::STAR)
            t.vertexAdjacentVertices(c, local, around);
        else if (option == OvCellMeshTopology::QSTAR)
            t.vertexAdjacentNodes(c, local, around);
        else
            around.clear();
        // Any option other than STAR and QSTAR arrives here with an emptied list, so the result
        // stays empty.
        for (int n : around)
            if (listed.insert(n))
                nodes.append(n);
        return true;
    });
}

template <class G>
template <class P>
void HafaSolidQuery<G>::cellsAroundEdge(const OvCell* cell, int edge, QVector<P>& cells) const
{
    using T = HafaTopology<G>;
    const T& t = *this->_topology;
    cells.clear();
    const HafaOrvaTemplate* tmpl = this->indexedTemplate(cell);
    if (!tmpl || edge < 0 || edge >= tmpl->numEdges())
        return;
    const int c = cell->id();
    int a, b;
    t.edgeVertices(c, edge, &a, &b);
    // Without an edge map the walk begins at the cell's own face on this edge. With one, the
    // recorded face replaces it, since the map prefers a border face and an open fan of cells is
    // then entered from its end. A missing entry keeps the first choice.
    quint32 start = T::hsMake(c, tmpl->edgeFace(edge));
    if (t.useEdgeHalfFaceMap)
        if (const quint32* hf = t.EH.find(G::encodeEdge(a, b)))
            if (T::hsIsValid(*hf))
                start = *hf;
    solidEdgeTraverseCells(t, start, a, b, cells);
}

template <class G>
void HafaSolidQuery<G>::edgeAdjacentCells(const OvCell* cell, int edge, QVector<const OvCell*>& cells) const
{
    cellsAroundEdge(cell, edge, cells);
}

template <class G>
void HafaSolidQuery<G>::edgeAdjacentCells(const OvCell* cell, int edge, QVector<OvCell*>& cells) const
{
    cellsAroundEdge(cell, edge, cells);
}

// Finds a starting face for the edge from its two node ids alone, then walks like the overload
// above. With a map the key is looked up exactly as given: nodes 3 and 8 are found as 3 high and 8
// low, not the other way round. Without a map the cells around the first node are searched.
template <class G>
template <class P>
void HafaSolidQuery<G>::cellsAroundEdge(quint64 edgeKey, QVector<P>& cells) const
{
    using T = HafaTopology<G>;
    const T& t = *this->_topology;
    cells.clear();
    int a, b;
    G::decodeEdge(edgeKey, &a, &b);
    quint32 start = T::invalid;
    if (t.useEdgeHalfFaceMap) {
        const quint32* hf = t.EH.find(edgeKey);
        if (!hf || !T::hsIsValid(*hf))
            return;
        start = *hf;
    } else {
        QVector<OvCell*> around;
        cellsAroundNode(a, around);
        for (int i = 0; i < around.size() && start == T::invalid; ++i) {
            const int c = around[i]->id();
            // Holding both nodes is necessary but not sufficient: they may be opposite corners of
            // a quadrilateral face. The face loop below therefore looks for a real edge, and the
            // search moves on to the next cell when there is none.
            if (t.findNodeIndex(c, b) < 0)
                continue;
            for (int f = 0; f < t.tt(c)->numFaces(); ++f) {
                // Fresh copies for each face, because findFaceEdge receives their addresses and a
                // and b are still needed for the walk.
                int p = a, q = b;
                if (t.findFaceEdge(c, f, &p, &q) >= 0) {
                    start = T::hsMake(c, f);
                    break;
                }
            }
        }
        if (start == T::invalid)
            return;
    }
    solidEdgeTraverseCells(t, start, a, b, cells);
}

template <class G>
void HafaSolidQuery<G>::edgeAdjacentCells(quint64 edgeKey, QVector<const OvCell*>& cells) const
{
    cellsAroundEdge(edgeKey, cells);
}

template <class G>
void HafaSolidQuery<G>::edgeAdjacentCells(quint64 edgeKey, QVector<OvCell*>& cells) const
{
    cellsAroundEdge(edgeKey, cells);
}

// Surface meshes.

template <class G>
template <class P>
void HafaSurfaceQuery<G>::cellsAroundNode(int node, QVector<P>& cells) const
{
    using T = HafaTopology<G>;
    const T& t = *this->_topology;
    cells.clear();
    // The first visitor serves the half-edges met around a corner. The second serves a node that
    // is no corner: a centre node gives its one cell, a mid-edge node its cell and the one across
    // the edge, if there is one.
    surfaceVertexTraverseCells(
        t, node, [&](quint32 hs, bool) { cells.append(t.cell(T::hsCell(hs))); },
        [&](quint32 hs, bool midElement) {
            cells.append(t.cell(T::hsCell(hs)));
            if (midElement)
                return;
            const quint32 o = t.oppositeHs(hs);
            if (T::hsIsValid(o))
                cells.append(t.cell(T::hsCell(o)));
        },
        false);
    // A walk around a closed ring can come back to its first cell; the repeat is dropped, but a
    // single result is kept.
    if (cells.size() > 1 && cells.last() == cells.first())
        cells.removeLast();
}

template <class G>
void HafaSurfaceQuery<G>::nodeAdjacentCells(int node, QVector<const OvCell*>& cells) const
{
    cellsAroundNode(node, cells);
}

template <class G>
void HafaSurfaceQuery<G>::nodeAdjacentCells(int node, QVector<OvCell*>& cells) const
{
    cellsAroundNode(node, cells);
}

template <class G>
void HafaSurfaceQuery<G>::nodeAdjacentNodes(int node, OvCellMeshTopology::QueryOptions option,
                                            QVector<int>& nodes) const
{
    using T = HafaTopology<G>;
    const T& t = *this->_topology;
    nodes.clear();
    if (option != OvCellMeshTopology::STAR && option != OvCellMeshTopology::QSTAR)
        return;
    const bool star = option == OvCellMeshTopology::STAR;
    typename T::List edge;
    surfaceVertexTraverseCells(
        t, node,
        [&](quint32 hs, bool last) {
            t.edgeNodes(T::hsCell(hs), T::hsSide(hs), edge);
            // The last half-edge runs towards the node and not away from it, so its neighbour is
            // at the start of the list. For QSTAR the nearest node counts: with three nodes on the
            // edge that is the middle one, index 1, in either direction; with two it is index 0 on
            // the last edge.
            if (star)
                nodes.append(last ? edge.first() : edge.last());
            else
                nodes.append(last && edge.size() != 3 ? edge[0] : edge[1]);
        },
        [&](quint32 hs, bool midElement) {
            if (midElement)
                return;
            t.edgeNodes(T::hsCell(hs), T::hsSide(hs), edge);
            // For a mid-edge node the neighbours are the two edge ends, and an end that was just
            // listed is not repeated.
            if (nodes.isEmpty() || nodes.last() != edge.first())
                nodes.append(edge.first());
            nodes.append(edge.last());
        },
        true);
    if (nodes.size() > 1 && nodes.last() == nodes.first())
        nodes.removeLast();
    if (!nodes.isEmpty() && nodes.first() == node)
        nodes.removeFirst();
}

template <class G>
template <class P>
void HafaSurfaceQuery<G>::cellsAroundEdge(const OvCell* cell, int edge, QVector<P>& cells) const
{
    using T = HafaTopology<G>;
    const T& t = *this->_topology;
    cells.clear();
    const HafaOrvaTemplate* tmpl = this->indexedTemplate(cell);
    if (!tmpl || edge < 0 || edge >= tmpl->numSides())
        return;
    // The given cell comes first and its neighbour, if there is one, second, so a border edge
    // gives one result. The cast lets one template fill both vector types.
    cells.append(const_cast<OvCell*>(cell));
    const quint32 o = t.oppositeHs(cell->id(), edge);
    if (T::hsIsValid(o))
        cells.append(t.cell(T::hsCell(o)));
}

template <class G>
void HafaSurfaceQuery<G>::edgeAdjacentCells(const OvCell* cell, int edge, QVector<const OvCell*>& cells) const
{
    cellsAroundEdge(cell, edge, cells);
}

template <class G>
void HafaSurfaceQuery<G>::edgeAdjacentCells(const OvCell* cell, int edge, QVector<OvCell*>& cells) const
{
    cellsAroundEdge(cell, edge, cells);
}

// The member bodies live in this file, so other units can link only the combinations listed below.
// They have to agree with the extern declarations in HafaQuery.h.
#define HAFA_QUERIES(H, V)                                                                                             \
    template class HafaQuery<HafaOrvaCellMeshDataGeometry<H, V>>;                                                      \
    template class HafaSolidQuery<HafaOrvaCellMeshDataGeometry<H, V>>;                                                 \
    template class HafaSurfaceQuery<HafaOrvaCellMeshDataGeometry<H, V>>;
HAFA_QUERIES(0, OvSingleVector)
HAFA_QUERIES(1, OvSingleVector)
HAFA_QUERIES(0, OvDualVector)
HAFA_QUERIES(1, OvDualVector)
#undef HAFA_QUERIES
