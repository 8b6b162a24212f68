#pragma once
// The property rows of a creep or viscoelastic model, each with the unit
// the model declares (so that the unit layer binds it) and the size of a
// vector value "{a, b, ...}": shared by the creep tests and benchmarks.

#include <QByteArray>

#include <utility>
#include <vector>

namespace solidtest {

inline QByteArray creepUnitOf(const QByteArray& id, const QByteArray& material)
{
    // "MACreep" gives its own meanings to these names.
    if (material == "MACreep") {
        if (id == "E")
            return ", unit = 'kPa'";
        if (id == "C1")
            return ", unit = '1/kPa'";
        return id == "C2" || id == "A1" || id == "A2" || id == "B" ? ", unit = '1/(kPa*s)'" : "";
    }
    static const std::vector<std::pair<QByteArray, QByteArray>> units{
        {"E", "kPa"},     {"So", "kPa"},       {"T", "K"},    {"To", "K"},    {"Tref", "K"},
        {"A1", "1/s"},    {"A2", "1/s"},       {"B1", "1/s"}, {"B2", "1/s"},  {"DEDT", "1/s"},
        {"Q1", "J/mol"},  {"Q2", "J/mol"},     {"QT", "J/mol"}, {"R", "J/(mol*K)"}, {"Xc", "1/K"},
        {"STol", " "},    {"h", "m"},          {"B", "(kPa*s)"}, {"C1", "(kPa*s)"}, {"C2", "(kPa*s)"},
        {"F", "(kPa*s)"}, {"A", "kPa"},     {"E0", "kPa"},  {"Ei", "kPa"},  {"tau", "day"}};
    for (const auto& u : units)
        if (u.first == id)
            return ", unit = '" + u.second + "'";
    return "";
}

// The rows of the constants appended to a property list and a value list.
inline void appendCreepProperties(const QByteArray& material,
                                  const std::vector<std::pair<QByteArray, QByteArray>>& constants,
                                  QByteArray& properties, QByteArray& values)
{
    for (const auto& c : constants) {
        const QByteArray dim = c.second.startsWith('{') ? ", dim = " + QByteArray::number(c.second.count(',') + 1) : "";
        properties += "{ id = '" + c.first + "'" + creepUnitOf(c.first, material) + dim + " }, ";
        values += c.first + " = " + c.second + ", ";
    }
}

}  // namespace solidtest
