/*
 * Supplies the plugin's version data as two flat string lists whose meaning lies in the position
 * of each entry.
 */
#include "OvpGeomRunVersion.h"

const QStringList& OvpGeomRunVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("4072"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("plugins/process/geomRun")};
    return info;
}

const QStringList& OvpGeomRunRevisionDependencies()
{
    // Names and revisions alternate: entry 2k is a library, entry 2k + 1 its revision, so entries
    // must be added or removed in pairs.
    static const QStringList dependencies{QStringLiteral("utils/luakit"),  QStringLiteral("3871"),
                                          QStringLiteral("utils/unit"),    QStringLiteral("4019"),
                                          QStringLiteral("orvaCoreLib"),   QStringLiteral("4121"),
                                          QStringLiteral("orvaLuaCoreLib"), QStringLiteral("4119")};
    return dependencies;
}
