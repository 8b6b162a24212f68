#pragma once
// What the element benchmarks share: the elastic rock with its fracture law
// (property set "mat", values "rock") and the per-element time counter.

#include <benchmark/benchmark.h>

// The rock of the mechanics plates: E 1e5 kPa, nu 0.25, the fracture's
// SPMax, stiffness, Gf, gap and Mohr-Coulomb cut-off.
inline const char* const efemPlateRockPropertySet =
    "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
    "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' }, "
    "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' }, "
    "{ id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' }, "
    "{ id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }}, values = {{ id = 'rock', E = 1e5, "
    "nu = 0.25, h = 1, SPMax = 100, Kn = 1e6, Ks = 1e5, Gf = 0.1, Gap = 1e-3, Cf = 10, Phif = 0.5, Psif = 0, "
    "Tcut = 20 }} }\n";

// "us/element": the time of one of the elements calls of an iteration, a
// rate of elements per microsecond inverted.
inline void efemCountElementTime(benchmark::State& state, double elements)
{
    state.counters["us/element"] = benchmark::Counter(elements * double(state.iterations()) / 1e6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
