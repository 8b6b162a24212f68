/*
 * Wraps one udunits converter, created under the UnitManager lock and freed with the object. If
 * none could be made, the pointer stays null and both convert methods pass values through.
 */
#include "UnitConverter.h"

#include "UnitData.h"
#include "UnitManager.h"

UnitConverter::UnitConverter(const Unit& from, const Unit& to)
    : _from(from), _to(to)
{
    if (from._data && to._data) {
        std::lock_guard<std::recursive_mutex> lock(UnitManager::instance()._mutex);
        _converter = ut_get_converter(from._data->unit, to._data->unit);
    }
}

UnitConverter::~UnitConverter()
{
    cv_free(_converter);
}

double UnitConverter::convert(double value) const
{
    return _converter ? cv_convert_double(_converter, value) : value;
}

double* UnitConverter::convertArray(const double* values, int n, double* out) const
{
    if (_converter)
        return cv_convert_doubles(_converter, values, size_t(n), out);
    // std::copy must not be given its own source start as destination, so in-place use skips it.
    if (out != values)
        std::copy(values, values + n, out);
    return out;
}
