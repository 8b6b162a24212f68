/*
 * Connects Lua scripts to the enriched solver, the sub-element printer and the mesh copier. Every
 * Lua function enters through call(), which finds the table row and the process object and runs
 * the member function of that row. init() builds a solver and hands it to the script as a handle;
 * step() and geostatic() need that handle back as their first argument, while copyToElementMesh()
 * takes it optionally. Lua errors leave without unwinding, so timers, solvers and accessors have
 * to be gone before an error is raised.
 */
#include "process/EfemRun.h"

#include "copier/EfemMeshCopier.h"
#include "lua/EfemLuaMesh.h"
#include "mesh/EfemGaussAccessor.h"
#include "mesh/EfemMesh.h"
#include "mesh/EfemSubElementPrinter.h"
#include "solver/EfemSolver.h"

#include "OvLuaElementMesh.h"
#include "OvLuaGroupDumpSource.h"
#include "OvLuaMeshParam.h"
#include "OvLuaProcessFunctions.h"
#include "OvLuakit.h"
#include "process/OvpFemRun.h"
#include "solver/OvpFemSolverOptions.h"

#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "model/OvSimulationData.h"
#include "unit/Unit.h"
#include "utils/OvPrintUtils.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaSimplePtrProxy.h"
#include "luakit/LuaTable.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <memory>

// The array's address is a template argument of SolverHandle, which a string literal could not be.
const char EfemSolverHandleType[] = "efemSolver";

namespace {

// A state dump takes the solver as a group object; the fem functions,
// which take plain group-item handles, do not.
class SolverHandle : public LuaSimpleTypedPtrProxy<EfemSolver, EfemSolverHandleType>, public OvLuaGroupDumpSource
{
public:
    using LuaSimpleTypedPtrProxy::LuaSimpleTypedPtrProxy;
    // The pointer converts to its base class here, which needs the full EfemSolver definition.
    OvGroupDumpItem* groupDumpItem() const override { return ptr(); }
};

// Looks the text up in the context "EfemRun"; without a translation it comes back unchanged.
QString tr(const char* text) { return QCoreApplication::translate("EfemRun", text); }

}  // namespace

// The null row ends the table, as its length is passed to neither registerAll() nor names(). A new
// Lua function needs only a row before it.
const EfemRun::Function EfemRun::functions[] = {
    {"init", &EfemRun::init},
    {"step", &EfemRun::step},
    {"geostatic", &EfemRun::geostatic},
    {"printSubElements", &EfemRun::printSubElements},
    {"printSubElementsGaussData", &EfemRun::printSubElementsGaussData},
    {"copyToElementMesh", &EfemRun::copyToElementMesh},
    {nullptr, nullptr},
};

EfemRun::EfemRun(OvSimulationData* simulationData, const QString& id, const QString& description,
                 const OvLogCategory& logger)
    : OvProcess(simulationData, id, description, logger)
{
}

void EfemRun::loadFunctions(LuaTable& table)
{
    OvLuaProcessFunctions::registerAll(table, functions, this, logger(), &EfemRun::call);
}

QStringList EfemRun::functionList() { return OvLuaProcessFunctions::names(functions); }

// The one C function behind all rows: for efem.step the row holds &EfemRun::step, which is then
// called on the process object. The casts rely on loadFunctions() having registered this table and
// an EfemRun.
int EfemRun::call(lua_State* L)
{
    const auto* f = static_cast<const Function*>(OvLuaProcessFunctions::entry(L));
    auto* process = static_cast<EfemRun*>(OvLuaProcessFunctions::process(L));
    return OvLuaProcessFunctions::run(L, QLatin1String(f->name), f->name, [&] { return (process->*(f->method))(L); });
}

// A handle that holds no solver gives null as well, so callers need a single test.
EfemSolver* EfemRun::solverArgument(lua_State* L, int index)
{
    // Only the enriched handle may be cast: a fem solver's handle or any
    // other userdata is refused before its memory is read as one.
    auto* proxy = dynamic_cast<LuaSimplePtrProxy<EfemSolver>*>(LuaProxy::toObject(L, index));
    return proxy ? proxy->ptr() : nullptr;
}

int EfemRun::init(lua_State* L)
{
    OvpFemSolverOptions options;
    EfemSolverOptions efemOptions;
    OvElementMesh* mesh = nullptr;
    QList<OvpFemPhysics*> physics;
    OvNumSolver* numSolver = nullptr;
    OvpFemRun::parseSolverParameters(L, simulationData(), QStringLiteral("efem.init()"), mesh, physics, numSolver,
                                     &options);
    // Without a table as fourth argument the enriched options stay as constructed.
    if (lua_istable(L, 4)) {
        LuaEnv env(L);
        LuaTable table(&env, 4);
        efemOptions.loadFromTable(table);
    }
    // The cast also gives null for a null mesh. Tested before the solver exists, so that there is
    // nothing to release on this error.
    if (!dynamic_cast<EfemMesh*>(mesh))
        OvLuakit::raise(L, tr("The mesh of the physics in call to efem.init() should be an enriched mesh."));
    std::unique_ptr<EfemSolver> solver(
        new EfemSolver(mesh, simulationData(), physics, numSolver, options, efemOptions, logger()));
    // Set before pre() and init(), and again by step() and geostatic(): each Lua coroutine has a
    // lua_State of its own, so the one stored here need not be that of a later call.
    solver->setLuaState(L);
    bool ok;
    {
        OvTimeMsg timer(logger(), QStringLiteral("  *** EFEM SOLVER - PRE & INIT"));
        // init() runs only if pre() succeeded. The block ends the timer before an error can be
        // raised.
        ok = solver->pre() && solver->init();
    }
    if (!ok) {
        // Deleted by hand, since raising the error would skip the destructor of the unique_ptr.
        solver.reset();
        OvLuakit::raise(L, tr("Error executing efem.init()"));
    }
    OvLogMemoryUsage(logger(), QStringLiteral("at EFEM SOLVER after PRE & INIT"));
    // From here the handle holds the solver and the unique_ptr no longer deletes it.
    LuaProxy::pushObject(L, new SolverHandle(solver.release()));
    return 1;
}

// Returns one number, or four when the third argument is true: efem.step(solver, 0.1) gives value
// alone, efem.step(solver, 0.1, true) gives value, second, converged and count.
int EfemRun::step(lua_State* L)
{
    EfemSolver* solver = solverArgument(L, 1);
    if (!solver)
        OvLuakit::raise(L, tr("Invalid solver prameter in call to efem.step()"));
    // Raises its own Lua error if the argument is no number, so it stands before the timer is
    // created.
    const double increment = luaL_checknumber(L, 2);
    const bool details = lua_toboolean(L, 3);
    solver->setLuaState(L);
    // Left unset, as stepAndPos() receives their addresses. They are read only after stepped has
    // been tested, and second, converged and count only with details.
    double value, second;
    bool converged, posted;
    int count;
    // Lua errors leave by longjmp: raised once the timer is gone.
    bool stepped;
    {
        OvTimeMsg timer(logger(), QStringLiteral("  *** EFEM SOLVER - STEP & POST"));
        stepped = solver->stepAndPos(increment, &value, &converged, &second, &count, details, &posted);
    }
    if (!stepped)
        OvLuakit::raise(L, tr("Error executing efem.step()"));
    if (!posted)
        OvLuakit::raise(L, tr("Error executing efem.pos()"));
    OvLogMemoryUsage(logger(), QStringLiteral("at EFEM SOLVER after STEP & POST"));
    lua_pushnumber(L, value);
    if (!details)
        return 1;
    lua_pushnumber(L, second);
    // Pushed as 1 or 0, not as a boolean. Lua takes 0 as true, so a script has to compare it with
    // 1.
    lua_pushnumber(L, converged ? 1 : 0);
    lua_pushnumber(L, count);
    return 4;
}

// Called as efem.geostatic(solver), it hands the same handle back to the script.
int EfemRun::geostatic(lua_State* L)
{
    EfemSolver* solver = solverArgument(L, 1);
    if (!solver)
        OvLuakit::raise(L, tr("Invalid solver prameter in call to efem.geostatic()"));
    solver->setLuaState(L);
    if (!solver->geostatic(QStringLiteral("u"), QStringLiteral("Em")))
        OvLuakit::raise(L, tr("Error executing efem.geostatic()"));
    // The topmost value of the stack: the last argument.
    return 1;
}

int EfemRun::printSubElements(lua_State* L)
{
    // pluginType() supplies the prefix, so messages read "efem.printSubElements()", as the script
    // wrote it.
    const QString callName = QStringLiteral("%1.printSubElements()").arg(QLatin1String(pluginType()));
    auto* mesh = luaMeshParam<EfemMesh, EfemLuaMesh>(L, 1, simulationData()->modelData(), callName);
    int flags = 72177;
    int state = 0;
    // Receives the default flags and may change them, so it has to run before the printer is built
    // from them.
    EfemSubElementPrinter::parseOptions(L, 2, callName, flags, &state);
    OvPrintUtils printer(logger(), InfoLevel, flags);
    EfemSubElementPrinter::printSubElements(mesh, printer);
    return 0;
}

// Takes the mesh, the value names, the print options and the column widths. The four keywords turn
// into flag bits; each other name becomes an accessor, in the order given.
int EfemRun::printSubElementsGaussData(lua_State* L)
{
    const QString callName = QStringLiteral("%1.printSubElementsGaussData()").arg(QLatin1String(pluginType()));
    auto* mesh = luaMeshParam<EfemMesh, EfemLuaMesh>(L, 1, simulationData()->modelData(), callName);
    int flags = 72113;
    int state = 0;
    EfemSubElementPrinter::parseOptions(L, 3, callName, flags, &state);
    QStringList names;
    QList<Unit> units;
    // Without names, all four keywords and every Gauss attribute of the mesh are printed. The
    // units are cleared so that units.value(i) yields a default Unit for each.
    if (!OvPrintUtils::parseValueIds(L, 2, callName, names, units)) {
        names = QStringList{QStringLiteral("type"), QStringLiteral("points"), QStringLiteral("subnumber"),
                            QStringLiteral("subtype")};
        names += mesh->gaussAttributeIds();
        units.clear();
    }
    static const QStringList keywords{QStringLiteral("type"), QStringLiteral("points"), QStringLiteral("subnumber"),
                                      QStringLiteral("subtype")};
    // Widths are counted for attributes only: "type", "points" and two attribute names make 2.
    // This matches the number of accessors created below.
    int attributes = 0;
    for (const QString& name : names)
        attributes += keywords.contains(name) ? 0 : 1;
    // Read before any accessor exists: a Lua error would leak them.
    const QList<int> widths = OvPrintUtils::parseColumnWidths(L, 4, callName, attributes);
    QList<EfemGaussAccessor*> accessors;
    // Called on both ways out, by hand on the error path because raising skips destructors. The
    // list holds dangling pointers afterwards and must not be used again.
    const auto cleanup = [&] { qDeleteAll(accessors); };
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (name == QLatin1String("type")) {
            // Keyword bits are added to those from the options, so naming a column can switch it
            // on but leaving it out does not switch it off.
            flags |= PrintCellType;
        } else if (name == QLatin1String("points")) {
            flags |= PrintEvalPoint;
        } else if (name == QLatin1String("subnumber")) {
            flags |= EfemSubElementPrinter::SubNumber;
        } else if (name == QLatin1String("subtype")) {
            flags |= EfemSubElementPrinter::SubType;
        } else {
            // An attribute with fewer states than asked for is read at state 0: with state 1, one
            // that has two states gives state 1, one that has a single state gives state 0.
            const int s = state < mesh->numGaussAttributeStates(name) ? state : 0;
            EfemGaussAccessor* a =
                mesh->enrichedGaussAttributeAccessor(name, s, false, units.value(i), logger());
            if (!a) {
                cleanup();
                OvLuakit::raise(L, tr("Unknown column %1 in call to %2.").arg(name, callName));
            }
            accessors << a;
        }
    }
    EfemSubElementPrinter::printSubElementsGaussData(
        mesh, accessors, tr("Mesh '%1' sub-element Gauss values:").arg(mesh->id()), widths, logger(), flags);
    cleanup();
    return 0;
}

namespace {

// Value names: a table of texts, one text (or number), or nothing; false for anything else.
bool nameList(lua_State* L, int index, QStringList& names, bool& given)
{
    switch (lua_type(L, index)) {
    case LUA_TTABLE: {
        LuaEnv env(L);
        names = LuaTable(&env, index).toStringList();
        // An empty table counts as given too, so the caller then makes a selective copy with no
        // names in that list.
        given = true;
        return true;
    }
    case LUA_TSTRING:
    case LUA_TNUMBER:
        names = QStringList{OvLuakit::toText(L, index)};
        given = true;
        return true;
    case LUA_TNIL:
    case LUA_TNONE:
        // Leaves given as it was, so a flag shared by two calls stays true if either list was
        // given.
        return true;
    default:
        return false;
    }
}

}  // namespace

// Takes the source, the target, a solver, node names, element names and an options table; the last
// four may be nil. All arguments are tested before the copier exists, so a refused call leaves the
// target unchanged.
int EfemRun::copyToElementMesh(lua_State* L)
{
    const QString callName = QStringLiteral("%1.copyToElementMesh()").arg(QLatin1String(pluginType()));
    auto* source = luaMeshParam<EfemMesh, EfemLuaMesh>(L, 1, simulationData()->modelData(), callName);
    auto* target = luaMeshParam<OvElementMesh, OvLuaElementMesh>(L, 2, simulationData()->modelData(), callName);
    if (target->totalNumNodes() > 0 || target->numCells() > 0)
        OvLuakit::raise(L, tr("Mesh '%1' should be empty in call to %2").arg(target->id(), callName));
    if (!target->hasCapability(QStringLiteral("addNodes")) || !target->hasCapability(QStringLiteral("addCells")))
        OvLuakit::raise(L, tr("Mesh '%1' does not supports adding nodes and/or cells in call to %2")
                               .arg(target->id(), callName));
    EfemSolver* solver = nullptr;
    // A missing solver is allowed and reaches the copier as null; anything else has to be an
    // enriched solver's handle.
    if (!lua_isnoneornil(L, 3) && !(solver = solverArgument(L, 3)))
        OvLuakit::raise(L, tr("Invalid solver prameter in call to %1").arg(callName));
    QStringList nodeNames, elementNames;
    bool selective = false;
    // Both lists share selective, so naming only node values is enough to leave copyAll() for
    // copy(), with elementNames empty.
    for (int index : {4, 5})
        if (!nameList(L, index, index == 4 ? nodeNames : elementNames, selective))
            OvLuakit::raise(L, tr("Parameter %1 in call to %2 should be a string, a table or nil.")
                                   .arg(index)
                                   .arg(callName));
    // createMissing has an effect only in the selective copy, as copyAll() takes split alone.
    bool createMissing = false, split = false;
    if (!lua_isnoneornil(L, 6)) {
        if (!lua_istable(L, 6))
            OvLuakit::raise(L, tr("Parameter 6 in call to %1 should be a table or nil.").arg(callName));
        // Each lua_getfield pushes one value, read at the top of the stack; a missing field is nil
        // and reads as false. The two values are popped together.
        lua_getfield(L, 6, "createMissing");
        createMissing = lua_toboolean(L, -1);
        lua_getfield(L, 6, "splitFractures");
        split = lua_toboolean(L, -1);
        lua_pop(L, 2);
    }
    bool ok;
    {
        // The block destroys the copier and the timer before a failed copy raises its error.
        EfemMeshCopier copier(source, target, solver, logger());
        OvTimeMsg timer(logger(), selective ? QStringLiteral("  *** EFEM PROCESS - copyToElementMesh- "
                                                             "COPY(createMissing, splitFractures)")
                                            : QStringLiteral("  *** EFEM PROCESS - copyToElementMesh- "
                                                             "COPY(splitFractures)"));
        ok = selective ? copier.copy(nodeNames, elementNames, createMissing, split) : copier.copyAll(split);
    }
    OvLogMemoryUsage(logger(), QStringLiteral("at EFEM PROCESS after copyToElementMesh"));
    if (!ok)
        OvLuakit::raise(L, tr("Error copying data."));
    return 0;
}
