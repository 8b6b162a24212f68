/*
 * Writes an intersection record to the log, one line for the piece and one for each of its two
 * points, after a level check that spares the formatting when nothing would be shown.
 */
#include "discontinuity/OvSegmentCellIntersection.h"

#include "utils/OvVectorUtils.h"

#include <limits>

namespace {
// 17 significant digits, enough to read a double back unchanged.
constexpr int FullPrecision = std::numeric_limits<double>::max_digits10;
}

const char* OvSegmentCellIntersection::kindToStr(OvSegmentCellIntersectionPointKind kind)
{
    // Indexed by the enum value, so the order must follow OvSegmentCellIntersectionPointKind.
    static const char* const texts[] = {"", "node", "edge", "face", "internal"};
    return texts[kind];
}

void OvSegmentCellIntersection::print(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    // The face is shown for points with three coordinates only. Indices are printed from 1, so an
    // unset -1 appears as 0.
    const QString face = points[0].cart.n_elem == 3 ? QString(", Face: %1").arg(this->face + 1) : QString();
    logger.log(level, QString("Elem: %1, Segment: (%2, %3), Edge: %4%5, Continuous: %6")
                          .arg(cellId + 1)
                          .arg(segmentId.first + 1)
                          .arg(segmentId.second + 1)
                          .arg(edge + 1)
                          .arg(face)
                          .arg(continuous ? 1 : 0));
    for (const OvSegmentCellIntersectionPoint& p : points)
        logger.log(level, QString("    Pos: (%1), Nat: (%2), Kind: %3, Border: %4")
                              .arg(OvVectorUtils::toString(p.cart, 0, 'g', FullPrecision, true),
                                   OvVectorUtils::toString(p.nat, 0, 'g', FullPrecision, true),
                                   QString::fromLatin1(kindToStr(p.kind)))
                              .arg(p.border + 1));
}
