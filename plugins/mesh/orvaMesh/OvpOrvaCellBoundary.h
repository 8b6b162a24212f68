#pragma once
// A named list of cell borders of a plugin mesh: (cell index, local edge or
// face) pairs in two malloc'ed, owned arrays.

#include "mesh/OvCellBoundary.h"

class OvpOrvaCellBoundary : public OvCellBoundary
{
public:
    // Takes ownership of both arrays.
    OvpOrvaCellBoundary(const QString& id, OvCellBoundaryType type, OvCellMesh* mesh, int n, int* cells,
                        int* borders);
    ~OvpOrvaCellBoundary() override;
    OvpOrvaCellBoundary(const OvpOrvaCellBoundary&) = delete;
    OvpOrvaCellBoundary& operator=(const OvpOrvaCellBoundary&) = delete;

    QString id() override { return _id; }
    OvCellBoundaryType type() override { return _type; }
    OvCellMesh* mesh() const override { return _mesh; }
    int numCells() const override { return _numCells; }
    OvCell* cell(int i) const override;
    int cellBorder(int i) const override { return _borders[i]; }
    bool setBoundaryData(int n, int* cells, int* borders) override;
    quint64 usedMemory() const override;

    // Where the state dump reads the current arrays and count.
    int** cellsAddress() { return &_cells; }
    int** bordersAddress() { return &_borders; }
    int* countAddress() { return &_numCells; }

private:
    QString _id;
    OvCellBoundaryType _type;
    int _numCells;
    int* _cells;
    int* _borders;
    OvCellMesh* _mesh;
};
