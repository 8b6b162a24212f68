#pragma once
// XDMF 3 with HDF5 data files: several steps, mesh changes and Gauss
// profiles; cell topologies from the cell-geometry registry's XDMF table.

#include "io/OvFileFormat.h"

class OvXdmfFileFormat : public OvFileFormat
{
public:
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
