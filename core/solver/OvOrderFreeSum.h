#pragma once
// The sum of the repeated adds of one matrix entry in an order that depends
// on their values alone (their bit patterns, ascending): the order in which
// the workers added them changes with the thread count and from run to run.

#include <QtGlobal>

#include <algorithm>
#include <cstring>

//! Sorts [first, last) (not empty) and sums it.
inline double ovOrderFreeSum(double* first, double* last)
{
    auto bits = [](double v) {
        quint64 b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    if (last - first > 1)
        std::sort(first, last, [&](double a, double b) { return bits(a) < bits(b); });
    double sum = *first;
    for (const double* v = first + 1; v < last; ++v)
        sum += *v;
    return sum;
}
