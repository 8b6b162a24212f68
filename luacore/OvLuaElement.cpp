#include "OvLuaElement.h"

#include "OvLuaMatrix.h"

const OvLuaMethodEntry<OvLuaElement> OvLuaElement::methods[] = {{"naturalCenter", &OvLuaElement::naturalCenter},
                                                                {nullptr, nullptr}};

OvLuaElement::OvLuaElement(OvElement* element, const OvLogCategory& logger) : OvLuaCell(element, logger) {}

OvLuaElement::~OvLuaElement() = default;

void* OvLuaElement::getClassMetatableID() const
{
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

int OvLuaElement::naturalCenter(lua_State* L)
{
    arma::Col<double> c;
    element()->naturalCenter(c);
    OvLuaMatrix::push(L, arma::Mat<double>(std::move(c)), logger());
    return 1;
}
