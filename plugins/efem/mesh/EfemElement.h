#pragma once
// The base of the elements of an enriched mesh: an element with the
// enriched mark, kept in bit 27 of its index word (the index takes bits
// 0-26).

#include "mesh/OvCell.h"

class EfemElement : public OvElement
{
public:
    static constexpr quint32 enrichedBit = 0x08000000u;
    static constexpr quint32 indexMask = 0x07FFFFFFu;

    virtual bool isEnriched() const = 0;
    // Keeps the element's index, mesh id and active state.
    virtual void setEnriched(bool on) = 0;
};
