#pragma once
// Coordinate sets over integration points: the points of one element, a
// list of (cell, point) pairs, every point of a cell group set, and the
// points of the cells around a node. Points are delivered with their
// element and number; coordinates are Cartesian.

#include "interpolator/OvInterpolatorBindings.h"

#include "model/OvMultiGaussCoordinates.h"

#include <QList>
#include <QPair>
#include <QVector>

#include <memory>

class OvCellGroupSet;
class OvElementMesh;
class OvGaussIndex;

// The walk shared by the sets below: the point under the cursor is found
// by deliver(), the cursor moved by advance().
class OvInterpolatorGaussWalk : public OvInterpolatorGaussCoordinateSetBinding
{
public:
    int coordDimension() const override;
    bool nextCoordinate(OvCRVector& coords) override;
    void coordinate(OvCRVector& coords) override;
    bool nextIndex(const OvElement*& element, int& ip) override;
    bool next(OvCRVector& coords, const OvElement*& element, int& ip) override;

protected:
    explicit OvInterpolatorGaussWalk(const OvValueAccessor* coordAcc) : _coordAcc(coordAcc) {}
    // The point under the cursor; false past the end. coords may be null.
    virtual bool deliver(OvCRVector* coords, const OvElement*& element, int& ip) = 0;
    virtual void advance() = 0;

    const OvValueAccessor* _coordAcc;
};

// The points of one element's rule; coordinates computed once, when first
// asked for.
class OvInterpolatorElementGaussCoordinateSetBinding : public OvInterpolatorGaussWalk
{
public:
    OvInterpolatorElementGaussCoordinateSetBinding(const OvElement* element, const OvIntegrationRule* rule,
                                                   const OvValueAccessor* coordAcc, const OvMesh* mesh);
    int size() const override;
    const OvCell* cell() const override;
    const OvMesh* mesh() const override { return _mesh; }
    const OvIntegrationRule* integrationRule() const override { return _rule; }
    void reset() override;
    void ipNaturalCoord(const OvElement* element, int ip, arma::Col<double>& natural) const override;

protected:
    bool deliver(OvCRVector* coords, const OvElement*& element, int& ip) override;
    void advance() override { ++_pos; }

private:
    void fillCoords();

    const OvElement* _element;
    const OvIntegrationRule* _rule;
    const OvMesh* _mesh;
    arma::Mat<double> _coords;
    int _pos = -1;
};

// Listed (cell index, point) pairs; each thread computes coordinates into
// its own cache-line-aligned buffer. The Gauss coordinates follow the cells
// only while coordinates are asked for.
class OvInterpolatorGaussListCoordinateSetBinding : public OvInterpolatorGaussWalk
{
public:
    OvInterpolatorGaussListCoordinateSetBinding(const QList<QPair<int, int>>& points, int ruleSet,
                                                const OvValueAccessor* coordAcc, const OvElementMesh* mesh);
    int size() const override { return _points.size(); }
    const OvCell* cell() const override { return nullptr; }
    const OvMesh* mesh() const override;
    const OvIntegrationRule* integrationRule() const override { return nullptr; }
    void reset() override;
    void ipNaturalCoord(const OvElement* element, int ip, arma::Col<double>& natural) const override;

protected:
    bool deliver(OvCRVector* coords, const OvElement*& element, int& ip) override;
    void advance() override { ++_pos; }

private:
    QList<QPair<int, int>> _points;
    const OvElementMesh* _mesh;
    int _ruleSet;
    OvMultiGaussCoordinates _gauss;
    int _bound = -1;  // the cell the Gauss coordinates are on
    int _stride;      // doubles per thread buffer, whole cache lines
    std::unique_ptr<double[], void (*)(void*)> _buffers;
    int _numBuffers;
    int _pos = -1;
};

// Every point of every (active) cell of a cell group set, cell by cell.
class OvInterpolatorMeshGaussCoordinateSetBinding : public OvInterpolatorGaussWalk
{
public:
    // index, when given, supplies the point count.
    OvInterpolatorMeshGaussCoordinateSetBinding(const OvCellGroupSet* cells, int ruleSet, bool activeOnly,
                                                const OvValueAccessor* coordAcc, const OvGaussIndex* index);
    OvInterpolatorMeshGaussCoordinateSetBinding(const OvElementMesh* mesh, int ruleSet, bool activeOnly,
                                                const OvValueAccessor* coordAcc, const OvGaussIndex* index);
    ~OvInterpolatorMeshGaussCoordinateSetBinding() override;
    OvInterpolatorMeshGaussCoordinateSetBinding(const OvInterpolatorMeshGaussCoordinateSetBinding&) = delete;
    OvInterpolatorMeshGaussCoordinateSetBinding& operator=(const OvInterpolatorMeshGaussCoordinateSetBinding&) =
        delete;

    int size() const override { return _count; }
    const OvCell* cell() const override { return nullptr; }
    const OvMesh* mesh() const override;
    const OvIntegrationRule* integrationRule() const override { return nullptr; }
    void reset() override;
    void ipNaturalCoord(const OvElement* element, int ip, arma::Col<double>& natural) const override;

protected:
    bool deliver(OvCRVector* coords, const OvElement*& element, int& ip) override;
    void advance() override;

private:
    int nextCell(int from) const;
    void bind(int cell);
    int countPoints() const;

    const OvCellGroupSet* _cells;
    bool _ownsCells;
    int _ruleSet;
    bool _activeOnly;
    const OvElementMesh* _mesh;
    OvMultiGaussCoordinates _gauss;
    arma::Col<double> _buffer;
    int _count;
    int _pos = -1;
    int _cell = -1;
    int _ip = 0;
};

// The points of the cells around a node: all of them, or in closest mode
// only those of each cell closest to the node. Coordinates computed once,
// when first asked for.
class OvInterpolatorNeighborGaussCoordinateSetBinding : public OvInterpolatorGaussWalk
{
public:
    OvInterpolatorNeighborGaussCoordinateSetBinding(int node, int ruleSet, bool closest,
                                                    const OvValueAccessor* coordAcc, const OvElementMesh* mesh,
                                                    bool activeOnly);
    int size() const override { return _count; }
    const OvCell* cell() const override { return nullptr; }
    const OvMesh* mesh() const override;
    const OvIntegrationRule* integrationRule() const override { return nullptr; }
    void reset() override;
    void ipNaturalCoord(const OvElement* element, int ip, arma::Col<double>& natural) const override;

protected:
    bool deliver(OvCRVector* coords, const OvElement*& element, int& ip) override;
    void advance() override;

private:
    void fillCoords();

    const OvElementMesh* _mesh;
    int _ruleSet;
    bool _closest;
    QVector<const OvCell*> _cells;
    QVector<int> _points;  // closest: point of entry j; all: point count of cell j
    arma::Mat<double> _coords;
    int _count = 0;
    int _pos = -1;
    int _cell = -1;
    int _ip = 0;
};
