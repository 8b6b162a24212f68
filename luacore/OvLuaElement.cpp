/*
 * Adds shape, linearShape and naturalCenter to the cell object's Lua methods; fillMetatable
 * registers them after the base class's, and the calls read the element that the constructor
 * handed to OvLuaCell.
 */
#include "OvLuaElement.h"

#include "OvLuaMatrix.h"
#include "OvLuaShape.h"

const OvLuaMethodEntry<OvLuaElement> OvLuaElement::methods[] = {{"shape", &OvLuaElement::shape},
                                                                {"linearShape", &OvLuaElement::linearShape},
                                                                {"naturalCenter", &OvLuaElement::naturalCenter},
                                                                {nullptr, nullptr}};

OvLuaElement::OvLuaElement(OvElement* element, const OvLogCategory& logger) : OvLuaCell(element, logger) {}

OvLuaElement::~OvLuaElement() = default;

void* OvLuaElement::getClassMetatableID() const
{
    // Only the address counts, as a key no other class shares; the value is never read.
    static int classID;
    return &classID;
}

const char* OvLuaElement::typeName() const
{
    return "element";
}

void OvLuaElement::fillMetatable(lua_State* L, int index)
{
    OvLuaCell::fillMetatable(L, index);
    addMethods(L, index, methods);
}

int OvLuaElement::shape(lua_State* L)
{
    return OvLuaShape::pushShapeProxy(L, element()->shape(), logger());
}

int OvLuaElement::linearShape(lua_State* L)
{
    return OvLuaShape::pushShapeProxy(L, element()->linearShape(), logger());
}

int OvLuaElement::naturalCenter(lua_State* L)
{
    arma::Col<double> c;
    element()->naturalCenter(c);
    // The push takes a Mat, so the column goes in as n x 1: three coordinates give 3 x 1.
    OvLuaMatrix::push(L, arma::Mat<double>(std::move(c)), logger());
    return 1;
}
