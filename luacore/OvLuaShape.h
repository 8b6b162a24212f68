#pragma once
// OvLuaShape: the "shape" object, the shape functions of an element type:
// natural and Cartesian coordinates, values, partials, Jacobians, border
// scaling and interpolation. One cached object per shape and state; the
// shapes are the core's singletons and never owned.

#include <armadillo>

#include "OvLuaObject.h"
#include "geometry/OvCellGeometry.h"

class OvShape;

class __attribute__((visibility("default"))) OvLuaShape : public OvLuaObject
{
public:
    OvLuaShape(const OvShape* shape, const OvLogCategory& logger);
    ~OvLuaShape() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    const OvShape* shape() const { return _shape; }

    // Pushes the state's object of shape, made on first use (the registry
    // table "__ORVA_SHAPE_TABLE" keeps it). Returns 1.
    static int pushShapeProxy(lua_State* L, const OvShape* shape, const OvLogCategory& logger);

private:
    int elemType(lua_State* L);
    int numFunctions(lua_State* L);
    int numNaturalCoord(lua_State* L);
    int numCartesianCoord(lua_State* L);
    int naturalCoordLimits(lua_State* L);
    int nodeNaturalCoord(lua_State* L);
    int naturalCenter(lua_State* L);
    int translateEdgePoint(lua_State* L);
    int translateFacePoint(lua_State* L);
    int naturalCoordinates(lua_State* L);
    int cartesianToNatural(lua_State* L);
    int naturalToCartesian(lua_State* L);
    int shapeValues(lua_State* L);
    int shapePartials(lua_State* L);
    int shapeCartesianPartialsFromCoord(lua_State* L);
    int shapeCartesianPartialsFromJacobian(lua_State* L);
    int jacobian(lua_State* L);
    int scaledJacobianDet(lua_State* L);
    int jacobianAndPartials(lua_State* L);
    int borderScalingFactor(lua_State* L);
    int faceScalingFactor(lua_State* L);
    int edgeScalingFactor(lua_State* L);
    int gaussExtrapolationMatrix(lua_State* L);
    int interpolate(lua_State* L);

    enum Border { AnyBorder, EdgeBorder, FaceBorder };
    int scalingFactor(lua_State* L, Border kind);

    // Matrix arguments, copied; raise the message "text" (a %1 for the method) when
    // the size is wrong.
    arma::vec vectorArg(lua_State* L, int pos, int rows, const char* text, const char* method) const;
    arma::mat coordsArg(lua_State* L, int pos, bool transposed, const char* method) const;
    // The size jacobian() gives for this shape and layout.
    arma::SizeMat jacobianSize(bool transposed) const;

    static const OvLuaMethodEntry<OvLuaShape> methods[];

    const OvShape* _shape;
    OvCellGeometry _geometry;
};
