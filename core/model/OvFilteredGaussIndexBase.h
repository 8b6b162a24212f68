#pragma once
// An index over all cells of a mesh in which only some cells have points
// (a cell group, its active cells); cells are addressed by their mesh index.
// The cell-set index of the meshes builds itself through setCells.

#include "model/OvGaussIndex.h"

#include <QVarLengthArray>
#include <QtGlobal>

#include <functional>

class OvFilteredGaussIndexBase : public OvGaussIndex
{
public:
    int numPoints(int cell) const override { return _offsets[cell + 1] - _offsets[cell]; }
    int numPoints() const override { return _offsets[_offsets.size() - 1]; }
    int numCells() const override { return _numCells; }
    int pointIndex(int cell, int ip) const override;
    int cellIp(int index, int* ip) const override;
    void clear();
    quint64 usedMemory() const { return quint64(_offsets.capacity()) * sizeof(int); }

protected:
    OvFilteredGaussIndexBase();

    // pointsOf(c) for each of numMeshCells cells: -1 outside the filter,
    // else its points. False (nothing changed) when memory runs out or the
    // total passes 2^31 - 1.
    bool setCells(int numMeshCells, const std::function<int(int)>& pointsOf);

private:
    int _numCells = 0;
    QVarLengthArray<int, 2> _offsets;
};
