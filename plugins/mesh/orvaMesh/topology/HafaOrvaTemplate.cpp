/*
 * Works out, per cell type, the tables that relate its vertices, edges and faces, and answers
 * local topology queries from them. The constructor's steps build on each other: the widest face
 * sets the row lengths, the mid node sets where a row of offsets ends, and the map of directed
 * edges feeds both the face neighbours and the vertex table. Queries that take a node list return
 * global ids when it is given and local indices when it is null.
 */
#include "HafaOrvaTemplate.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "mesh/OvCell.h"

#include <QHash>
#include <QStringList>

#include <mutex>

const HafaOrvaTemplate* HafaOrvaTemplate::_typeTemplates[OV_NUM_CELL_TYPES] = {};

namespace {

// Indices one-based, -1 as "-".
QString indexText(int i) { return i < 0 ? QStringLiteral("-") : QString::number(i + 1); }

// With indices set, values are shown one-based and -1 as a dash; otherwise they appear as they
// are.
QString joined(const int* values, int n, bool indices)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << (indices ? indexText(values[i]) : QString::number(values[i]));
    return parts.join(QStringLiteral(", "));
}

template <class L>
QString joinedList(const L& list)
{
    return joined(list.constData(), list.size(), true);
}

// A negative count takes the whole list, whatever first skips at its start. The old content of out
// is dropped.
void fill(HafaOrvaTemplate::List& out, const QVector<int>& local, const int* nodes, int first = 0, int count = -1)
{
    out.clear();
    const int end = count < 0 ? local.size() : first + count;
    for (int i = first; i < end; ++i)
        out.append(nodes ? nodes[local[i]] : local[i]);
}

}  // namespace

void HafaOrvaTemplate::initTemplates()
{
    // Concurrent callers wait until the first one has filled the table, and later calls do
    // nothing.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
            const OvCellGeometryInfo* info = OvCellGeometry::geometryInfo(OvCellType(t));
            // A type without geometry info or without faces, such as a line, gets null, which
            // users of the table must expect.
            _typeTemplates[t] = info && info->numFaces > 0 ? new HafaOrvaTemplate(info) : nullptr;
        }
    });
}

HafaOrvaTemplate::HafaOrvaTemplate(const OvCellGeometryInfo* info)
    : _info(info), _vertexInfo(info), _numVertices(info->numVertices), _numNodes(info->numNodes),
      _numEdges(info->numEdges), _numFaces(info->numFaces)
{
    // 1. Vertex lists come from the linear type (interface types: their
    // plain linear type without extra dof nodes).
    if (info->order != 1 || info->numExtraDofNodes > 0) {
        OvCellType linear = info->linearType;
        if (info->interfaceElement) {
            if (linear == OV_INT2DL6)
                linear = OV_INT2DL4;
            else if (linear == OV_INT3DL12)
                linear = OV_INT3DL8;
            else if (linear == OV_INT3DL9)
                linear = OV_INT3DL6;
        }
        // For a linear type without extra nodes _vertexInfo stays equal to _info, and
        // faceEdgeNodes() uses that to tell the simple case.
        _vertexInfo = OvCellGeometry::geometryInfo(linear);
    }
    // 2.
    if (info->numFaceTypes == 1) {
        // With a single face type every face has as many vertices as the first.
        _maxFaceVertices = _vertexInfo->faces[0].nodes.size();
    } else {
        for (int f = 0; f < _numFaces; ++f)
            _maxFaceVertices = qMax(_maxFaceVertices, int(_vertexInfo->faces[f].nodes.size()));
    }
    // 3.
    if (info->order > 1) {
        // With one face, the mid node is the last of its list, provided there are nodes beyond the
        // boundary: 9 nodes with 8 on the boundary have one. Volume types take their first
        // internal node instead.
        if (_numFaces < 2) {
            const OvCellGeometryFace& face = info->faces[0];
            if (face.nodes.size() > face.numBoundaryNodes)
                _midNode = face.nodes.last();
        } else if (!info->volumeInternalNodes.isEmpty()) {
            _midNode = info->volumeInternalNodes[0];
        }
    }
    // 4.
    _edgeFace = new int[size_t(qMax(_numEdges, 1))];
    for (int e = 0; e < _numEdges; ++e) {
        _edgeFace[e] = -1;
        // Stops at the first face that contains the edge, so an edge shared by two faces is filed
        // under the lower one; -1 stays if none has it.
        for (int f = 0; f < _numFaces && _edgeFace[e] < 0; ++f)
            if (info->faceEdges[f].contains(e))
                _edgeFace[e] = f;
    }
    // 5.
    const int rowOffsets = _maxFaceVertices + 1;
    // Row f holds the position of each vertex in the face's full node list, plus an end mark. A
    // face listed as 0 4 1 5 2 6 3 7 with vertices 0 1 2 3 gives 0 2 4 6 8, so the nodes of edge k
    // start at row[k] and stop before row[k + 1]. The search goes forward only, so the vertices
    // must appear in the same order in both lists.
    _nodeOffsets = new int[size_t(_numFaces * rowOffsets)];
    for (int f = 0; f < _numFaces; ++f) {
        int* row = _nodeOffsets + f * rowOffsets;
        const QVector<int>& v = _vertexInfo->faces[f].nodes;
        const QVector<int>& n = info->faces[f].nodes;
        const int nv = v.size();
        row[0] = 0;
        for (int k = 1; k < nv; ++k) {
            int p = row[k - 1] + 1;
            while (p < n.size() && n[p] != v[k])
                ++p;
            row[k] = p;
        }
        // The mid node is last in the list and belongs to no edge, so the end mark leaves it out:
        // 9 nodes give 8.
        row[nv] = n.size() - (_midNode != -1 ? 1 : 0);
        // Faces with fewer vertices than the widest pad their row, as a triangle does beside
        // quads.
        for (int k = nv + 1; k < rowOffsets; ++k)
            row[k] = -1;
    }
    // 6-9. Directed vertex edges to faces; a later face wins a repeated key.
    QHash<int, int> directed;
    for (int f = 0; f < _numFaces; ++f) {
        const QVector<int>& v = _vertexInfo->faces[f].nodes;
        // The key holds the start vertex times 100 plus the end vertex, so 3 to 7 is 307; vertex
        // indices must stay below 100.
        for (int k = 0; k < v.size(); ++k)
            directed[v[k] * 100 + v[(k + 1) % v.size()]] = f;
    }
    _adjacentFaces = new int[size_t(_numFaces * _maxFaceVertices)];
    for (int f = 0; f < _numFaces; ++f) {
        const QVector<int>& v = _vertexInfo->faces[f].nodes;
        int* row = _adjacentFaces + f * _maxFaceVertices;
        // Neighbouring faces run along their common edge in opposite directions, so the reversed
        // pair finds the face across edge k. A lone triangle has no reversed pairs and gets -1
        // throughout.
        for (int k = 0; k < _maxFaceVertices; ++k)
            row[k] = k < v.size() ? directed.value(v[(k + 1) % v.size()] * 100 + v[k], -1) : -1;
    }
    // Entry (v, w) is the face whose boundary runs from v to w, or -1 if none does; the order of
    // the two matters.
    _vertexHalfEdges = new int[size_t(_numVertices * _numVertices)];
    for (int v = 0; v < _numVertices; ++v)
        for (int w = 0; w < _numVertices; ++w)
            _vertexHalfEdges[v * _numVertices + w] = directed.value(v * 100 + w, -1);
}

HafaOrvaTemplate::~HafaOrvaTemplate()
{
    // The tables belong to the template; the two geometry infos come from OvCellGeometry and are
    // not freed here.
    delete[] _edgeFace;
    delete[] _nodeOffsets;
    delete[] _adjacentFaces;
    delete[] _vertexHalfEdges;
}

OvCellType HafaOrvaTemplate::type() const { return _info->type; }

bool HafaOrvaTemplate::isInterface() const { return _info->interfaceElement; }

int HafaOrvaTemplate::numFaceVertices(int f) const { return _vertexInfo->faces[f].nodes.size(); }

int HafaOrvaTemplate::numFaceNodes(int f, bool all) const
{
    const int n = _info->faces[f].nodes.size();
    return !all && _midNode != -1 ? n - 1 : n;
}

const int* HafaOrvaTemplate::faceNodes(int f) const { return _info->faces[f].nodes.constData(); }

const int* HafaOrvaTemplate::faceVertices(int f) const { return _vertexInfo->faces[f].nodes.constData(); }

void HafaOrvaTemplate::edgeNodes(int e, List& out, const int* nodes) const { fill(out, _info->edges[e].nodes, nodes); }

void HafaOrvaTemplate::faceEdgeNodes(int f, int k, List& out, const int* nodes) const
{
    const QVector<int>& n = _info->faces[f].nodes;
    const int m = numFaceNodes(f, false);
    out.clear();
    const auto put = [&](int local) { out.append(nodes ? nodes[local] : local); };
    // Linear types have no nodes between the corners, so the edge is just its two ends.
    if (_info == _vertexInfo) {
        put(n[k]);
        put(n[(k + 1) % m]);
        return;
    }
    const int* o = nodeOffsets(f);
    // Takes corner k and the nodes after it, then the next corner. With the offsets 0 2 4 6 8 and
    // m = 8, edge 3 puts positions 6 and 7 and then wraps from 8 to 0, giving 3 7 0 in the list
    // above.
    for (int p = o[k]; p < o[k + 1]; ++p)
        put(n[p]);
    put(n[o[k + 1] % m]);
}

void HafaOrvaTemplate::vertexAdjacentNodes(int v, List& out, const int* nodes) const
{
    fill(out, _info->incidence[v], nodes);
}

void HafaOrvaTemplate::vertexAdjacentVertices(int v, List& out, const int* nodes) const
{
    // Works on the linear type's incidence, so mid-edge nodes do not show up. It relies on a
    // corner having the same local index in both types.
    fill(out, _vertexInfo->incidence[v], nodes);
}

void HafaOrvaTemplate::vertexFaces(int v, List& out) const
{
    out.clear();
    // A face leaves a vertex along one directed edge, so the row names it once.
    const int* row = vertexHalfEdges(v);
    for (int w = 0; w < _numVertices; ++w)
        if (row[w] != -1)
            out.append(row[w]);
}

void HafaOrvaTemplate::nodeFaces(int n, List& out) const
{
    if (n < _numVertices)
        return vertexFaces(n, out);
    out.clear();
    const QVector<int>& inc = _info->incidence[n];
    // Two neighbours mark a mid-edge node, and the two directions between them give the faces on
    // either side. In a type with one face, one of the two is -1.
    if (inc.size() == 2) {
        out.append(vertexHalfEdges(inc[0])[inc[1]]);
        out.append(vertexHalfEdges(inc[1])[inc[0]]);
    } else if (n != _midNode) {
        // Nodes in the middle of faces are numbered after the vertices and one node per edge: with
        // 8 vertices and 12 edges, node 20 belongs to face 0. The mid node lies on no single face
        // and leaves the list empty.
        out.append(n - _numVertices - _numEdges);
    }
}

void HafaOrvaTemplate::edgeVertices(int e, int* a, int* b, const int* nodes) const
{
    // The ends are the first and last entries, with any mid-edge nodes between them.
    const QVector<int>& n = _info->edges[e].nodes;
    *a = nodes ? nodes[n.first()] : n.first();
    *b = nodes ? nodes[n.last()] : n.last();
}

void HafaOrvaTemplate::faceEdgeVertices(int f, int k, int* a, int* b, const int* nodes) const
{
    // Runs in the face's order, unlike edgeVertices(), which follows the edge's own list; the last
    // edge wraps to the first vertex.
    const QVector<int>& v = _vertexInfo->faces[f].nodes;
    const int p = v[k];
    const int q = v[(k + 1) % v.size()];
    *a = nodes ? nodes[p] : p;
    *b = nodes ? nodes[q] : q;
}

bool HafaOrvaTemplate::quadraticMidEdgeNodeAdjacentVertices(int n, int* a, int* b, const int* nodes) const
{
    // Any other number of neighbours means n is not a mid-edge node, and *a and *b are left alone.
    const QVector<int>& inc = _info->incidence[n];
    if (inc.size() != 2)
        return false;
    *a = nodes ? nodes[inc[0]] : inc[0];
    *b = nodes ? nodes[inc[1]] : inc[1];
    return true;
}

void HafaOrvaTemplate::print(const OvLogCategory& logger, OvLogLevel level) const
{
    // Returns before any text is built when nothing would be logged.
    if (!logger.isEnabled(level))
        return;
    const auto line = [&](const QString& text) { logger.log(level, text); };
    line(QStringLiteral("Template for '%1' (nf=%2, ne=%3, nn=%4, nv=%5):")
             .arg(QLatin1String(OvCell::typeToStr(type())))
             .arg(_numFaces)
             .arg(_numEdges)
             .arg(_numNodes)
             .arg(_numVertices));
    line(QStringLiteral("  Nfv:"));
    for (int f = 0; f < _numFaces; ++f)
        line(QStringLiteral("    %1").arg(numFaceVertices(f)));
    const bool higher = _numNodes != _numVertices;
    if (higher) {
        line(QStringLiteral("  Nfn:"));
        for (int f = 0; f < _numFaces; ++f)
            line(QStringLiteral("    %1 (%2)").arg(numFaceNodes(f, true)).arg(numFaceNodes(f, false)));
    }
    line(QStringLiteral("  ENO:"));
    // One entry more than the face has vertices, for the end mark. Offsets are printed one-based
    // too, so 0 2 4 reads 1, 3, 5.
    for (int f = 0; f < _numFaces; ++f)
        line(QStringLiteral("    {%1}").arg(joined(nodeOffsets(f), numFaceVertices(f) + 1, true)));
    line(QStringLiteral("  CV:"));
    for (int f = 0; f < _numFaces; ++f)
        line(QStringLiteral("    {%1}").arg(joined(faceVertices(f), numFaceVertices(f), true)));
    if (higher) {
        line(QStringLiteral("  CN:"));
        // With a single face the mid node is left out of the list and follows on its own line;
        // with several faces the full lists are shown.
        for (int f = 0; f < _numFaces; ++f)
            line(QStringLiteral("    {%1}").arg(joined(faceNodes(f), numFaceNodes(f, _numFaces > 1), true)));
        if (_midNode != -1)
            line(QStringLiteral("    mid = %1").arg(indexText(_midNode)));
    }
    line(QStringLiteral("  CF:"));
    for (int f = 0; f < _numFaces; ++f)
        line(QStringLiteral("    {%1}").arg(joined(adjacentFaces(f), numFaceVertices(f), true)));
    line(QStringLiteral("  CE:"));
    for (int v = 0; v < _numVertices; ++v)
        line(QStringLiteral("    {%1}").arg(joined(vertexHalfEdges(v), _numVertices, true)));
    line(QStringLiteral("  Edge nodes:"));
    // Reused for all edges, as faceEdgeNodes() clears it first.
    List edge;
    for (int f = 0; f < _numFaces; ++f) {
        QStringList parts;
        for (int k = 0; k < numFaceVertices(f); ++k) {
            faceEdgeNodes(f, k, edge);
            parts << QStringLiteral("{%1}").arg(joinedList(edge));
        }
        line(QStringLiteral("    %1").arg(parts.join(QStringLiteral(", "))));
    }
}
