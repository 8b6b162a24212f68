/*
 * Pairs cell types with their Medit mesh and solution keywords, and decides which values fit the
 * format. The reader and the writer both search this one table, so a cell type without a row is
 * neither read nor written.
 */
#include "io/OvMeditFileFormat.h"

#include "model/OvValueInfo.h"

const OvMeditBlock* OvMeditFileFormat::blocks()
{
    static const OvMeditBlock table[numBlocks] = {
        {OV_BAR2, "Edges", "SolAtEdges"},
        {OV_BAR3D2, "Edges", "SolAtEdges"},
        {OV_TRI3, "Triangles", "SolAtTriangles"},
        {OV_QUAD4, "Quadrilaterals", "SolAtQuadrilaterals"},
        {OV_TET4, "Tetrahedra", "SolAtTetrahedra"},
        {OV_HEX8, "Hexahedra", "SolAtHexahedra"},
    };
    return table;
}

const OvMeditBlock* OvMeditFileFormat::blockOfType(OvCellType type)
{
    for (int i = 0; i < numBlocks; ++i)
        if (blocks()[i].type == type)
            return blocks() + i;
    return nullptr;
}

const QVector<int>& OvMeditFileFormat::cellNodeOrder(OvCellType) const
{
    static const QVector<int> empty;
    return empty;
}

bool OvMeditFileFormat::supportsValue(const OvValueInfo* info, int dim, int component) const
{
    if (info->kind() == OV_VK_GAUSS_ATTRIBUTE)
        return false;
    // A single component is one number and fits whatever the shape; -1 asks for the whole value,
    // so a 3-component vector on a 2D mesh is refused below.
    if (component != -1)
        return true;
    switch (info->dimType()) {
    case OV_DIM_VECTOR:
        return info->size() == dim;
    case OV_DIM_MATRIX:
        return info->nlin() == dim && info->ncol() == dim;
    default:
        return true;
    }
}
