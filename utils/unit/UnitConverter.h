#pragma once
// Converts values between two convertible units. Converting needs no lock:
// one converter may be used from many threads at once.

#include "Unit.h"

union cv_converter;

class UnitConverter {
public:
    // An invalid converter (isValid false) when the units are not convertible;
    // it then returns values unchanged.
    UnitConverter(const Unit& from, const Unit& to);
    ~UnitConverter();
    UnitConverter(const UnitConverter&) = delete;
    UnitConverter& operator=(const UnitConverter&) = delete;

    bool isValid() const { return _converter != nullptr; }
    const Unit& fromUnit() const { return _from; }
    const Unit& toUnit() const { return _to; }

    double convert(double value) const;
    // Converts n values into out (which may be the input) and returns out.
    double* convertArray(const double* values, int n, double* out) const;

private:
    Unit _from;
    Unit _to;
    cv_converter* _converter = nullptr;
};
