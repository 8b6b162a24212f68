/*
 * Parses a model file in a Lua state made for that one parse and stores the outcome in the
 * project. Path macros go in as a map that a Lua callback reads through a raw pointer, and the
 * results come out as a ModelParseResult whose model data setParseResult() takes over. The thread
 * running a parse keeps its cancel flag in a thread-local pointer, because a Lua hook has no
 * argument for it. A failed parse changes neither the model data nor the list of loaded files.
 */
#include "Project.h"

#include "ModelLoadDlg.h"
#include "ProjectModelData.h"
#include "QtOptionalMessageBox.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <QDir>
#include <QFileInfo>

#include <lauxlib.h>

namespace {

// In translation order: $APP is a prefix of $APPCONFIG.
const char* const macroNames[] = {"APPCONFIG", "APP",       "CURRENT",       "LOG",
                                  "SCRIPTS",   "BUILDMODE", "SIMULATIONDIR", "SIMULATIONNAME"};

// A file name without a directory gives ".", which is what QFileInfo reports as its path.
QString directoryOf(const QString& file)
{
    return file.isEmpty() ? QString() : QDir::fromNativeSeparators(QFileInfo(file).path());
}

// Lua function that returns its first argument with the $NAME macros replaced. A name missing from
// the map becomes UNKNOWN_MACRO, while one present with an empty value simply vanishes.
int translateDofilePath(lua_State* L)
{
    const auto* macros = static_cast<const MacroMap*>(lua_touserdata(L, lua_upvalueindex(1)));
    size_t length = 0;
    const char* arg = luaL_checklstring(L, 1, &length);
    QString path = QString::fromUtf8(arg, int(length));
    // With SCRIPTS set to "/opt/orva/scriptsLib", "$SCRIPTS/a.lua" becomes
    // "/opt/orva/scriptsLib/a.lua". Each pass works on the text left by the one before, so a value
    // that itself holds a later $NAME is expanded too.
    for (const char* name : macroNames)
        path.replace(QString("$") + name, macros->value(name, "UNKNOWN_MACRO"));
    const QByteArray utf8 = path.toUtf8();
    lua_pushlstring(L, utf8.constData(), size_t(utf8.size()));
    return 1;
}

// The flag of the parse running on this thread; read by the count hook.
thread_local const std::atomic<bool>* parseCancelFlag = nullptr;

// Runs after a set number of Lua instructions, so a long call into C code is not interrupted until
// it returns to Lua.
void cancelHook(lua_State* L, lua_Debug*)
{
    // Raised at every count until the parse ends, so no pcall of the model can hold it.
    if (parseCancelFlag && parseCancelFlag->load()) {
        // From now on at every instruction, also those between a model's pcall calls.
        lua_sethook(L, cancelHook, LUA_MASKCOUNT, 1);
        // Does not return, so the hook has to be set again before this call.
        luaL_error(L, "Model loading canceled by the user.");
    }
}

// Publishes the flag for one parse and withdraws it on every way out, so the hook never sees a
// pointer to a flag that is gone. It resets to null, not to an earlier value, so parses must not
// nest on one thread.
struct CancelFlagScope
{
    explicit CancelFlagScope(const std::atomic<bool>* flag) { parseCancelFlag = flag; }
    ~CancelFlagScope() { parseCancelFlag = nullptr; }
};

}  // namespace

// Defined here because the header only forward-declares ProjectModelData, and deleting it through
// unique_ptr needs the complete type.
ModelParseResult::ModelParseResult() = default;
ModelParseResult::~ModelParseResult() = default;

Project::Project(QString fileName) : _fileName(fileName), _loadedFiles{fileName}
{
    fillDefaultMacros(_macros);
}

Project::~Project()
{
    delete _modelData;
}

// Rebuilds the whole macro map, so values stored by setParseValues() are lost.
void Project::setLocalOrvaInfo(QString localOrvaPath, QString localOrvaConfigFile)
{
    _localOrvaPath = localOrvaPath;
    _localOrvaConfigFile = localOrvaConfigFile;
    fillDefaultMacros(_macros);
}

// Derives the macros from the executable, its configuration file and the model file.
// "/opt/orva/release/orva" gives APP "/opt/orva", BUILDMODE "release" and SCRIPTS
// "/opt/orva/scriptsLib"; in a directory of another name BUILDMODE stays empty.
void Project::fillDefaultMacros(MacroMap& macros) const
{
    macros.clear();
    QString app = directoryOf(_localOrvaPath);
    QString buildMode;
    if (app.endsWith("/debug")) {
        app.chop(6);
        buildMode = "debug";
    } else if (app.endsWith("/release")) {
        app.chop(8);
        buildMode = "release";
    }
    const QString current = QDir::fromNativeSeparators(QDir::currentPath());
    macros["APP"] = app;
    macros["APPCONFIG"] = directoryOf(_localOrvaConfigFile);
    macros["CURRENT"] = current;
    macros["BUILDMODE"] = buildMode;
    macros["LOG"] = current;
    macros["SCRIPTS"] = app + "/scriptsLib";
    macros["SIMULATIONDIR"] = directoryOf(_fileName);
    // Cuts at the first dot: "beam.v2.lua" gives "beam".
    macros["SIMULATIONNAME"] = QFileInfo(_fileName).fileName().section('.', 0, 0);
}

// Without a cancel flag no hook is set and the parse runs to its end. Use result only when this
// returns true: loadedFiles may already be filled when reading the model data fails.
bool Project::parse(const QString& fileName, const QString& userParams, const MacroMap& macros,
                    const std::atomic<bool>* cancel, ModelParseResult& result, QString& errorMessage)
{
    errorMessage.clear();
    AutoLuaEnv lua(255);
    CancelFlagScope cancelScope(cancel);
    if (cancel)
        lua_sethook(lua.state(), cancelHook, LUA_MASKCOUNT, 10000);
    QString err;
    // The text is pasted in as the right side of an assignment, so it must be a Lua expression:
    // "{n = 5}" runs as "userParams = {n = 5}".
    if (!userParams.isEmpty() &&
        !lua.runScriptStr(QString("userParams = %1").arg(userParams), QString(), "UserParams", err)) {
        errorMessage = tr("Error parsing the given user parameters.\nError: %1").arg(err);
        return false;
    }
    lua.setGlobal("OrvaCurrentFile", fileName);
    lua.replaceDofile(QString());
    lua.setRsrcPath({QString(), ":/Orva/", ":/"});
    lua_State* L = lua.state();
    // The closure reads the macros of this parse, never the project's.
    lua_pushlightuserdata(L, const_cast<MacroMap*>(&macros));
    // The pointer pushed above becomes upvalue 1. Lua does not own it, so macros must outlive the
    // use of this state.
    lua_pushcclosure(L, translateDofilePath, 1);
    lua_setglobal(L, "_translateDofilePath_");
    // The full resource name: a file of that name in the working directory never replaces the language.
    if (!lua.runRsrcScript(":/Orva/simulationLoader.lua", QString(), err)) {
        errorMessage =
            tr("Error preparing the Lua state to load the simulation file. The project could not be parsed.\n"
               "Error: %1")
                .arg(err);
        return false;
    }
    const QString loadError =
        tr("Error loading the simulation file. The project could not be parsed.\nError: %1");
    if (!lua.runScript(fileName, QString(), err)) {
        errorMessage = loadError.arg(err);
        return false;
    }
    // Declared outside the lambda because the model data is built from it after the protected
    // call.
    QVariantMap orva;
    // Read inside a protected call: slot references end with it, and a raising metamethod fails the load.
    auto readResults = [&] {
        const QVariant files = lua.getGlobal("OrvaLoadedFiles", LuaEnv::KeepReferencesOnStack);
        if (files.canConvert<LuaTable>())
            result.loadedFiles = files.value<LuaTable>().toStringList();
        QVariant data = lua.getGlobal("Orva", LuaEnv::KeepReferencesOnStack);
        LuaEnv::clearReferences(data, true, true, false);
        orva = data.toMap();
    };
    if (!lua.protectedCall(readResults, err)) {
        errorMessage = loadError.arg(err);
        return false;
    }
    result.modelData.reset(new ProjectModelData(orva));
    return true;
}

// Called before the parse, so the values stay in the project even if that parse fails.
void Project::setParseValues(QString userParams, const MacroMap& macros)
{
    _userParams = userParams;
    _macros = macros;
}

// Takes the model data out of result, which is left without any, and frees the previous data, so
// pointers obtained earlier from modelData() are no longer valid. Emits no signal.
void Project::setParseResult(ModelParseResult& result)
{
    _loadedFiles = QStringList{_fileName} + result.loadedFiles;
    delete _modelData;
    _modelData = result.modelData.release();
}

bool Project::parseModel(QString userParams, const MacroMap& macros, QString& errorMessage)
{
    setParseValues(userParams, macros);
    ModelParseResult result;
    if (!parse(_fileName, _userParams, _macros, nullptr, result, errorMessage))
        return false;
    setParseResult(result);
    return true;
}

void Project::clearModel()
{
    _loadedFiles = QStringList{_fileName};
    delete _modelData;
    _modelData = nullptr;
    // Emitted last, so slots already find modelData() null and only the model file in
    // loadedFiles().
    emit modelCleared();
}

void Project::loadModel()
{
    if (_localOrvaPath.isEmpty())
        QtOptionalMessageBox::warning(
            nullptr, "PROJECT_LOADMODEL_NO_ORVA", tr("Warning"),
            tr("There is no configured local Orva executable, and so, macro expansion values used when loading "
               "simulation files might not be available.\nPlease check that the needed macros are filled in the "
               "model loading dialog."),
            QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::NoButton);
    // The old model goes before the dialog opens; if the dialog is not accepted, it does not come
    // back.
    if (_modelData)
        clearModel();
    ModelLoadDlg dlg(this);
    if (dlg.exec() == QDialog::Accepted)
        emit modelLoaded();
}
