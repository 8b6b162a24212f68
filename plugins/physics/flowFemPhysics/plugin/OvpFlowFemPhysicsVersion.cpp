/*
 * Supplies the plugin's version record and the revisions it depends on, as lists built on first
 * call and returned by reference. The dependency list is flat, each path followed by its revision,
 * so entries have to be added or removed in pairs.
 */
#include "plugin/OvpFlowFemPhysicsVersion.h"

const QStringList& OvpFlowFemPhysicsVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("4031"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("plugins/physics/flowFemPhysics")};
    return info;
}

const QStringList& OvpFlowFemPhysicsRevisionDependencies()
{
    static const QStringList dependencies{QStringLiteral("utils/luakit"), QStringLiteral("3871"),
                                          QStringLiteral("utils/unit"),   QStringLiteral("4019"),
                                          QStringLiteral("orvaCoreLib"),  QStringLiteral("4121"),
                                          QStringLiteral("plugins/process/femRun"), QStringLiteral("4063")};
    return dependencies;
}
