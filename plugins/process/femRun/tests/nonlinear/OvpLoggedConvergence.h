#pragma once
// What the log of a static step says, for the tests that compare a step
// with its log.

#include "OvLogCapture.h"

#include <QString>

// What the log of a static step says: the iteration its convergence line
// names and the ratio of the last group line before it (-1 without them).
struct LoggedConvergence
{
    int iteration = -1;
    double ratio = -1.0;
};
inline LoggedConvergence loggedConvergence(const OvLogCapture& log, int step)
{
    const QString head = QStringLiteral("Step %1 converged in iteration ").arg(step);
    LoggedConvergence c;
    double last = -1.0;
    for (const QString& text : log.texts()) {
        if (text.startsWith(QStringLiteral("group  : ")))
            last = text.section(QLatin1Char(':'), -1).trimmed().toDouble();
        if (text.startsWith(head)) {
            c.iteration = text.mid(head.size()).section(QLatin1Char(' '), 0, 0).toInt();
            c.ratio = last;
            return c;
        }
    }
    return c;
}
