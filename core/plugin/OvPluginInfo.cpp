#include "plugin/OvPluginInfo.h"

#include "log/OvLogCategory.h"
#include "utils/OvPath.h"

#include <luakit/LuaEnv.h>

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvPluginInfo", text);
}

bool isTable(const QVariant& value)
{
    return value.userType() == qMetaTypeId<LuaTable>();
}

// Entries 1..n of a table as texts, the stack as it was.
QStringList stringList(LuaEnv& env, const QVariant& value)
{
    LuaStackBalancer balancer(&env);
    LuaTable table = value.value<LuaTable>();
    return table.toStringList();
}

QString braced(const QString& text)
{
    return QLatin1Char('{') + text + QLatin1Char('}');
}

}  // namespace

OvPluginInfo::OvPluginInfo(const QString& name, const QStringList& categories, const QString& version,
                           const QList<QStringList>& typeLists, const QVariantMap& attributes,
                           const QString& resourceScript, const QString& checkAttributesFunction,
                           const QStringList& dependencies, const QString& pluginDataCheckFunction,
                           const QStringList& pluginDataAliases, const QString& path)
    : _path(path),
      _name(name),
      _version(version),
      _categories(categories),
      _typeLists(typeLists),
      _attributes(attributes),
      _resourceScript(resourceScript),
      _checkAttributesFunction(checkAttributesFunction),
      _dependencies(dependencies),
      _pluginDataCheckFunction(pluginDataCheckFunction),
      _pluginDataAliases(pluginDataAliases)
{
}

OvPluginInfo* OvPluginInfo::instance(const QString& infoFile, const QString& libraryPath, const OvLogCategory& logger)
{
    AutoLuaEnv env(255);
    QString error;
    if (!env.runScript(infoFile, QString(), error)) {
        OV_LOG(logger, ErrorLevel, error);
        return nullptr;
    }
    env.setTop(0);

    // Every read runs protected: a raising metamethod or __len of the file's
    // tables fails the read instead of aborting the process.
    OvPluginInfo* info = nullptr;
    QString failure;  // the message template of a rejected file
    const bool ran = env.protectedCall(
        [&] {
            const auto fail = [&failure](const char* text) { failure = tr(text); };
            const QString name = env.getGlobal("pluginName").toString();
            if (name.isEmpty())
                return fail(QT_TRANSLATE_NOOP("OvPluginInfo", "Undefined plugin name while reading [%1]."));

            const QVariant categoryValue = env.getGlobal("pluginCategory");
            const bool singleCategory = !isTable(categoryValue);
            QStringList categories;
            if (singleCategory) {
                const QString category = categoryValue.toString();
                if (category.isEmpty())
                    return fail(QT_TRANSLATE_NOOP("OvPluginInfo", "Undefined plugin category while reading [%1]."));
                categories << category;
            } else {
                categories = stringList(env, categoryValue);
                if (categories.isEmpty())
                    return fail(QT_TRANSLATE_NOOP("OvPluginInfo", "Invalid plugin category list while reading [%1]."));
                for (const QString& category : categories) {
                    if (category.isEmpty())
                        return fail(QT_TRANSLATE_NOOP("OvPluginInfo", "Invalid plugin category while reading [%1]."));
                }
            }

            const QString version = env.getGlobal("pluginVersion").toString();

            const QVariant typesValue = env.getGlobal("objectTypes");
            if (!isTable(typesValue))
                return fail(QT_TRANSLATE_NOOP("OvPluginInfo", "Undefined object types table while reading [%1]."));
            LuaTable types = typesValue.value<LuaTable>();
            QList<QStringList> typeLists;
            if (singleCategory) {
                typeLists << stringList(env, typesValue);
            } else {
                if (types.size() != categories.size())
                    return fail(QT_TRANSLATE_NOOP(
                        "OvPluginInfo",
                        "Object types table should have the same size as the category table while reading [%1]."));
                for (int i = 1; i <= categories.size(); ++i) {
                    const QVariant entry = types.getIndex(i);
                    if (!isTable(entry))
                        return fail(QT_TRANSLATE_NOOP("OvPluginInfo", "Invalid object types table while reading [%1]."));
                    typeLists << stringList(env, entry);
                }
            }
            for (const QStringList& list : typeLists) {
                if (list.isEmpty())
                    return fail(QT_TRANSLATE_NOOP(
                        "OvPluginInfo",
                        "Object types table must contain at least one entry for each category while reading [%1]."));
            }

            const auto optionalList = [&env](const char* key) {
                const QVariant value = env.getGlobal(key);
                return isTable(value) ? stringList(env, value) : QStringList();
            };
            QVariant attributes = env.getGlobal("pluginAttributes");
            QVariantMap attributeMap;
            if (isTable(attributes))
                attributeMap = LuaEnv::clearReferences(attributes, true, true, false).toMap();

            const QString resourceScript = env.getGlobal("pluginRsrc").toString();
            const QString checkFunction = env.getGlobal("checkAttributesFunction").toString();
            const QStringList dependencies = optionalList("pluginDependencies");
            const QString dataCheckFunction = env.getGlobal("checkPluginDataFunction").toString();
            const QStringList aliases = optionalList("pluginDataAliases");
            info = new OvPluginInfo(name, categories, version, typeLists, attributeMap, resourceScript, checkFunction,
                                    dependencies, dataCheckFunction, aliases, libraryPath);
        },
        error);
    if (!ran) {
        delete info;
        OV_LOG(logger, ErrorLevel, error);
        return nullptr;
    }
    if (!info) {
        OV_LOG(logger, ErrorLevel, failure.arg(OvPath::toNativeSeparators(infoFile)));
        return nullptr;
    }
    info->printParameters(logger);
    return info;
}

int OvPluginInfo::categoryIndex(const QString& category) const
{
    return _categories.indexOf(category);
}

QString OvPluginInfo::categoryStr() const
{
    return _categories.join(QStringLiteral(", "));
}

int OvPluginInfo::typeIndex(int categoryIndex, const QString& type) const
{
    return _typeLists[categoryIndex].indexOf(type);
}

QString OvPluginInfo::typeName(int categoryIndex, int typeIndex) const
{
    return _name + QLatin1Char('.') + _typeLists[categoryIndex][typeIndex];
}

QString OvPluginInfo::pluginLuaTableName() const
{
    return _name + QStringLiteral("Plugin");
}

void OvPluginInfo::splitTypeName(const QString& typeName, QString& plugin, QString& type)
{
    const int dot = typeName.indexOf(QLatin1Char('.'));
    plugin = dot < 0 ? typeName : typeName.left(dot);
    type = dot < 0 ? QString() : typeName.mid(dot + 1);
}

void OvPluginInfo::printParameters(const OvLogCategory& logger) const
{
    if (!logger.isEnabled(ExtInfoLevel))
        return;
    QStringList lists;
    for (const QStringList& types : _typeLists)
        lists << braced(types.join(QStringLiteral(", ")));
    const QString types = lists.size() == 1 ? lists.first() : braced(lists.join(QStringLiteral(", ")));
    logger.log(ExtInfoLevel, tr("Plugin name    : %1").arg(_name));
    logger.log(ExtInfoLevel, tr("Plugin category: %1").arg(categoryStr()));
    logger.log(ExtInfoLevel, tr("Plugin types   : %1").arg(types));
    if (!_dependencies.isEmpty())
        logger.log(ExtInfoLevel, tr("Plugin dependencies : {%1}").arg(_dependencies.join(QStringLiteral(", "))));
}
