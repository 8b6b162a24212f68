/*
 * Gives Lua access to the values of a boundary condition property, one row at a time. Each bound
 * method has parseIndex1 check the 1-based row at stack position 2 against the subclass's numRows,
 * and then calls the accessor with the 0-based row. Writing goes through the base class's
 * storeValue, which gets the accessor and row wrapped in a Store.
 */
#include "OvLuaBCAccessor.h"

#include <QCoreApplication>

#include "OvLuakit.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"

template <class A, class B>
const OvLuaMethodEntry<OvLuaBCAccessor<A, B>> OvLuaBCAccessor<A, B>::methods[] = {
    {"isDefValue", &OvLuaBCAccessor<A, B>::isDefValue},
    {"isFunction", &OvLuaBCAccessor<A, B>::isFunction},
    {"setValue", &OvLuaBCAccessor<A, B>::setValue},
    {"setValueAsDef", &OvLuaBCAccessor<A, B>::setValueAsDef},
    {"functionId", &OvLuaBCAccessor<A, B>::functionId},
    {nullptr, nullptr}};

// The owned flag concerns the accessor and goes to the base class. The condition is kept as a
// plain pointer that the destructor does not delete, so it has to stay alive while this object
// uses it.
template <class A, class B>
OvLuaBCAccessor<A, B>::OvLuaBCAccessor(A* accessor, const B* bc, const OvLogCategory& logger, bool owned)
    : OvLuaAccessorBase<A>(accessor, logger, owned), _bc(bc)
{
}

template <class A, class B>
OvLuaBCAccessor<A, B>::~OvLuaBCAccessor() = default;

template <class A, class B>
void OvLuaBCAccessor<A, B>::fillMetatable(lua_State* L, int index)
{
    OvLuaAccessorBase<A>::fillMetatable(L, index);
    OvLuaObject::addMethods(L, index, methods);
}

template <class A, class B>
int OvLuaBCAccessor<A, B>::parseIndex1(lua_State* L, int pos, const QString& methodName) const
{
    // With 4 rows, Lua's 1 to 4 become 0 to 3; 0 becomes -1 and 5 becomes 4, and both raise.
    const int row = OvLuakit::checkInt(L, pos) - 1;
    if (row < 0 || row >= numRows())
        OvLuakit::raise(L, QCoreApplication::translate("OvLuaAccessor",
                                                       "Error: Invalid boundary condition index in call to %1.")
                               .arg(methodName));
    return row;
}

template <class A, class B>
int OvLuaBCAccessor<A, B>::isDefValue(lua_State* L)
{
    lua_pushboolean(L, this->_accessor->isDefValue(parseIndex1(L, 2, QStringLiteral("'accessor':isDefValue()"))));
    return 1;
}

template <class A, class B>
int OvLuaBCAccessor<A, B>::isFunction(lua_State* L)
{
    lua_pushboolean(L, this->_accessor->isFunction(parseIndex1(L, 2, QStringLiteral("'accessor':isFunction()"))));
    return 1;
}

template <class A, class B>
int OvLuaBCAccessor<A, B>::functionId(lua_State* L)
{
    OvLuakit::pushText(L, this->_accessor->functionId(parseIndex1(L, 2, QStringLiteral("'accessor':functionId()"))));
    return 1;
}

template <class A, class B>
int OvLuaBCAccessor<A, B>::setValueAsDef(lua_State* L)
{
    this->_accessor->setValueAsDef(parseIndex1(L, 2, QStringLiteral("'accessor':setValueAsDef()")));
    return 0;
}

template <class A, class B>
int OvLuaBCAccessor<A, B>::setValue(lua_State* L)
{
    // Fixes the row for the Store callbacks, which carry no row themselves. function() hands back
    // the accessor's success flag and lets it fill the error text.
    struct At : OvLuaAccessorBase<A>::Store
    {
        At(A* a, int r) : accessor(a), row(r) {}
        void scalar(double v) override { accessor->setScalarValue(row, v); }
        void atDim(int dim, double v) override { accessor->setScalarValueAtDim(row, dim, v); }
        void whole(const double* v) override { accessor->setValue(row, v); }
        bool function(const QString& name, QString& error) override
        {
            return accessor->setFunctionFromName(row, name, error);
        }
        A* accessor;
        int row;
    } at(this->_accessor, parseIndex1(L, 2, QStringLiteral("'accessor':setValue()")));
    this->storeValue(L, 3, 3, at);
    return 0;
}

// Both kinds of condition are instantiated here because the template bodies are not visible to
// files that include the header.
template class OvLuaBCAccessor<OvBoundaryConditionAccessor, OvBoundaryCondition>;
template class OvLuaBCAccessor<OvContactBoundaryConditionAccessor, OvContactBoundaryCondition>;
