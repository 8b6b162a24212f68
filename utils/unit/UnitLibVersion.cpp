/*
 * Hands out references to two constant lists, each built on first call and kept until the program
 * exits.
 */
#include "UnitLibVersion.h"

const QStringList& UnitLibVersionInfo()
{
    static const QStringList info{"2.1.0", "Jun-10-2024", "4019", "Jun-10-2024 19:18:11", "4121",
                                  "utils/unit"};
    return info;
}

const QStringList& UnitLibRevisionDependencies()
{
    static const QStringList dependencies;
    return dependencies;
}
