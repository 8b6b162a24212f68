#include "OvSimulationLoader.h"

#include "OvCommLibVersion.h"
#include "OvLibVersion.h"
#include "plugin/OvCoreLibVersion.h"
#include "plugin/OvPluginLoader.h"
#include "utils/OvPath.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuakitVersion.h"
#include "qtaux/QtauxVersion.h"
#include "unit/UnitLibVersion.h"

#include <QCoreApplication>

#include <lauxlib.h>

namespace {

const char* const dofileChunk = R"(
local savedDofile = dofile
dofile = function(file)
  return savedDofile(_OrvaTranslateDofilePath_(file))
end
)";

const char* const trackingDofileChunk = R"(
local savedDofile = dofile
dofile = function(file)
  local name = _OrvaTranslateDofilePath_(file)
  if OrvaCurrentFile == nil then
    return savedDofile(name)
  end
  local previous = OrvaCurrentFile
  OrvaCurrentFile = name
  OrvaLoadedFiles[#OrvaLoadedFiles + 1] = name
  local results = table.pack(savedDofile(name))
  OrvaCurrentFile = previous
  return table.unpack(results, 1, results.n)
end
)";

}  // namespace

OvSimulationLoader::OvSimulationLoader(OvPath* paths)
    : _logger(QStringLiteral("orva.simLoader")), _paths(paths), _pluginLoader(nullptr)
{
}

OvSimulationLoader::~OvSimulationLoader()
{
    delete _pluginLoader;
}

bool OvSimulationLoader::setupPluginLoader(const QString& pluginDir)
{
    QStringList directories;
    for (const QString& part : pluginDir.split(';', Qt::SkipEmptyParts))
        directories << _paths->translatePath(part);
    delete _pluginLoader;
    _pluginLoader = new OvPluginLoader(directories);

    // Dependencies first: each library is checked against those registered before it.
    const QStringList empty;
    const struct {
        const QStringList& info;
        const QStringList& dependencies;
    } libraries[] = {{LuakitVersionInfo(), empty},
                     {QtauxVersionInfo(), empty},
                     {UnitLibVersionInfo(), UnitLibRevisionDependencies()},
                     {OvCoreLibVersionInfo(), OvCoreLibRevisionDependencies()},
                     {OvCommLibVersionInfo(), OvCommLibRevisionDependencies()}};
    for (const auto& library : libraries) {
        QString error;
        if (!_pluginLoader->checkAndStoreLibVersion(library.info, library.dependencies, error)) {
            OV_LOG(_logger, FatalLevel,
                   QCoreApplication::translate("OvSimulationLoader",
                                               "Error validating dependencies between Orva basic libraries:\n%1")
                       .arg(error));
            return false;
        }
    }
    if (!_pluginLoader->loadPluginList()) {
        OV_LOG(_logger, FatalLevel,
               QCoreApplication::translate("OvSimulationLoader", "There are no plugins available. Bailing out."));
        return false;
    }
    return true;
}

void OvSimulationLoader::setupDofile(LuaEnv& env, bool tracking)
{
    env.replaceDofile(QString(), &OvSimulationLoader::scriptChunkName, this);
    // The file system first: model and configuration files name their own files.
    env.setRsrcPath({QString(), QStringLiteral(":/Orva/"), QStringLiteral(":/OrvaLuaCore/"), QStringLiteral(":/")});
    env.registerFunction("_OrvaTranslateDofilePath_", &OvSimulationLoader::translateDofilePath, this);
    QString error;
    const int top = env.top();
    const bool ok = env.runScriptStr(QString::fromUtf8(tracking ? trackingDofileChunk : dofileChunk), QString(),
                                     QStringLiteral("dofile"), error);
    env.setTop(top);
    if (!ok) {
        OV_LOG(_logger, ErrorLevel, QCoreApplication::translate("OvSimulationLoader", "Error replacing dofile"));
        OV_LOG(_logger, ErrorLevel, error);
    }
}

QString OvSimulationLoader::scriptChunkName(void* loader, QString chunkName)
{
    // System scripts are opened by their resource paths but named plainly in messages.
    for (const QLatin1String prefix : {QLatin1String(":/Orva/"), QLatin1String(":/OrvaLuaCore/")}) {
        if (chunkName.startsWith(prefix))
            return chunkName.mid(prefix.size());
    }
    const QString scripts = static_cast<OvSimulationLoader*>(loader)->_paths->scriptsPath();
    if (!scripts.isEmpty() && chunkName.startsWith(scripts))
        return QStringLiteral("scriptsLib") + chunkName.mid(scripts.size());
    return chunkName;
}

int OvSimulationLoader::translateDofilePath(lua_State* L)
{
    const auto* loader = static_cast<const OvSimulationLoader*>(lua_touserdata(L, lua_upvalueindex(1)));
    // UTF-8 both ways, so a name outside Latin-1 still names its own file.
    const QByteArray name =
        loader->_paths->translatePath(QString::fromUtf8(luaL_checkstring(L, 1))).toUtf8();
    lua_pushlstring(L, name.constData(), size_t(name.size()));
    return 1;
}
