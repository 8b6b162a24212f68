/*
 * Keeps the plugin's version data in function-local statics, so the references returned stay valid
 * until the program ends.
 */
#include "plugin/OvpThCoupledFemPhysicsVersion.h"

const QStringList& OvpThCoupledFemPhysicsVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("3933"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("plugins/physics/thCoupledFemPhysics")};
    return info;
}

const QStringList& OvpThCoupledFemPhysicsRevisionDependencies()
{
    // A flat list read in twos: an even index holds a library, the next its revision, as in
    // "utils/luakit", "3871". Add or remove both together.
    static const QStringList dependencies{
        QStringLiteral("utils/luakit"),           QStringLiteral("3871"), QStringLiteral("utils/unit"),
        QStringLiteral("4019"),                   QStringLiteral("orvaCoreLib"), QStringLiteral("4121"),
        QStringLiteral("plugins/process/femRun"), QStringLiteral("4063"),
        QStringLiteral("plugins/physics/flowFemPhysics"), QStringLiteral("4031")};
    return dependencies;
}
