/*
 * Emits the six mesh-base instantiations that the header declares extern; dropping one leaves its
 * users with unresolved symbols at link time.
 */
#include "OvpMeshBaseImpl.h"

template class OvpMeshBase<OvMesh, OvSingleVector>;
template class OvpMeshBase<OvMesh, OvDualVector>;
template class OvpMeshBase<OvCellMesh, OvSingleVector>;
template class OvpMeshBase<OvCellMesh, OvDualVector>;
template class OvpMeshBase<OvElementMesh, OvSingleVector>;
template class OvpMeshBase<OvElementMesh, OvDualVector>;
