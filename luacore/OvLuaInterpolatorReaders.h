#pragma once
// Readers of the arguments that the interpolator constructors and the
// mesh-to-mesh interpolation globals share: value accessors (one object or
// a table of them) with an optional coordinate accessor, result accessors
// matched against them, the rule-set agreement of Gauss accessors, the
// interpolator type and parameter, and the cloud and spline search options.
// Every failure raises a Lua error. The accessors stay their wrappers'.
//
// held, when not null, receives every wrapper read, for holders that must
// keep them alive (interpolator objects).

#include <QList>
#include <QVariant>

#include "interpolator/OvPointCloudSearchDomain.h"

struct lua_State;
class OvGaussAccessor;
class OvLogCategory;
class OvLuaObject;
class OvNumSolver;
class OvSimulationData;
class OvSpatialIndex;
class OvValueAccessor;

typedef QList<OvLuaObject*> OvLuaHeldObjects;

// A single accessor object at valueIndex (the list stays empty) or a
// non-empty table of them (single stays null); kind names the accessors in
// the messages. With coordIndex != -1, the required coordinate accessor.
__attribute__((visibility("default"))) void loadValueAccessors(lua_State* L, int valueIndex, int coordIndex,
                                                               const OvValueAccessor** single,
                                                               QList<const OvValueAccessor*>& list,
                                                               const OvValueAccessor** coord, const char* kind,
                                                               OvLuaHeldObjects* held = nullptr);
__attribute__((visibility("default"))) void loadValueAccessors(lua_State* L, int valueIndex, int coordIndex,
                                                               const OvGaussAccessor** single,
                                                               QList<const OvGaussAccessor*>& list,
                                                               const OvValueAccessor** coord, const char* kind,
                                                               OvLuaHeldObjects* held = nullptr);

// Optional result accessors at resultIndex (absent or nil: none, no check),
// matched one to one with the value accessors; a one-double result accepts
// a value of any size.
__attribute__((visibility("default"))) void loadResultAccessors(lua_State* L, int resultIndex, OvGaussAccessor** result,
                                                                QList<OvGaussAccessor*>& results,
                                                                const OvGaussAccessor* value,
                                                                const QList<const OvGaussAccessor*>& values,
                                                                const char* kind, OvLuaHeldObjects* held = nullptr);
__attribute__((visibility("default"))) void loadResultAccessors(lua_State* L, int resultIndex, OvGaussAccessor** result,
                                                                QList<OvGaussAccessor*>& results,
                                                                const OvValueAccessor* value,
                                                                const QList<const OvValueAccessor*>& values,
                                                                const char* kind, OvLuaHeldObjects* held = nullptr);
__attribute__((visibility("default"))) void loadResultAccessors(lua_State* L, int resultIndex, OvValueAccessor** result,
                                                                QList<OvValueAccessor*>& results,
                                                                const OvValueAccessor* value,
                                                                const QList<const OvValueAccessor*>& values,
                                                                const char* kind, OvLuaHeldObjects* held = nullptr);
__attribute__((visibility("default"))) void loadResultAccessors(lua_State* L, int resultIndex, OvValueAccessor** result,
                                                                QList<OvValueAccessor*>& results,
                                                                const OvGaussAccessor* value,
                                                                const QList<const OvGaussAccessor*>& values,
                                                                const char* kind, OvLuaHeldObjects* held = nullptr);

// Whether the accessors share one rule set: raises, or with warnOnly logs
// one warning on logger.
__attribute__((visibility("default"))) void checkGaussRuleSets(lua_State* L, const QList<const OvGaussAccessor*>& list,
                                                               const OvLogCategory& logger, bool warnOnly);
__attribute__((visibility("default"))) void checkGaussRuleSets(lua_State* L, const QList<OvGaussAccessor*>& list,
                                                               const OvLogCategory& logger, bool warnOnly);

// The interpolator type at index; -1 raises "Invalid interpolator type<where>."
int loadInterpolatorType(lua_State* L, int index, const QString& where);
// The type parameter at index as a plain value; a cyclic or too deeply
// nested table raises the error naming funcName.
QVariant loadInterpolatorParameter(lua_State* L, int index, const char* funcName);

// The search of a cloud: the mode at modeIndex ("radius" or "closest",
// blanks and case ignored), its radius or count at valueIndex, and the
// spatial-index object at indexIndex with the capability of the source kind.
// where ends the messages (" while creating interpolator", " in call to
// f()").
struct OvLuaCloudSearch
{
    OvPointCloudSearchDomain domain;
    double value;
    const OvSpatialIndex* index;
};
OvLuaCloudSearch loadCloudSearch(lua_State* L, int valueIndex, int modeIndex, int indexIndex, bool nodeSource,
                                 const QString& where, OvLuaHeldObjects* held = nullptr);

// The leading arguments of the point-cloud globals (1-5).
__attribute__((visibility("default"))) void loadPointCloudOptions(lua_State* L, bool nodeSource, const char* funcName,
                                                                  int* type, QVariant* param,
                                                                  OvLuaCloudSearch* search);
// The leading arguments of the spline globals (1-3) and the numeric solver
// id at solverIndex, looked up in the simulation's solution data.
__attribute__((visibility("default"))) void loadSplineOptions(lua_State* L, bool nodeSource, int solverIndex,
                                                              const char* funcName, OvSimulationData* simulation,
                                                              OvLuaCloudSearch* search, OvNumSolver** solver);
