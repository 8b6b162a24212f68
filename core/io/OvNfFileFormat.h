#pragma once
// The neutral text file: several steps, no cells through the file IO
// framework, one Gauss profile of the rules its quadrature lines can name.

#include "io/OvFileFormat.h"

class OvNfFileFormat : public OvFileFormat
{
public:
    const char* formatName() const override { return "Neutral file"; }
    bool supportsMultipleIterations() const override { return true; }
    bool supportsDimension(int dim) const override { return dim == 2 || dim == 3; }
    int cellTypeSupport(OvCellType) const override { return 0; }
    const QVector<int>& cellNodeOrder(OvCellType type) const override;
    int cellTypeCode(OvCellType) const override { return 0; }
    const char* cellTypeName(OvCellType) const override { return nullptr; }
    bool supportsValue(const OvValueInfo*, int, int) const override { return true; }
    bool supportsMultipleGaussProfiles() const override { return false; }
    // By the rule's order parameters, per cell family.
    bool supportsIntegrationRule(OvCellType type, const OvIntegrationRule* rule) const override;
    bool supportsDiscontinuityType(int) const override { return false; }
    bool supportsSplitVectors() const override { return true; }
    bool supportsMeshChanges() const override { return false; }

protected:
    ~OvNfFileFormat() = default;
};
