/*
 * Holds one value accessor and forwards size, unit, default and conversion calls to it, leaving
 * the addressing to derived classes. Because the destructor deletes the accessor, copying is
 * disabled and a move passes the pointer on.
 */
#pragma once
// Base of the proxies that address a wrapped value accessor by cell (and
// integration point). The proxy owns the accessor; it moves, never copies.

#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <utility>

class OvAccessorProxy
{
public:
    // Takes ownership.
    explicit OvAccessorProxy(OvValueAccessor* accessor) : _accessor(accessor) {}
    virtual ~OvAccessorProxy() { delete _accessor; }
    OvAccessorProxy(const OvAccessorProxy&) = delete;
    OvAccessorProxy& operator=(const OvAccessorProxy&) = delete;
    // The source is left with null, which its destructor may delete harmlessly. The forwarding
    // methods dereference the pointer, so a moved-from proxy can only be assigned to or destroyed.
    OvAccessorProxy(OvAccessorProxy&& other) noexcept : _accessor(std::exchange(other._accessor, nullptr)) {}
    // Swapping hands the old accessor to the other proxy, which deletes it later; a self-move
    // changes nothing.
    OvAccessorProxy& operator=(OvAccessorProxy&& other) noexcept
    {
        std::swap(_accessor, other._accessor);
        return *this;
    }

    OvValueAccessor* accessor() const { return _accessor; }
    OvValueInfo* info() const { return _accessor->info(); }
    int size() const { return _accessor->size(); }
    const double* defValue() const { return _accessor->defValue(); }
    Unit unit() const { return _accessor->unit(); }
    OvLivenessToken livenessToken() const { return _accessor->livenessToken(); }
    bool isScalar() const { return info()->isScalar(); }
    int valueSize() const { return info()->size(); }

protected:
    const double* convertToAccessorUnit(const double* v) const { return _accessor->convertToAccessorUnit(v); }
    double convertToAccessorUnit(double v) const { return _accessor->convertToAccessorUnit(v); }
    void convertFromAccessorUnit(const double* v, double* out) const { _accessor->convertFromAccessorUnit(v, out); }
    void convertFromAccessorUnit(double v, double* out) const { _accessor->convertFromAccessorUnit(v, out); }

private:
    OvValueAccessor* _accessor;
};
