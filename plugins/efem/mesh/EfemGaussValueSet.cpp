#include "mesh/EfemGaussValueSet.h"

#include "model/OvValueInfo.h"

#include <algorithm>
#include <cstring>

EfemGaussValueSet::EfemGaussValueSet(OvValueInfo* info, OvSimulationData* simData, OvElementMesh* mesh)
    : OvGaussValueSet(info, simData, mesh)
{
}

EfemGaussValueSet::~EfemGaussValueSet() { clearEnrichedValues(); }

void EfemGaussValueSet::fillDefault(double* out, int count) const
{
    const int n = info()->size();
    const double* def = info()->defValue();
    for (int p = 0; p < count; ++p)
        std::memcpy(out + size_t(p) * n, def, sizeof(double) * size_t(n));
}

void EfemGaussValueSet::insertPoints(int element, int first, int count)
{
    const size_t n = size_t(info()->size());
    ElementValues* e = _enrichedValues.value(element);
    if (!e) {
        e = new ElementValues;
        e->numPoints = e->capacity = count;
        e->stateValues.resize(size_t(std::max(numSets(), 1)));
        for (auto& a : e->stateValues) {
            a.resize(size_t(count) * n);
            fillDefault(a.data(), count);
        }
        _enrichedValues.insert(element, e);
        return;
    }
    if (e->capacity < e->numPoints + count) {
        // Grown geometrically: adding sub-elements one by one stays linear.
        e->capacity = std::max(e->numPoints + count, 2 * e->capacity);
        for (auto& a : e->stateValues)
            a.resize(size_t(e->capacity) * n);
    }
    for (auto& a : e->stateValues) {
        double* base = a.data();
        if (first < e->numPoints)
            std::memmove(base + size_t(first + count) * n, base + size_t(first) * n,
                         sizeof(double) * size_t(e->numPoints - first) * n);
        fillDefault(base + size_t(first) * n, count);
    }
    e->numPoints += count;
}

void EfemGaussValueSet::removePoints(int element, int first, int count)
{
    ElementValues* e = _enrichedValues.value(element);
    if (!e)
        return;
    const size_t n = size_t(info()->size());
    if (first + count < e->numPoints)
        for (auto& a : e->stateValues)
            std::memmove(a.data() + size_t(first) * n, a.data() + size_t(first + count) * n,
                         sizeof(double) * size_t(e->numPoints - first - count) * n);
    e->numPoints -= count;
}

void EfemGaussValueSet::removeElement(int element) { delete _enrichedValues.take(element); }

void EfemGaussValueSet::clearEnrichedValues()
{
    qDeleteAll(_enrichedValues);
    _enrichedValues.clear();
}

int EfemGaussValueSet::numPoints(int element) const
{
    const ElementValues* e = _enrichedValues.value(element);
    return e ? e->numPoints : 0;
}

double* EfemGaussValueSet::valuePtr(int element, int point, int stateSlot) const
{
    ElementValues* e = _enrichedValues.value(element);
    return e->stateValues[size_t(stateSlot)].data() + size_t(point) * size_t(info()->size());
}

void EfemGaussValueSet::clear()
{
    OvGaussValueSet::clear();
    clearEnrichedValues();
}

bool EfemGaussValueSet::saveState(SaveStateMode mode, const OvLogCategory& logger)
{
    const size_t n = size_t(info()->size());
    const int a = t(0);
    int b;
    if (info()->history() != 0) {
        // The ring slot that the core's save makes current.
        b = a == 0 ? numSets() - 1 : a - 1;
    } else {
        b = numSets();
        for (ElementValues* e : _enrichedValues)
            e->stateValues.emplace_back(size_t(e->capacity) * n);
    }
    for (ElementValues* e : _enrichedValues) {
        double* to = e->stateValues[size_t(b)].data();
        if (mode == Init)
            fillDefault(to, e->numPoints);
        else if (mode == Copy && a != b)
            std::memcpy(to, e->stateValues[size_t(a)].data(), sizeof(double) * size_t(e->numPoints) * n);
    }
    const bool ok = OvGaussValueSet::saveState(mode, logger);
    // A refused append leaves the core states as they were.
    if (!ok && info()->history() == 0)
        for (ElementValues* e : _enrichedValues)
            e->stateValues.pop_back();
    return ok;
}

quint64 EfemGaussValueSet::usedMemory() const
{
    quint64 bytes = OvGaussValueSet::usedMemory();
    for (const ElementValues* e : _enrichedValues)
        bytes += sizeof(ElementValues) + e->stateValues.size() * size_t(e->capacity) * sizeof(double) *
                                             size_t(info()->size());
    return bytes;
}
