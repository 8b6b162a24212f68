#pragma once
// The offsets of an index over every cell of an element mesh (or a fixed
// list of its cells). Meshes of one element type keep no offsets: position
// = cell * points + ip. The mesh indices build themselves from their cells'
// integration rules through setFixed and addCells.

#include <QVarLengthArray>
#include <QtGlobal>

#include <functional>

class OvUnfilteredGaussIndexBase
{
public:
    int numPoints(int cell) const { return _fixedPoints ? _fixedPoints : _offsets[cell + 1] - _offsets[cell]; }
    int numPoints() const { return _fixedPoints ? _numCells * _fixedPoints : _offsets[_offsets.size() - 1]; }
    int numCells() const { return _numCells; }
    int pointIndex(int cell, int ip) const { return _fixedPoints ? _fixedPoints * cell + ip : _offsets[cell] + ip; }
    int cellIp(int index, int* ip) const;
    int fixedPoints() const { return _fixedPoints; }
    void clear();
    // Back to n cells, undoing addCells (offset capacity kept).
    void restoreSize(int n);
    quint64 usedMemory() const;

protected:
    OvUnfilteredGaussIndexBase();

    // Every one of numCells cells has n > 0 points; false (nothing changed)
    // past 2^31 - 1 points.
    bool setFixed(int numCells, int n);
    // Appends count cells; uniform > 0 when each has that many points,
    // else pointsOf(k) gives the points of new cell k. False (nothing
    // changed) when memory runs out or the total passes 2^31 - 1.
    bool addCells(int count, int uniform, const std::function<int(int)>& pointsOf);

private:
    int _fixedPoints = 0;
    int _numCells = 0;
    QVarLengthArray<int, 2> _offsets;
};
