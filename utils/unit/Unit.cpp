/*
 * Ties a unit's text to its parsed form and decides whether a conversion is needed, possible or
 * refused. The constructor has UnitManager parse the text, and copies share the result.
 * convertTo() goes through converter(), which in turn asks canConvertTo().
 */
#include "Unit.h"

#include "UnitConverter.h"
#include "UnitData.h"
#include "UnitManager.h"

Unit::Unit() = default;

Unit::Unit(const QString& name, bool)
    : _name(name)
{
    if (!name.trimmed().isEmpty())
        _data.reset(UnitManager::instance().parse(name));
}

bool Unit::isKnown() const
{
    return _data != nullptr;
}

int Unit::category() const
{
    return _data ? _data->category : 0;
}

bool Unit::canConvertTo(const Unit& other) const
{
    // Comparing names before the data lets an unknown unit still convert to itself.
    if (isEmpty() || other.isEmpty() || _name == other._name)
        return true;
    if (!_data || !other._data)
        return false;
    std::lock_guard<std::recursive_mutex> lock(UnitManager::instance()._mutex);
    return ut_are_convertible(_data->unit, other._data->unit) != 0;
}

double Unit::convertTo(double value, const Unit& to, bool* ok) const
{
    bool convertible = true;
    std::unique_ptr<UnitConverter> conv(converter(*this, to, &convertible));
    if (ok)
        *ok = convertible;
    return conv ? conv->convert(value) : value;
}

UnitConverter* Unit::converter(const Unit& from, const Unit& to, bool* ok)
{
    // Names are compared as text, so "degC" to "°C" still builds a converter.
    const bool needed = !from.isEmpty() && !to.isEmpty() && from._name != to._name;
    const bool convertible = !needed || from.canConvertTo(to);
    if (ok)
        *ok = convertible;
    return needed && convertible ? new UnitConverter(from, to) : nullptr;
}
