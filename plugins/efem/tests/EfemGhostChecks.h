#pragma once
// The ghost-node check the tools' tests run after every operation on a mesh.

#include "mesh/OvCell.h"

#include <QSet>

#include <gtest/gtest.h>

// The ghost nodes of cell c, each expected once.
inline QSet<int> distinctGhostNodes(const OvCell* cell, int c)
{
    QSet<int> ghosts;
    for (int k = cell->numNodes(); k < cell->totalNumNodes(); ++k) {
        EXPECT_FALSE(ghosts.contains(cell->nodeIndex(k))) << "ghost twice in cell " << c;
        ghosts.insert(cell->nodeIndex(k));
    }
    return ghosts;
}
