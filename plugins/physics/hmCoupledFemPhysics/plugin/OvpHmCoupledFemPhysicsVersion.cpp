/*
 * Hands out two fixed string lists about the plugin, its own version data and its dependencies, by
 * reference to storage built on first call.
 */
#include "plugin/OvpHmCoupledFemPhysicsVersion.h"

const QStringList& OvpHmCoupledFemPhysicsVersionInfo()
{
    // Entries carry no keys, so their order is the only thing that identifies them.
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("4040"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("plugins/physics/hmCoupledFemPhysics")};
    return info;
}

const QStringList& OvpHmCoupledFemPhysicsRevisionDependencies()
{
    // Flat pairs, name at even index and number after it: items 4 and 5 are orvaCoreLib and 4121.
    // Add or remove both together.
    static const QStringList dependencies{
        QStringLiteral("utils/luakit"),           QStringLiteral("3871"), QStringLiteral("utils/unit"),
        QStringLiteral("4019"),                   QStringLiteral("orvaCoreLib"), QStringLiteral("4121"),
        QStringLiteral("plugins/process/femRun"), QStringLiteral("4063"),
        QStringLiteral("plugins/physics/solidFemPhysics"), QStringLiteral("4108"),
        QStringLiteral("plugins/physics/flowFemPhysics"),  QStringLiteral("4031")};
    return dependencies;
}
