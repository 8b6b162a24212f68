#pragma once
// XDMF 3 with HDF5 data files: several steps, mesh changes and Gauss
// profiles; cell topologies from the cell-geometry registry's XDMF table.

#include "io/OvFileFormat.h"

#include <QVector>

class OvXdmfFileFormat : public OvFileFormat
{
public:
    // A value's attribute type and its file columns as XDMF readers take
    // them: entry c of columns is the value's component written in column c,
    // -1 a zero; empty columns keep the value's own shape.
    struct AttributeLayout
    {
        const char* type;
        QVector<int> columns;
    };
    // Readers warp and diagonalise three-dimensional arrays only: in a plane
    // (spaceDim 2) a 2-vector gets z = 0 and a 4-vector, a symmetric tensor
    // (xx yy zz xy), becomes a Tensor6 (xx yy zz xy yz xz); in space a
    // 6-vector (xx yy zz xy xz yz) becomes a Tensor6 too.
    static AttributeLayout attributeLayout(int nlin, int ncol, int spaceDim);

    const char* formatName() const override { return "XDMF3"; }
    bool supportsMultipleIterations() const override { return true; }
    bool supportsDimension(int dim) const override { return dim == 2 || dim == 3; }
    int cellTypeSupport(OvCellType type) const override;
    const QVector<int>& cellNodeOrder(OvCellType type) const override;
    int cellTypeCode(OvCellType type) const override;
    const char* cellTypeName(OvCellType type) const override;
    bool supportsValue(const OvValueInfo*, int, int) const override { return true; }
    bool supportsMultipleGaussProfiles() const override { return true; }
    bool supportsIntegrationRule(OvCellType, const OvIntegrationRule*) const override { return true; }
    // Polylines only.
    bool supportsDiscontinuityType(int kind) const override { return kind == 0; }
    bool supportsSplitVectors() const override { return false; }
    bool supportsMeshChanges() const override { return true; }

protected:
    ~OvXdmfFileFormat() = default;
};
