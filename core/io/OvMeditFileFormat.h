#pragma once
// The Medit mesh and solution format: one step, no cells through the file
// IO framework, no Gauss profiles, no discontinuities.

#include "io/OvFileFormat.h"

// One row of the cell blocks a Medit pair holds.
struct OvMeditBlock
{
    OvCellType type;
    const char* meshKeyword;
    const char* solutionKeyword;
};

class OvMeditFileFormat : public OvFileFormat
{
public:
    const char* formatName() const override { return "Medit"; }
    bool supportsMultipleIterations() const override { return false; }
    bool supportsDimension(int dim) const override { return dim == 2 || dim == 3; }
    int cellTypeSupport(OvCellType) const override { return 0; }
    const QVector<int>& cellNodeOrder(OvCellType type) const override;
    int cellTypeCode(OvCellType) const override { return 0; }
    const char* cellTypeName(OvCellType) const override { return nullptr; }
    // Gauss values never; a whole vector needs dim components, a matrix dim x dim.
    bool supportsValue(const OvValueInfo* info, int dim, int component) const override;
    bool supportsMultipleGaussProfiles() const override { return false; }
    bool supportsIntegrationRule(OvCellType, const OvIntegrationRule*) const override { return false; }
    bool supportsDiscontinuityType(int) const override { return false; }
    bool supportsSplitVectors() const override { return true; }
    bool supportsMeshChanges() const override { return false; }

    // The six rows, in search order: bar2 and bar3d2 share "Edges", so a
    // reader takes edges as bar2.
    static constexpr int numBlocks = 6;
    static const OvMeditBlock* blocks();
    // The first row of the type, null without one.
    static const OvMeditBlock* blockOfType(OvCellType type);

protected:
    ~OvMeditFileFormat() = default;
};
