#include "utils/OvVectorUtils.h"

#include <luakit/LuaTable.h>

#include <QStringList>

namespace {

QString join(const arma::Col<double>& vector, const QString& separator, int fieldWidth, char format,
             int precision)
{
    QStringList values;
    for (arma::uword i = 0; i < vector.n_elem; ++i)
        values << QStringLiteral("%1").arg(vector(i), fieldWidth, format, precision);
    return values.join(separator);
}

}  // namespace

namespace OvVectorUtils {

void fillFromLuaTable(arma::Col<double>& vector, LuaTable& table)
{
    const int n = table.size();
    vector.resize(n);
    for (int i = 1; i <= n; ++i)
        vector(i - 1) = table.getIndex(i).toDouble();  // 0 for an entry that is no number
}

bool fillFromLuaTable(arma::Col<double>& vector, LuaTable& table, int size)
{
    if (size >= 1 && size != table.size())
        return false;
    fillFromLuaTable(vector, table);
    return true;
}

void print(const arma::Col<double>& vector, const OvLogCategory& logger, OvLogLevel level, int fieldWidth,
           char format, int precision)
{
    if (logger.isEnabled(level))
        logger.log(level, join(vector, QStringLiteral(" "), fieldWidth, format, precision));
}

QString toString(const arma::Col<double>& vector, int fieldWidth, char format, int precision, bool noBrackets)
{
    const QString values = join(vector, QStringLiteral(", "), fieldWidth, format, precision);
    return noBrackets ? values : QLatin1Char('[') + values + QLatin1Char(']');
}

}  // namespace OvVectorUtils
