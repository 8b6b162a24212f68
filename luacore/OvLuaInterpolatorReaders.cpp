/*
 * Turns the Lua arguments that set up an interpolation into core pointers and plain values, and
 * raises a Lua error at the first argument that does not fit. Value accessors are read first,
 * because result accessors are then matched against them by list size and value size. The public
 * overloads only pick the accessor kinds; the templates in the unnamed namespace do the work and
 * use WrapperOf to find the Lua class to ask for. Search options are read apart, and the
 * point-cloud and spline readers at the end combine those steps for fixed argument positions.
 */
#include "OvLuaInterpolatorReaders.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaGaussAccessor.h"
#include "OvLuaSpatialIndex.h"
#include "OvLuaValueAccessor.h"
#include "OvLuakit.h"
#include "interpolator/OvInterpolator.h"
#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaInterpolatorReaders", text);
}

// The wrapper class of each core accessor kind.
template <class A>
struct WrapperOf;
// The primary template has no body, so using a core kind without a specialization fails to
// compile.
template <>
struct WrapperOf<OvValueAccessor>
{
    typedef OvLuaValueAccessor type;
};
template <>
struct WrapperOf<OvGaussAccessor>
{
    typedef OvLuaGaussAccessor type;
};

// checkObject is the raising lookup, so its result is used without a null test, unlike that of
// toObject in tableAccessors.
template <class A>
A* objectAccessor(lua_State* L, int index, OvLuaHeldObjects* held)
{
    auto* wrapper = OvLuaObject::checkObject<typename WrapperOf<A>::type>(L, index);
    if (held)
        held->append(wrapper);
    return wrapper->accessor();
}

// Entries 1..#t of the table at index, each an accessor object of kind A;
// any other entry raises message.
template <class A, class P>
void tableAccessors(lua_State* L, int index, QList<P*>& list, OvLuaHeldObjects* held, const QString& message)
{
    const lua_Integer n = luaL_len(L, index);
    for (lua_Integer i = 1; i <= n; ++i) {
        // The pushed key shifts relative positions: with index -1, lua_gettable would look into
        // the key instead of the table. Callers therefore pass an absolute index.
        lua_pushinteger(L, i);
        lua_gettable(L, index);
        auto* wrapper = OvLuaObject::toObject<typename WrapperOf<A>::type>(L, -1);
        lua_pop(L, 1);
        if (!wrapper)
            OvLuakit::raise(L, message);
        if (held)
            held->append(wrapper);
        list.append(wrapper->accessor());
    }
}

template <class A>
void readValues(lua_State* L, int valueIndex, int coordIndex, const A** single, QList<const A*>& list,
                const OvValueAccessor** coord, const char* kind, OvLuaHeldObjects* held)
{
    *single = nullptr;
    list.clear();
    valueIndex = lua_absindex(L, valueIndex);
    const QString invalid = tr("Invalid %1 value accessor while creating interpolator.").arg(QLatin1String(kind));
    if (!lua_istable(L, valueIndex)) {
        *single = objectAccessor<A>(L, valueIndex, held);
    } else {
        tableAccessors<A>(L, valueIndex, list, held, invalid);
        // An empty list would leave the core without a value to compare.
        if (list.isEmpty())
            OvLuakit::raise(L, invalid);
    }
    // Here -1 means no coordinate accessor, so it cannot be used to name the top of the stack.
    if (coordIndex != -1)
        *coord = objectAccessor<OvValueAccessor>(L, coordIndex, held);
}

// Must run after readValues, as value and values are its outputs. Without a result argument it
// returns before the size checks, leaving result null and results empty even when values has
// entries.
template <class R, class V>
void readResults(lua_State* L, int resultIndex, R** result, QList<R*>& results, const V* value,
                 const QList<const V*>& values, const char* kind, OvLuaHeldObjects* held)
{
    *result = nullptr;
    results.clear();
    if (lua_isnoneornil(L, resultIndex))
        return;
    resultIndex = lua_absindex(L, resultIndex);
    if (!lua_istable(L, resultIndex))
        *result = objectAccessor<R>(L, resultIndex, held);
    else
        tableAccessors<R>(L, resultIndex, results, held,
                          tr("Invalid %1 accessor while creating interpolator.").arg(QLatin1String(kind)));
    // This also refuses mixed forms. A lone value leaves values empty, so a table with one result
    // compares 0 with 1 and raises; two values with a lone result compare 2 with 0. An empty
    // result table beside a lone value passes and means no result.
    if (values.size() != results.size())
        OvLuakit::raise(L, tr("Value and result accessor lists should have the same size while creating interpolator."));
    // For a value of size 6, a result of size 6 or 1 passes and one of size 3 raises.
    if (*result && value && (*result)->valueSize() != value->valueSize() && (*result)->valueSize() != 1)
        OvLuakit::raise(
            L, tr("Value and result accessors are incompatible (different dimensions) while creating interpolator."));
    // The size test above keeps values[i] in range. The message counts from 1 as Lua does, so a
    // mismatch at i = 0 names accessor 1.
    for (int i = 0; i < results.size(); ++i)
        if (values[i]->valueSize() != results[i]->valueSize() && results[i]->valueSize() != 1)
            OvLuakit::raise(L, tr("Value and result accessors are incompatible (different dimensions for accessor "
                                  "%1) while creating interpolator.")
                                   .arg(i + 1));
}

// G is a const or a plain Gauss accessor, so both public overloads share this body. Entries are
// compared with the first one: for rule sets 2, 2, 5 the third entry triggers the error or the
// warning.
template <class G>
void checkRuleSets(lua_State* L, const QList<G*>& list, const OvLogCategory& logger, bool warnOnly)
{
    if (list.isEmpty())
        return;
    const int ruleSet = list.first()->info()->ruleSet();
    for (const G* accessor : list)
        if (accessor->info()->ruleSet() != ruleSet) {
            if (!warnOnly)
                OvLuakit::raise(L, tr("Given Gauss accessors have different rule sets while creating interpolator."));
            OV_LOG(logger, WarningLevel,
                   tr("Given Gauss accessors have different rule sets while creating interpolator. This can create "
                      "problems if their number of integration points is different."));
            // Leaving at the first mismatch keeps it to one warning however many entries differ.
            return;
        }
}

// The leading blank is needed, as the messages put this text straight after their last word.
QString callOf(const char* funcName)
{
    return QStringLiteral(" in call to %1()").arg(QLatin1String(funcName));
}
}  // namespace

void loadValueAccessors(lua_State* L, int valueIndex, int coordIndex, const OvValueAccessor** single,
                        QList<const OvValueAccessor*>& list, const OvValueAccessor** coord, const char* kind,
                        OvLuaHeldObjects* held)
{
    readValues(L, valueIndex, coordIndex, single, list, coord, kind, held);
}

void loadValueAccessors(lua_State* L, int valueIndex, int coordIndex, const OvGaussAccessor** single,
                        QList<const OvGaussAccessor*>& list, const OvValueAccessor** coord, const char* kind,
                        OvLuaHeldObjects* held)
{
    readValues(L, valueIndex, coordIndex, single, list, coord, kind, held);
}

// Four overloads cover the pairs of value and result kinds. readResults compares only list and
// value sizes, so a pair of different kinds is treated like a pair of equal ones.
void loadResultAccessors(lua_State* L, int resultIndex, OvGaussAccessor** result, QList<OvGaussAccessor*>& results,
                         const OvGaussAccessor* value, const QList<const OvGaussAccessor*>& values,
                         const char* kind, OvLuaHeldObjects* held)
{
    readResults(L, resultIndex, result, results, value, values, kind, held);
}

void loadResultAccessors(lua_State* L, int resultIndex, OvGaussAccessor** result, QList<OvGaussAccessor*>& results,
                         const OvValueAccessor* value, const QList<const OvValueAccessor*>& values,
                         const char* kind, OvLuaHeldObjects* held)
{
    readResults(L, resultIndex, result, results, value, values, kind, held);
}

void loadResultAccessors(lua_State* L, int resultIndex, OvValueAccessor** result, QList<OvValueAccessor*>& results,
                         const OvValueAccessor* value, const QList<const OvValueAccessor*>& values,
                         const char* kind, OvLuaHeldObjects* held)
{
    readResults(L, resultIndex, result, results, value, values, kind, held);
}

void loadResultAccessors(lua_State* L, int resultIndex, OvValueAccessor** result, QList<OvValueAccessor*>& results,
                         const OvGaussAccessor* value, const QList<const OvGaussAccessor*>& values,
                         const char* kind, OvLuaHeldObjects* held)
{
    readResults(L, resultIndex, result, results, value, values, kind, held);
}

// Two overloads are needed because a QList of plain pointers does not convert to a QList of const
// pointers.
void checkGaussRuleSets(lua_State* L, const QList<const OvGaussAccessor*>& list, const OvLogCategory& logger,
                        bool warnOnly)
{
    checkRuleSets(L, list, logger, warnOnly);
}

void checkGaussRuleSets(lua_State* L, const QList<OvGaussAccessor*>& list, const OvLogCategory& logger,
                        bool warnOnly)
{
    checkRuleSets(L, list, logger, warnOnly);
}

int loadInterpolatorType(lua_State* L, int index, const QString& where)
{
    const int type = OvInterpolator::strToInterpolatorType(OvLuakit::checkText(L, index), false);
    if (type < 0)
        OvLuakit::raise(L, tr("Invalid interpolator type%1.").arg(where));
    return type;
}

QVariant loadInterpolatorParameter(lua_State* L, int index, const char* funcName)
{
    QVariant value;
    bool ok = true;
    {
        // Closed before raising: resetting the stack top during the unwind
        // would replace the error message.
        LuaEnv env(L);
        LuaStackBalancer balancer(&env);
        value = env.toVariant(LuaEnv::KeepOnStack, index);
        LuaEnv::clearReferences(value, true, false, false, &ok);
    }
    if (!ok)
        OvLuakit::raise(L, tr("Error: cyclic or too deeply nested table in call to %1().").arg(QLatin1String(funcName)));
    return value;
}

// The mode is read before the value, since it decides how the value is checked: a positive number
// for a radius, a whole number of at least 1 for closest.
OvLuaCloudSearch loadCloudSearch(lua_State* L, int valueIndex, int modeIndex, int indexIndex, bool nodeSource,
                                 const QString& where, OvLuaHeldObjects* held)
{
    OvLuaCloudSearch search{OV_SEARCH_RADIUS, 0.0, nullptr};
    const QString mode = OvLuakit::checkText(L, modeIndex).trimmed().toLower();
    if (mode == QLatin1String("radius")) {
        search.value = luaL_checknumber(L, valueIndex);
        // Written as a negated test so that NaN, which is not greater than 0, is refused along
        // with zero and negative values.
        if (!(search.value > 0))
            OvLuakit::raise(L, tr("Invalid search radius%1.").arg(where));
    } else if (mode == QLatin1String("closest")) {
        const int count = OvLuakit::checkInt(L, valueIndex);
        if (count <= 0)
            OvLuakit::raise(L, tr("Invalid number of closest nodes%1.").arg(where));
        search.domain = OV_SEARCH_CLOSEST;
        search.value = count;
    } else {
        OvLuakit::raise(L, tr("Invalid or unknown search mode%1. Expected values are 'radius' or 'closest'.").arg(where));
    }
    auto* wrapper = OvLuaObject::checkObject<OvLuaSpatialIndex>(L, indexIndex);
    const char* capability = nodeSource ? "nearestNode" : "nearestGauss";
    if (!wrapper->index() || !wrapper->index()->hasCapability(QLatin1String(capability)))
        OvLuakit::raise(L, tr("Invalid spatial index%1. The index must implement the '%2' capability.")
                               .arg(where, QLatin1String(capability)));
    if (held)
        held->append(wrapper);
    search.index = wrapper->index();
    return search;
}

// The type is checked before the parameter, and both before the search options. No held list is
// passed, so search->index is only good while the caller keeps the wrapper at argument 5 alive.
void loadPointCloudOptions(lua_State* L, bool nodeSource, const char* funcName, int* type, QVariant* param,
                           OvLuaCloudSearch* search)
{
    const QString where = callOf(funcName);
    *type = loadInterpolatorType(L, 1, where);
    *param = loadInterpolatorParameter(L, 2, funcName);
    *search = loadCloudSearch(L, 3, 4, 5, nodeSource, where);
}

void loadSplineOptions(lua_State* L, bool nodeSource, int solverIndex, const char* funcName,
                       OvSimulationData* simulation, OvLuaCloudSearch* search, OvNumSolver** solver)
{
    *search = loadCloudSearch(L, 1, 2, 3, nodeSource, callOf(funcName));
    const QString id = OvLuakit::checkText(L, solverIndex);
    // No simulation, no solution data and an unknown id all end as a null solver, so the one error
    // below covers them.
    const OvSolutionData* solution = simulation ? simulation->solutionData() : nullptr;
    *solver = solution ? solution->numSolvers().value(id, nullptr) : nullptr;
    if (!*solver)
        OvLuakit::raise(L, tr("Numeric solver '%1' not found in call to %2().").arg(id, QLatin1String(funcName)));
}
