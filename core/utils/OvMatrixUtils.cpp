/*
 * Converts between Lua tables and dense matrices, and formats matrices as text. All three readers
 * let shapeOf classify the table by its first entry and then copy entry by entry, but they differ
 * in what a bad entry does: it empties the matrix, makes the call fail, or becomes 0. The text
 * functions share number() for single values, and the row-wise ones build their lines with
 * joinRow.
 */
#include "utils/OvMatrixUtils.h"

#include <luakit/LuaTable.h>

#include <QStringList>

namespace {

enum class Shape { Flat, Nested, None };

bool toNumber(const QVariant& value, double& number)
{
    bool ok = false;
    number = value.toDouble(&ok);
    return ok;
}

bool toTable(const QVariant& value, LuaTable& table)
{
    if (value.userType() != qMetaTypeId<LuaTable>())
        return false;
    table = value.value<LuaTable>();
    return table.isValid();
}

// The first entry decides: a number makes a flat list, a table a list of
// rows whose first row gives the column count.
Shape shapeOf(LuaTable& table, int& columns)
{
    const QVariant first = table.getIndex(1);
    double number;
    // QVariant also converts numeric text, so a first entry "3" makes the table flat as well.
    if (toNumber(first, number)) {
        columns = 1;
        return Shape::Flat;
    }
    LuaTable row;
    if (toTable(first, row)) {
        // An empty first row is still Nested, with 0 columns.
        columns = row.size();
        return Shape::Nested;
    }
    return Shape::None;
}

QString number(double value, int fieldWidth, char format, int precision)
{
    return QStringLiteral("%1").arg(value, fieldWidth, format, precision);
}

QString joinRow(const arma::Mat<double>& matrix, arma::uword r, const QString& separator, int fieldWidth,
                char format, int precision)
{
    QStringList values;
    for (arma::uword c = 0; c < matrix.n_cols; ++c)
        values << number(matrix(r, c), fieldWidth, format, precision);
    return values.join(separator);
}

}  // namespace

namespace OvMatrixUtils {

void fillFromLuaTable(arma::Mat<double>& matrix, LuaTable& table)
{
    const int n = table.size();
    int columns = 0;
    // The size is tested first so that an empty table takes the same way out as one that is no
    // matrix.
    const Shape shape = n > 0 ? shapeOf(table, columns) : Shape::None;
    if (shape == Shape::None) {
        matrix.resize(0, 0);
        return;
    }
    matrix.resize(n, columns);
    for (int r = 1; r <= n; ++r) {
        const QVariant entry = table.getIndex(r);
        double value;
        if (shape == Shape::Flat) {
            // One entry that is no number discards the whole matrix, also what was already copied.
            if (!toNumber(entry, value)) {
                matrix.resize(0, 0);
                return;
            }
            matrix(r - 1) = value;
            continue;
        }
        LuaTable row;
        // An entry that is no table only blanks its own row, whereas a bad number inside a row
        // empties the matrix.
        if (!toTable(entry, row)) {
            matrix.row(r - 1).zeros();
            continue;
        }
        // The first row's length rules: further entries of a longer row are ignored.
        for (int c = 1; c <= columns; ++c) {
            if (!toNumber(row.getIndex(c), value)) {
                matrix.resize(0, 0);
                return;
            }
            matrix(r - 1, c - 1) = value;
        }
    }
}

bool fillFromLuaTable(arma::Mat<double>& matrix, LuaTable& table, int rows, int columns)
{
    const int n = table.size();
    if (n == 0)
        return false;
    int firstRowLength = 0;
    const Shape shape = shapeOf(table, firstRowLength);
    double value;
    if (shape == Shape::Flat) {
        // A missing count is derived from the other: 6 numbers with columns 2 give 3 rows, while 5
        // numbers are refused. With neither given the list becomes one column.
        if (rows < 1 && columns < 1) {
            rows = n;
            columns = 1;
        } else if (rows < 1) {
            // columns is at least 1 here, since the branch before took the case of both missing,
            // so the remainder never divides by zero.
            if (n % columns != 0)
                return false;
            rows = n / columns;
        } else if (columns < 1) {
            if (n % rows != 0)
                return false;
            columns = n / rows;
        } else if (n != rows * columns) {
            return false;
        }
        // From here on a false return leaves the matrix resized and perhaps partly overwritten, so
        // callers must not count on its old contents.
        matrix.resize(rows, columns);
        for (int k = 1; k <= rows * columns; ++k) {
            if (!toNumber(table.getIndex(k), value))
                return false;
            // A single index runs down the columns: 1, 2, 3, 4 read as 2 x 2 puts 1 and 2 in the
            // first column.
            matrix(k - 1) = value;
        }
        return true;
    }
    if (shape == Shape::None)
        return false;
    // n is above 0 here, so a rows of 0, which a flat list takes as open, is a mismatch for a list
    // of rows.
    if ((rows != -1 && rows != n) || (columns != -1 && columns != firstRowLength))
        return false;
    matrix.resize(n, firstRowLength);
    for (int r = 1; r <= n; ++r) {
        LuaTable row;
        if (!toTable(table.getIndex(r), row))
            return false;
        for (int c = 1; c <= firstRowLength; ++c) {
            if (!toNumber(row.getIndex(c), value))
                return false;
            matrix(r - 1, c - 1) = value;
        }
    }
    return true;
}

bool updateFromLuaTable(arma::Mat<double>& matrix, LuaTable& table)
{
    const int n = table.size();
    if (n == 0)
        return false;
    int firstRowLength = 0;
    const Shape shape = shapeOf(table, firstRowLength);
    // An entry that is no number is stored as 0: toDouble gives 0 then.
    if (shape == Shape::Flat) {
        // Only the element count has to agree: 6 numbers may update a 2 x 3 matrix as well as a 6
        // x 1 one.
        if (arma::uword(n) != matrix.n_elem)
            return false;
        for (int k = 1; k <= n; ++k)
            matrix(k - 1) = table.getIndex(k).toDouble();
        return true;
    }
    // Nothing has been written up to this point, so a refused table leaves the matrix unchanged.
    if (shape == Shape::None || arma::uword(n) != matrix.n_rows || arma::uword(firstRowLength) != matrix.n_cols)
        return false;
    for (int r = 1; r <= n; ++r) {
        LuaTable row;
        if (!toTable(table.getIndex(r), row)) {
            matrix.row(r - 1).zeros();
            continue;
        }
        for (int c = 1; c <= firstRowLength; ++c)
            matrix(r - 1, c - 1) = row.getIndex(c).toDouble();
    }
    return true;
}

void print(const arma::Mat<double>& matrix, const OvLogCategory& logger, OvLogLevel level, int fieldWidth,
           char format, int precision)
{
    // Tested first to spare the formatting of every element when the level is off.
    if (!logger.isEnabled(level))
        return;
    for (arma::uword r = 0; r < matrix.n_rows; ++r)
        logger.log(level, joinRow(matrix, r, QStringLiteral(" "), fieldWidth, format, precision));
}

QString toString(const arma::Mat<double>& matrix, int fieldWidth, char format, int precision)
{
    QStringList rows;
    for (arma::uword r = 0; r < matrix.n_rows; ++r)
        rows << QLatin1Char('[') + joinRow(matrix, r, QStringLiteral(", "), fieldWidth, format, precision) +
                    QLatin1Char(']');
    return rows.join(QStringLiteral(", "));
}

QString toColMajorString(const arma::Mat<double>& matrix, int fieldWidth, char format, int precision)
{
    // The single index follows the storage order, which is column by column.
    QStringList values;
    for (arma::uword k = 0; k < matrix.n_elem; ++k)
        values << number(matrix(k), fieldWidth, format, precision);
    return values.join(QStringLiteral(", "));
}

}  // namespace OvMatrixUtils
