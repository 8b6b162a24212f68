#pragma once
// Private: the parsed form of a unit, shared by the copies of one Unit.

#include <udunits2.h>

struct UnitData {
    ut_unit* unit = nullptr;
    int category = 0;
    ~UnitData();
};
