#pragma once
// Extra nodes of the interface cells that a format stores as cells with
// more nodes: each lies at the mean of a pair of mesh nodes and is numbered
// after the saved nodes.

#include <QPair>
#include <QVector>

class OvCellGroupSet;
class OvCellMesh;
class OvFileFormat;

struct OvSaveExtraNodes
{
    OvSaveExtraNodes(const OvFileFormat* format, const OvCellMesh* mesh, bool activeOnly,
                     const OvCellGroupSet* cellGroups, int firstIndex);

    QVector<QPair<int, int>> pairs;
    int firstIndex;
    // Index the next extra node met while writing cells receives.
    int nextIndex = 0;
};
