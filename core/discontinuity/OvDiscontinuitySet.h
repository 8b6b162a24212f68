#pragma once
// A named group of discontinuities (cracks, faults, joints) sharing one mesh,
// one kind of geometry, one list of property sets and one list of attributes.

#include "log/OvLogCategory.h"

#include <QString>

class OvDiscontinuitySet
{
public:
    enum DiscontinuityType {
        PolylineType = 0,
        TriSurfaceType = 1,
        EdgeListType = 2,
        FaceListType = 3
    };

    virtual ~OvDiscontinuitySet();
    OvDiscontinuitySet(const OvDiscontinuitySet&) = delete;
    OvDiscontinuitySet& operator=(const OvDiscontinuitySet&) = delete;

    QString id() const { return _id; }
    QString description() const { return _description; }
    DiscontinuityType type() const { return _type; }
    int numDiscontinuities() const { return _numDiscontinuities; }

    void printParameters(const OvLogCategory& logger, OvLogLevel level) const;

    static QString discontinuityTypeToStr(DiscontinuityType type);

private:
    OvDiscontinuitySet() = default;

    QString _id;
    QString _description;
    DiscontinuityType _type = PolylineType;
    int _numDiscontinuities = 0;
};
