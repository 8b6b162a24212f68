#pragma once
// The catalogue of the plugins in the plugin folders, and the loading of a
// plugin (its dependencies first, with revision checks) on the first use of
// one of its types. The loader must outlive every object and function
// pointer taken from a plugin: destroying it unloads their code. Used from
// the main thread only.

#include "log/OvLogCategory.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class LuaTable;
class OvPluginInfo;
class OvPluginObject;
class OvPluginObjectFactory;
class OvSimulationData;
class QPluginLoader;

// Receives the objects of a model-file list.
class OvPluginLoaderAdder
{
public:
    // True when the receiver took the object (and its ownership); false when
    // it is not of the expected type.
    virtual bool addObject(OvPluginObject* object) = 0;

protected:
    ~OvPluginLoaderAdder() = default;  // never deleted through this interface
};

// Adds objects of type T through a member function of the owner.
template <class T, class Owner>
class OvPluginLoaderObjMemberAdder : public OvPluginLoaderAdder
{
public:
    typedef void (Owner::*Member)(T*);
    OvPluginLoaderObjMemberAdder(Owner* owner, Member member) : _owner(owner), _member(member) {}
    bool addObject(OvPluginObject* object) override
    {
        T* typed = dynamic_cast<T*>(object);
        if (!typed)
            return false;
        (_owner->*_member)(typed);
        return true;
    }

private:
    Owner* _owner;
    Member _member;
};

class OvPluginLoader
{
public:
    explicit OvPluginLoader(const QStringList& directories);
    // Deletes the records, then unloads the plugins in the reverse of their load order.
    ~OvPluginLoader();
    OvPluginLoader(const OvPluginLoader&) = delete;
    OvPluginLoader& operator=(const OvPluginLoader&) = delete;

    // Catalogues every "name.so" with a "name.lua" beside it; true when at
    // least one plugin was registered.
    bool loadPluginList();
    // Registers a library's own revision after checking that every library
    // it depends on was registered in the revision it requires.
    bool checkAndStoreLibVersion(const QStringList& versionInfo, const QStringList& revisionDependencies,
                                 QString& error);

    OvPluginInfo* pluginInfo(const QString& pluginName) const { return _plugins.value(pluginName); }
    const QMap<QString, OvPluginInfo*>& pluginMap() const { return _plugins; }
    const QMap<QString, OvPluginInfo*>& pluginDataAliasMap() const { return _pluginDataAliases; }
    const OvLogCategory& logger() const { return _logger; }

    bool hasCategory(const QString& category) const;
    QList<OvPluginInfo*> pluginListByCategory(const QString& category);

    // The plugin's factory, loading it and its dependencies on first use. An
    // empty category skips the category and type checks, an empty type the
    // type check.
    OvPluginObjectFactory* objectFactory(const QString& plugin, const QString& category, const QString& type);
    // typeName is "plugin.type", or "plugin" when it offers one type in the category.
    OvPluginObject* instancePluginObject(const QString& id, const QString& typeName, const QString& description,
                                         OvSimulationData* simulationData, const QString& category);
    // Creates, checks and initialises the object of one model-file table.
    OvPluginObject* loadPluginObject(LuaTable& environment, LuaTable& table, OvSimulationData* simulationData,
                                     const QString& category);
    // loadPluginObject for every entry of environment[listName]; false on the
    // first failure (objects added before it stay with the adder's owner).
    bool loadPluginObjectList(LuaTable& environment, OvSimulationData* simulationData, const QString& category,
                              const QString& listName, bool required, OvPluginLoaderAdder* adder);
    // Runs the check function of the plugin that serves the plugin-data type.
    bool checkPluginDataAttributes(LuaTable& environment, const QString& typeName, const LuaTable& data);

    // Runs the plugin's resource script (its dependencies' first) into the
    // functions table environment[name + "Plugin"], once.
    bool loadPluginRsrcs(LuaTable& environment, const OvPluginInfo* info);
    // Calls the plugin's attribute check function on an object table.
    bool checkObjectAttributes(LuaTable& environment, const OvPluginInfo* info, LuaTable& table);

    static void printLibVersionInfo(const OvLogCategory& logger, const QString& name, const QStringList& versionInfo);
    // Loads every catalogued plugin to print its versions.
    void printPluginVersionInfo(const OvLogCategory& logger, bool withDependencies);

private:
    bool recursiveLoad(const QString& name, const OvPluginInfo* info, const QString& requester);
    bool callCheckFunction(LuaTable& environment, const OvPluginInfo* info, const QString& function,
                           const LuaTable& table, const char* missingTableMessage);

    QStringList _directories;
    QMap<QString, OvPluginInfo*> _plugins;
    QMap<QString, QPluginLoader*> _loadedLibraries;
    QVector<QPluginLoader*> _loadOrder;
    QMap<QString, QString> _libraryRevisions;
    QMap<QString, OvPluginInfo*> _pluginDataAliases;
    OvLogCategory _logger;
    QSet<QString> _loading;    // plugins whose load is in progress (cycle guard)
    QSet<QString> _preparing;  // plugins whose functions table is being prepared
};
