#pragma once
// Readers of small pieces of the model language: data sources of results
// rules, value dimensions, defaults and number formats. A null pointer
// argument means the caller does not want (or does not allow) that part.

#include "interpolator/OvInterpolator.h"

#include <QString>
#include <QVariant>

namespace OvParseUtils {

// A text "name[dim](unit) as alias", or a table whose element 1 (or field
// src) is such a text, with the optional fields unit, dim, alias, history,
// interpType and interpParam. dim is 1-based in the text, 0-based here.
bool parseDataSrc(const QVariant& source, QString& id, QString* unit, int* dim, QString* alias, int* history,
                  bool acceptNo, OvInterpolatorType* interpType, QVariant* interpParam, QString& error);
bool parseDataSrcString(const QString& text, QString& id, QString* unit, int* dim, QString* alias);

// 0 for a null value, 1 for an integer, else the text "AxB" (or "AxBxC" when
// third is given) gives 2 (or 3).
int parseDimension(const QVariant& dimension, int* first, int* second, int* third);

// A non-empty text names a function; a table fills rows x columns values in
// column-major order; anything else sets every value to its number.
void parseDefault(const QVariant& value, int rows, int columns, QString& functionName, double* values);

// "[width][.precision][g|e|f|G|E]", the format character defaulting to 'f'.
bool parseFormat(const QString& format, int* width, char* formatChar, int* precision);

}  // namespace OvParseUtils
