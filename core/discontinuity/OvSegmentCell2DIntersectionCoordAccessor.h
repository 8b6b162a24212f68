#pragma once
// Cartesian coordinates of the points of compact 2D intersection records in
// a unit of the caller's choice. Without a conversion the values are read
// in place; with one each thread converts into its own 64-byte aligned slot.

#include "model/OvCRVector.h"

#include <QString>

class OvCompact2DSegmentCellIntersection;
class Unit;
class UnitConverter;

class OvSegmentCell2DIntersectionCoordAccessor
{
public:
    // Takes ownership of the converter (null for none); throws std::bad_alloc
    // when the scratch slots cannot be allocated.
    OvSegmentCell2DIntersectionCoordAccessor(int valueSize, UnitConverter* converter, const QString& unitName);
    ~OvSegmentCell2DIntersectionCoordAccessor();
    OvSegmentCell2DIntersectionCoordAccessor(const OvSegmentCell2DIntersectionCoordAccessor&) = delete;
    OvSegmentCell2DIntersectionCoordAccessor& operator=(const OvSegmentCell2DIntersectionCoordAccessor&) = delete;

    // Valid until the calling thread reads again.
    const double* value(const OvCompact2DSegmentCellIntersection* r, int i) const;
    void vectorValue(const OvCompact2DSegmentCellIntersection* r, int i, OvCRVector& out) const;

    Unit unit() const;
    bool hasUnitConversion() const { return _converter != nullptr; }
    int valueSize() const { return _valueSize; }

private:
    void release();

    int _valueSize;
    QString _unitName;
    UnitConverter* _converter;
    double** _slots = nullptr;
    void* _block = nullptr;
};
