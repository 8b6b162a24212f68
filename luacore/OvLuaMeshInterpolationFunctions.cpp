// The mesh-to-mesh interpolation globals: whole fields moved from the nodes
// or Gauss points of a source (found through a spatial index) to the nodes
// or Gauss points of a destination, plainly or by splines, and the Gauss
// values of an element mesh averaged at its nodes. Every argument is checked
// before the core writes anything; the core's failures come back as false.

#include <QCoreApplication>

#include <lauxlib.h>

#include <memory>
#include <type_traits>

#include "OvLuaCellGroupSet.h"
#include "OvLuaElementMesh.h"
#include "OvLuaEnvironment.h"
#include "OvLuaEnvironmentParts.h"
#include "OvLuaGlobal.h"
#include "OvLuaInterpolatorReaders.h"
#include "OvLuaMesh.h"
#include "OvLuaNodeSet.h"
#include "OvLuakit.h"
#include "interpolator/OvMeshGaussToElementNodeInterpolator.h"
#include "interpolator/OvMeshPointCloudInterpolator.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

namespace
{
// These functions have their own translation context, separate from that of the mesh object's
// messages.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaMeshInterpolationFunctions", text);
}

// What the globals need besides their Lua arguments. One block is shared by them all and lives in
// plain Lua userdata, where no destructor runs, so its members must stay trivially destructible.
// It refers to the logger and the simulation without owning them.
struct Upvalues
{
    const OvLogCategory* logger;
    OvSimulationData* simulation;
};

// Reads the block bound to the running global by OvLuaGlobal::define(), so it can be used only
// inside a call of one of those globals.
const Upvalues& upvalues(lua_State* L)
{
    return *OvLuaGlobal::upvalue<const Upvalues>(L);
}

// Used as a template argument for both the source and the destination side of transfer().
enum Kind { Node, Gauss };

// Ties a kind to its accessor type and to the word handed to the argument loaders. The general
// template serves Node; Gauss has the specialization below.
template <Kind K>
struct KindOf
{
    typedef OvValueAccessor Accessor;
    static const char* word() { return "node"; }
};
template <>
struct KindOf<Gauss>
{
    typedef OvGaussAccessor Accessor;
    static const char* word() { return "Gauss"; }
};

// The text is looked up by tr() first and filled in afterwards, so it has to be the unfilled
// literal with its %1. Because the function is marked noreturn, callers can go on as if the tested
// condition held.
[[noreturn]] void raiseNamed(lua_State* L, const char* text, const char* funcName)
{
    OvLuakit::raise(L, tr(text).arg(QLatin1String(funcName)));
}

// A node destination: a mesh object or a node-set object.
struct NodeDestination
{
    // After nodeDestination() has returned, exactly one of the two pointers is set.
    const OvMesh* mesh = nullptr;
    const OvNodeSet* nodeSet = nullptr;
};

NodeDestination nodeDestination(lua_State* L, int index, const char* funcName)
{
    NodeDestination dest;
    if (auto* mesh = OvLuaObject::toObject<OvLuaMesh>(L, index))
        dest.mesh = mesh->mesh();
    else if (auto* nodeSet = OvLuaObject::toObject<OvLuaNodeSet>(L, index))
        dest.nodeSet = nodeSet->nodeSet();
    // Also catches a wrapper of the right type whose inner pointer is null, so the core is not
    // called without a destination.
    if (!dest.mesh && !dest.nodeSet)
        raiseNamed(L, "Missing 'mesh' or 'node set' parameter in call to %1().", funcName);
    return dest;
}

// A Gauss destination: an element-mesh object or a cell group set of an
// element mesh.
struct GaussDestination
{
    // As with the node destination, exactly one pointer is set once gaussDestination() has
    // returned.
    const OvElementMesh* mesh = nullptr;
    const OvCellGroupSet* cells = nullptr;
};

GaussDestination gaussDestination(lua_State* L, int index, const char* funcName)
{
    GaussDestination dest;
    if (auto* mesh = OvLuaObject::toObject<OvLuaElementMesh>(L, index)) {
        dest.mesh = mesh->elementMesh();
    } else if (auto* set = OvLuaObject::toObject<OvLuaCellGroupSet>(L, index)) {
        dest.cells = set->cellGroupSet();
        // A cell group set can belong to another type of mesh, which its wrapper type does not
        // reveal, so the mesh itself is tested. A set without a mesh fails the cast as well and
        // gets the same message.
        if (dest.cells && !dynamic_cast<const OvElementMesh*>(dest.cells->mesh()))
            raiseNamed(L, "Invalid destination cell group type in call to %1(). Expected an element mesh.", funcName);
    }
    if (!dest.mesh && !dest.cells)
        raiseNamed(L, "Missing 'mesh' or 'cell group set' parameter in call to %1(). Expected an element mesh.",
                   funcName);
    return dest;
}

// Calls f with the destination pointer that was given.
template <class F>
bool withDestination(const NodeDestination& d, F f)
{
    // f is called with two different pointer types, so it has to be a generic lambda or an
    // overloaded functor, and the result must convert to bool for both.
    return d.mesh ? f(d.mesh) : f(d.nodeSet);
}
template <class F>
bool withDestination(const GaussDestination& d, F f)
{
    return d.mesh ? f(d.mesh) : f(d.cells);
}

namespace Cloud = OvMeshPointCloudInterpolator;

// The point-cloud (Spline false) and spline (Spline true) transfers from
// source kind S to destination kind D.
template <Kind S, Kind D, bool Spline>
int transfer(lua_State* L, const char* funcName)
{
    // The template arguments fix the accessor types, the argument positions and the core function
    // at compile time, so the point-cloud and spline globals share one sequence of checks.
    typedef typename KindOf<S>::Accessor Source;
    typedef typename KindOf<D>::Accessor Result;
    const Upvalues& up = upvalues(L);
    // Argument positions. For point clouds the values are at 6 and the destination at 7, followed
    // by the result at 8 for nodes, or by the active-only flag at 8 and the result at 9 for Gauss
    // points. For splines the values are at 4 and the destination at 5, with the result at 6 or 7
    // in the same way.
    const int valuesIndex = Spline ? 4 : 6;
    const int destIndex = valuesIndex + 1;
    const int resultIndex = D == Gauss ? destIndex + 2 : destIndex + 1;

    int type = OV_INTERP_DEFAULT;
    QVariant param;
    OvLuaCloudSearch search;
    OvNumSolver* solver = nullptr;
    // The spline options start right after the result, at 7 for nodes and 8 for Gauss points. In
    // the spline case type and param keep their initial values, and in the point-cloud case solver
    // stays null; the calls below don't pass them on.
    if (Spline)
        loadSplineOptions(L, S == Node, resultIndex + 1, funcName, up.simulation, &search, &solver);
    else
        loadPointCloudOptions(L, S == Node, funcName, &type, &param, &search);

    // A single accessor arrives in value and a list in values. Whether the list is empty later
    // decides between the single and the multiple form of the core function.
    const Source* value = nullptr;
    QList<const Source*> values;
    // The -1 and the null pointer stand where gaussToNodes() asks for coordinates, which these
    // transfers don't take.
    loadValueAccessors(L, valuesIndex, -1, &value, values, nullptr, KindOf<S>::word());

    typename std::conditional<D == Gauss, GaussDestination, NodeDestination>::type dest;
    bool activeOnly = false;
    // The branch has to be chosen at compile time: dest has a different type for each kind, so the
    // other assignment would not compile.
    if constexpr (D == Gauss) {
        dest = gaussDestination(L, destIndex, funcName);
        // Nil reads as false, but the argument still takes up its position, because the result
        // accessor is expected after it.
        activeOnly = lua_toboolean(L, destIndex + 1);
    } else {
        dest = nodeDestination(L, destIndex, funcName);
    }

    Result* result = nullptr;
    QList<Result*> results;
    // The sources are passed along with the request for the results, so this has to come after
    // loadValueAccessors().
    loadResultAccessors(L, resultIndex, &result, results, value, values, KindOf<D>::word());
    // Stops here because the core would otherwise be handed a null result or an empty list.
    if (!result && results.isEmpty())
        raiseNamed(L, "Missing destination accessor(s) in call to %1().", funcName);

    // These checks work on the lists; for a single accessor the list is empty.
    if constexpr (S == Gauss)
        checkGaussRuleSets(L, values, *up.logger, false);
    if constexpr (D == Gauss)
        checkGaussRuleSets(L, results, *up.logger, false);
    if constexpr (S == Gauss) {
        // values.first() needs a non-empty list, so this relies on loadValueAccessors() having
        // delivered either a single accessor or a list. For a list just the first accessor is
        // compared with the index, the list as a whole having gone through checkGaussRuleSets()
        // above.
        const Source* first = value ? value : values.first();
        if (search.index->ruleSet() != first->info()->ruleSet())
            raiseNamed(L, "The accessor rule set is not the same as the spatial index rule set in call to %1().",
                       funcName);
    }

    const OvInterpolatorType t = OvInterpolatorType(type);
    const double v = search.value;
    const OvPointCloudSearchDomain domain = search.domain;
    const OvSpatialIndex* index = search.index;
    const OvLogCategory& logger = *up.logger;
    const bool multi = !values.isEmpty();
    // The lambda is compiled for both destination pointer types, so each core function used here
    // has to accept either one. The if constexpr chain keeps a single call pair per instantiation;
    // the others would not compile with these accessor types.
    const bool ok = withDestination(dest, [&](auto* target) -> bool {
        if constexpr (!Spline && S == Node && D == Node)
            return multi ? Cloud::nodeToNodeMInterpolation(t, param, v, domain, index, values, target, results, logger)
                         : Cloud::nodeToNodeInterpolation(t, param, v, domain, index, value, target, result, logger);
        else if constexpr (!Spline && S == Node && D == Gauss)
            return multi ? Cloud::nodeToGaussMInterpolation(t, param, v, domain, index, values, target, activeOnly,
                                                            results, logger)
                         : Cloud::nodeToGaussInterpolation(t, param, v, domain, index, value, target, activeOnly,
                                                           result, logger);
        else if constexpr (!Spline && S == Gauss && D == Node)
            return multi ? Cloud::gaussToNodeMInterpolation(t, param, v, domain, index, values, target, results,
                                                            logger)
                         : Cloud::gaussToNodeInterpolation(t, param, v, domain, index, value, target, result, logger);
        else if constexpr (!Spline && S == Gauss && D == Gauss)
            return multi ? Cloud::gaussToGaussMInterpolation(t, param, v, domain, index, values, target, activeOnly,
                                                             results, logger)
                         : Cloud::gaussToGaussInterpolation(t, param, v, domain, index, value, target, activeOnly,
                                                            result, logger);
        else if constexpr (S == Node && D == Node)
            return multi ? Cloud::nodeToNodeSplineMInterpolation(v, domain, index, values, target, results, solver,
                                                                 logger)
                         : Cloud::nodeToNodeSplineInterpolation(v, domain, index, value, target, result, solver,
                                                                logger);
        else if constexpr (S == Node && D == Gauss)
            return multi ? Cloud::nodeToGaussSplineMInterpolation(v, domain, index, values, target, activeOnly,
                                                                  results, solver, logger)
                         : Cloud::nodeToGaussSplineInterpolation(v, domain, index, value, target, activeOnly, result,
                                                                 solver, logger);
        else if constexpr (S == Gauss && D == Node)
            return multi ? Cloud::gaussToNodeSplineMInterpolation(v, domain, index, values, target, results, solver,
                                                                  logger)
                         : Cloud::gaussToNodeSplineInterpolation(v, domain, index, value, target, result, solver,
                                                                 logger);
        else
            return multi ? Cloud::gaussToGaussSplineMInterpolation(v, domain, index, values, target, activeOnly,
                                                                   results, solver, logger)
                         : Cloud::gaussToGaussSplineInterpolation(v, domain, index, value, target, activeOnly,
                                                                  result, solver, logger);
    });
    // False means that the core reported a failure. Argument errors don't get this far, since they
    // are raised as Lua errors.
    lua_pushboolean(L, ok);
    return 1;
}

// For meshNodesToMeshNodes this defines meshNodesToMeshNodesBody, and OV_LUA_GLOBAL supplies the
// meshNodesToMeshNodesGlobal that is registered at the end. #name hands the script-side name to
// the error messages, so the two can't drift apart.
#define OV_TRANSFER(name, S, D, spline)                                                                            \
    int name##Body(lua_State* L) { return transfer<S, D, spline>(L, #name); }                                      \
    OV_LUA_GLOBAL(name)

// The kinds are given as source, then destination. A new line here also needs its define() call in
// the registration function, or scripts won't see it.
OV_TRANSFER(meshNodesToMeshNodes, Node, Node, false)
OV_TRANSFER(meshNodesToMeshGauss, Node, Gauss, false)
OV_TRANSFER(meshGaussToMeshNodes, Gauss, Node, false)
OV_TRANSFER(meshGaussToMeshGauss, Gauss, Gauss, false)
OV_TRANSFER(splineMeshNodesToMeshNodes, Node, Node, true)
OV_TRANSFER(splineMeshNodesToMeshGauss, Node, Gauss, true)
OV_TRANSFER(splineMeshGaussToMeshNodes, Gauss, Node, true)
OV_TRANSFER(splineMeshGaussToMeshGauss, Gauss, Gauss, true)

// Gauss values of an element mesh (or of a cell group set of one) at its
// nodes: nodeBased averages around each node, else each element
// extrapolates to its own nodes.
int gaussToNodes(lua_State* L, bool nodeBased, const char* funcName)
{
    // Argument order: interpolator type, its parameter, the closest flag or averaging name, Gauss
    // values, node results, coordinates, and the mesh or cell group set at 7.
    const OvInterpolatorType type = OvInterpolatorType(
        loadInterpolatorType(L, 1, QStringLiteral(" in call to %1()").arg(QLatin1String(funcName))));
    const QVariant param = loadInterpolatorParameter(L, 2, funcName);
    bool closest = false;
    OvInterpolatorAveraging averaging = OV_AVERAGING_MEAN;
    if (nodeBased) {
        // The flag has to be given, since lua_toboolean() would take a missing one for false
        // without a word. An explicit false is accepted.
        if (lua_isnoneornil(L, 3))
            raiseNamed(L, "Missing 'closest' parameter in call to %1().", funcName);
        closest = lua_toboolean(L, 3);
    } else {
        // Case does not matter: "Area" becomes "area" and selects OV_AVERAGING_SIZE. The word
        // "mean" keeps the initial value, and anything else raises the error.
        const QString name = OvLuakit::checkText(L, 3).toLower();
        if (name == QLatin1String("area"))
            averaging = OV_AVERAGING_SIZE;
        else if (name != QLatin1String("mean"))
            raiseNamed(L, "Invalid averaging type in call to %1().", funcName);
    }
    const OvGaussAccessor* value = nullptr;
    const OvValueAccessor* coords = nullptr;
    QList<const OvGaussAccessor*> values;
    loadValueAccessors(L, 4, 6, &value, values, &coords, "Gauss");
    checkGaussRuleSets(L, values, *upvalues(L).logger, false);
    OvValueAccessor* result = nullptr;
    QList<OvValueAccessor*> results;
    // Missing results raise no error at this point, unlike in transfer(); they are dealt with
    // where the lists are built below.
    loadResultAccessors(L, 5, &result, results, value, values, "node");

    const OvCellGroupSet* cells = nullptr;
    // Declared outside the branch that fills it, because cells points into it and has to stay
    // valid until the core call is done. It remains empty when the script passes its own cell
    // group set.
    std::unique_ptr<OvCellMeshGroupSet> wholeMesh;
    if (auto* set = OvLuaObject::toObject<OvLuaCellGroupSet>(L, 7)) {
        cells = set->cellGroupSet();
    } else if (auto* mesh = OvLuaObject::toObject<OvLuaElementMesh>(L, 7)) {
        // A wrapper without a mesh leaves cells null and so ends in the error below.
        if (mesh->elementMesh()) {
            wholeMesh = std::make_unique<OvCellMeshGroupSet>(mesh->elementMesh());
            cells = wholeMesh.get();
        }
    }
    if (!cells)
        raiseNamed(L, "Missing 'mesh' or 'cell group set' parameter in call to %1().", funcName);

    // The list forms alone: without result accessors the core gets an empty
    // list, which it refuses, instead of a null accessor it would write to.
    if (value)
        values = {value};
    // A single accessor becomes a list of one, so one call per method covers both forms.
    if (result)
        results = {result};
    // The two methods differ in their third argument: the node-based one takes the closest flag,
    // the element-based one the averaging type.
    const bool ok =
        nodeBased
            ? OvMeshGaussToElementNodeInterpolator::nodeBasedInterpolation(type, param, closest, values, results,
                                                                          coords, cells)
            : OvMeshGaussToElementNodeInterpolator::elementBasedInterpolation(type, param, averaging, values, results,
                                                                             coords, cells);
    lua_pushboolean(L, ok);
    return 1;
}

// The literal has to match the registered name, because it is what error messages quote; no macro
// keeps them in step here.
int nodeBasedMeshGaussToNodesBody(lua_State* L)
{
    return gaussToNodes(L, true, "nodeBasedMeshGaussToNodes");
}
OV_LUA_GLOBAL(nodeBasedMeshGaussToNodes)

int elementBasedMeshGaussToNodesBody(lua_State* L)
{
    return gaussToNodes(L, false, "elementBasedMeshGaussToNodes");
}
OV_LUA_GLOBAL(elementBasedMeshGaussToNodes)
}  // namespace

// Registers the constructors first and then the ten transfer globals, which all share one upvalue
// block. The block stores the address of logger, so the logger must outlive the Lua state.
void OvLuaRegisterInterpolatorFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger)
{
    OvLuaRegisterInterpolatorConstructors(env, logger);
    lua_State* L = env->state();
    // One upvalue block per state, owned by the state's registry.
    auto* up = static_cast<Upvalues*>(lua_newuserdata(L, sizeof(Upvalues)));
    *up = Upvalues{&logger, simulation};
    // Takes the userdata off the stack and stores it in the registry. Without this reference the
    // garbage collector could free the block while the globals still hold the raw pointer up. The
    // returned key is not needed, since the block stays until the state is closed.
    luaL_ref(L, LUA_REGISTRYINDEX);
    OvLuaGlobal::define(L, "nodeBasedMeshGaussToNodes", &nodeBasedMeshGaussToNodesGlobal, up);
    OvLuaGlobal::define(L, "elementBasedMeshGaussToNodes", &elementBasedMeshGaussToNodesGlobal, up);
    OvLuaGlobal::define(L, "meshNodesToMeshNodes", &meshNodesToMeshNodesGlobal, up);
    OvLuaGlobal::define(L, "meshNodesToMeshGauss", &meshNodesToMeshGaussGlobal, up);
    OvLuaGlobal::define(L, "meshGaussToMeshNodes", &meshGaussToMeshNodesGlobal, up);
    OvLuaGlobal::define(L, "meshGaussToMeshGauss", &meshGaussToMeshGaussGlobal, up);
    OvLuaGlobal::define(L, "splineMeshNodesToMeshNodes", &splineMeshNodesToMeshNodesGlobal, up);
    OvLuaGlobal::define(L, "splineMeshNodesToMeshGauss", &splineMeshNodesToMeshGaussGlobal, up);
    OvLuaGlobal::define(L, "splineMeshGaussToMeshNodes", &splineMeshGaussToMeshNodesGlobal, up);
    OvLuaGlobal::define(L, "splineMeshGaussToMeshGauss", &splineMeshGaussToMeshGaussGlobal, up);
}
