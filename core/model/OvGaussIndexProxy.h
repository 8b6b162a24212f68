/*
 * Adapts an index class without virtual methods to the OvGaussIndex interface by plain forwarding.
 * The pointer and its ownership flag travel together through moves, so an owned index is deleted
 * once.
 */
#pragma once
// An OvGaussIndex over one of the non-polymorphic indices (the mesh and
// fixed-list indices), deleting it when it owns it. Movable, not copyable.

#include "model/OvGaussIndex.h"

#include <utility>

template <class T>
class OvGaussIndexProxy : public OvGaussIndex
{
public:
    OvGaussIndexProxy(const T* index, bool owns) : _index(index), _owns(owns) {}
    ~OvGaussIndexProxy() override
    {
        // Deletes through T, so an owned index must have been allocated with new as exactly that
        // type unless T has a virtual destructor.
        if (_owns)
            delete _index;
    }
    OvGaussIndexProxy(const OvGaussIndexProxy&) = delete;
    OvGaussIndexProxy& operator=(const OvGaussIndexProxy&) = delete;
    // The source is left null and not owning; its forwarding methods must not be called
    // afterwards.
    OvGaussIndexProxy(OvGaussIndexProxy&& other) noexcept
        : _index(std::exchange(other._index, nullptr)), _owns(std::exchange(other._owns, false))
    {
    }
    OvGaussIndexProxy& operator=(OvGaussIndexProxy&& other) noexcept
    {
        // The source receives the old index with its flag and deletes it, if owned, when it is
        // destroyed itself.
        std::swap(_index, other._index);
        std::swap(_owns, other._owns);
        return *this;
    }

    int numPoints(int cell) const override { return _index->numPoints(cell); }
    int numPoints() const override { return _index->numPoints(); }
    int numCells() const override { return _index->numCells(); }
    int pointIndex(int cell, int ip) const override { return _index->pointIndex(cell, ip); }
    int cellIp(int index, int* ip) const override { return _index->cellIp(index, ip); }

    const T* index() const { return _index; }

private:
    const T* _index;
    bool _owns;
};
