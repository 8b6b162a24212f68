#pragma once
// Saves one mesh with chosen node, cell and Gauss data, extra columns and
// discontinuity sets through a file writer, in one call or as a series of
// result sets, driven by an option map.

#include <QString>

class OvCellMesh;

class OvFileIO
{
public:
    enum ExtraColumns {
        NodeIdColumn = 1,
        CellIdColumn = 2,
        CellTypeColumn = 4,
        CellActiveColumn = 8,
        CellMatColumn = 16,
        GaussIdColumn = 32,
        BcTagColumn = 64
    };

    // The dataset name of an extra column; for CellMatColumn "cellMat" on a
    // mesh with one property set, else "cellMat_" and the id of property
    // set index.
    static QString extraColumnName(ExtraColumns kind, const OvCellMesh* mesh, int index);
};
