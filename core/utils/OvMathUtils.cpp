/*
 * Turns a sign or a mask into a small integer; both bit_enum_find forms rest on the one counting
 * loop.
 */
#include "utils/OvMathUtils.h"

#include <cstdint>

namespace OvMathUtils {

int sign(double value)
{
    return value >= 0 ? 1 : -1;
}

char bit_enum_count(unsigned int mask, unsigned int flag)
{
    char count = 0;
    // Mask 13 with flag 8 counts bits 1 and 4, giving 2.
    for (std::uint32_t bit = 1; bit != 0 && bit < flag; bit <<= 1) {
        if (mask & bit)
            ++count;
    }
    return count;
}

char bit_enum_find(unsigned int mask, unsigned int flag)
{
    return bit_enum_count(mask, flag);
}

bool bit_enum_find(unsigned int mask, unsigned int flag, char& position)
{
    if (!(mask & flag))
        return false;
    position = bit_enum_count(mask, flag);
    return true;
}

}  // namespace OvMathUtils
