#pragma once
// The half-face adjacency structure of a cell mesh as its storage and cells
// see it: build, extend with appended cells, tell which cells are indexed,
// and make the query object that reads it.

class OvCellMeshTopology;

class HafaTopologyBase
{
public:
    // A query over the structure and the deleter of its concrete class (the
    // query interface has no virtual destructor).
    struct Query {
        OvCellMeshTopology* query;
        void (*destroy)(OvCellMeshTopology*);
    };

    HafaTopologyBase() = default;
    HafaTopologyBase(const HafaTopologyBase&) = default;
    HafaTopologyBase& operator=(const HafaTopologyBase&) = default;
    virtual ~HafaTopologyBase() = default;

    virtual bool init(bool useEdgeHalfFaceMap) = 0;
    virtual bool addNewCells() = 0;
    virtual bool cellIsIndexed(int cell) const = 0;
    // Sides are faces; a structure built empty turns solid with its first cells.
    virtual bool isSolid() const = 0;
    // A solid or surface query as the structure now is; null members when out of memory.
    virtual Query newQuery() = 0;
};
