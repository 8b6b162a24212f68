/*
 * Supplies the plugin's version data and the revisions it depends on as two fixed string lists,
 * built on first call and returned by reference for the life of the process.
 */
#include "plugin/OvpTmCoupledFemPhysicsVersion.h"

const QStringList& OvpTmCoupledFemPhysicsVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("3864"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("plugins/physics/tmCoupledFemPhysics")};
    return info;
}

const QStringList& OvpTmCoupledFemPhysicsRevisionDependencies()
{
    // A flat list of pairs, each name followed by its revision; add or remove both together.
    static const QStringList dependencies{
        QStringLiteral("utils/luakit"),           QStringLiteral("3871"), QStringLiteral("utils/unit"),
        QStringLiteral("4019"),                   QStringLiteral("orvaCoreLib"), QStringLiteral("4121"),
        QStringLiteral("plugins/process/femRun"), QStringLiteral("4063"),
        QStringLiteral("plugins/physics/solidFemPhysics"), QStringLiteral("4108")};
    return dependencies;
}
