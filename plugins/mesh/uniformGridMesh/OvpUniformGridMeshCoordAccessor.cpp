/*
 * Computes coordinates on demand: the mesh fills a per-thread buffer, the base converts it in
 * place, and the caller gets a pointer into that buffer. The accessor borrows the mesh, which must
 * outlive it.
 */
#include "OvpUniformGridMeshCoordAccessor.h"

#include "OvpUniformGridMesh.h"

#include "model/OvThreadSlices.h"
#include "model/OvValueInfo.h"

OvpUniformGridMeshCoordAccessor::OvpUniformGridMeshCoordAccessor(const OvpUniformGridMesh* mesh,
                                                                 const OvLogCategory& logger,
                                                                 UnitConverter* converter, const QString& unitName)
    : OvValueAccessorBase(mesh->nodeCoordInfo(), logger, converter, unitName), _gridMesh(mesh)
{
    // When converting, the base's per-thread buffer is used, so _slices stays null, and valueAt
    // chooses its buffer by that null.
    if (!hasUnitConversion())
        _slices.reset(new OvThreadSlices(mesh->nodeCoordInfo()->size()));
}

OvpUniformGridMeshCoordAccessor::~OvpUniformGridMeshCoordAccessor() = default;

int OvpUniformGridMeshCoordAccessor::size() const
{
    return _gridMesh->numNodes();
}

const double* OvpUniformGridMeshCoordAccessor::valueAt(int node, const arma::Col<double>*) const
{
    // The conversion runs in place in the base's slice.
    double* out = _slices ? _slices->slice() : convData();
    _gridMesh->coordinates(node, out);
    return convertToAccessorUnit(out);
}

double OvpUniformGridMeshCoordAccessor::scalarValueAt(int node, const arma::Col<double>*) const
{
    return convertToAccessorUnit(_gridMesh->scalarCoordinate(node));
}
