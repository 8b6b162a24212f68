/*
 * Holds the plugin's version data as two constant lists of texts, each built on its first call and
 * returned by reference from then on.
 */
#include "plugin/EfemVersion.h"

const QStringList& EfemVersionInfo()
{
    static const QStringList info{QStringLiteral("2.1.0"), QStringLiteral("Jun-10-2024"),
                                  QStringLiteral("4108"),  QStringLiteral("Jun-10-2024 19:18:11"),
                                  QStringLiteral("4121"),  QStringLiteral("plugins/efem")};
    return info;
}

const QStringList& EfemRevisionDependencies()
{
    // A flat list of pairs, a component followed by its revision: "utils/luakit" goes with "3871".
    // Entries are added two at a time, or the later pairs fall out of step.
    static const QStringList dependencies{
        QStringLiteral("utils/luakit"),           QStringLiteral("3871"),
        QStringLiteral("utils/unit"),             QStringLiteral("4019"),
        QStringLiteral("orvaCoreLib"),            QStringLiteral("4121"),
        QStringLiteral("orvaLuaCoreLib"),         QStringLiteral("4119"),
        QStringLiteral("plugins/mesh/orvaMesh"),  QStringLiteral("4119"),
        QStringLiteral("plugins/process/femRun"), QStringLiteral("4063"),
        QStringLiteral("plugins/physics/solidFemPhysics"), QStringLiteral("4108"),
        QStringLiteral("plugins/physics/flowFemPhysics"),  QStringLiteral("4031")};
    return dependencies;
}
