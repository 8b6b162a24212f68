/*
 * Packs one polyline piece into a few bit fields, three indices and a run of doubles whose length
 * differs from record to record. Objects come only from instance(), because the constructor and
 * the sizing operator new are private, and a plain delete returns the block. Two layout bits tell
 * where the natural coordinates start and how many each point has. Point indices are 0 or 1 and
 * are not checked.
 */
#pragma once
// The compact, variable-size record of one 2D polyline piece inside one
// cell. A polyline may own many thousands of them, so the record is one
// malloc'd block: a 56-byte fixed part whose last double starts a trailing
// array of (element id slot) + 2 x (2 or 3) natural coordinates.

#include "discontinuity/OvSegmentCellIntersection.h"

#include <QPair>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class OvCompact2DSegmentCellIntersection
{
public:
    // Throws std::bad_alloc when out of memory.
    static OvCompact2DSegmentCellIntersection* instance(const OvSegmentCellIntersection& r, int segmentIndex,
                                                        bool withElementId);

    // A copy would take the fixed 56 bytes only and lose the rest of the trailing array.
    OvCompact2DSegmentCellIntersection(const OvCompact2DSegmentCellIntersection&) = delete;
    OvCompact2DSegmentCellIntersection& operator=(const OvCompact2DSegmentCellIntersection&) = delete;

    // Pairs with the malloc in operator new.
    void operator delete(void* p) { std::free(p); }
    // The matching placement form, which the language calls if construction throws after operator
    // new(size, int).
    void operator delete(void* p, int) { std::free(p); }

    int cellId() const { return _cellId; }
    QPair<int, int> segmentId() const { return {_discontinuityIndex, _segmentIndex}; }
    void setSegmentIdIndex(int index) { _segmentIndex = index; }

    OvSegmentCellIntersectionPointKind kind(int i) const
    {
        return OvSegmentCellIntersectionPointKind((_flags >> (3 * i)) & 0x7);
    }
    int border(int i) const { return i == 0 ? _border0 : _border1; }
    // The signed shift restores negative edges; six bits give the range -32 to 31.
    int edge() const { return int8_t(_layout) >> 2; }

    bool continuous() const { return (_flags & ContinuousBit) != 0; }
    void setContinuous(bool on) { _flags = on ? (_flags | ContinuousBit) : (_flags & ~ContinuousBit); }
    bool segmentIntersection() const { return (_flags & SegmentIntersectionBit) != 0; }
    void setSegmentIntersection() { _flags |= SegmentIntersectionBit; }

    bool hasIntersectionElementId() const { return (_layout & ElementIdBit) != 0; }
    // The id is kept as a double, which holds an int exactly; -1 means there is no slot or no id
    // yet.
    int intersectionElementId() const { return hasIntersectionElementId() ? int(_trailing[0]) : -1; }
    void setIntersectionElementId(int id);

    arma::Col<double> cartCoord(int i) const { return arma::Col<double>{_xy[2 * i], _xy[2 * i + 1]}; }
    // Points into the record itself, so it is valid only as long as the record and follows later
    // changes of the point.
    const double* rawCartCoord(int i) const { return _xy + 2 * i; }
    arma::Col<double> natCoord(int i) const;

    // Replaces point 1.
    void updateOutputData(const arma::Col<double>& cart, const arma::Col<double>& nat,
                          OvSegmentCellIntersectionPointKind kind, int border);
    // Point 1 of other becomes point 1 of this record, with a new edge.
    void updateOutputData(const OvCompact2DSegmentCellIntersection* other, int edge);

    void print(const OvLogCategory& logger, OvLogLevel level) const;

private:
    // The first two are bits of _flags, above the two 3-bit kinds; the last two are bits of
    // _layout, below the edge.
    enum : uint8_t { ContinuousBit = 0x40, SegmentIntersectionBit = 0x80, ThreeNatBit = 0x1, ElementIdBit = 0x2 };

    OvCompact2DSegmentCellIntersection() = default;
    void* operator new(std::size_t size, int extraDoubles);

    int numNatCoordinates() const { return (_layout & ThreeNatBit) ? 3 : 2; }
    // With an id slot and three coordinates, point 1 starts at _trailing[1 + 3] = _trailing[4].
    double* nat(int i) { return _trailing + (hasIntersectionElementId() ? 1 : 0) + i * numNatCoordinates(); }
    const double* nat(int i) const
    {
        return _trailing + (hasIntersectionElementId() ? 1 : 0) + i * numNatCoordinates();
    }
    void setKind(int i, OvSegmentCellIntersectionPointKind kind);
    void setEdge(int edge);

    int32_t _cellId;
    int32_t _discontinuityIndex;
    int32_t _segmentIndex;
    uint8_t _flags;
    int8_t _border0;
    int8_t _border1;
    uint8_t _layout;
    double _xy[4];
    // Declared with one element, but the block continues past it; see operator new.
    double _trailing[1];

    friend struct OvCompact2DLayoutCheck;
};

// Stops the build if a changed field moves the trailing array; a friend because offsetof needs
// access to the private fields.
struct OvCompact2DLayoutCheck {
    static_assert(offsetof(OvCompact2DSegmentCellIntersection, _flags) == 12, "three int32 first");
    static_assert(offsetof(OvCompact2DSegmentCellIntersection, _xy) == 16, "four bytes after the ints");
    static_assert(offsetof(OvCompact2DSegmentCellIntersection, _trailing) == 48, "four doubles");
    static_assert(sizeof(OvCompact2DSegmentCellIntersection) == 56, "fixed part holds the first trailing double");
};
