#include "OvLuaCellGeometry.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "mesh/OvCell.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaCellGeometry", text);
}

void pushType(lua_State* L, OvCellType type)
{
    if (type == OV_NO_CELL_TYPE)
        lua_pushnil(L);
    else
        lua_pushstring(L, OvCell::typeToStr(type));
}

const char* const registryKey = "__ORVA_GEOMETRY_TABLE";
}  // namespace

const OvLuaMethodEntry<OvLuaCellGeometry> OvLuaCellGeometry::methods[] = {
    {"type", &OvLuaCellGeometry::type},
    {"family", &OvLuaCellGeometry::family},
    {"numNodes", &OvLuaCellGeometry::numNodes},
    {"numVertices", &OvLuaCellGeometry::numVertices},
    {"numExtraDofNodes", &OvLuaCellGeometry::numExtraDofNodes},
    {"numCoord", &OvLuaCellGeometry::numCoord},
    {"numEdges", &OvLuaCellGeometry::numEdges},
    {"numFaces", &OvLuaCellGeometry::numFaces},
    {"order", &OvLuaCellGeometry::order},
    {"isLine", &OvLuaCellGeometry::isLine},
    {"isSurface", &OvLuaCellGeometry::isSurface},
    {"isSolid", &OvLuaCellGeometry::isSolid},
    {"isInterface", &OvLuaCellGeometry::isInterface},
    {"isHierarchical", &OvLuaCellGeometry::isHierarchical},
    {"numEdgeNodes", &OvLuaCellGeometry::numEdgeNodes},
    {"edgeNode", &OvLuaCellGeometry::edgeNode},
    {"firstEdgeNode", &OvLuaCellGeometry::firstEdgeNode},
    {"lastEdgeNode", &OvLuaCellGeometry::lastEdgeNode},
    {"nodeOnEdge", &OvLuaCellGeometry::nodeOnEdge},
    {"edgeFromNodes", &OvLuaCellGeometry::edgeFromNodes},
    {"numFaceEdges", &OvLuaCellGeometry::numFaceEdges},
    {"faceEdge", &OvLuaCellGeometry::faceEdge},
    {"numEdgeFaces", &OvLuaCellGeometry::numEdgeFaces},
    {"edgeFace", &OvLuaCellGeometry::edgeFace},
    {"numFaceBoundaryNodes", &OvLuaCellGeometry::numFaceBoundaryNodes},
    {"numFaceNodes", &OvLuaCellGeometry::numFaceNodes},
    {"faceNode", &OvLuaCellGeometry::faceNode},
    {"numIncidenceNodes", &OvLuaCellGeometry::numIncidenceNodes},
    {"incidenceNode", &OvLuaCellGeometry::incidenceNode},
    {"numVolumeInternalNodes", &OvLuaCellGeometry::numVolumeInternalNodes},
    {"volumeInternalNode", &OvLuaCellGeometry::volumeInternalNode},
    {"numFaceTypes", &OvLuaCellGeometry::numFaceTypes},
    {"faceType", &OvLuaCellGeometry::faceType},
    {"edgeElement", &OvLuaCellGeometry::edgeElement},
    {"faceElement", &OvLuaCellGeometry::faceElement},
    {"edgeElementNode", &OvLuaCellGeometry::edgeElementNode},
    {"faceElementNode", &OvLuaCellGeometry::faceElementNode},
    {"linearElement", &OvLuaCellGeometry::linearElement},
    {"edgeLinearElement", &OvLuaCellGeometry::edgeLinearElement},
    {"faceLinearElement", &OvLuaCellGeometry::faceLinearElement},
    {"length", &OvLuaCellGeometry::length},
    {"area", &OvLuaCellGeometry::area},
    {"volume", &OvLuaCellGeometry::volume},
    {"characteristicLength", &OvLuaCellGeometry::characteristicLength},
    {"characteristicDimension", &OvLuaCellGeometry::characteristicDimension},
    {"centroidCartesian", &OvLuaCellGeometry::centroidCartesian},
    {nullptr, nullptr}};

OvLuaCellGeometry::OvLuaCellGeometry(OvCellType type, const OvLogCategory& logger)
    : OvLuaObject(logger), _geometry(type)
{
}

OvLuaCellGeometry::~OvLuaCellGeometry() = default;

void* OvLuaCellGeometry::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaCellGeometry::typeName() const
{
    return "geometry";
}

void OvLuaCellGeometry::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaCellGeometry::pushGeometryProxy(lua_State* L, OvCellType type, const OvLogCategory& logger)
{
    luaL_checkstack(L, 4, nullptr);
    lua_getfield(L, LUA_REGISTRYINDEX, registryKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, registryKey);
    }
    lua_rawgeti(L, -1, int(type));
    if (!lua_isuserdata(L, -1)) {
        lua_pop(L, 1);
        pushNew(L, new OvLuaCellGeometry(type, logger));
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, int(type));
    }
    lua_remove(L, -2);
    return 1;
}

int OvLuaCellGeometry::indexArg(lua_State* L, int pos, int count, const char* what, const char* method) const
{
    const int i = OvLuakit::checkInt(L, pos) - 1;
    if (i < 0 || i >= count)
        OvLuakit::raise(L, tr("Invalid %1 number in call to 'geometry':%2()").arg(QLatin1String(what), QLatin1String(method)));
    return i;
}

int OvLuaCellGeometry::edgeArg(lua_State* L, int pos, const char* method) const
{
    return indexArg(L, pos, _geometry.numEdges(), "edge", method);
}

int OvLuaCellGeometry::faceArg(lua_State* L, int pos, const char* method) const
{
    return indexArg(L, pos, _geometry.numFaces(), "face", method);
}

int OvLuaCellGeometry::nodeArg(lua_State* L, int pos, const char* method) const
{
    return indexArg(L, pos, _geometry.numNodes(), "node", method);
}

const arma::Mat<double>& OvLuaCellGeometry::coordsArg(lua_State* L, const char* method) const
{
    const arma::Mat<double>& X = checkObject<OvLuaMatrix>(L, 2)->matrix();
    if (X.n_rows != arma::uword(_geometry.numCoord()) || X.n_cols != arma::uword(_geometry.numNodes()))
        OvLuakit::raise(L, tr("Invalid size for element coord matrix in call to 'geometry':%1().").arg(QLatin1String(method)));
    return X;
}

#define OV_PUSH(method, push, value)                                                                               \
    int OvLuaCellGeometry::method(lua_State* L)                                                                    \
    {                                                                                                              \
        push(L, value);                                                                                            \
        return 1;                                                                                                  \
    }

OV_PUSH(type, lua_pushstring, OvCell::typeToStr(_geometry.type()))
OV_PUSH(family, lua_pushstring, OvCellGeometry::familyTypeToStr(_geometry.family()))
OV_PUSH(numNodes, lua_pushinteger, _geometry.numNodes())
OV_PUSH(numVertices, lua_pushinteger, _geometry.numVertices())
OV_PUSH(numExtraDofNodes, lua_pushinteger, _geometry.numExtraDofNodes())
OV_PUSH(numCoord, lua_pushinteger, _geometry.numCoord())
OV_PUSH(numEdges, lua_pushinteger, _geometry.numEdges())
OV_PUSH(numFaces, lua_pushinteger, _geometry.numFaces())
OV_PUSH(order, lua_pushinteger, _geometry.order())
OV_PUSH(isLine, lua_pushboolean, _geometry.isLine())
OV_PUSH(isSurface, lua_pushboolean, _geometry.isSurface())
OV_PUSH(isSolid, lua_pushboolean, _geometry.isSolid())
OV_PUSH(isInterface, lua_pushboolean, _geometry.isInterface())
OV_PUSH(isHierarchical, lua_pushboolean, _geometry.isHierarchical())
OV_PUSH(numEdgeNodes, lua_pushinteger, _geometry.numEdgeNodes(edgeArg(L, 2, "numEdgeNodes")))
OV_PUSH(firstEdgeNode, lua_pushinteger, _geometry.firstEdgeNode(edgeArg(L, 2, "firstEdgeNode")) + 1)
OV_PUSH(lastEdgeNode, lua_pushinteger, _geometry.lastEdgeNode(edgeArg(L, 2, "lastEdgeNode")) + 1)
OV_PUSH(numFaceEdges, lua_pushinteger, _geometry.numFaceEdges(faceArg(L, 2, "numFaceEdges")))
OV_PUSH(numEdgeFaces, lua_pushinteger, _geometry.numEdgeFaces(edgeArg(L, 2, "numEdgeFaces")))
OV_PUSH(numFaceBoundaryNodes, lua_pushinteger, _geometry.numFaceBoundaryNodes(faceArg(L, 2, "numFaceBoundaryNodes")))
OV_PUSH(numFaceNodes, lua_pushinteger, _geometry.numFaceNodes(faceArg(L, 2, "numFaceNodes")))
OV_PUSH(numIncidenceNodes, lua_pushinteger, _geometry.numIncidenceNodes(nodeArg(L, 2, "numIncidenceNodes")))
OV_PUSH(numVolumeInternalNodes, lua_pushinteger, _geometry.numVolumeInternalNodes())
OV_PUSH(numFaceTypes, lua_pushinteger, _geometry.numFaceTypes())
OV_PUSH(faceType, lua_pushstring, OvCellGeometry::faceTypeToStr(_geometry.faceType(faceArg(L, 2, "faceType"))))
OV_PUSH(edgeElement, pushType, _geometry.edgeElement(edgeArg(L, 2, "edgeElement")))
OV_PUSH(faceElement, pushType, _geometry.faceElement(faceArg(L, 2, "faceElement")))
OV_PUSH(linearElement, pushType, _geometry.linearElement())
OV_PUSH(edgeLinearElement, pushType, _geometry.edgeLinearElement(edgeArg(L, 2, "edgeLinearElement")))
OV_PUSH(faceLinearElement, pushType, _geometry.faceLinearElement(faceArg(L, 2, "faceLinearElement")))
OV_PUSH(length, lua_pushnumber, _geometry.length(coordsArg(L, "length")))
OV_PUSH(area, lua_pushnumber, _geometry.area(coordsArg(L, "area")))
OV_PUSH(volume, lua_pushnumber, _geometry.volume(coordsArg(L, "volume")))
OV_PUSH(characteristicLength, lua_pushnumber, _geometry.characteristicLength(coordsArg(L, "characteristicLength")))
OV_PUSH(characteristicDimension, lua_pushnumber,
        _geometry.characteristicDimension(coordsArg(L, "characteristicDimension")))
#undef OV_PUSH

int OvLuaCellGeometry::edgeNode(lua_State* L)
{
    const int e = edgeArg(L, 2, "edgeNode");
    const int j = indexArg(L, 3, _geometry.numEdgeNodes(e), "index", "edgeNode");
    lua_pushinteger(L, _geometry.edgeNode(e, j) + 1);
    return 1;
}

int OvLuaCellGeometry::nodeOnEdge(lua_State* L)
{
    const int n = nodeArg(L, 2, "nodeOnEdge");
    lua_pushboolean(L, _geometry.nodeOnEdge(n, edgeArg(L, 3, "nodeOnEdge")));
    return 1;
}

int OvLuaCellGeometry::edgeFromNodes(lua_State* L)
{
    const int a = indexArg(L, 2, _geometry.numNodes(), "node 1", "edgeFromNodes");
    const int b = indexArg(L, 3, _geometry.numNodes(), "node 2", "edgeFromNodes");
    const int e = _geometry.edgeFromNodes(a, b);
    if (e < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, e + 1);
    return 1;
}

int OvLuaCellGeometry::faceEdge(lua_State* L)
{
    const int f = faceArg(L, 2, "faceEdge");
    lua_pushinteger(L, _geometry.faceEdge(f, indexArg(L, 3, _geometry.numFaceEdges(f), "index", "faceEdge")) + 1);
    return 1;
}

int OvLuaCellGeometry::edgeFace(lua_State* L)
{
    const int e = edgeArg(L, 2, "edgeFace");
    lua_pushinteger(L, _geometry.edgeFace(e, indexArg(L, 3, _geometry.numEdgeFaces(e), "index", "edgeFace")) + 1);
    return 1;
}

int OvLuaCellGeometry::faceNode(lua_State* L)
{
    const int f = faceArg(L, 2, "faceNode");
    lua_pushinteger(L, _geometry.faceNode(f, indexArg(L, 3, _geometry.numFaceNodes(f), "index", "faceNode")) + 1);
    return 1;
}

int OvLuaCellGeometry::incidenceNode(lua_State* L)
{
    const int n = nodeArg(L, 2, "incidenceNode");
    lua_pushinteger(
        L, _geometry.incidenceNode(n, indexArg(L, 3, _geometry.numIncidenceNodes(n), "index", "incidenceNode")) + 1);
    return 1;
}

int OvLuaCellGeometry::volumeInternalNode(lua_State* L)
{
    const int j = indexArg(L, 2, _geometry.numVolumeInternalNodes(), "index", "volumeInternalNode");
    lua_pushinteger(L, _geometry.volumeInternalNode(j) + 1);
    return 1;
}

int OvLuaCellGeometry::edgeElementNode(lua_State* L)
{
    const int e = edgeArg(L, 2, "edgeElementNode");
    const OvCellType t = _geometry.edgeElement(e);
    if (t == OV_NO_CELL_TYPE)
        OvLuakit::raise(L, tr("Invalid edge index cell type in call to 'geometry':edgeElementNode()"));
    const int j = indexArg(L, 3, OvCell::typeToNumNodes(t), "index", "edgeElementNode");
    lua_pushinteger(L, _geometry.edgeElementNode(e, j) + 1);
    return 1;
}

int OvLuaCellGeometry::faceElementNode(lua_State* L)
{
    const int f = faceArg(L, 2, "faceElementNode");
    const OvCellType t = _geometry.faceElement(f);
    if (t == OV_NO_CELL_TYPE)
        OvLuakit::raise(L, tr("Invalid face index cell type in call to 'geometry':faceElementNode()"));
    const int j = indexArg(L, 3, OvCell::typeToNumNodes(t), "index", "faceElementNode");
    lua_pushinteger(L, _geometry.faceElementNode(f, j) + 1);
    return 1;
}

int OvLuaCellGeometry::centroidCartesian(lua_State* L)
{
    arma::Col<double> c;
    _geometry.centroidCartesian(coordsArg(L, "centroidCartesian"), c);
    OvLuaMatrix::push(L, arma::Mat<double>(std::move(c)), logger());
    return 1;
}
