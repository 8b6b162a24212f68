#pragma once
// The local topology of one surface or solid cell type as the half-face
// structure reads it: faces, edges, vertex lists and three tables the core
// geometry does not hold (where each face vertex sits in the face's node
// list, which face lies across each face edge, which face owns each directed
// vertex edge). Built once per type from the core registry when the plugin
// loads, immutable afterwards; line types have none.

#include "geometry/OvCellType.h"
#include "log/OvLogCategory.h"

#include <QVarLengthArray>

class OvCellGeometryInfo;

class HafaOrvaTemplate
{
public:
    using List = QVarLengthArray<int, 4>;

    ~HafaOrvaTemplate();
    HafaOrvaTemplate(const HafaOrvaTemplate&) = delete;
    HafaOrvaTemplate& operator=(const HafaOrvaTemplate&) = delete;

    // Fills the table of every type from the core registry, once per process.
    static void initTemplates();
    // Null for the line types; type must be 0 .. 37.
    static const HafaOrvaTemplate* typeTemplate(OvCellType type) { return _typeTemplates[type]; }

    OvCellType type() const;
    int numVertices() const { return _numVertices; }
    int numNodes() const { return _numNodes; }
    int numEdges() const { return _numEdges; }
    int numFaces() const { return _numFaces; }
    // Faces of a solid, edges of a surface type.
    int numSides() const { return _numFaces == 1 ? _numEdges : _numFaces; }
    bool isInterface() const;
    int midNode() const { return _midNode; }
    int maxFaceVertices() const { return _maxFaceVertices; }
    int numFaceVertices(int f) const;
    // all false leaves out the face's centre node when the type has a centre node.
    int numFaceNodes(int f, bool all) const;

    const int* faceNodes(int f) const;
    const int* faceVertices(int f) const;
    int edgeFace(int e) const { return _edgeFace[e]; }
    const int* adjacentFaces(int f) const { return _adjacentFaces + f * _maxFaceVertices; }
    const int* vertexHalfEdges(int v) const { return _vertexHalfEdges + v * _numVertices; }

    // Each list is emptied first; with nodes, local results i become nodes[i].
    void edgeNodes(int e, List& out, const int* nodes = nullptr) const;
    void faceEdgeNodes(int f, int k, List& out, const int* nodes = nullptr) const;
    void vertexAdjacentNodes(int v, List& out, const int* nodes = nullptr) const;
    void vertexAdjacentVertices(int v, List& out, const int* nodes = nullptr) const;
    void vertexFaces(int v, List& out) const;
    void nodeFaces(int n, List& out) const;

    void edgeVertices(int e, int* a, int* b, const int* nodes = nullptr) const;
    void faceEdgeVertices(int f, int k, int* a, int* b, const int* nodes = nullptr) const;
    // True, with the two entries, when node n's incidence list has exactly two.
    bool quadraticMidEdgeNodeAdjacentVertices(int n, int* a, int* b, const int* nodes = nullptr) const;

    void print(const OvLogCategory& logger, OvLogLevel level) const;

private:
    explicit HafaOrvaTemplate(const OvCellGeometryInfo* info);
    const int* nodeOffsets(int f) const { return _nodeOffsets + f * (_maxFaceVertices + 1); }

    const OvCellGeometryInfo* _info;
    const OvCellGeometryInfo* _vertexInfo;
    int _numVertices;
    int _numNodes;
    int _numEdges;
    int _numFaces;
    int _maxFaceVertices = 0;
    int _midNode = -1;
    int* _edgeFace = nullptr;
    int* _nodeOffsets = nullptr;
    int* _adjacentFaces = nullptr;
    int* _vertexHalfEdges = nullptr;

    static const HafaOrvaTemplate* _typeTemplates[OV_NUM_CELL_TYPES];
};
