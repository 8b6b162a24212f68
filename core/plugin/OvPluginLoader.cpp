#include "plugin/OvPluginLoader.h"

#include "log/OvLogIdenter.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginObject.h"
#include "plugin/OvPluginObjectFactory.h"
#include "utils/OvPath.h"

#include <luakit/LuaEnv.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <lauxlib.h>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvPluginLoader", text);
}

QString native(const QString& path)
{
    return OvPath::toNativeSeparators(path);
}

bool isTable(const QVariant& value)
{
    return value.userType() == qMetaTypeId<LuaTable>();
}

// Marks a name as in progress for the scope's lifetime.
class InProgress
{
public:
    InProgress(QSet<QString>& set, const QString& name) : _set(set), _name(name) { _set.insert(name); }
    ~InProgress() { _set.remove(_name); }

private:
    QSet<QString>& _set;
    QString _name;
};

}  // namespace

OvPluginLoader::OvPluginLoader(const QStringList& directories)
    : _directories(directories), _logger(QStringLiteral("orva.pluginLoader"))
{
}

OvPluginLoader::~OvPluginLoader()
{
    qDeleteAll(_plugins);
    for (int i = _loadOrder.size() - 1; i >= 0; --i) {
        _loadOrder[i]->unload();
        delete _loadOrder[i];
    }
}

bool OvPluginLoader::loadPluginList()
{
    for (const QString& directory : _directories) {
        OV_LOG(_logger, InfoLevel, tr("Looking for plugins in [%1]...").arg(native(directory)));
        OvLogIdenter indent;
        QDir dir(directory);
        if (!dir.exists()) {
            OV_LOG(_logger, WarningLevel, tr("Search directory was not found [%1]").arg(native(dir.absolutePath())));
            continue;
        }
        // "*.so" only: versioned names such as "x.so.1" do not match.
        const QFileInfoList libraries =
            dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& library : libraries) {
            const QString infoName = library.completeBaseName() + QStringLiteral(".lua");
            if (!dir.exists(infoName)) {
                OV_LOG(_logger, WarningLevel,
                       tr("Shared library [%1] does not have a matching [%2] information file.")
                           .arg(native(library.fileName()), native(infoName)));
                continue;
            }
            OV_LOG(_logger, ExtInfoLevel,
                   tr("Plugin found [%1].  Loading information data...").arg(library.fileName()));
            OvLogIdenter infoIndent;
            OvPluginInfo* info = OvPluginInfo::instance(dir.absoluteFilePath(infoName), library.absoluteFilePath(),
                                                        _logger);
            if (!info)
                continue;

            if (OvPluginInfo* old = _plugins.value(info->name())) {
                OV_LOG(_logger, WarningLevel, tr("Duplicate plugin name '%1' found.").arg(info->name()));
                OV_LOG(_logger, WarningLevel, tr("This plugin was already implemented by [%2].").arg(old->path()));
                OV_LOG(_logger, WarningLevel,
                       tr("The old plugin will be discarded and replaced by [%3].").arg(library.fileName()));
                // No alias may keep pointing at the discarded record.
                for (auto it = _pluginDataAliases.begin(); it != _pluginDataAliases.end();) {
                    if (it.value() == old)
                        it = _pluginDataAliases.erase(it);
                    else
                        ++it;
                }
                delete old;
            }
            _plugins.insert(info->name(), info);

            for (const QString& alias : info->pluginDataAliases()) {
                if (OvPluginInfo* owner = _pluginDataAliases.value(alias)) {
                    OV_LOG(_logger, WarningLevel, tr("Duplicate plugin data alias '%1' found.").arg(alias));
                    OV_LOG(_logger, WarningLevel, tr("This alias was already registered by [%2].").arg(owner->path()));
                    OV_LOG(_logger, WarningLevel,
                           tr("The old alias will be discarded and replaced by [%3].").arg(library.fileName()));
                }
                _pluginDataAliases.insert(alias, info);
            }
            OV_LOG(_logger, InfoLevel,
                   tr("%1 plugin '%2' succesfully registered").arg(info->categoryStr(), info->name()));
        }
    }
    return !_plugins.isEmpty();
}

bool OvPluginLoader::checkAndStoreLibVersion(const QStringList& versionInfo, const QStringList& revisionDependencies,
                                             QString& error)
{
    const QString name = versionInfo.value(5);
    const QString revision = versionInfo.value(2);
    if (_libraryRevisions.contains(name)) {
        error = tr("Library %1 had already registered its revision (%2 x %3).")
                    .arg(name, revision, _libraryRevisions.value(name));
        return false;
    }
    for (int i = 0; i < revisionDependencies.size(); i += 2) {
        const QString required = revisionDependencies[i];
        const QString requiredRevision = revisionDependencies.value(i + 1);
        const QString found = _libraryRevisions.value(required);
        if (found != requiredRevision) {
            error = tr("Dependency error while loading library '%1'. Required: '%2', revision '%3'. Found: '%4'")
                        .arg(name, required, requiredRevision, found);
            return false;
        }
    }
    _libraryRevisions.insert(name, revision);
    return true;
}

bool OvPluginLoader::hasCategory(const QString& category) const
{
    for (const OvPluginInfo* info : _plugins) {
        if (info->categoryIndex(category) >= 0)
            return true;
    }
    return false;
}

QList<OvPluginInfo*> OvPluginLoader::pluginListByCategory(const QString& category)
{
    QList<OvPluginInfo*> list;
    for (OvPluginInfo* info : qAsConst(_plugins)) {
        if (info->categoryIndex(category) >= 0)
            list << info;
    }
    return list;
}

bool OvPluginLoader::recursiveLoad(const QString& name, const OvPluginInfo* info, const QString& requester)
{
    if (_loadedLibraries.contains(name))
        return true;
    if (!info)
        info = pluginInfo(name);
    if (!info) {
        OV_LOG(_logger, ErrorLevel, tr("Error loading unknown plugin '%1'.").arg(name));
        return false;
    }
    if (_loading.contains(name)) {
        OV_LOG(_logger, ErrorLevel, tr("Circular plugin dependency found while loading plugin '%1'.").arg(name));
        return false;
    }
    InProgress inProgress(_loading, name);
    for (const QString& dependency : info->dependencies()) {
        if (!recursiveLoad(dependency, nullptr, QStringLiteral("Dependent")))
            return false;
    }

    auto* library = new QPluginLoader(info->path());
    QObject* root = library->instance();
    if (!root) {
        OV_LOG(_logger, ErrorLevel, tr("Error loading plugin [%1]: %2.").arg(info->path(), library->errorString()));
        delete library;
        return false;
    }
    auto* factory = qobject_cast<OvPluginObjectFactory*>(root);
    if (!factory) {
        OV_LOG(_logger, ErrorLevel, tr("Invalid object type returned by plugin '%1'.").arg(name));
        delete library;
        return false;
    }
    QString error;
    if (!checkAndStoreLibVersion(factory->versionInfo(), factory->revisionDependencies(), error)) {
        OV_LOG(_logger, ErrorLevel, tr("Invalid Orva / plugin environment to load plugin '%1':\n%2").arg(name, error));
        delete library;
        return false;
    }
    _loadedLibraries.insert(name, library);
    _loadOrder.append(library);
    if (!requester.isEmpty())
        OV_LOG(_logger, ExtInfoLevel, tr("%1 plugin '%2' was succesfully loaded.").arg(requester, name));
    else
        OV_LOG(_logger, ExtInfoLevel, tr("Plugin '%1' was succesfully loaded.").arg(name));
    return true;
}

OvPluginObjectFactory* OvPluginLoader::objectFactory(const QString& plugin, const QString& category,
                                                     const QString& type)
{
    const OvPluginInfo* info = pluginInfo(plugin);
    if (!info) {
        OV_LOG(_logger, ErrorLevel, tr("Error loading unknown plugin '%1'.").arg(plugin));
        return nullptr;
    }
    if (!category.isEmpty()) {
        const int index = info->categoryIndex(category);
        if (index < 0) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Category type mismatch while trying to load plugin '%1'.\nThe plugin does not implement the "
                      "requested category (%2).")
                       .arg(plugin, category));
            return nullptr;
        }
        if (!type.isEmpty() && info->typeIndex(index, type) < 0) {
            // The user mistyped a type name: the ones on offer tell the right one.
            QStringList types;
            for (const QString& t : info->typeList(index))
                types << QString("'%1'").arg(t);
            OV_LOG(_logger, ErrorLevel,
                   tr("Plugin '%1' has no type '%2' in category '%3'; its types: %4.")
                       .arg(plugin, type, category, types.join(", ")));
            return nullptr;
        }
    }
    if (!recursiveLoad(plugin, info, category))
        return nullptr;
    return qobject_cast<OvPluginObjectFactory*>(_loadedLibraries.value(plugin)->instance());
}

OvPluginObject* OvPluginLoader::instancePluginObject(const QString& id, const QString& typeName,
                                                     const QString& description, OvSimulationData* simulationData,
                                                     const QString& category)
{
    QString plugin, type;
    OvPluginInfo::splitTypeName(typeName, plugin, type);
    OvPluginObjectFactory* factory = objectFactory(plugin, category, type);
    if (!factory) {
        OV_LOG(_logger, FatalLevel,
               tr("Unable to create a %1 object of type %2 (missing plugin?). Bailing out.").arg(category, typeName));
        return nullptr;
    }
    QString completeName = typeName;
    const OvPluginInfo* info = pluginInfo(plugin);
    const int index = info->categoryIndex(category);
    if (type.isEmpty() && index >= 0) {
        const QStringList& types = info->typeList(index);
        if (types.size() != 1) {
            OV_LOG(_logger, FatalLevel,
                   tr("TypeName for %1 '%2' should be a complete name since plugin\n'%3' exports multiple object "
                      "types for this category.\nOptions are: {%4}. Bailing out.")
                       .arg(category, id, plugin, types.join(QStringLiteral(", "))));
            return nullptr;
        }
        type = types.first();
        completeName = info->typeName(index, 0);
    }
    OvPluginObject* object = factory->create(category, type, simulationData, id, description);
    if (!object) {
        OV_LOG(_logger, FatalLevel,
               tr("Unable to create a %1 object of type %2 (unknown type?). Bailing out.").arg(category, completeName));
    }
    return object;
}

OvPluginObject* OvPluginLoader::loadPluginObject(LuaTable& environment, LuaTable& table,
                                                 OvSimulationData* simulationData, const QString& category)
{
    LuaStackBalancer balancer(table.env());
    const QString id = table.getField("id").toString();
    const QString description = table.getField("description").toString();
    const QString typeName = table.getField("typeName").toString();
    OvPluginObject* object = instancePluginObject(id, typeName, description, simulationData, category);
    if (!object)
        return nullptr;
    QString plugin, type;
    OvPluginInfo::splitTypeName(typeName, plugin, type);
    const OvPluginInfo* info = pluginInfo(plugin);
    QString failure;
    if (!loadPluginRsrcs(environment, info))
        failure = tr("Error preparing environment for plugin '%1'. Bailing out.").arg(plugin);
    else if (!checkObjectAttributes(environment, info, table))
        failure = tr("Error checking data for %1 '%2'. Bailing out.").arg(category, id);
    else if (!object->loadPrivateData(table))
        failure = tr("Error loading data for %1 '%2'. Bailing out.").arg(category, id);
    if (failure.isEmpty())
        return object;
    OV_LOG(_logger, FatalLevel, failure);
    delete object;
    return nullptr;
}

bool OvPluginLoader::loadPluginObjectList(LuaTable& environment, OvSimulationData* simulationData,
                                          const QString& category, const QString& listName, bool required,
                                          OvPluginLoaderAdder* adder)
{
    LuaStackBalancer balancer(environment.env());
    const QVariant listValue = environment.getField(listName);
    if (!isTable(listValue)) {
        OV_LOG(_logger, FatalLevel,
               tr("Missing %1 list while loading the simulation definition. Bailing out.").arg(category));
        return false;
    }
    LuaTable list = listValue.value<LuaTable>();
    const int n = list.size();
    if (required && n == 0) {
        OV_LOG(_logger, FatalLevel,
               tr("Missing %1 information on the simulation definition. Bailing out.").arg(category));
        return false;
    }
    for (int i = 1; i <= n; ++i) {
        const QVariant entry = list.getIndex(i);
        if (!isTable(entry)) {
            OV_LOG(_logger, FatalLevel, tr("Invalid entry in %1. Bailing out.").arg(listName));
            return false;
        }
        LuaTable table = entry.value<LuaTable>();
        OvPluginObject* object = loadPluginObject(environment, table, simulationData, category);
        if (!object)
            return false;
        if (!adder->addObject(object)) {
            OV_LOG(_logger, FatalLevel,
                   tr("Error converting %1 object '%2' to the correct type. Bailing out.").arg(category, object->id()));
            delete object;
            return false;
        }
    }
    return true;
}

bool OvPluginLoader::loadPluginRsrcs(LuaTable& environment, const OvPluginInfo* info)
{
    QString resource = info->pluginLuaRsrc();
    if (resource.isEmpty())
        return true;
    if (resource.startsWith(QLatin1String(":/")))
        resource.remove(0, 2);
    const QString tableName = info->pluginLuaTableName();
    LuaEnv* lua = environment.env();
    LuaStackBalancer balancer(lua);
    const QVariant existing = environment.getField(tableName);
    if (isTable(existing))
        return true;
    if (existing.isValid()) {
        OV_LOG(_logger, ErrorLevel, tr("Can't create Plugin functions table '%1'. Variable already exists.").arg(tableName));
        return false;
    }
    if (_preparing.contains(info->name())) {
        OV_LOG(_logger, ErrorLevel,
               tr("Circular plugin dependency found while loading plugin '%1'.").arg(info->name()));
        return false;
    }
    InProgress inProgress(_preparing, info->name());
    for (const QString& dependency : info->dependencies()) {
        const OvPluginInfo* dependencyInfo = pluginInfo(dependency);
        if (!dependencyInfo) {
            OV_LOG(_logger, ErrorLevel, tr("Error loading unknown plugin '%1'.").arg(dependency));
            return false;
        }
        if (!loadPluginRsrcs(environment, dependencyInfo))
            return false;
    }

    // A table whose reads fall back to the globals receives every global the script defines.
    lua_State* L = lua->state();
    LuaTable functions(lua);
    lua_newtable(L);
    lua_pushglobaltable(L);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, functions.objectPos());
    functions.makeRef();
    environment.setField(tableName, functions.toVariant());

    QString error;
    lua->setLoadTableEnv(functions.ref());
    const bool ran = lua->runRsrcScript(resource, QString(), error);
    lua->setLoadTableEnv(LUA_NOREF);
    if (!ran) {
        OV_LOG(_logger, ErrorLevel, error);
        return false;
    }
    return true;
}

bool OvPluginLoader::callCheckFunction(LuaTable& environment, const OvPluginInfo* info, const QString& function,
                                       const LuaTable& table, const char* missingTableMessage)
{
    LuaStackBalancer balancer(environment.env());
    const QVariant functionsValue = environment.getField(info->pluginLuaTableName());
    if (!isTable(functionsValue)) {
        OV_LOG(_logger, ErrorLevel, tr(missingTableMessage).arg(info->pluginLuaTableName()));
        return false;
    }
    LuaTable functions = functionsValue.value<LuaTable>();
    QString error;
    if (!functions.callFunction(function.toUtf8().constData(), table.toVariant(), 0, error)) {
        OV_LOG(_logger, ErrorLevel, error);
        return false;
    }
    return true;
}

bool OvPluginLoader::checkObjectAttributes(LuaTable& environment, const OvPluginInfo* info, LuaTable& table)
{
    const QString function = info->checkAttributesFunction();
    if (function.isEmpty())
        return true;
    return callCheckFunction(environment, info, function, table,
                             QT_TRANSLATE_NOOP("OvPluginLoader", "Plugin functions table %1 not found."));
}

bool OvPluginLoader::checkPluginDataAttributes(LuaTable& environment, const QString& typeName, const LuaTable& data)
{
    const OvPluginInfo* info = _pluginDataAliases.value(typeName);
    if (!info) {
        OV_LOG(_logger, ErrorLevel, tr("Unknown plugin data type '%1'.").arg(typeName));
        return false;
    }
    const QString function = info->pluginDataCheckFunction();
    if (function.isEmpty())
        return true;
    if (!recursiveLoad(info->name(), info, QString()) || !loadPluginRsrcs(environment, info))
        return false;
    return callCheckFunction(
        environment, info, function, data,
        QT_TRANSLATE_NOOP("OvPluginLoader", "Plugin functions table %1 not found while checking plugin data."));
}

void OvPluginLoader::printLibVersionInfo(const OvLogCategory& logger, const QString& name,
                                         const QStringList& versionInfo)
{
    OV_LOG(logger, InfoLevel,
           tr("%1 - Version: %2 (%3).  Revision: %4-%5 (%6).")
               .arg(name.leftJustified(25), versionInfo.value(0).leftJustified(8), versionInfo.value(1),
                    versionInfo.value(2), versionInfo.value(4), versionInfo.value(3)));
}

void OvPluginLoader::printPluginVersionInfo(const OvLogCategory& logger, bool withDependencies)
{
    const QStringList names = _plugins.keys();
    for (const QString& name : names) {
        OvPluginObjectFactory* factory = objectFactory(name, QString(), QString());
        if (!factory)
            continue;
        printLibVersionInfo(logger, name, factory->versionInfo());
        if (!withDependencies)
            continue;
        const QStringList& dependencies = factory->revisionDependencies();
        QStringList pairs;
        for (int i = 0; i + 1 < dependencies.size(); i += 2)
            pairs << QStringLiteral("%1: %2").arg(dependencies[i], dependencies[i + 1]);
        OV_LOG(logger, InfoLevel, QStringLiteral("    %1").arg(pairs.join(QStringLiteral(", "))));
    }
}
