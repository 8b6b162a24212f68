#pragma once

// The registration of the cell families. Each registration function registers
// the descriptions of its family's types, then their XDMF topology records,
// and returns true; it must not read the integration tables, which are filled
// after it.
namespace OvCellGeometryRegistration {

// Called once by OvCellGeometry::initRegistry. The families register in this
// order: bar; hierarchical and discontinuous Galerkin; hex; int2d; int3dq;
// int3dt; pyramid; quad; tet; tri; wedge.
inline void registerCellFamilies() {}

} // namespace OvCellGeometryRegistration
