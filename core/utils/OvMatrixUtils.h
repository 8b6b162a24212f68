#pragma once
// Dense matrices from Lua tables and as text. A table is a flat list of
// numbers (taken in column-major order) or a list of rows; its first entry
// decides which.

#include "log/OvLogCategory.h"

#include <QString>

#include <armadillo>

class LuaTable;

namespace OvMatrixUtils {

// Never fails: a table that is not a matrix gives a 0 x 0 matrix.
void fillFromLuaTable(arma::Mat<double>& matrix, LuaTable& table);
// Strict: rows and columns fix the shape. For a flat list a count below 1 is
// not given; for a list of rows only -1 is.
bool fillFromLuaTable(arma::Mat<double>& matrix, LuaTable& table, int rows, int columns);
// Overwrites a matrix of the same shape; entries that are no numbers give 0.
bool updateFromLuaTable(arma::Mat<double>& matrix, LuaTable& table);

// Numbers are formatted as QString::arg(double, width, format, precision).
void print(const arma::Mat<double>& matrix, const OvLogCategory& logger, OvLogLevel level, int fieldWidth,
           char format, int precision);
// "[a, b], [c, d]"
QString toString(const arma::Mat<double>& matrix, int fieldWidth, char format, int precision);
// "a, c, b, d"
QString toColMajorString(const arma::Mat<double>& matrix, int fieldWidth, char format, int precision);

}  // namespace OvMatrixUtils
