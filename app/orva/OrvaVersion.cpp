/*
 * Holds the version strings that versionLine and main read by position, so their order must stay.
 */
#include "OrvaVersion.h"

const QStringList& OrvaVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("4121"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("orva")};
    return info;
}
