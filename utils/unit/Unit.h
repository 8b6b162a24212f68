#pragma once
// A physical unit, as a value. The empty unit means "no unit": it converts to
// and from anything without a converter.

#include <QMetaType>
#include <QString>
#include <memory>

class UnitConverter;
struct UnitData;

class Unit {
public:
    Unit();
    // The name is kept exactly as given (UTF-8 texts such as "°C", "m/s^2").
    // The flag is reserved; callers pass false.
    explicit Unit(const QString& name, bool reserved = false);

    const QString& name() const { return _name; }
    bool isEmpty() const { return _name.isEmpty(); }
    // The name parses as a unit of the database.
    bool isKnown() const;
    // The database category the unit belongs to, 0 when none.
    int category() const;

    bool canConvertTo(const Unit& other) const;
    // The value in unit `to`; ok false (and the value unchanged) when the
    // units cannot be converted.
    double convertTo(double value, const Unit& to, bool* ok = nullptr) const;

    // A new converter the caller owns, or null: null with ok true when no
    // conversion is needed (same unit, or either one empty), null with ok
    // false when the units are not convertible.
    static UnitConverter* converter(const Unit& from, const Unit& to, bool* ok);

    bool operator==(const Unit& other) const { return _name == other._name; }
    bool operator!=(const Unit& other) const { return _name != other._name; }

private:
    friend class UnitConverter;
    QString _name;
    std::shared_ptr<const UnitData> _data;  // null for the empty or an unknown unit
};

Q_DECLARE_METATYPE(Unit)
