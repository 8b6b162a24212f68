#pragma once
// The contents of a plugin's information file: the Lua file beside the
// plugin library, with the same base name, read long before the library is
// loaded. Information files run as Lua with every standard library: plugin
// folders must be trusted like programs.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class OvLogCategory;

class OvPluginInfo
{
public:
    // Reads infoFile (libraryPath is the plugin library it describes). Null,
    // with the reason logged on the logger's error level, for a file that
    // fails to run or lacks a required key. The caller owns the record.
    static OvPluginInfo* instance(const QString& infoFile, const QString& libraryPath, const OvLogCategory& logger);

    QString path() const { return _path; }
    QString name() const { return _name; }
    QString version() const { return _version; }
    const QStringList& categoryList() const { return _categories; }
    const QVariantMap& attributes() const { return _attributes; }
    QString pluginLuaRsrc() const { return _resourceScript; }
    QString checkAttributesFunction() const { return _checkAttributesFunction; }
    const QStringList& dependencies() const { return _dependencies; }
    QString pluginDataCheckFunction() const { return _pluginDataCheckFunction; }
    const QStringList& pluginDataAliases() const { return _pluginDataAliases; }

    // Exact, case-sensitive; -1 when absent.
    int categoryIndex(const QString& category) const;
    QString categoryStr() const;
    const QStringList& typeList(int categoryIndex) const { return _typeLists[categoryIndex]; }
    int typeIndex(int categoryIndex, const QString& type) const;
    // "plugin.type", the complete type name of model files.
    QString typeName(int categoryIndex, int typeIndex) const;
    // The global Lua table holding the plugin's functions: name + "Plugin".
    QString pluginLuaTableName() const;
    // Splits at the first dot; without one, the whole name is the plugin.
    static void splitTypeName(const QString& typeName, QString& plugin, QString& type);

    void printParameters(const OvLogCategory& logger) const;

private:
    OvPluginInfo(const QString& name, const QStringList& categories, const QString& version,
                 const QList<QStringList>& typeLists, const QVariantMap& attributes, const QString& resourceScript,
                 const QString& checkAttributesFunction, const QStringList& dependencies,
                 const QString& pluginDataCheckFunction, const QStringList& pluginDataAliases, const QString& path);

    QString _path;
    QString _name;
    QString _version;
    QStringList _categories;
    QList<QStringList> _typeLists;
    QVariantMap _attributes;
    QString _resourceScript;
    QString _checkAttributesFunction;
    QStringList _dependencies;
    QString _pluginDataCheckFunction;
    QStringList _pluginDataAliases;
};
