/*
 * Holds version and dependency texts in lists that are built on the first call and then shared by
 * reference.
 */
#include "OvLibVersion.h"

const QStringList& OvLibVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("3997"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("orvaLib")};
    return info;
}

const QStringList& OvLibRevisionDependencies()
{
    // Flat list of pairs, path first and then its number, so entries have to be added two at a
    // time.
    static const QStringList dependencies{QStringLiteral("utils/luakit"), QStringLiteral("3871"),
                                          QStringLiteral("utils/qtaux"),  QStringLiteral("3995"),
                                          QStringLiteral("utils/unit"),   QStringLiteral("4019")};
    return dependencies;
}
