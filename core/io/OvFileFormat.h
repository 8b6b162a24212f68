#pragma once
// What a file format can hold and how it numbers cells. A second base of
// every file reader and writer; objects are never destroyed through it.

#include "geometry/OvCellType.h"

#include <QVector>

class OvIntegrationRule;
class OvValueInfo;

class OvFileFormat
{
public:
    // Display name, used as '%1' in messages.
    virtual const char* formatName() const = 0;
    virtual bool supportsMultipleIterations() const = 0;
    virtual bool supportsDimension(int dim) const = 0;
    // 0 not stored, 1 stored with all its nodes, 2 stored with extra nodes.
    virtual int cellTypeSupport(OvCellType type) const = 0;
    // Entry i is the cell-local node written at position i; -1 marks an
    // extra node; empty means the cell's own order.
    virtual const QVector<int>& cellNodeOrder(OvCellType type) const = 0;
    virtual int cellTypeCode(OvCellType type) const = 0;
    virtual const char* cellTypeName(OvCellType type) const = 0;
    // component -1 asks for the whole value.
    virtual bool supportsValue(const OvValueInfo* info, int dim, int component) const = 0;
    virtual bool supportsMultipleGaussProfiles() const = 0;
    virtual bool supportsIntegrationRule(OvCellType type, const OvIntegrationRule* rule) const = 0;
    // Kind: 0 polyline, 1 triangle surface, 2 edge list, 3 face list.
    virtual bool supportsDiscontinuityType(int kind) const = 0;
    virtual bool supportsSplitVectors() const = 0;
    virtual bool supportsMeshChanges() const = 0;

protected:
    ~OvFileFormat() = default;
};
