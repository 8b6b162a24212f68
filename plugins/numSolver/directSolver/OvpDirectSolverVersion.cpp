/*
 * Serves two fixed string lists about the plugin, each built once, on its function's first call,
 * and shared by reference.
 */
#include "OvpDirectSolverVersion.h"

const QStringList& OvpDirectSolverVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("3505"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("plugins/numSolver/directSolver")};
    return info;
}

const QStringList& OvpDirectSolverRevisionDependencies()
{
    // Names and numbers alternate in one flat list, so add or remove them in pairs.
    static const QStringList dependencies{QStringLiteral("utils/luakit"), QStringLiteral("3871"),
                                          QStringLiteral("orvaCoreLib"), QStringLiteral("4121")};
    return dependencies;
}
