#pragma once
// The node and cell entries of a Mesh section's nodeData and cellList for
// nx x ny unit quads from the origin: node (i, j) at (i, j), numbered row by
// row from 1; cell j * nx + i at column i, row j, nodes counter-clockwise.

#include <QByteArray>

struct EfemQuadGrid {
    QByteArray nodes, cells;
};

inline EfemQuadGrid efemQuadGrid(int nx, int ny)
{
    EfemQuadGrid g;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            g.nodes += "{" + QByteArray::number(i) + "," + QByteArray::number(j) + "},";
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i + 1;
            g.cells += "{" + QByteArray::number(a) + "," + QByteArray::number(a + 1) + "," +
                       QByteArray::number(a + nx + 2) + "," + QByteArray::number(a + nx + 1) + "},";
        }
    return g;
}
