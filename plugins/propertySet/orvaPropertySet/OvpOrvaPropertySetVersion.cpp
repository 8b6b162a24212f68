/*
 * Keeps both lists as function-local statics, so callers share one copy by reference.
 */
#include "OvpOrvaPropertySetVersion.h"

const QStringList& OvpOrvaPropertySetVersionInfo()
{
    // Entries are read by position; the source folder is at index 5.
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("3749"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("plugins/propertySet/orvaPropertySet")};
    return info;
}

const QStringList& OvpOrvaPropertySetRevisionDependencies()
{
    // A flat list: each library name is followed by its revision, so three pairs make six entries.
    static const QStringList dependencies{QStringLiteral("utils/luakit"), QStringLiteral("3871"),
                                          QStringLiteral("utils/unit"),   QStringLiteral("4019"),
                                          QStringLiteral("orvaCoreLib"),  QStringLiteral("4121")};
    return dependencies;
}
