/*
 * Lets a Lua script write result files through an OvFileIO. A data list goes straight to the file
 * object when the script names a mesh; otherwise it waits in the Lua user value until save or open
 * brings one. startSave serves both calls: it checks the arguments, turns waiting lists into
 * sources, then writes once or starts a series. While a series is open, _open blocks new data and
 * further saves, step takes times that do not decrease, and close or a failed step ends it.
 * Failures become Lua errors whose text LogCapture picks out of the log.
 */
#include "OvLuaFileIO.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QMap>
#include <QVariant>

#include <lauxlib.h>

#include <atomic>
#include <cmath>

#include "OvLuaCellGroupSet.h"
#include "OvLuaMesh.h"
#include "OvLuakit.h"
#include "io/OvFileIO.h"
#include "luakit/LuaTable.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvMesh.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "thread/OvThreadManager.h"
#include "utils/OvPath.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaFileIO", text);
}

// Indexed by the kind number and used as field names in the user value: setData writes under these
// keys and addPendingSources reads them back, so the order must match kinds 0, 1 and 2.
const char* const kindNames[] = {"node", "cell", "gauss"};

// The file object, its writer and the log capture below are not shared
// between threads.
void checkMainThread(lua_State* L)
{
    if (!OvThreadManager::inMainThread())
        OvLuakit::raise(L, tr("Result file objects can only be used from the main thread."));
}

// The last error and warning texts logged on this thread while it lives;
// every message still goes on to the handler installed before. The file
// object and its writer report their failures only through the log.
class LogCapture
{
public:
    // Captures can nest: the newest one on the thread receives the texts, and the one it replaced
    // is remembered for the destructor.
    LogCapture() : _outer(current)
    {
        current = this;
        // Only the outermost capture installs the handler. A nested install would get handler
        // itself back as the previous one, and forwarding a message would then recurse without
        // end.
        if (!_outer)
            previous.store(qInstallMessageHandler(&handler));
    }
    ~LogCapture()
    {
        current = _outer;
        if (!_outer)
            qInstallMessageHandler(previous.load());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString error, warning;

private:
    // Qt takes a plain function here, so the capture is found through the thread's current
    // pointer. A thread without a capture has null there, and its messages are only passed on.
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (current && context.category) {
            const QLatin1String category(context.category);
            // The suffix of the category name decides, not the Qt message type: a category ending
            // in ".error" or ".fatal" sets error, one ending in ".warning" sets warning. A later
            // message overwrites an earlier one.
            if (category.endsWith(QLatin1String(".error")) || category.endsWith(QLatin1String(".fatal")))
                current->error = text;
            else if (category.endsWith(QLatin1String(".warning")))
                current->warning = text;
        }
        if (QtMessageHandler next = previous.load())
            next(type, context, text);
    }

    LogCapture* _outer;
    static thread_local LogCapture* current;
    // Atomic because the handler can run on any thread that logs while the main thread installs or
    // removes it.
    static std::atomic<QtMessageHandler> previous;
};

thread_local LogCapture* LogCapture::current = nullptr;
std::atomic<QtMessageHandler> LogCapture::previous{nullptr};

// ---- the option table, checked and converted once to the option map

enum OptionType { Bool, Text, Int, Number, TextList, BoolOrTextList, Map, Any };

// The accepted names for the options table of save and open, with the type each value must have. A
// name that is not listed here makes readOptions raise, so a new option has to be added here
// first.
const QMap<QString, OptionType>& saveOptionTypes()
{
    static const QMap<QString, OptionType> types = {
        {"ghostMode", Text},        {"activeNodesOnly", Bool},  {"activeOnly", Bool},
        {"onInvalidCells", Text},   {"forDumping", Bool},       {"forRestore", Bool},
        {"state", Int},             {"allStates", Bool},        {"gaussMode", Text},
        {"gaussInterp", Map},       {"coordAttribute", Text},   {"scaleFactorX", Number},
        {"scaleFactorY", Number},   {"scaleFactorZ", Number},   {"offsetX", Number},
        {"offsetY", Number},        {"offsetZ", Number},        {"discontinuitySet", TextList},
        {"discontinuityMode", Text}, {"saveNodeId", Bool},      {"saveNodeBcTags", BoolOrTextList},
        {"saveCellId", Bool},       {"saveCellType", Bool},     {"saveCellActive", Bool},
        {"saveCellMaterial", TextList}, {"materialPropertySet", TextList}, {"saveGaussId", Bool},
        // the XDMF writer's own
        {"singlePrecision", Bool},  {"splitDataFile", Int},     {"savePartialXdmf", Int}};
    return types;
}

// The names accepted inside the nested gaussInterp table. None of them is a Map, so the recursion
// between optionValue and readOptions ends after one level.
const QMap<QString, OptionType>& gaussInterpTypes()
{
    static const QMap<QString, OptionType> types = {
        {"mode", Text},       {"interpType", Text}, {"interpParam", Any},  {"averageMode", Text},
        {"closestMode", Bool}, {"searchMode", Text}, {"searchDomain", Number}, {"index", Text},
        {"solver", Text}};
    return types;
}

const char* typeText(OptionType type)
{
    switch (type) {
    case Bool: return "a boolean";
    case Text: return "a text";
    case Int: return "a whole number";
    case Number: return "a number";
    case TextList: return "a list of texts";
    case BoolOrTextList: return "a boolean or a list of texts";
    case Map: return "a table";
    case Any: return "a number, a text, a boolean or a list of numbers";
    }
    return "";
}

// Declared ahead because optionValue and readOptions call each other for the nested table.
QMap<QString, QVariant> readOptions(lua_State* L, int index, const QMap<QString, OptionType>& types,
                                    const QString& prefix);

// The value at the top of the stack as the option's variant; an invalid
// variant when it has the wrong type.
QVariant optionValue(lua_State* L, OptionType type, const QString& name)
{
    // The raw type is compared in each case, so Lua's own conversions do not apply: the number 5
    // is no text and the text "5" is no number.
    const int t = lua_type(L, -1);
    switch (type) {
    case Bool:
        return t == LUA_TBOOLEAN ? QVariant(bool(lua_toboolean(L, -1))) : QVariant();
    case Text:
        return t == LUA_TSTRING ? QVariant(OvLuakit::toText(L, -1)) : QVariant();
    case Int: {
        if (t != LUA_TNUMBER)
            return QVariant();
        const double v = lua_tonumber(L, -1);
        // "state" below -1 would ask the accessors for a negative state.
        const double low = name == "state" ? -1.0 : 0.0;
        // 3.0 gives 3, while 2.5 fails because trunc makes it 2. NaN fails since it never equals
        // itself, and infinity fails at the upper bound, 2^31, the first value an int can not
        // hold. -1 passes for "state" only.
        return std::trunc(v) == v && v >= low && v < 2147483648.0 ? QVariant(int(v)) : QVariant();
    }
    case Number:
        return t == LUA_TNUMBER && std::isfinite(lua_tonumber(L, -1)) ? QVariant(lua_tonumber(L, -1)) : QVariant();
    case BoolOrTextList:
        if (t == LUA_TBOOLEAN)
            return QVariant(bool(lua_toboolean(L, -1)));
        [[fallthrough]];
    case TextList: {
        // A single text stands for a list of one: "a" becomes {"a"}.
        if (t == LUA_TSTRING)
            return QVariant(QStringList{OvLuakit::toText(L, -1)});
        if (t != LUA_TTABLE)
            return QVariant();
        QStringList list;
        // The raw length ignores metamethods. An empty table gives an empty list, which is still a
        // valid variant and so is accepted.
        const int n = int(lua_rawlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            const int e = lua_type(L, -1);
            const QString s = OvLuakit::toText(L, -1);
            lua_pop(L, 1);
            // Checked after the pop, so that the early return leaves the stack as it was found.
            if (e != LUA_TSTRING)
                return QVariant();
            list << s;
        }
        return list;
    }
    case Map:
        // The nested call needs an absolute index, because it pushes keys and values on top of the
        // table. The prefix makes its errors name the full path, such as 'gaussInterp.mode'.
        return t == LUA_TTABLE ? QVariant(readOptions(L, lua_gettop(L), gaussInterpTypes(), name + '.'))
                               : QVariant();
    case Any:
        if (t == LUA_TNUMBER)
            return lua_tonumber(L, -1);
        if (t == LUA_TSTRING)
            return OvLuakit::toText(L, -1);
        if (t == LUA_TBOOLEAN)
            return bool(lua_toboolean(L, -1));
        if (t == LUA_TTABLE) {
            QVariantList list;
            const int n = int(lua_rawlen(L, -1));
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, -1, i);
                const int e = lua_type(L, -1);
                const double v = lua_tonumber(L, -1);
                lua_pop(L, 1);
                // lua_tonumber answers 0 for something that is no number, so the type decides
                // whether v counts. One wrong element rejects the whole list.
                if (e != LUA_TNUMBER)
                    return QVariant();
                list << v;
            }
            return list;
        }
        return QVariant();
    }
    return QVariant();
}

// Walks the table at index, which must be absolute since lua_next keeps pushing above it. The
// first unknown name or wrong value raises, so a returned map holds checked entries only.
QMap<QString, QVariant> readOptions(lua_State* L, int index, const QMap<QString, OptionType>& types,
                                    const QString& prefix)
{
    QMap<QString, QVariant> map;
    luaL_checkstack(L, 4, nullptr);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // The key's type is tested before it is read as text: converting a number key to a string
        // in place would confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING)
            OvLuakit::raise(L, tr("Result file options are named by texts: %1 key found.")
                                   .arg(QLatin1String(luaL_typename(L, -2))));
        const QString key = OvLuakit::toText(L, -2);
        const auto it = types.constFind(key);
        if (it == types.constEnd())
            OvLuakit::raise(L, tr("Unknown result file option '%1'.").arg(prefix + key));
        const QVariant value = optionValue(L, it.value(), prefix + key);
        // An invalid variant is optionValue's only sign of a wrong type; false, 0 and empty lists
        // are valid variants and pass.
        if (!value.isValid())
            OvLuakit::raise(L, tr("Invalid result file option '%1': %2 expected.")
                                   .arg(prefix + key, QLatin1String(typeText(it.value()))));
        map.insert(key, value);
        // Removes the value but leaves the key, from which lua_next goes on.
        lua_pop(L, 1);
    }
    return map;
}
}  // namespace

const OvLuaMethodEntry<OvLuaFileIO> OvLuaFileIO::methods[] = {
    {"setNodeData", &OvLuaFileIO::setNodeData}, {"setCellData", &OvLuaFileIO::setCellData},
    {"setGaussData", &OvLuaFileIO::setGaussData}, {"save", &OvLuaFileIO::save},
    {"open", &OvLuaFileIO::open}, {"step", &OvLuaFileIO::step},
    {"close", &OvLuaFileIO::close}, {nullptr, nullptr}};

// With a null simulation the object can be built, but checkMesh then rejects every mesh, so
// nothing can be saved.
OvLuaFileIO::OvLuaFileIO(OvFileIO* io, OvSimulationData* simulation, const OvLogCategory& logger)
    : OvLuaObject(logger), _io(io), _simulation(simulation)
{
}

OvLuaFileIO::~OvLuaFileIO()
{
    // An open series is completed: what it wrote is kept.
    _io.reset();
    // Comes after the file object is gone, because an open file still points at the mesh and group
    // set that these wrappers keep.
    endSeries();
}

void* OvLuaFileIO::getClassMetatableID() const
{
    // Only the address matters: it is unique to this class and the same for all its objects.
    static int classID;
    return &classID;
}

const char* OvLuaFileIO::typeName() const
{
    return "fileIO";
}

QString OvLuaFileIO::toString() const
{
    return _open ? QString("fileIO '%1'").arg(_openFile) : QString("fileIO");
}

void OvLuaFileIO::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

// Gives back each reference startSave took for the series. Without an open series _held is empty
// and only the flags are reset. _lastTime stays as it is, since the next open resets it.
void OvLuaFileIO::endSeries()
{
    _open = false;
    _openFile.clear();
    for (OvLuaObject* wrapper : _held)
        wrapper->release();
    _held.clear();
}

void OvLuaFileIO::raiseFailure(lua_State* L, const QString& logged, const char* method)
{
    OvLuakit::raise(L, logged.isEmpty() ? tr("Error in call to %1(): the result file was not saved.")
                                              .arg(QLatin1String(method))
                                        : logged);
}

OvMesh* OvLuaFileIO::checkMesh(lua_State* L, int index, const char* method) const
{
    auto* wrapper = toObject<OvLuaMesh>(L, index);
    if (!wrapper || !wrapper->mesh())
        OvLuakit::raise(L, tr("Missing mesh object in call to %1().").arg(QLatin1String(method)));
    OvMesh* mesh = wrapper->mesh();
    // A mesh of another simulation is not one the model keeps alive.
    const OvModelData* model = _simulation ? _simulation->modelData() : nullptr;
    // Compares pointers, not just ids: another simulation may have a mesh with the same id, and
    // the lookup would then return a different object.
    if (!model || model->meshes().value(mesh->id()) != mesh)
        OvLuakit::raise(L, tr("Mesh '%1' is not a mesh of this simulation.").arg(mesh->id()));
    return mesh;
}

// Requires the object itself at stack index 1, because the failure path clears its user value. The
// inner scope ends the Lua helpers before anything raises.
void OvLuaFileIO::addSources(lua_State* L, int kind, int listIndex, OvMesh* mesh, bool split)
{
    LogCapture capture;
    bool ok;
    {
        LuaEnv env(L);
        LuaStackBalancer balancer(&env);
        LuaTable list(&env, listIndex);
        ok = kind == 0 ? _io->setNodeData(&list, mesh, split)
             : kind == 1 ? _io->setCellData(&list, mesh, split)
                         : _io->setGaussData(&list, mesh, split);
    }
    // A definition the file object leaves out (no such value, a type the
    // file can not store) is only a warning there: here it is an error.
    if (ok && capture.warning.isEmpty()) {
        _dataMesh = mesh;
        return;
    }
    // The text is copied before dropSources, which may call closeFile while the capture still
    // lives; a message logged there would otherwise replace the real reason.
    const QString text = ok ? capture.warning : capture.error;
    dropSources(L);
    raiseFailure(L, text, kind == 0 ? "setNodeData" : kind == 1 ? "setCellData" : "setGaussData");
}

// Takes the list at 2, an optional mesh at 3 and the split flag at 4. With a mesh the sources are
// made at once and problems show here; without one they show only at the save.
int OvLuaFileIO::setData(lua_State* L, int kind)
{
    const char* method = kind == 0 ? "setNodeData" : kind == 1 ? "setCellData" : "setGaussData";
    checkMainThread(L);
    if (_open)
        OvLuakit::raise(L, tr("The data of result file '%1' can not change while it is open.").arg(_openFile));
    luaL_checktype(L, 2, LUA_TTABLE);
    // A missing fourth argument reads as false.
    const bool split = lua_toboolean(L, 4);
    if (!lua_isnoneornil(L, 3)) {
        OvMesh* mesh = checkMesh(L, 3, method);
        if (_dataMesh && _dataMesh != mesh) {
            // The id is read first, because dropSources sets _dataMesh to null.
            const QString other = _dataMesh->id();
            dropSources(L);
            OvLuakit::raise(L, tr("The data of one result file come from one mesh: '%1' and '%2' given.")
                                   .arg(other, mesh->id()));
        }
        addSources(L, kind, 2, mesh, split);
        lua_pushboolean(L, 1);
        return 1;
    }
    // Kept until the mesh of the save is known: user value {list, split} per kind.
    lua_getuservalue(L, 1);
    // The first waiting list finds no table yet. The new one is pushed twice since
    // lua_setuservalue pops its copy, and the other is still needed below.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setuservalue(L, 1);
    }
    // setCellData(list, nil, true) stores cell = {list, true}. A second call for the same kind
    // replaces the first. The table is held by reference, so changes the script makes to it before
    // the save are seen.
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, 1);
    lua_pushboolean(L, split);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, kindNames[kind]);
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
    return 1;
}

int OvLuaFileIO::setNodeData(lua_State* L)
{
    return setData(L, 0);
}

int OvLuaFileIO::setCellData(lua_State* L)
{
    return setData(L, 1);
}

int OvLuaFileIO::setGaussData(lua_State* L)
{
    return setData(L, 2);
}

// Handles node, cell and Gauss lists in that order and leaves the stack as it found it. The user
// value is not cleared here; startSave does that afterwards.
void OvLuaFileIO::addPendingSources(lua_State* L, OvMesh* mesh)
{
    lua_getuservalue(L, 1);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int pending = lua_gettop(L);
    for (int kind = 0; kind < 3; ++kind) {
        lua_getfield(L, pending, kindNames[kind]);
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, 1);
            lua_rawgeti(L, -2, 2);
            const bool split = lua_toboolean(L, -1);
            // The list lies just below the flag: with the pending table at 6, the entry is at 7,
            // the list at 8 and the flag at 9, so 8 is passed.
            addSources(L, kind, lua_gettop(L) - 1, mesh, split);
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Also used before raising, so that the script starts again with no data instead of a partial set.
void OvLuaFileIO::dropSources(lua_State* L)
{
    // Closing what is not open only empties the lists.
    if (!_open)
        _io->closeFile();
    _dataMesh = nullptr;
    lua_pushnil(L);
    lua_setuservalue(L, 1);
}

// The arguments are file name, mesh, options and group set, at 2 to 5. All of them are checked
// before sources are made or the file object is asked to write.
int OvLuaFileIO::startSave(lua_State* L, bool series)
{
    const char* method = series ? "open" : "save";
    checkMainThread(L);
    if (_open)
        OvLuakit::raise(L, tr("Result file '%1' is open: close it before %2().").arg(_openFile, method));
    QString fileName = OvLuakit::checkText(L, 2);
    OvMesh* mesh = checkMesh(L, 3, method);
    QMap<QString, QVariant> options;
    if (!lua_isnoneornil(L, 4)) {
        luaL_checktype(L, 4, LUA_TTABLE);
        options = readOptions(L, 4, saveOptionTypes(), QString());
    }
    OvLuaCellGroupSet* groups = nullptr;
    if (!lua_isnoneornil(L, 5)) {
        groups = toObject<OvLuaCellGroupSet>(L, 5);
        if (!groups)
            OvLuakit::raise(L, tr("Invalid cell group set object in call to %1().").arg(QLatin1String(method)));
        // The file object gets mesh and group set side by side, so they must belong together.
        if (static_cast<OvMesh*>(groups->cellGroupSet()->mesh()) != mesh)
            OvLuakit::raise(L, tr("The cell group set of %1() is not one of mesh '%2'.")
                                   .arg(QLatin1String(method), mesh->id()));
    }
    // Sources made earlier with an explicit mesh fit only that mesh. They are dropped before the
    // error, so a corrected call does not meet them again.
    if (_dataMesh && _dataMesh != mesh) {
        const QString other = _dataMesh->id();
        dropSources(L);
        OvLuakit::raise(L, tr("The data of the result file come from mesh '%1', not from the saved mesh '%2'.")
                               .arg(other, mesh->id()));
    }
    // The translated name is also the one kept in _openFile and shown in later messages.
    if (_simulation && _simulation->paths())
        fileName = _simulation->paths()->translatePath(fileName);
    addPendingSources(L, mesh);
    // Cleared before the write, so a failing save leaves no waiting lists behind for the next one.
    _dataMesh = nullptr;
    lua_pushnil(L);
    lua_setuservalue(L, 1);

    // Starts only now, so messages logged while the sources were made can not pass for the reason
    // of a failed save.
    LogCapture capture;
    const OvCellGroupSet* set = groups ? groups->cellGroupSet() : nullptr;
    const bool ok = series ? _io->prepareForSaving(fileName, _simulation, mesh, set, options)
                           : _io->saveData(fileName, _simulation, mesh, set, options);
    if (!ok)
        raiseFailure(L, capture.error, method);
    // Room for both wrappers is reserved before the first reference is taken, so no push_back has
    // to allocate between a ref and its record in _held.
    if (series) {
        // The open file points at the mesh and the group set until it ends.
        _held.reserve(2);
        // Not null: checkMesh has already accepted the object at this index.
        auto* meshWrapper = toObject<OvLuaMesh>(L, 3);
        meshWrapper->ref();
        _held.push_back(meshWrapper);
        if (groups) {
            groups->ref();
            _held.push_back(groups);
        }
        _open = true;
        _openFile = fileName;
        // Comparisons with NaN are false, so the first step passes the order test with any finite
        // time.
        _lastTime = std::numeric_limits<double>::quiet_NaN();
    }
    lua_pushboolean(L, 1);
    return 1;
}

int OvLuaFileIO::save(lua_State* L)
{
    return startSave(L, false);
}

int OvLuaFileIO::open(lua_State* L)
{
    return startSave(L, true);
}

int OvLuaFileIO::step(lua_State* L)
{
    const double time = luaL_checknumber(L, 2);
    const bool meshChanged = lua_toboolean(L, 3);
    const bool discontinuitiesChanged = lua_toboolean(L, 4);
    checkMainThread(L);
    if (!_open)
        OvLuakit::raise(L, tr("No result file is open: call open() before step()."));
    // A series runs forward in time: readers sort or index its steps by it.
    if (!std::isfinite(time))
        OvLuakit::raise(L, tr("Invalid time %1 in call to step(). Expecting a finite number.").arg(time, 0, 'g', 15));
    // Equal times are accepted: after a step at 1.5, another at 1.5 passes and 1.0 raises. A NaN
    // time would slip through this test, so the finite check has to come first.
    if (time < _lastTime)
        OvLuakit::raise(L, tr("Invalid time %1 in call to step(). Expecting a time not below the last step's (%2).")
                               .arg(time, 0, 'g', 15)
                               .arg(_lastTime, 0, 'g', 15));
    LogCapture capture;
    if (!_io->saveCurrentResult(time, meshChanged, discontinuitiesChanged)) {
        // The file object has ended the series and removed its file.
        endSeries();
        raiseFailure(L, capture.error, "step");
    }
    // Set only after a successful write.
    _lastTime = time;
    lua_pushboolean(L, 1);
    return 1;
}

// Works without an open series too, and then just discards the data given so far. The state is
// reset before the result is looked at, because raising does not return: even after a failed close
// the wrappers are released and a new series can be opened.
int OvLuaFileIO::close(lua_State* L)
{
    checkMainThread(L);
    LogCapture capture;
    const bool ok = _io->closeFile();
    endSeries();
    _dataMesh = nullptr;
    lua_pushnil(L);
    lua_setuservalue(L, 1);
    if (!ok)
        raiseFailure(L, capture.error, "close");
    lua_pushboolean(L, 1);
    return 1;
}
