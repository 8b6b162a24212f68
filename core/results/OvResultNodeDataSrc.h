#pragma once
// A data source over a node value.

#include "results/OvResultAcDataSrc.h"

class OvValueAccessor;

class OvResultNodeDataSrc : public OvResultAcDataSrc<OvValueAccessor>
{
public:
    // Takes ownership of accessor.
    OvResultNodeDataSrc(int trackId, OvValueAccessor* accessor) : OvResultAcDataSrc(trackId, accessor) {}

    OvResultDataSrcType type() const override { return OvNodeDataSrc; }
    // Vector and matrix values become one source per component, aliases
    // ending in _1, _2, ...; this source is the first, and all share its
    // accessor.
    QVector<OvResultNodeDataSrc*> dimensionSplit() { return splitInto(this); }

private:
    friend class OvResultAcDataSrc<OvValueAccessor>;
    explicit OvResultNodeDataSrc(const OvResultAcDataSrc<OvValueAccessor>* other) : OvResultAcDataSrc(other) {}
};
