/*
 * Gives version facts as text lists that callers read by position, so the order of entries
 * matters. Each list is built on the first call and shared afterwards.
 */
#include "OvCommLibVersion.h"

const QStringList& OvCommLibVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"),       QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("3736"),        QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),        QStringLiteral("orvaCommLib")};
    return info;
}

const QStringList& OvCommLibRevisionDependencies()
{
    static const QStringList dependencies{QStringLiteral("orvaCoreLib"), QStringLiteral("4121")};
    return dependencies;
}
