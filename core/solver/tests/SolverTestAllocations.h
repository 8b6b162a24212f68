#ifndef SOLVERTESTALLOCATIONS_H
#define SOLVERTESTALLOCATIONS_H

#include <cstdint>

// The heap bytes of the process as the allocator hands them out: what is in
// use now and the most in use since the last resetPeak(). Counted where
// this test binary takes over malloc and its kin; under the sanitizers,
// which own the allocator, nothing is counted (available() is false).
namespace SolverTestAllocations {
bool available();
std::int64_t current();
std::int64_t peak();
void resetPeak();
}  // namespace SolverTestAllocations

#endif
