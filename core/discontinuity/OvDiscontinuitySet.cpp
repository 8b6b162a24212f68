#include "discontinuity/OvDiscontinuitySet.h"

#include <QCoreApplication>

OvDiscontinuitySet::~OvDiscontinuitySet() = default;

void OvDiscontinuitySet::printParameters(const OvLogCategory& logger, OvLogLevel level) const
{
    OV_LOG(logger, level, QCoreApplication::translate("OvDiscontinuitySet", "Id            : %1").arg(_id));
}

QString OvDiscontinuitySet::discontinuityTypeToStr(DiscontinuityType type)
{
    switch (type) {
    case PolylineType: return QCoreApplication::translate("OvDiscontinuitySet", "polyline");
    case TriSurfaceType: return QCoreApplication::translate("OvDiscontinuitySet", "tri. surface");
    case EdgeListType: return QCoreApplication::translate("OvDiscontinuitySet", "edge list");
    case FaceListType: return QCoreApplication::translate("OvDiscontinuitySet", "face list");
    }
    return QString();
}
