#pragma once
// Dense vectors from Lua lists and as text.

#include "log/OvLogCategory.h"

#include <QString>

#include <armadillo>

class LuaTable;

namespace OvVectorUtils {

// Entries 1..n; an entry that is no number gives 0.
void fillFromLuaTable(arma::Col<double>& vector, LuaTable& table);
// With size >= 1 the table must have exactly size entries, else false and
// the vector unchanged.
bool fillFromLuaTable(arma::Col<double>& vector, LuaTable& table, int size);

// Numbers are formatted as QString::arg(double, width, format, precision).
void print(const arma::Col<double>& vector, const OvLogCategory& logger, OvLogLevel level, int fieldWidth,
           char format, int precision);
// "[a, b]", or "a, b" without brackets.
QString toString(const arma::Col<double>& vector, int fieldWidth, char format, int precision,
                 bool noBrackets);

}  // namespace OvVectorUtils
