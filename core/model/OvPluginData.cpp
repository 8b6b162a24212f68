#include "model/OvPluginData.h"

#include "log/OvLogCategory.h"
#include "model/OvPerThreadLuaFunction.h"

#include "luakit/LuaFunction.h"

#include <QCoreApplication>

#include <cassert>

namespace {

bool holdsTable(const QVariant& v)
{
    return v.userType() == QMetaType::VoidStar;
}

OvPerThreadLuaFunction* tableOf(const QVariant& v)
{
    return holdsTable(v) ? static_cast<OvPerThreadLuaFunction*>(v.value<void*>()) : nullptr;
}

}  // namespace

OvPluginData::OvPluginData(const QVariantMap& data) : _data(data)
{
    for (auto it = _data.begin(); it != _data.end(); ++it) {
        if (it.value().userType() != qMetaTypeId<LuaFunction>())
            continue;
        auto* f = new LuaFunction(it.value().value<LuaFunction>());
        f->makeRef();
        auto* table = new OvPerThreadLuaFunction;
        table->set(0, f);
        it.value() = QVariant::fromValue(static_cast<void*>(table));
    }
}

OvPluginData::~OvPluginData()
{
    for (const QVariant& v : qAsConst(_data))
        delete tableOf(v);
}

LuaFunction* OvPluginData::luaFunction(const QString& key) const
{
    const OvPerThreadLuaFunction* table = tableOf(_data.value(key));
    return table ? table->current() : nullptr;
}

void OvPluginData::setLuaFunction(const QString& key, int thread, LuaFunction* f)
{
    OvPerThreadLuaFunction* table = tableOf(_data.value(key));
    assert(table && "setLuaFunction on a key without a function table");
    if (!table) {
        delete f;
        return;
    }
    table->set(thread, f);
}

void OvPluginData::printParameters(const OvLogCategory& logger) const
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("OvPluginData", text); };
    OV_LOG(logger, InfoLevel, tr("Object id          : %1").arg(id()));
    OV_LOG(logger, InfoLevel, tr("Object description : %1").arg(description()));
    OV_LOG(logger, InfoLevel, tr("Object type        : %1").arg(typeName()));
}
