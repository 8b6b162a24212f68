#pragma once
// Functors for LuaTable::traverse that fill Qt containers. Each returns true
// (never stops a walk) and ignores entries whose key or value is null.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// map[key text] = value; a later entry with the same key text replaces an earlier one.
class LuaTraverseQVariantMap
{
public:
    explicit LuaTraverseQVariantMap(QMap<QString, QVariant>& map) : m_map(map) {}
    bool operator()(QVariant key, QVariant value);

private:
    QMap<QString, QVariant>& m_map;
};

// map[key text] = value as double, for values that convert to double.
class LuaTraverseDoubleMap
{
public:
    explicit LuaTraverseDoubleMap(QMap<QString, double>& map) : m_map(map) {}
    bool operator()(QVariant key, QVariant value);

private:
    QMap<QString, double>& m_map;
};

// map[key text] = value text; a later entry with the same key text replaces an earlier one.
class LuaTraverseQStringMap
{
public:
    explicit LuaTraverseQStringMap(QMap<QString, QString>& map) : m_map(map) {}
    bool operator()(QVariant key, QVariant value);

private:
    QMap<QString, QString>& m_map;
};

// Appends the text of every value that converts to text; keys are not used.
class LuaTraverseQStringList
{
public:
    explicit LuaTraverseQStringList(QStringList& list) : m_list(list) {}
    bool operator()(QVariant key, QVariant value);

private:
    QStringList& m_list;
};

// map[key text] = the texts of the values of a sub-table.
class LuaTraverseQStringListMap
{
public:
    explicit LuaTraverseQStringListMap(QMap<QString, QStringList>& map) : m_map(map) {}
    bool operator()(QVariant key, QVariant value);

private:
    QMap<QString, QStringList>& m_map;
};
