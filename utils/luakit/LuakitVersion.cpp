#include "luakit/LuakitVersion.h"

const QStringList& LuakitVersionInfo()
{
    static const QStringList info = {"2.1.0", "Jun-10-2024", "3871", "Jun-10-2024 19:18:11", "4121",
                                     "utils/luakit"};
    return info;
}
