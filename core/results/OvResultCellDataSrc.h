#pragma once
// A data source over a cell value.

#include "results/OvResultAcDataSrc.h"

class OvCellAccessor;

class OvResultCellDataSrc : public OvResultAcDataSrc<OvCellAccessor>
{
public:
    // Takes ownership of accessor.
    OvResultCellDataSrc(int trackId, OvCellAccessor* accessor) : OvResultAcDataSrc(trackId, accessor) {}

    OvResultDataSrcType type() const override { return OvCellDataSrc; }
    // Vector and matrix values become one source per component, aliases
    // ending in _1, _2, ...; this source is the first, and all share its
    // accessor.
    QVector<OvResultCellDataSrc*> dimensionSplit() { return splitInto(this); }

private:
    friend class OvResultAcDataSrc<OvCellAccessor>;
    explicit OvResultCellDataSrc(const OvResultAcDataSrc<OvCellAccessor>* other) : OvResultAcDataSrc(other) {}
};
