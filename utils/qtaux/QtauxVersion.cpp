#include "QtauxVersion.h"

const QStringList& QtauxVersionInfo()
{
    static const QStringList info{"2.1.0", "Jun-10-2024", "3995", "Jun-10-2024 19:18:11", "4121",
                                  "utils/qtaux"};
    return info;
}
