#pragma once
// One sub-element of an enriched element: a regular piece of its area or
// volume, or a fracture piece (segment or facet) when bit 31 of the type is
// set. Its vertices are natural coordinates in the parent, one column each,
// so the piece moves with the parent. Its integration points are
// firstGaussPoint .. firstGaussPoint + numGaussPoints - 1 of the element's
// enriched numbering.

#include "geometry/OvCellType.h"

#include <QtGlobal>
#include <armadillo>

class OvCell;
class OvShape;
class OvValueAccessor;

struct EfemSubElement {
    static constexpr quint32 fractureBit = 0x80000000u;

    EfemSubElement(OvCellType cellType, bool isFracture, const arma::mat& coordinates)
        : type(int(quint32(cellType) | (isFracture ? fractureBit : 0u))), nodeCoordinates(coordinates)
    {
    }

    OvCellType cellType() const { return OvCellType(quint32(type) & ~fractureBit); }
    bool isFracture() const { return quint32(type) & fractureBit; }
    // The parent's node (corner first, then ghost node) at vertex v of the
    // piece; found false and 0 when no node lies there.
    int nodeIndex(const OvCell* parent, int vertex, const OvValueAccessor* coordinates, bool* found) const;
    // One row per direction along a fracture piece of shape `shape` at
    // its natural point xi, from its Cartesian corners Y (one row each). A
    // triangle's three barycentric rows become the two edge directions
    // from its third corner.
    static arma::mat pieceJacobian(const OvShape* shape, const arma::vec& xi, const arma::mat& Y);

    int type;
    arma::mat nodeCoordinates;
    int firstGaussPoint = 0;
    int numGaussPoints = 0;
};
