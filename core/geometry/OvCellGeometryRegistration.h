#pragma once

// The registration of the cell families. Each registration function registers
// the descriptions of its family's types, then their XDMF topology records,
// and returns true; it must not read the integration tables, which are filled
// after it.
namespace OvCellGeometryRegistration {

// Called once by OvCellGeometry::initRegistry. The families register in this
// order: bar; hierarchical and discontinuous Galerkin; hex; int2d; int3dq;
// int3dt; pyramid; quad; tet; tri; wedge.
bool registerBarCellTypes();
bool registerHierarchicalCellTypes();
bool registerHexCellTypes();
bool registerInt2DCellTypes();
bool registerInt3DQCellTypes();
bool registerInt3DTCellTypes();
bool registerPyramidCellTypes();
bool registerQuadCellTypes();
bool registerTetrahedronCellTypes();
bool registerTriangleCellTypes();
bool registerWedgeCellTypes();

inline void registerCellFamilies()
{
    registerBarCellTypes();
    registerHierarchicalCellTypes();
    registerHexCellTypes();
    registerInt2DCellTypes();
    registerInt3DQCellTypes();
    registerInt3DTCellTypes();
    registerPyramidCellTypes();
    registerQuadCellTypes();
    registerTetrahedronCellTypes();
    registerTriangleCellTypes();
    registerWedgeCellTypes();
}

} // namespace OvCellGeometryRegistration
