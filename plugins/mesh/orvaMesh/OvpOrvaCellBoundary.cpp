/*
 * Holds a boundary as two parallel malloc'ed arrays that are replaced and freed together, and
 * looks up cells through the mesh on each request.
 */
#include "OvpOrvaCellBoundary.h"

#include "mesh/OvCellMesh.h"

#include <cstdlib>

OvpOrvaCellBoundary::OvpOrvaCellBoundary(const QString& id, OvCellBoundaryType type, OvCellMesh* mesh, int n,
                                         int* cells, int* borders)
    : _id(id), _type(type), _numCells(n), _cells(cells), _borders(borders), _mesh(mesh)
{
}

OvpOrvaCellBoundary::~OvpOrvaCellBoundary()
{
    std::free(_cells);
    std::free(_borders);
}

OvCell* OvpOrvaCellBoundary::cell(int i) const
{
    return _mesh->cell(_cells[i]);
}

bool OvpOrvaCellBoundary::setBoundaryData(int n, int* cells, int* borders)
{
    // The new arrays must not be the ones already held, since those are freed first.
    std::free(_cells);
    std::free(_borders);
    _cells = cells;
    _borders = borders;
    _numCells = n;
    return true;
}

quint64 OvpOrvaCellBoundary::usedMemory() const
{
    return quint64(_numCells) * 2 * sizeof(int) + sizeof(*this);
}
