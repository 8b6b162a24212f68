/*
 * Fills the diffusion test physics from its Lua table: numbers and the switch are read directly,
 * the two node lists through nodeValues. Loading fails before any key is read if the model has no
 * state variable T, since its base dof is what bind needs at the end.
 */
#include "OvpDiffusionTestPhysics.h"

#include "luakit/LuaTable.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"

const OvLogCategory& diffusionTestLogger()
{
    static OvLogCategory logger(QStringLiteral("plugin.TestDiffusion"));
    return logger;
}

namespace {

QList<QPair<int, double>> nodeValues(LuaTable& table, const char* key)
{
    QList<QPair<int, double>> list;
    const QVariant v = table.getField(key);
    // A missing key or a value that is no table gives an empty list, not an error.
    if (v.userType() != qMetaTypeId<LuaTable>())
        return list;
    LuaTable t = v.value<LuaTable>();
    for (int i = 1; i <= t.size(); ++i) {
        LuaTable pair = t.getIndex(i).value<LuaTable>();
        // Node numbers change from 1-based to 0-based: {3, 1.5} becomes (2, 1.5).
        list.append({pair.getIndex(1).toInt() - 1, pair.getIndex(2).toDouble()});
    }
    return list;
}

}  // namespace

bool OvpDiffusionTestPhysics::checkAndLoadPrivateData(LuaTable& table)
{
    const OvStateVar* sv = simulationData()->modelData()->stateVars().value(QStringLiteral("T"));
    if (!sv)
        return false;
    _k = table.getField("k").toDouble();
    _s = table.getField("s").toDouble();
    bcSource = table.getField("bcSource").toDouble();
    contactStiffness = table.getField("contactStiffness").toDouble();
    loadSource = table.getField("loadSource").toDouble();
    parallel = table.getField("parallel").toBool();
    fixed = nodeValues(table, "fixed");
    forces = nodeValues(table, "fluxes");
    bind(sv->baseDof());
    return true;
}
