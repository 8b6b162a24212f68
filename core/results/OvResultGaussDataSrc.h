#pragma once
// A data source over a integration-point (Gauss) value.

#include "results/OvResultAcDataSrc.h"

class OvGaussAccessor;

class OvResultGaussDataSrc : public OvResultAcDataSrc<OvGaussAccessor>
{
public:
    // Takes ownership of accessor.
    OvResultGaussDataSrc(int trackId, OvGaussAccessor* accessor) : OvResultAcDataSrc(trackId, accessor) {}

    OvResultDataSrcType type() const override { return OvGaussDataSrc; }
    // Vector and matrix values become one source per component, aliases
    // ending in _1, _2, ...; this source is the first, and all share its
    // accessor.
    QVector<OvResultGaussDataSrc*> dimensionSplit() { return splitInto(this); }

private:
    friend class OvResultAcDataSrc<OvGaussAccessor>;
    explicit OvResultGaussDataSrc(const OvResultAcDataSrc<OvGaussAccessor>* other) : OvResultAcDataSrc(other) {}
};
