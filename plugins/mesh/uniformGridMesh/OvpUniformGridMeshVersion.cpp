/*
 * Serves two constant string lists read by position: the source folder is entry 5 of the first,
 * and in the second a library name at an even index is followed by its revision.
 */
#include "OvpUniformGridMeshVersion.h"

const QStringList& OvpUniformGridMeshVersionInfo()
{
    // A function-local static, so the returned reference stays usable until program exit.
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("3658"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("plugins/mesh/uniformGridMesh")};
    return info;
}

const QStringList& OvpUniformGridMeshRevisionDependencies()
{
    static const QStringList dependencies{QStringLiteral("utils/luakit"),   QStringLiteral("3871"),
                                          QStringLiteral("utils/unit"),     QStringLiteral("4019"),
                                          QStringLiteral("orvaCoreLib"),    QStringLiteral("4121"),
                                          QStringLiteral("orvaLuaCoreLib"), QStringLiteral("4119")};
    return dependencies;
}
