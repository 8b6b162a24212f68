/*
 * Gives Lua scripts the shape functions, Jacobians and coordinate conversions of an element shape.
 * pushShapeProxy hands out one cached wrapper per shape and state. The methods check index ranges
 * and matrix sizes here, then let the shape compute into local Armadillo objects and push these as
 * new matrix objects. Element topology such as node, edge and face counts comes from _geometry,
 * the numerical work from _shape. Indices are 1-based in Lua and 0-based below, and an optional
 * transposed flag selects the layout of the coordinate matrices.
 */
#include "OvLuaShape.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaIntegrationRule.h"
#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "mesh/OvCell.h"
#include "shape/OvShape.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaShape", text);
}

// Texts shared by several methods carry %1, which method fills; texts that already name their
// method leave it empty.
[[noreturn]] void raise(lua_State* L, const char* text, const char* method = "")
{
    OvLuakit::raise(L, tr(text).arg(QLatin1String(method)));
}

// Registry field that holds the table of wrappers made so far, keyed by shape address.
const char* const registryKey = "__ORVA_SHAPE_TABLE";
}  // namespace

const OvLuaMethodEntry<OvLuaShape> OvLuaShape::methods[] = {
    {"elemType", &OvLuaShape::elemType},
    {"numFunctions", &OvLuaShape::numFunctions},
    {"numNaturalCoord", &OvLuaShape::numNaturalCoord},
    {"numCartesianCoord", &OvLuaShape::numCartesianCoord},
    {"naturalCoordLimits", &OvLuaShape::naturalCoordLimits},
    {"nodeNaturalCoord", &OvLuaShape::nodeNaturalCoord},
    {"naturalCenter", &OvLuaShape::naturalCenter},
    {"translateEdgePoint", &OvLuaShape::translateEdgePoint},
    {"translateFacePoint", &OvLuaShape::translateFacePoint},
    {"naturalCoordinates", &OvLuaShape::naturalCoordinates},
    {"cartesianToNatural", &OvLuaShape::cartesianToNatural},
    {"naturalToCartesian", &OvLuaShape::naturalToCartesian},
    {"shapeValues", &OvLuaShape::shapeValues},
    {"shapePartials", &OvLuaShape::shapePartials},
    {"shapeCartesianPartialsFromCoord", &OvLuaShape::shapeCartesianPartialsFromCoord},
    {"shapeCartesianPartialsFromJacobian", &OvLuaShape::shapeCartesianPartialsFromJacobian},
    {"jacobian", &OvLuaShape::jacobian},
    {"scaledJacobianDet", &OvLuaShape::scaledJacobianDet},
    {"jacobianAndPartials", &OvLuaShape::jacobianAndPartials},
    {"borderScalingFactor", &OvLuaShape::borderScalingFactor},
    {"faceScalingFactor", &OvLuaShape::faceScalingFactor},
    {"edgeScalingFactor", &OvLuaShape::edgeScalingFactor},
    {"gaussExtrapolationMatrix", &OvLuaShape::gaussExtrapolationMatrix},
    {"interpolate", &OvLuaShape::interpolate},
    {nullptr, nullptr}};

// The shape must not be null, since its element type is read here to set up _geometry. It is not
// owned and must outlive the wrapper.
OvLuaShape::OvLuaShape(const OvShape* shape, const OvLogCategory& logger)
    : OvLuaObject(logger), _shape(shape), _geometry(shape->elemType())
{
}

OvLuaShape::~OvLuaShape() = default;

void* OvLuaShape::getClassMetatableID() const
{
    // One static per class: its address tells the metatable of this class from the others.
    static int classID;
    return &classID;
}

const char* OvLuaShape::typeName() const
{
    return "shape";
}

void OvLuaShape::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

// Pushing the same shape twice in a state gives the same userdata, so scripts can compare shapes
// with ==. The table holds its values strongly, which keeps a wrapper until the state closes; the
// shape must live at least that long. The logger of the first push stays in use for later ones.
int OvLuaShape::pushShapeProxy(lua_State* L, const OvShape* shape, const OvLogCategory& logger)
{
    // Room for the fullest moment below: table, wrapper, key and a copy of the wrapper.
    luaL_checkstack(L, 4, nullptr);
    lua_getfield(L, LUA_REGISTRYINDEX, registryKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // setfield consumes a value, so a copy is stored and the table itself stays on the stack
        // for the lookup.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, registryKey);
    }
    lua_pushlightuserdata(L, const_cast<OvShape*>(shape));
    lua_rawget(L, -2);
    // A shape not seen before yields nil here.
    if (!lua_isuserdata(L, -1)) {
        lua_pop(L, 1);
        pushNew(L, new OvLuaShape(shape, logger));
        lua_pushlightuserdata(L, const_cast<OvShape*>(shape));
        lua_pushvalue(L, -2);
        // The stack is table, wrapper, key, wrapper copy, so the table is at -4. The call takes
        // off key and copy and leaves the wrapper on top.
        lua_rawset(L, -4);
    }
    // Removes the table from under the wrapper, leaving exactly one new value in both cases.
    lua_remove(L, -2);
    return 1;
}

// Reads a column vector with exactly the given number of rows; a 1 x 3 row matrix is refused where
// three rows are expected. The result is a copy, independent of the Lua matrix. The error text
// comes from the caller because it differs between methods.
arma::vec OvLuaShape::vectorArg(lua_State* L, int pos, int rows, const char* text, const char* method) const
{
    const arma::mat& m = checkObject<OvLuaMatrix>(L, pos)->matrix();
    if (m.n_cols != 1 || m.n_rows != arma::uword(rows))
        raise(L, text, method);
    return arma::vec(m);
}

// Node coordinates have one column per node, or one row per node when transposed. With 3 Cartesian
// coordinates and 8 nodes that is 3 x 8, or 8 x 3 transposed. Both dimensions are compared, so a
// matrix in the other layout raises instead of being misread.
arma::mat OvLuaShape::coordsArg(lua_State* L, int pos, bool transposed, const char* method) const
{
    const arma::mat& X = checkObject<OvLuaMatrix>(L, pos)->matrix();
    const arma::uword cart = arma::uword(_shape->numCartesianCoord()), nodes = arma::uword(_geometry.numNodes());
    if (arma::size(X) != (transposed ? arma::size(nodes, cart) : arma::size(cart, nodes)))
        raise(L, "Invalid size for element coord matrix in call to 'shape':%1().", method);
    return X;
}

// Finds the size a Jacobian must have by letting the shape compute one at the natural center. The
// node coordinates are zeros because only the size of the result counts. This keeps the size rule
// in the shape, at the cost of one extra evaluation per check.
arma::SizeMat OvLuaShape::jacobianSize(bool transposed) const
{
    const arma::uword cart = arma::uword(_shape->numCartesianCoord()), nodes = arma::uword(_geometry.numNodes());
    const arma::mat X(transposed ? nodes : cart, transposed ? cart : nodes, arma::fill::zeros);
    arma::vec center;
    _shape->naturalCenter(center);
    arma::mat J;
    _shape->jacobian(center, X, J, transposed);
    return arma::size(J);
}

int OvLuaShape::elemType(lua_State* L)
{
    lua_pushstring(L, OvCell::typeToStr(_shape->elemType()));
    return 1;
}

int OvLuaShape::numFunctions(lua_State* L)
{
    lua_pushinteger(L, _shape->numFunctions());
    return 1;
}

int OvLuaShape::numNaturalCoord(lua_State* L)
{
    lua_pushinteger(L, _shape->numNaturalCoord());
    return 1;
}

int OvLuaShape::numCartesianCoord(lua_State* L)
{
    lua_pushinteger(L, _shape->numCartesianCoord());
    return 1;
}

int OvLuaShape::naturalCoordLimits(lua_State* L)
{
    // Lua index 1 becomes 0; an index of 0 becomes -1 and is refused by the range test.
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _shape->numNaturalCoord())
        raise(L, "Invalid coordinate index in call to 'shape':naturalCoordLimits().");
    double lower = 0, upper = 0;
    _shape->naturalCoordLimits(i, &lower, &upper);
    lua_pushnumber(L, lower);
    lua_pushnumber(L, upper);
    return 2;
}

int OvLuaShape::nodeNaturalCoord(lua_State* L)
{
    const int node = OvLuakit::checkInt(L, 2) - 1;
    // For 8 nodes the script may pass 1 to 8.
    if (node < 0 || node >= _geometry.numNodes())
        raise(L, "Invalid node index in call to 'shape':nodeNaturalCoord().");
    arma::vec v;
    _shape->nodeNaturalCoord(node, v);
    OvLuaMatrix::push(L, std::move(v), logger());
    return 1;
}

int OvLuaShape::naturalCenter(lua_State* L)
{
    arma::vec v;
    _shape->naturalCenter(v);
    OvLuaMatrix::push(L, std::move(v), logger());
    return 1;
}

int OvLuaShape::translateEdgePoint(lua_State* L)
{
    // An element without faces is one-dimensional and has no edge to translate from. This is
    // tested first so that the script gets this message and not one about the index.
    if (_geometry.numFaces() == 0)
        raise(L, "Invalid call to 'shape':translateEdgePoint() for 1D element.");
    const int edge = OvLuakit::checkInt(L, 2) - 1;
    if (edge < 0 || edge >= _geometry.numEdges())
        raise(L, "Invalid edge index in call to 'shape':translateEdgePoint().");
    // The edge coordinate is a 1 x 1 matrix object; a plain Lua number raises an argument error.
    const arma::vec t = vectorArg(L, 3, 1, "Invalid size for edge coord vector in call to 'shape':translateEdgePoint().", "");
    arma::vec v;
    // A refused translation is reported as nil, not as an error.
    if (!_shape->translateEdgePoint(edge, t, v))
        lua_pushnil(L);
    else
        OvLuaMatrix::push(L, std::move(v), logger());
    return 1;
}

int OvLuaShape::translateFacePoint(lua_State* L)
{
    // One face means a 2D element, so face points need at least two faces.
    if (_geometry.numFaces() <= 1)
        raise(L, "Invalid call to 'shape':translateFacePoint() for 1D or 2D element.");
    const int face = OvLuakit::checkInt(L, 2) - 1;
    if (face < 0 || face >= _geometry.numFaces())
        raise(L, "Invalid face index in call to 'shape':translateFacePoint().");
    // The size depends on the chosen face, not on the element: a triangular face takes three
    // coordinates, any other face two. The face index must therefore be checked before this line.
    const int size = _geometry.faceType(face) == OV_TRI_FACE ? 3 : 2;
    const arma::vec p =
        vectorArg(L, 3, size, "Invalid size for face coord vector in call to 'shape':translateFacePoint().", "");
    arma::vec v;
    if (!_shape->translateFacePoint(face, p, v))
        lua_pushnil(L);
    else
        OvLuaMatrix::push(L, std::move(v), logger());
    return 1;
}

int OvLuaShape::naturalCoordinates(lua_State* L)
{
    arma::mat m;
    // A missing argument reads as false.
    _shape->fillNaturalCoordinates(m, lua_toboolean(L, 2));
    OvLuaMatrix::push(L, std::move(m), logger());
    return 1;
}

int OvLuaShape::cartesianToNatural(lua_State* L)
{
    const arma::vec x = vectorArg(L, 2, _shape->numCartesianCoord(),
                                  "Invalid size for coord vector in call to 'shape':cartesianToNatural().", "");
    // This method has no transposed flag, so the coordinates must have one column per node.
    const arma::mat X = coordsArg(L, 3, false, "cartesianToNatural");
    arma::vec xi;
    bool inside = false;
    bool ok = false;
    // The count includes the object itself: 3 is the short call with x and X, 7 adds a boolean, a
    // number, an integer and a number to control the conversion. A trailing nil also counts, so
    // passing x, X and nil gives 4 and raises.
    if (lua_gettop(L) == 3) {
        ok = _shape->cartesianToNatural(x, X, xi, &inside);
    } else if (lua_gettop(L) == 7) {
        ok = _shape->cartesianToNatural(x, X, lua_toboolean(L, 4), luaL_checknumber(L, 5),
                                        int(luaL_checkinteger(L, 6)), luaL_checknumber(L, 7), xi, &inside);
    } else {
        raise(L, "Invalid number of arguments in call to 'shape':cartesianToNatural().");
    }
    // A failed conversion raises, whereas a false inside flag is an ordinary result: the script
    // still gets the coordinates as the second value.
    if (!ok)
        raise(L, "Conversion error reported in call to 'shape':cartesianToNatural().");
    lua_pushboolean(L, inside);
    OvLuaMatrix::push(L, std::move(xi), logger());
    return 2;
}

int OvLuaShape::naturalToCartesian(lua_State* L)
{
    // The natural point is checked against numNaturalCoord, which need not equal the number of
    // Cartesian coordinates checked in cartesianToNatural.
    const arma::vec xi = vectorArg(L, 2, _shape->numNaturalCoord(),
                                   "Invalid size for natural coord vector in call to 'shape':naturalToCartesian().", "");
    const arma::mat X = coordsArg(L, 3, false, "naturalToCartesian");
    arma::vec x;
    _shape->naturalToCartesian(xi, X, x);
    OvLuaMatrix::push(L, std::move(x), logger());
    return 1;
}

int OvLuaShape::shapeValues(lua_State* L)
{
    const arma::vec xi = vectorArg(L, 2, _shape->numNaturalCoord(),
                                   "Invalid size for natural coord vector in call to 'shape':%1().", "shapeValues");
    arma::vec N;
    _shape->shapeValues(xi, N);
    OvLuaMatrix::push(L, std::move(N), logger());
    return 1;
}

int OvLuaShape::shapePartials(lua_State* L)
{
    const arma::vec xi = vectorArg(L, 2, _shape->numNaturalCoord(),
                                   "Invalid size for natural coord vector in call to 'shape':%1().", "shapePartials");
    arma::mat dN;
    // No coordinate matrix is taken here, so the optional flag sits at argument 3 and not at 4 as
    // in the Jacobian methods.
    _shape->shapePartials(xi, dN, lua_toboolean(L, 3));
    OvLuaMatrix::push(L, std::move(dN), logger());
    return 1;
}

int OvLuaShape::shapeCartesianPartialsFromCoord(lua_State* L)
{
    const char* method = "shapeCartesianPartialsFromCoord";
    // Read before the coordinates, because it decides which size coordsArg accepts. The same flag
    // then goes to the shape, so both agree on the layout.
    const bool transposed = lua_toboolean(L, 4);
    const arma::vec xi = vectorArg(L, 2, _shape->numNaturalCoord(),
                                   "Invalid size for natural coord vector in call to 'shape':%1().", method);
    const arma::mat X = coordsArg(L, 3, transposed, method);
    arma::mat dNdx;
    const double det = _shape->shapeCartesianPartialsFromCoord(xi, X, dNdx, transposed);
    OvLuaMatrix::push(L, std::move(dNdx), logger());
    // Pushed after the matrix: the script receives the partials first, then the determinant.
    lua_pushnumber(L, det);
    return 2;
}

int OvLuaShape::shapeCartesianPartialsFromJacobian(lua_State* L)
{
    const char* method = "shapeCartesianPartialsFromJacobian";
    const bool transposed = lua_toboolean(L, 4);
    const arma::vec xi = vectorArg(L, 2, _shape->numNaturalCoord(),
                                   "Invalid size for natural coord vector in call to 'shape':%1().", method);
    // A reference is enough here, as the matrix object stays on the Lua stack at argument 3 during
    // the call.
    const arma::mat& J = checkObject<OvLuaMatrix>(L, 3)->matrix();
    // The core reads J as jacobian() makes it: another size reads out of bounds.
    if (arma::size(J) != jacobianSize(transposed))
        raise(L, "Invalid size for jacobian matrix in call to 'shape':%1().", method);
    arma::mat dNdx;
    const double det = _shape->shapeCartesianPartialsFromJacobian(xi, J, dNdx, transposed);
    OvLuaMatrix::push(L, std::move(dNdx), logger());
    lua_pushnumber(L, det);
    return 2;
}

int OvLuaShape::jacobian(lua_State* L)
{
    const bool transposed = lua_toboolean(L, 4);
    const arma::vec xi = vectorArg(L, 2, _shape->numNaturalCoord(),
                                   "Invalid size for natural coord vector in call to 'shape':%1().", "jacobian");
    const arma::mat X = coordsArg(L, 3, transposed, "jacobian");
    arma::mat J;
    // A matrix made here fits scaledJacobianDet in either layout, and
    // shapeCartesianPartialsFromJacobian when the same flag is used.
    _shape->jacobian(xi, X, J, transposed);
    OvLuaMatrix::push(L, std::move(J), logger());
    return 1;
}

int OvLuaShape::scaledJacobianDet(lua_State* L)
{
    const arma::mat& J = checkObject<OvLuaMatrix>(L, 2)->matrix();
    // There is no flag to tell the layout, so the size of either one is accepted.
    if (arma::size(J) != jacobianSize(false) && arma::size(J) != jacobianSize(true))
        raise(L, "Invalid size for jacobian matrix in call to 'shape':%1().", "scaledJacobianDet");
    lua_pushnumber(L, _shape->scaledJacobianDet(J));
    return 1;
}

int OvLuaShape::jacobianAndPartials(lua_State* L)
{
    const char* method = "jacobianAndPartials";
    const bool transposed = lua_toboolean(L, 4);
    const arma::vec xi = vectorArg(L, 2, _shape->numNaturalCoord(),
                                   "Invalid size for natural coord vector in call to 'shape':%1().", method);
    const arma::mat X = coordsArg(L, 3, transposed, method);
    arma::mat J, dN;
    // One call yields both matrices for the same point; Lua gets the Jacobian first and the
    // partials second.
    _shape->jacobianAndPartials(xi, X, J, dN, transposed);
    OvLuaMatrix::push(L, std::move(J), logger());
    OvLuaMatrix::push(L, std::move(dN), logger());
    return 2;
}

// Common body of the three scaling methods. Lua passes the border index, the border point, the
// natural point, the node coordinates and the optional transposed flag at arguments 2 to 6. kind
// decides which elements are allowed, how many borders there are and which shape function is
// called.
int OvLuaShape::scalingFactor(lua_State* L, Border kind)
{
    // Indexed by kind, so the order must follow the values of Border.
    static const char* names[] = {"borderScalingFactor", "edgeScalingFactor", "faceScalingFactor"};
    const char* method = names[kind];
    const int index = OvLuakit::checkInt(L, 2) - 1;
    const arma::mat& b = checkObject<OvLuaMatrix>(L, 3)->matrix();
    const bool transposed = lua_toboolean(L, 6);
    // A border point has fewer coordinates than the element: with 3 natural coordinates, a vector
    // of 3 rows is refused.
    if (b.n_cols != 1 || b.n_rows >= arma::uword(_shape->numNaturalCoord()))
        raise(L, "Invalid size for border coord vector in call to 'shape':%1().", method);
    const arma::vec xi = vectorArg(L, 4, _shape->numNaturalCoord(),
                                   "Invalid size for natural coord vector in call to 'shape':%1().", method);
    const arma::mat X = coordsArg(L, 5, transposed, method);
    const int faces = _geometry.numFaces();
    int count = 0;
    if (kind == AnyBorder) {
        if (faces == 0)
            raise(L, "Invalid call to 'shape':borderScalingFactor() for 1D elements.");
        // The border of a 2D element is its edges, that of a 3D element its faces. A quadrilateral
        // has one face and four edges, giving 4; a hexahedron gives 6.
        count = faces == 1 ? _geometry.numEdges() : faces;
    } else if (kind == EdgeBorder) {
        if (faces == 0)
            raise(L, "Invalid call to 'shape':edgeScalingFactor() for 1D element.");
        count = _geometry.numEdges();
    } else {
        if (faces <= 1)
            raise(L, "Invalid call to 'shape':faceScalingFactor() for 1D/2D element.");
        count = faces;
    }
    // Tested only now because the limit depends on kind; the test must stay ahead of the calls
    // below, which use the index unchecked.
    if (index < 0 || index >= count)
        raise(L, "Invalid border index in call to 'shape':%1().", method);
    const arma::vec bv(b);
    double factor = 0;
    if (kind == AnyBorder)
        factor = _shape->borderScalingFactor(index, bv, xi, X, transposed);
    else if (kind == EdgeBorder)
        factor = _shape->edgeScalingFactor(index, bv, xi, X, transposed);
    else
        factor = _shape->faceScalingFactor(index, bv, xi, X, transposed);
    lua_pushnumber(L, factor);
    return 1;
}

int OvLuaShape::borderScalingFactor(lua_State* L)
{
    return scalingFactor(L, AnyBorder);
}

int OvLuaShape::faceScalingFactor(lua_State* L)
{
    return scalingFactor(L, FaceBorder);
}

int OvLuaShape::edgeScalingFactor(lua_State* L)
{
    return scalingFactor(L, EdgeBorder);
}

int OvLuaShape::gaussExtrapolationMatrix(lua_State* L)
{
    // Raises unless argument 2 is an integration rule object that is still valid.
    const OvIntegrationRule* rule = checkObject<OvLuaIntegrationRule>(L, 2)->intRule();
    // Builds a separate matrix to hand over to the new Lua object.
    OvLuaMatrix::push(L, arma::mat(_shape->gaussExtrapolationMatrix(rule)), logger());
    return 1;
}

int OvLuaShape::interpolate(lua_State* L)
{
    // One value per node is needed, as a column vector; the result is a plain number, so a field
    // with several components takes one call for each.
    const arma::vec values =
        vectorArg(L, 2, _geometry.numNodes(), "Invalid size for node values vector in call to 'shape':interpolate().", "");
    const arma::vec xi = vectorArg(L, 3, _shape->numNaturalCoord(),
                                   "Invalid size for natural coord vector in call to 'shape':%1().", "interpolate");
    lua_pushnumber(L, _shape->interpolate(values, xi));
    return 1;
}
