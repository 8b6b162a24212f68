#pragma once
// Sign and component-mask helpers of the physics.

namespace OvMathUtils {

// 1 for value >= 0 (and -0), -1 otherwise, NaN included.
int sign(double value);

// Number of bits set in mask among the bit values 1, 2, 4, ... below flag:
// the position of flag among the set bits of mask.
char bit_enum_count(unsigned int mask, unsigned int flag);
char bit_enum_find(unsigned int mask, unsigned int flag);
// Whether mask has flag set; then position receives the count above.
bool bit_enum_find(unsigned int mask, unsigned int flag, char& position);

}  // namespace OvMathUtils
