/*
 * Serves two fixed string lists from function-local statics, so the returned references stay valid
 * after the call.
 */
#include "OvcClientLibVersion.h"

const QStringList& OvcClientLibVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("3736"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("orvaClientLib")};
    return info;
}

const QStringList& OvcClientLibRevisionDependencies()
{
    // Read in steps of two: index 2 holds utils/guikit and index 3 its revision, 3700.
    static const QStringList dependencies{QStringLiteral("utils/luakit"), QStringLiteral("3871"),
                                          QStringLiteral("utils/guikit"), QStringLiteral("3700"),
                                          QStringLiteral("orvaCommLib"),  QStringLiteral("3736")};
    return dependencies;
}
