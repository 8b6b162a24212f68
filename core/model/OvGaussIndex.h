#pragma once
// Maps (cell, integration point) to the position of the point in the flat
// list of a Gauss value set, and back. Positions are 32-bit: an index holds
// at most 2^31 - 1 points.

class OvGaussIndex
{
public:
    virtual ~OvGaussIndex() = default;
    virtual int numPoints(int cell) const = 0;
    virtual int numPoints() const = 0;
    virtual int numCells() const = 0;
    // -1 when the cell has no points in this index.
    virtual int pointIndex(int cell, int ip) const = 0;
    // The cell holding flat position index (0 <= index < numPoints()) and,
    // in *ip, the point's number inside it.
    virtual int cellIp(int index, int* ip) const = 0;
};
