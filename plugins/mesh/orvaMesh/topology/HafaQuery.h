#pragma once
// The adjacency queries of a cell mesh over its half-face structure: the
// core's OvCellMeshTopology for solid meshes (HafaSolidQuery, which also
// finds the cells around an edge given by its two nodes) and for surface
// meshes (HafaSurfaceQuery). A query holds only the structure pointer; the
// mesh owns both. Queries log nothing and answer null, false or an empty
// list for borders, cells not indexed, nodes beyond the structure and
// arguments out of range. Const: any number of threads may query while
// nothing changes the mesh.

#include "HafaTopology.h"

#include "mesh/OvCellMeshTopology.h"

template <class G>
class HafaQuery : public OvCellMeshTopology
{
public:
    explicit HafaQuery(const HafaTopology<G>* topology) : _topology(topology) {}
    HafaQuery(const HafaQuery&) = default;
    HafaQuery& operator=(const HafaQuery&) = default;

    OvCell* adjacentCell(const OvCell* cell, int side, int* adjSide) const override;
    bool isBorderNode(int node) const override;
    void printParameters(const OvLogCategory& logger, OvLogLevel level) const override;
    void print(const OvLogCategory& logger, OvLogLevel level) const override;
    size_t printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level) const override;
    size_t usedMemory() const override;

protected:
    ~HafaQuery() = default;
    // The template of an indexed cell, null otherwise.
    const HafaOrvaTemplate* indexedTemplate(const OvCell* cell) const;

    const HafaTopology<G>* _topology;
};

template <class G>
class HafaSolidQuery final : public HafaQuery<G>
{
public:
    using HafaQuery<G>::HafaQuery;

    void nodeAdjacentNodes(int node, OvCellMeshTopology::QueryOptions option, QVector<int>& nodes) const override;
    void nodeAdjacentCells(int node, QVector<const OvCell*>& cells) const override;
    void nodeAdjacentCells(int node, QVector<OvCell*>& cells) const override;
    void edgeAdjacentCells(const OvCell* cell, int edge, QVector<const OvCell*>& cells) const override;
    void edgeAdjacentCells(const OvCell* cell, int edge, QVector<OvCell*>& cells) const override;
    // The edge between the two node ids of the key, first in the high 32
    // bits; with an edge map only the smaller id first finds it.
    virtual void edgeAdjacentCells(quint64 edgeKey, QVector<const OvCell*>& cells) const;
    virtual void edgeAdjacentCells(quint64 edgeKey, QVector<OvCell*>& cells) const;

private:
    template <class P>
    void cellsAroundNode(int node, QVector<P>& cells) const;
    template <class P>
    void cellsAroundEdge(const OvCell* cell, int edge, QVector<P>& cells) const;
    template <class P>
    void cellsAroundEdge(quint64 edgeKey, QVector<P>& cells) const;
};

template <class G>
class HafaSurfaceQuery final : public HafaQuery<G>
{
public:
    using HafaQuery<G>::HafaQuery;

    void nodeAdjacentNodes(int node, OvCellMeshTopology::QueryOptions option, QVector<int>& nodes) const override;
    void nodeAdjacentCells(int node, QVector<const OvCell*>& cells) const override;
    void nodeAdjacentCells(int node, QVector<OvCell*>& cells) const override;
    void edgeAdjacentCells(const OvCell* cell, int edge, QVector<const OvCell*>& cells) const override;
    void edgeAdjacentCells(const OvCell* cell, int edge, QVector<OvCell*>& cells) const override;

private:
    template <class P>
    void cellsAroundNode(int node, QVector<P>& cells) const;
    template <class P>
    void cellsAroundEdge(const OvCell* cell, int edge, QVector<P>& cells) const;
};

extern template class HafaQuery<HafaOrvaCellMeshDataGeometry<0, OvSingleVector>>;
extern template class HafaSolidQuery<HafaOrvaCellMeshDataGeometry<0, OvSingleVector>>;
extern template class HafaSurfaceQuery<HafaOrvaCellMeshDataGeometry<0, OvSingleVector>>;
extern template class HafaQuery<HafaOrvaCellMeshDataGeometry<0, OvDualVector>>;
extern template class HafaSolidQuery<HafaOrvaCellMeshDataGeometry<0, OvDualVector>>;
extern template class HafaSurfaceQuery<HafaOrvaCellMeshDataGeometry<0, OvDualVector>>;
extern template class HafaQuery<HafaOrvaCellMeshDataGeometry<1, OvSingleVector>>;
extern template class HafaSolidQuery<HafaOrvaCellMeshDataGeometry<1, OvSingleVector>>;
extern template class HafaSurfaceQuery<HafaOrvaCellMeshDataGeometry<1, OvSingleVector>>;
extern template class HafaQuery<HafaOrvaCellMeshDataGeometry<1, OvDualVector>>;
extern template class HafaSolidQuery<HafaOrvaCellMeshDataGeometry<1, OvDualVector>>;
extern template class HafaSurfaceQuery<HafaOrvaCellMeshDataGeometry<1, OvDualVector>>;
