#pragma once
// Coordinate sets over mesh nodes: the nodes of one cell, a list of nodes,
// every node of a mesh, and the members of a node set. Coordinates are views
// into the coordinate accessor's storage.

#include "interpolator/OvInterpolatorBindings.h"

#include <QList>

class OvNodeSet;

// The walk shared by the node sets: positions 0 .. size() - 1, each standing
// for the mesh node nodeAt(position).
class OvInterpolatorIndexedNodeCoordinateSetBinding : public OvInterpolatorNodeCoordinateSetBinding
{
public:
    int coordDimension() const override;
    void reset() override { _pos = 0; }
    bool nextCoordinate(OvCRVector& coords) override;
    void coordinate(OvCRVector& coords) override;
    bool nextIndex(int& node) override;
    bool next(OvCRVector& coords, int& node) override;

protected:
    explicit OvInterpolatorIndexedNodeCoordinateSetBinding(const OvValueAccessor* coordAcc) : _coordAcc(coordAcc) {}
    virtual int nodeAt(int pos) const = 0;

private:
    bool atPoint() const { return _pos >= 0 && _pos < size(); }

    const OvValueAccessor* _coordAcc;
    int _pos = -1;
};

// The nodes of a cell in local order (ghost nodes excluded).
class OvInterpolatorCellNodeCoordinateSetBinding : public OvInterpolatorIndexedNodeCoordinateSetBinding
{
public:
    OvInterpolatorCellNodeCoordinateSetBinding(const OvCell* cell, const OvValueAccessor* coordAcc,
                                               const OvMesh* mesh);
    int size() const override { return _size; }
    const OvCell* cell() const override { return _cell; }
    const OvMesh* mesh() const override { return _mesh; }

protected:
    int nodeAt(int pos) const override;

private:
    const OvCell* _cell;
    const OvMesh* _mesh;
    int _size;
};

class OvInterpolatorNodeListCoordinateSetBinding : public OvInterpolatorIndexedNodeCoordinateSetBinding
{
public:
    OvInterpolatorNodeListCoordinateSetBinding(const QList<int>& nodes, const OvValueAccessor* coordAcc)
        : OvInterpolatorIndexedNodeCoordinateSetBinding(coordAcc), _nodes(nodes)
    {
    }
    int size() const override { return _nodes.size(); }
    const OvCell* cell() const override { return nullptr; }
    const OvMesh* mesh() const override { return nullptr; }

protected:
    int nodeAt(int pos) const override { return _nodes.at(pos); }

private:
    QList<int> _nodes;
};

// Nodes 0 .. numNodes() - 1; ghost nodes are not part of it.
class OvInterpolatorMeshNodesCoordinateSetBinding : public OvInterpolatorIndexedNodeCoordinateSetBinding
{
public:
    OvInterpolatorMeshNodesCoordinateSetBinding(const OvMesh* mesh, const OvValueAccessor* coordAcc);
    int size() const override { return _size; }
    const OvCell* cell() const override { return nullptr; }
    const OvMesh* mesh() const override { return _mesh; }

protected:
    int nodeAt(int pos) const override { return pos; }

private:
    const OvMesh* _mesh;
    int _size;
};

class OvInterpolatorNodeSetCoordinateSetBinding : public OvInterpolatorIndexedNodeCoordinateSetBinding
{
public:
    OvInterpolatorNodeSetCoordinateSetBinding(const OvNodeSet* set, const OvValueAccessor* coordAcc);
    int size() const override { return _size; }
    const OvCell* cell() const override { return nullptr; }
    const OvMesh* mesh() const override;

protected:
    int nodeAt(int pos) const override;

private:
    const OvNodeSet* _set;
    int _size;
};
