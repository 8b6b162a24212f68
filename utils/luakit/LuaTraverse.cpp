#include "luakit/LuaTraverse.h"

#include "luakit/LuaTable.h"

bool LuaTraverseQVariantMap::operator()(QVariant key, QVariant value)
{
    if (!key.isNull() && !value.isNull() && key.canConvert<QString>())
        m_map[key.toString()] = value;
    return true;
}

bool LuaTraverseDoubleMap::operator()(QVariant key, QVariant value)
{
    if (!key.isNull() && !value.isNull() && key.canConvert<QString>() && value.canConvert<double>())
        m_map[key.toString()] = value.toDouble();
    return true;
}

bool LuaTraverseQStringMap::operator()(QVariant key, QVariant value)
{
    if (!key.isNull() && !value.isNull() && key.canConvert<QString>() && value.canConvert<QString>())
        m_map[key.toString()] = value.toString();
    return true;
}

bool LuaTraverseQStringList::operator()(QVariant key, QVariant value)
{
    if (!key.isNull() && !value.isNull() && value.canConvert<QString>())
        m_list.append(value.toString());
    return true;
}

bool LuaTraverseQStringListMap::operator()(QVariant key, QVariant value)
{
    if (key.isNull() || value.isNull() || !key.canConvert<QString>() ||
        value.userType() != qMetaTypeId<LuaTable>())
        return true;
    QStringList texts;
    value.value<LuaTable>().traverse(LuaTraverseQStringList(texts));
    m_map[key.toString()] = texts;
    return true;
}
