// Object-constructor globals: Matrix, Vector, ValueInfo, ShapeFunction,
// CellGeometry, the integration-rule constructors, the interpolator
// constructors, CellGroupSet, StateDump, FileIO, cellTypeList.

#include <QCoreApplication>
#include <QStringList>

#include <lauxlib.h>

#include <memory>

#include "OvLuaEnvironment.h"
#include "OvLuaEnvironmentParts.h"
#include "OvLuaCellGeometry.h"
#include "OvLuaCellGroupSet.h"
#include "OvLuaCellMesh.h"
#include "OvLuaFileIO.h"
#include "OvLuaGlobal.h"
#include "OvLuaGuard.h"
#include "OvLuaGaussCloudToPointInterpolator.h"
#include "OvLuaGaussNeighborsToNodeInterpolator.h"
#include "OvLuaGaussToNodeInterpolator.h"
#include "OvLuaGaussToPointInterpolator.h"
#include "OvLuaIntegrationRule.h"
#include "OvLuaNodeCloudToPointInterpolator.h"
#include "OvLuaNodeToPointInterpolator.h"
#include "OvLuaShape.h"
#include "OvLuaStateDump.h"
#include "OvLuaMatrix.h"
#include "OvLuaValueInfo.h"
#include "OvLuakit.h"
#include "luakit/LuaTable.h"
#include "dump/OvStateDump.h"
#include "io/OvFileIO.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "thread/OvThreadManager.h"
#include "utils/OvMemoryRequest.h"

namespace
{
// The context is fixed to "OvLuaEnvironment", so translations are looked up under that name. With
// another context Qt would not find them and would return the source text.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaEnvironment", text);
}

// Valid only inside globals registered with &logger as their upvalue. StateDump and FileIO carry a
// DumpUpvalues block instead and must take the logger from there.
const OvLogCategory& loggerOf(lua_State* L)
{
    return *OvLuaGlobal::upvalue<const OvLogCategory>(L);
}

// Ownership leaves the smart pointer at release(), before the inner call starts, so from then on
// the object belongs to OvLuaObject::pushNew.
void pushNew(lua_State* L, std::unique_ptr<OvLuaObject> object)
{
    OvLuaObject::pushNew(L, object.release());
}

// Reads the table at stack position 1, whatever the caller. The result is returned rather than
// pushed so that Vector can still look at its shape.
std::unique_ptr<OvLuaMatrix> matrixFromTable(lua_State* L)
{
    LuaEnv env(L);
    LuaTable table(&env, 1);
    return std::make_unique<OvLuaMatrix>(table, loggerOf(L));
}

// A size beyond the machine fails before Armadillo tries to allocate it.
void checkMatrixSize(lua_State* L, int nlin, int ncol)
{
    // The cast comes first so that the whole product is computed in double. For 100000 x 100000
    // the element count is 1e10, beyond a 32-bit int, while the double gives 8e10 bytes exactly.
    const QString error =
        OvMemoryRequestError(double(nlin) * ncol * sizeof(double), tr("a %1 x %2 matrix").arg(nlin).arg(ncol));
    if (!error.isEmpty())
        OvLuakit::raise(L, error);
}

int MatrixBody(lua_State* L)
{
    // A table decides the form of the call: its contents set the size and any further arguments
    // are ignored. Otherwise two integers are required.
    if (lua_istable(L, 1)) {
        pushNew(L, matrixFromTable(L));
        return 1;
    }
    const int nlin = OvLuakit::checkInt(L, 1);
    const int ncol = OvLuakit::checkInt(L, 2);
    // Must precede the size check, which multiplies the two values: -2 x -3 would look there like
    // a valid request for six elements.
    if (nlin < 1 || ncol < 1)
        OvLuakit::raise(L, tr("Invalid number of lines/columns while creating a matrix."));
    checkMatrixSize(L, nlin, ncol);
    pushNew(L, std::make_unique<OvLuaMatrix>(nlin, ncol, nullptr, loggerOf(L)));
    return 1;
}
// The macro supplies MatrixGlobal, the function registered further down, from MatrixBody. The name
// given here must therefore match the body's prefix; the same holds for each later use.
OV_LUA_GLOBAL(Matrix)

int VectorBody(lua_State* L)
{
    if (lua_istable(L, 1)) {
        // Kept in a local until the column count is known, so a table that yields several columns
        // raises an error instead of reaching the script.
        auto matrix = matrixFromTable(L);
        if (matrix->matrix().n_cols != 1)
            OvLuakit::raise(L, tr("Invalid number of columns while creating a vector."));
        pushNew(L, std::move(matrix));
        return 1;
    }
    const int n = OvLuakit::checkInt(L, 1);
    if (n < 1)
        OvLuakit::raise(L, tr("Invalid number of lines while creating a vector."));
    checkMatrixSize(L, n, 1);
    pushNew(L, std::make_unique<OvLuaMatrix>(n, 1, nullptr, loggerOf(L)));
    return 1;
}
OV_LUA_GLOBAL(Vector)

int ValueInfoBody(lua_State* L)
{
    // The position of a name is cast to OvValueSetKind, so the order here must follow that
    // enumeration. "property", for example, stands at index 5 and becomes kind 5. Inserting a name
    // in the middle would shift all those after it.
    static const char* kinds[] = {"node coordinate", "node attribute", "node state variable",
                                  "cell attribute",  "gauss attribute", "property",
                                  "b.c. node property", "b.c. bound. property", "disc. set attribute",
                                  "user"};
    const char* name = luaL_checkstring(L, 1);
    int kind = -1;
    // The kind < 0 condition ends the search at the first match. The comparison is exact and
    // case-sensitive, so "Property" leaves kind at -1 and raises the error below.
    for (int k = 0; k < int(sizeof(kinds) / sizeof(kinds[0])) && kind < 0; ++k)
        if (qstrcmp(name, kinds[k]) == 0)
            kind = k;
    if (kind < 0)
        OvLuakit::raise(L, tr("Invalid value info object type in call to ValueInfo()."));
    luaL_checktype(L, 2, LUA_TTABLE);
    LuaEnv env(L);
    LuaTable table(&env, 2);
    std::unique_ptr<OvValueInfo> info(OvValueInfo::loadFromTable(table, static_cast<OvValueSetKind>(kind)));
    if (!info)
        OvLuakit::raise(L, tr("Error creating value info object."));
    // The wrapper is built from get(), and info lets go only afterwards. If make_unique throws
    // while allocating, info still owns the object and deletes it.
    auto wrapper = std::make_unique<OvLuaValueInfo>(info.get(), loggerOf(L), true);
    info.release();  // the wrapper's now
    pushNew(L, std::move(wrapper));
    return 1;
}
OV_LUA_GLOBAL(ValueInfo)

int ShapeFunctionBody(lua_State* L)
{
    const int type = OvCell::strToType(OvLuakit::checkText(L, 1));
    if (type < 0)
        OvLuakit::raise(L, tr("Error: unknown element type in call to ShapeFunction()."));
    // The argument count selects the form: (type), (type, linear), (type, p, q) or (type, p, q,
    // linear). With exactly two arguments the second is always the flag, and as Lua counts every
    // number as true, a lone 0 there also asks for the linear shape.
    const bool orders = lua_gettop(L) >= 3;
    const int p = orders ? OvLuakit::checkInt(L, 2) : 0;
    const int q = orders ? OvLuakit::checkInt(L, 3) : 0;
    // Only hierarchical types have their orders checked, and they cannot do without them: when
    // omitted, p is 0 and fails the 1 to 5 range. Other types pass p and q on unchecked.
    if (OvCellGeometry(static_cast<OvCellType>(type)).isHierarchical()) {
        if (p < 1 || p > 5)
            OvLuakit::raise(L, tr("Error: invalid P order in call to ShapeFunction() for an hierarchical element type."));
        if (q < 1 || q > 5)
            OvLuakit::raise(L, tr("Error: invalid Q order in call to ShapeFunction() for an hierarchical element type."));
    }
    // The flag follows the orders if they are given. A missing argument reads as false, so the
    // ordinary shape is the default.
    const bool linear = lua_toboolean(L, orders ? 4 : 2);
    const OvCellType t = static_cast<OvCellType>(type);
    const OvShape* shape = linear ? OvShape::linearShapeFromElementType(t, p, q) : OvShape::shapeFromElementType(t, p, q);
    if (!shape)
        OvLuakit::raise(L, tr("Error: unknown element type in call to ShapeFunction()."));
    return OvLuaShape::pushShapeProxy(L, shape, loggerOf(L));
}
OV_LUA_GLOBAL(ShapeFunction)

int CellGeometryBody(lua_State* L)
{
    // A negative result means that the name is unknown. It has to be caught before the cast to
    // OvCellType, where it would no longer stand out.
    const int type = OvCell::strToType(OvLuakit::checkText(L, 1));
    if (type < 0)
        OvLuakit::raise(L, tr("Error: unknown element type in call CellGeometry()."));
    return OvLuaCellGeometry::pushGeometryProxy(L, static_cast<OvCellType>(type), loggerOf(L));
}
OV_LUA_GLOBAL(CellGeometry)

// The rule constructors make no cancel test: they go straight to the reader.
int IntegrationRuleGlobal(lua_State* L)
{
    // Written by hand instead of through OV_LUA_GLOBAL, so it has to enter OvLuaGuard itself and
    // give the name of the global.
    return OvLuaGuard::run(L, "IntegrationRule", [L] {
        int type, p, q, rule, o1, o2, o3;
        // The locals start without values and are filled through these pointers. The nullptr
        // stands where borderRule passes its face, which a rule over the whole cell does not have.
        loadIntegrationRuleParameters(L, "IntegrationRule", &type, &p, &q, nullptr, &rule, &o1, &o2, &o3);
        const OvCellType t = static_cast<OvCellType>(type);
        return pushIntegrationRule(
            L, OvIntegrationRule::instance(t, p, q, OvIntegrationRuleType(rule), o1, o2, o3), t, loggerOf(L));
    });
}

// kind: 0 border (the edges of a surface type, the faces of a solid), 1 edge, 2 face.
int borderRule(lua_State* L, const char* funcName, int kind)
{
    return OvLuaGuard::run(L, funcName, [=] {
        // face and o2 start at -1 because an edge rule passes nullptr in their place, so the
        // reader has no way to set them.
        int type, p, q, face = -1, rule, o1, o2 = -1;
        loadIntegrationRuleParameters(L, funcName, &type, &p, &q, kind == 1 ? nullptr : &face, &rule, &o1,
                                      kind == 1 ? nullptr : &o2, nullptr);
        const OvCellType t = static_cast<OvCellType>(type);
        const int faces = OvCellGeometry(t).numFaces();
        // With kind 0 the face count decides: 1 face selects the edge rule, 6 faces select the
        // face rule, and 0 faces leave r null because there is no border to integrate over. Kind 1
        // takes the edge rule whatever the count, and kind 2 always goes to faceInstance.
        const bool edges = kind == 1 || (kind == 0 && faces == 1);
        OvIntegrationRule* r = nullptr;
        if (kind == 0 && faces == 0)
            r = nullptr;
        else if (edges)
            r = OvBorderIntegrationRule::edgeInstance(t, p, q, OvIntegrationRuleType(rule), o1);
        else
            r = OvBorderIntegrationRule::faceInstance(t, p, q, face, OvIntegrationRuleType(rule), o1, o2);
        // r may be null here, either for a type without faces or from the instance functions, and
        // is handed on as it is.
        return pushIntegrationRule(L, r, t, loggerOf(L));
    });
}

// The name passed on goes to both the guard and the parameter reader, so it should stay equal to
// the registered one.
int BorderIntegrationRuleGlobal(lua_State* L)
{
    return borderRule(L, "BorderIntegrationRule", 0);
}

int EdgeIntegrationRuleGlobal(lua_State* L)
{
    return borderRule(L, "EdgeIntegrationRule", 1);
}

int FaceIntegrationRuleGlobal(lua_State* L)
{
    return borderRule(L, "FaceIntegrationRule", 2);
}

// The factories read every argument and raise their own errors.
int NodeToCellPointInterpolatorBody(lua_State* L)
{
    OvLuaObject::pushNew(L, OvLuaNodeToPointInterpolator::createInterpolator(L, false, loggerOf(L)));
    return 1;
}
OV_LUA_GLOBAL(NodeToCellPointInterpolator)

int NodeToElementPointInterpolatorBody(lua_State* L)
{
    // Differs from NodeToCellPointInterpolator only in the flag, true here and false there.
    OvLuaObject::pushNew(L, OvLuaNodeToPointInterpolator::createInterpolator(L, true, loggerOf(L)));
    return 1;
}
OV_LUA_GLOBAL(NodeToElementPointInterpolator)

template <class T>
int interpolatorBody(lua_State* L)
{
    // T must offer a static createInterpolator(L, logger) whose result OvLuaObject::pushNew
    // accepts. The node-to-point class takes an extra flag and so cannot use this template.
    OvLuaObject::pushNew(L, T::createInterpolator(L, loggerOf(L)));
    return 1;
}

// OV_LUA_GLOBAL works from a plain name, so each instance of the template gets a small named body
// like this one.
int GaussToElementPointInterpolatorBody(lua_State* L)
{
    return interpolatorBody<OvLuaGaussToPointInterpolator>(L);
}
OV_LUA_GLOBAL(GaussToElementPointInterpolator)

int GaussToElementNodeInterpolatorBody(lua_State* L)
{
    return interpolatorBody<OvLuaGaussToNodeInterpolator>(L);
}
OV_LUA_GLOBAL(GaussToElementNodeInterpolator)

int GaussNeighborsToNodeInterpolatorBody(lua_State* L)
{
    return interpolatorBody<OvLuaGaussNeighborsToNodeInterpolator>(L);
}
OV_LUA_GLOBAL(GaussNeighborsToNodeInterpolator)

int NodeCloudToPointInterpolatorBody(lua_State* L)
{
    return interpolatorBody<OvLuaNodeCloudToPointInterpolator>(L);
}
OV_LUA_GLOBAL(NodeCloudToPointInterpolator)

int GaussCloudToPointInterpolatorBody(lua_State* L)
{
    return interpolatorBody<OvLuaGaussCloudToPointInterpolator>(L);
}
OV_LUA_GLOBAL(GaussCloudToPointInterpolator)

int CellGroupSetBody(lua_State* L)
{
    OvCellMesh* mesh = OvLuaObject::checkObject<OvLuaCellMesh>(L, 1)->cellMesh();
    QList<int> groups;
    bool disjoint = false;
    // With the second argument missing or nil, the set is created with an empty group list and
    // disjoint false; the third argument is read only when a list is given.
    if (!lua_isnoneornil(L, 2)) {
        luaL_checktype(L, 2, LUA_TTABLE);
        QStringList names;
        {
            // The inner block destroys env and balancer before anything below can raise an error.
            // The names are declared outside because they are still needed then.
            LuaEnv env(L);
            LuaStackBalancer balancer(&env);
            names = LuaTable(&env, 2).toStringList();
        }
        QString error;
        // Turns the names into ids in groups. On failure error holds the reason, which becomes
        // part of the Lua message.
        if (!OvCellGroupSet::cellGroupIds(mesh, names, groups, error))
            OvLuakit::raise(L, tr("Error creating group set object: %1.").arg(error));
        disjoint = lua_toboolean(L, 3);
    }
    pushNew(L, std::make_unique<OvLuaCellGroupSet>(mesh, groups, disjoint, loggerOf(L)));
    return 1;
}
OV_LUA_GLOBAL(CellGroupSet)

// Upvalue block of StateDump and FileIO.
struct DumpUpvalues
{
    // Both members are plain pointers to objects owned elsewhere, which must outlive the Lua
    // functions using them. As nothing here needs destroying, the block can live in Lua userdata
    // without a finalizer.
    const OvLogCategory* logger;
    OvSimulationData* simulation;
};

int StateDumpBody(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    // The type must match what was registered for this global, since the upvalue is a bare pointer
    // read back as the type named here.
    const auto* up = OvLuaGlobal::upvalue<DumpUpvalues>(L);
    auto dump = std::make_unique<OvStateDump>(up->simulation);
    QString error;
    // ok and error outlive the block below, so the error is raised only after the table and the
    // balancer are gone.
    bool ok = false;
    {
        LuaEnv env(L);
        LuaStackBalancer balancer(&env);
        LuaTable table(&env, 1);
        ok = dump->loadUserDefinitions(table, error);
    }
    if (!ok)
        OvLuakit::raise(L, tr("Error creating state dump object: %1").arg(error));
    // Same handover as in ValueInfo: dump keeps ownership until the wrapper exists.
    auto wrapper = std::make_unique<OvLuaStateDump>(dump.get(), *up->logger, true);
    dump.release();  // the wrapper's now
    pushNew(L, std::move(wrapper));
    return 1;
}
OV_LUA_GLOBAL(StateDump)

int FileIOBody(lua_State* L)
{
    const QString type = OvLuakit::checkText(L, 1);
    // Tested before the instance is created, so a call from a worker thread never gets as far as
    // constructing a file object.
    if (!OvThreadManager::inMainThread())
        OvLuakit::raise(L, tr("Result file objects can only be used from the main thread."));
    const auto* up = OvLuaGlobal::upvalue<DumpUpvalues>(L);
    // A null result means that no reader or writer matches the type, and the script gets its own
    // text back in the message.
    std::unique_ptr<OvFileIO> io(OvFileIO::createInstance(type, true, *up->logger));
    if (!io)
        OvLuakit::raise(L, tr("Unknown result file type '%1'.").arg(type));
    pushNew(L, std::make_unique<OvLuaFileIO>(io.release(), up->simulation, *up->logger));
    return 1;
}
OV_LUA_GLOBAL(FileIO)

int cellTypeListBody(lua_State* L)
{
    // The loop casts 0 to 37 to OvCellType, so this count must keep step with that enumeration.
    constexpr int numCellTypes = 38;
    lua_createtable(L, numCellTypes, 0);
    for (int k = 0; k < numCellTypes; ++k) {
        const char* name = OvCell::typeToStr(static_cast<OvCellType>(k));
        // lua_pushstring pushes nil for a null pointer, which would leave a hole in the list.
        // Pushing a string in every case keeps the length at 38.
        lua_pushstring(L, name ? name : "");
        // Lua lists start at 1, so type 0 is stored at index 1 and type 37 at index 38. The call
        // also pops the string, leaving the table on top for the next round.
        lua_rawseti(L, -2, k + 1);
    }
    return 1;
}
OV_LUA_GLOBAL(cellTypeList)
}  // namespace

// Only the address of logger is stored, and it is read again at each call, so the logger must live
// as long as scripts can call these functions.
void OvLuaRegisterMatrixFunctions(LuaEnv* env, const OvLogCategory& logger)
{
    OvLuaGlobal::define(*env, "Matrix", &MatrixGlobal, &logger);
    OvLuaGlobal::define(*env, "Vector", &VectorGlobal, &logger);
}

void OvLuaRegisterConstructorFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger)
{
    lua_State* L = env->state();
    // One upvalue block per state, owned by the state's registry.
    auto* up = static_cast<DumpUpvalues*>(lua_newuserdata(L, sizeof(DumpUpvalues)));
    *up = DumpUpvalues{&logger, simulation};
    // Pops the block, which leaves the stack as it was, and anchors it in the registry. The key is
    // dropped, so the block stays until the state closes. Without the anchor the collector could
    // free it while StateDump and FileIO still use its address.
    luaL_ref(L, LUA_REGISTRYINDEX);
    OvLuaGlobal::define(L, "StateDump", &StateDumpGlobal, up);
    OvLuaGlobal::define(L, "FileIO", &FileIOGlobal, up);
    OvLuaGlobal::define(*env, "ValueInfo", &ValueInfoGlobal, &logger);
    OvLuaGlobal::define(*env, "ShapeFunction", &ShapeFunctionGlobal, &logger);
    OvLuaGlobal::define(*env, "CellGeometry", &CellGeometryGlobal, &logger);
    OvLuaGlobal::define(*env, "IntegrationRule", &IntegrationRuleGlobal, &logger);
    OvLuaGlobal::define(*env, "BorderIntegrationRule", &BorderIntegrationRuleGlobal, &logger);
    OvLuaGlobal::define(*env, "EdgeIntegrationRule", &EdgeIntegrationRuleGlobal, &logger);
    OvLuaGlobal::define(*env, "FaceIntegrationRule", &FaceIntegrationRuleGlobal, &logger);
    OvLuaGlobal::define(*env, "CellGroupSet", &CellGroupSetGlobal, &logger);
    // Takes no upvalue because its body reads none; calling loggerOf there would first require
    // passing &logger here.
    OvLuaGlobal::define(*env, "cellTypeList", &cellTypeListGlobal);
}

// Each of these bodies calls loggerOf, so &logger has to be passed with every entry, including new
// ones.
void OvLuaRegisterInterpolatorConstructors(LuaEnv* env, const OvLogCategory& logger)
{
    lua_State* L = env->state();
    OvLuaGlobal::define(L, "NodeToCellPointInterpolator", &NodeToCellPointInterpolatorGlobal, &logger);
    OvLuaGlobal::define(L, "NodeToElementPointInterpolator", &NodeToElementPointInterpolatorGlobal, &logger);
    OvLuaGlobal::define(L, "GaussToElementPointInterpolator", &GaussToElementPointInterpolatorGlobal, &logger);
    OvLuaGlobal::define(L, "GaussToElementNodeInterpolator", &GaussToElementNodeInterpolatorGlobal, &logger);
    OvLuaGlobal::define(L, "GaussNeighborsToNodeInterpolator", &GaussNeighborsToNodeInterpolatorGlobal, &logger);
    OvLuaGlobal::define(L, "NodeCloudToPointInterpolator", &NodeCloudToPointInterpolatorGlobal, &logger);
    OvLuaGlobal::define(L, "GaussCloudToPointInterpolator", &GaussCloudToPointInterpolatorGlobal, &logger);
}
