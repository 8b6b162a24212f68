#pragma once
// Counts calls of the global operator new, so benchmarks and tests can show
// that a hot path does not allocate. Linking this library replaces the
// global allocation functions of the whole program.

// Allocations made so far by every thread.
long OvAllocationCount();
