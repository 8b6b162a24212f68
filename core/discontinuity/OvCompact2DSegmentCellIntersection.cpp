/*
 * Builds, edits and prints the compact records, each of which lives in one block sized for its own
 * number of trailing doubles. instance() copies a full intersection into such a block and fixes
 * its layout: two or three natural coordinates per point, with or without an element id slot. The
 * other methods overwrite point 1, the edge or the element id in place and never resize the block.
 * Natural coordinates are reached through nat(), which reads the layout bits, so those bits have
 * to be set first.
 */
#include "discontinuity/OvCompact2DSegmentCellIntersection.h"

#include "log/OvLogCategory.h"
#include "utils/OvVectorUtils.h"

#include <QString>

#include <cstdlib>
#include <limits>
#include <new>

// size already counts the first trailing double, so extraDoubles is the number beyond it.
void* OvCompact2DSegmentCellIntersection::operator new(std::size_t size, int extraDoubles)
{
    void* p = std::malloc(size + std::size_t(extraDoubles) * sizeof(double));
    if (!p)
        throw std::bad_alloc();
    return p;
}

OvCompact2DSegmentCellIntersection* OvCompact2DSegmentCellIntersection::instance(const OvSegmentCellIntersection& r,
                                                                                  int segmentIndex,
                                                                                  bool withElementId)
{
    Q_ASSERT(r.points[0].border >= -128 && r.points[0].border <= 127);
    Q_ASSERT(r.points[1].border >= -128 && r.points[1].border <= 127);
    Q_ASSERT(r.edge >= -32 && r.edge <= 31);
    const int n = r.points[0].nat.n_elem == 3 ? 3 : 2;
    const int slot = withElementId ? 1 : 0;
    // The record needs slot + 2 * n trailing doubles and the fixed part holds one of them. With n
    // = 3 and an id slot that makes 6 extra, so 56 + 48 = 104 bytes; with n = 2 and no slot it
    // makes 3, so 80 bytes.
    auto* c = new (2 * n - 1 + slot) OvCompact2DSegmentCellIntersection;
    c->_cellId = r.cellId;
    c->_discontinuityIndex = r.segmentId.first;
    c->_segmentIndex = segmentIndex;
    c->_flags = r.continuous ? ContinuousBit : 0;
    // Has to come before setEdge(), which keeps the low two bits, and before nat(), which computes
    // its offset from them.
    c->_layout = uint8_t((n == 3 ? ThreeNatBit : 0) | (withElementId ? ElementIdBit : 0));
    c->setEdge(r.edge);
    if (withElementId)
        c->_trailing[0] = -1.0;
    for (int i = 0; i < 2; ++i) {
        const OvSegmentCellIntersectionPoint& p = r.points[i];
        c->setKind(i, p.kind);
        (i == 0 ? c->_border0 : c->_border1) = int8_t(p.border);
        c->_xy[2 * i] = p.cart.n_elem > 0 ? p.cart[0] : 0.0;
        c->_xy[2 * i + 1] = p.cart.n_elem > 1 ? p.cart[1] : 0.0;
        double* nat = c->nat(i);
        // Point 0 decides n; a point with fewer natural coordinates is padded with zeros.
        for (int j = 0; j < n; ++j)
            nat[j] = j < int(p.nat.n_elem) ? p.nat[j] : 0.0;
    }
    return c;
}

void OvCompact2DSegmentCellIntersection::setIntersectionElementId(int id)
{
    Q_ASSERT(hasIntersectionElementId());
    // Without the slot _trailing[0] is a natural coordinate of point 0, which the id would
    // overwrite.
    if (hasIntersectionElementId())
        _trailing[0] = double(id);
}

arma::Col<double> OvCompact2DSegmentCellIntersection::natCoord(int i) const
{
    const double* p = nat(i);
    return arma::Col<double>(p, numNatCoordinates());
}

void OvCompact2DSegmentCellIntersection::setKind(int i, OvSegmentCellIntersectionPointKind kind)
{
    // Kind 0 takes bits 0 to 2 and kind 1 bits 3 to 5; the mask leaves the two flag bits above
    // them alone.
    const int shift = 3 * i;
    _flags = uint8_t((_flags & ~(0x7 << shift)) | ((int(kind) & 0x7) << shift));
}

void OvCompact2DSegmentCellIntersection::setEdge(int edge)
{
    Q_ASSERT(edge >= -32 && edge <= 31);
    // Edge -1 is masked to 0x3F and stored as 0xFC; edge() shifts the signed byte back to -1.
    _layout = uint8_t((_layout & 0x3) | ((edge & 0x3F) << 2));
}

void OvCompact2DSegmentCellIntersection::updateOutputData(const arma::Col<double>& cart, const arma::Col<double>& nat,
                                                          OvSegmentCellIntersectionPointKind kind, int border)
{
    Q_ASSERT(border >= -128 && border <= 127);
    setKind(1, kind);
    _border1 = int8_t(border);
    _xy[2] = cart[0];
    _xy[3] = cart[1];
    double* n = this->nat(1);
    for (int j = 0; j < numNatCoordinates(); ++j)
        n[j] = j < int(nat.n_elem) ? nat[j] : 0.0;
}

void OvCompact2DSegmentCellIntersection::updateOutputData(const OvCompact2DSegmentCellIntersection* other, int edge)
{
    setKind(1, other->kind(1));
    _border1 = other->_border1;
    _xy[2] = other->_xy[2];
    _xy[3] = other->_xy[3];
    // Copying only the coordinates both records have keeps the write inside this record's block.
    const int n = std::min(numNatCoordinates(), other->numNatCoordinates());
    std::copy(other->nat(1), other->nat(1) + n, this->nat(1));
    setEdge(edge);
}

void OvCompact2DSegmentCellIntersection::print(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    constexpr int precision = std::numeric_limits<double>::max_digits10;
    // Indices are printed 1-based, so an edge or border of -1 shows as 0.
    const QString element =
        hasIntersectionElementId() ? QString(" Intersection elem: %1").arg(intersectionElementId() + 1) : QString();
    logger.log(level, QString("Elem: %1, Segment: [%2, %3], Edge: %4%5, CI flags: %6, %7")
                          .arg(_cellId + 1)
                          .arg(_discontinuityIndex + 1)
                          .arg(_segmentIndex + 1)
                          .arg(edge() + 1)
                          .arg(element)
                          .arg(continuous() ? 1 : 0)
                          .arg(segmentIntersection() ? 1 : 0));
    for (int i = 0; i < 2; ++i)
        logger.log(level, QString("    Pos: (%1), Nat: (%2), Kind: %3, Border: %4")
                              .arg(OvVectorUtils::toString(cartCoord(i), 0, 'g', precision, true),
                                   OvVectorUtils::toString(natCoord(i), 0, 'g', precision, true),
                                   QString::fromLatin1(OvSegmentCellIntersection::kindToStr(kind(i))))
                              .arg(border(i) + 1));
}
