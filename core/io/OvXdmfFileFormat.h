#pragma once
// XDMF 3 with HDF5 data files: several steps, mesh changes and Gauss
// profiles; cell topologies from the cell-geometry registry's XDMF table.

#include "io/OvFileFormat.h"

#include <QString>
#include <QVector>

class OvXdmfFileFormat : public OvFileFormat
{
public:
    // A value's attribute type and its file columns as XDMF readers take
    // them: entry c of columns is the value's component written in column c,
    // -1 a zero; empty columns keep the value's own shape. The columns in
    // halved hold an engineering shear (gamma), written as the tensor's own
    // component gamma / 2 (at Gauss points of continuum cells: interface
    // and line cells keep a local jump in those slots).
    struct AttributeLayout
    {
        QString type;
        QVector<int> columns;
        QVector<int> halved;

        bool operator==(const AttributeLayout& o) const
        {
            return type == o.type && columns == o.columns && halved == o.halved;
        }
    };
    // By what the value is, as its definition's components name it: names
    // among x, y, z make a Vector of three columns (x y z, a missing one
    // 0), the arrays readers warp; names among xx, yy, zz, xy, yz, xz (yx,
    // zy, zx alike) a Tensor6 of six (xx yy zz xy yz xz, a missing one 0),
    // the arrays they diagonalise; a shear named gxy, gyz or gxz (gyx, gzy,
    // gzx alike) is an engineering shear and goes out halved. Other names, and a value that names
    // none, keep the value's shape whatever its length: 1 x 1 Scalar, 3 x 3
    // Tensor, n x 1 Vector, else Matrix. So does the one component
    // dimFilter (>= 0) of a value.
    static AttributeLayout attributeLayout(const OvValueInfo& info, int dimFilter);
    static AttributeLayout shapeLayout(int nlin, int ncol);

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
