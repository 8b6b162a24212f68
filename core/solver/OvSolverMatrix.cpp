/*
 * Implements the symmetry check and the printout for any storage, reading entries through at().
 */
#include "solver/OvSolverMatrix.h"

#include <QString>
#include <algorithm>
#include <cmath>

// A pair passes when its difference is below the absolute tolerance or within the relative one of
// the larger magnitude: 100 and 100.5 pass at 0.01, since 0.5 <= 1.005.
bool OvSolverMatrix::isSymmetric(double relativeTolerance, double absoluteTolerance) const
{
    const int n = nlin();
    if (n != ncol())
        return false;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double a = at(j, i);
            const double b = at(i, j);
            const double d = std::fabs(b - a);
            // Written so that a NaN difference fails both tests.
            if (absoluteTolerance > d)
                continue;
            if (!(d <= relativeTolerance * std::max(std::fabs(a), std::fabs(b))))
                return false;
        }
    return true;
}

void OvSolverMatrix::print(const OvLogCategory& logger, OvLogLevel level, int fieldWidth, char format,
                           int precision) const
{
    if (!logger.isEnabled(level))
        return;
    const int rows = nlin();
    const int columns = ncol();
    for (int r = 0; r < rows; ++r) {
        QString line;
        for (int c = 0; c < columns; ++c)
            line += QStringLiteral("%1 ").arg(at(r, c), fieldWidth, format, precision, QLatin1Char(' '));
        // Each column adds a trailing blank; the last one goes.
        line.chop(1);
        logger.log(level, line);
    }
}
