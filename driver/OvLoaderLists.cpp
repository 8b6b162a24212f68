/*
 * Fetches a section list from the Orva table, and then single entries from such a list. A value
 * that is no table is logged as fatal and gives false, and result is assigned only on success.
 */
#include "OvLoaderLists.h"

#include "log/OvLogCategory.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvSimulationLoader", text);
}

// A missing field fails this test too, since its variant does not hold a LuaTable.
bool isTable(const QVariant& value)
{
    return value.userType() == qMetaTypeId<LuaTable>();
}

}  // namespace

bool OvLoaderLists::list(const OvLogCategory& logger, LuaTable& orva, const char* name, LuaTable& result)
{
    const QVariant value = orva.getField(name);
    if (!isTable(value)) {
        OV_LOG(logger, FatalLevel,
               tr("Missing %1 list while loading the simulation definition. Bailing out.").arg(QLatin1String(name)));
        return false;
    }
    result = value.value<LuaTable>();
    return true;
}

bool OvLoaderLists::entry(const OvLogCategory& logger, LuaTable& list, const char* name, int i, LuaTable& result)
{
    const QVariant value = list.getIndex(i);
    if (!isTable(value)) {
        OV_LOG(logger, FatalLevel, tr("Invalid entry %1 in %2. Bailing out.").arg(i).arg(QLatin1String(name)));
        return false;
    }
    result = value.value<LuaTable>();
    return true;
}
