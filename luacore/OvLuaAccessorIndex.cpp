/*
 * Binds Lua calls that address one accessor value by one index to the C++ accessor behind the
 * object. Each bound method turns stack position 2 into an index through the virtual parseIndex,
 * then forwards to the accessor and pushes the answer if there is one. setValue passes the value
 * arguments to the base class through a small adapter holding the accessor and the index.
 */
#include "OvLuaAccessorIndex.h"

#include <lauxlib.h>

#include "OvLuakit.h"
#include "discontinuity/OvDiscontinuityAccessor.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvValueAccessor.h"

namespace
{
const QString setValueName = QStringLiteral("'accessor':setValue()");
}

template <class A, class I>
const OvLuaMethodEntry<OvLuaAccessorIndex<A, I>> OvLuaAccessorIndex<A, I>::methods[] = {
    {"isDefValue", &OvLuaAccessorIndex<A, I>::isDefValue},
    {"isFunction", &OvLuaAccessorIndex<A, I>::isFunction},
    {"setValue", &OvLuaAccessorIndex<A, I>::setValue},
    {"setValueAsDef", &OvLuaAccessorIndex<A, I>::setValueAsDef},
    {"functionId", &OvLuaAccessorIndex<A, I>::functionId},
    {nullptr, nullptr}};

template <class A, class I>
OvLuaAccessorIndex<A, I>::OvLuaAccessorIndex(A* accessor, const OvLogCategory& logger, bool owned)
    : OvLuaAccessorBase<A>(accessor, logger, owned)
{
}

template <class A, class I>
OvLuaAccessorIndex<A, I>::~OvLuaAccessorIndex() = default;

template <class A, class I>
void OvLuaAccessorIndex<A, I>::fillMetatable(lua_State* L, int index)
{
    // Base entries and this class's table go into the same metatable, so a subclass that overrides
    // this has to call it to keep both sets of methods.
    OvLuaAccessorBase<A>::fillMetatable(L, index);
    OvLuaObject::addMethods(L, index, methods);
}

template <class A, class I>
int OvLuaAccessorIndex<A, I>::isDefValue(lua_State* L)
{
    const I i = parseIndex(L, 2, QStringLiteral("'accessor':isDefValue()"));
    lua_pushboolean(L, this->_accessor->isDefValue(i));
    return 1;
}

template <class A, class I>
int OvLuaAccessorIndex<A, I>::isFunction(lua_State* L)
{
    const I i = parseIndex(L, 2, QStringLiteral("'accessor':isFunction()"));
    lua_pushboolean(L, this->_accessor->isFunction(i));
    return 1;
}

template <class A, class I>
int OvLuaAccessorIndex<A, I>::functionId(lua_State* L)
{
    const I i = parseIndex(L, 2, QStringLiteral("'accessor':functionId()"));
    OvLuakit::pushText(L, this->_accessor->functionId(i));
    return 1;
}

template <class A, class I>
int OvLuaAccessorIndex<A, I>::setValueAsDef(lua_State* L)
{
    const I i = parseIndex(L, 2, QStringLiteral("'accessor':setValueAsDef()"));
    this->_accessor->setValueAsDef(i);
    return 0;
}

template <class A, class I>
int OvLuaAccessorIndex<A, I>::setValue(lua_State* L)
{
    // storeValue works on the Store interface and knows no index, so At supplies it. The index is
    // parsed before storeValue runs, and a bad one raises with nothing stored. In a:setValue(5, v)
    // the object is at stack position 1, 5 at 2 and v at 3.
    struct At : OvLuaAccessorBase<A>::Store
    {
        At(A* a, I i) : accessor(a), index(i) {}
        void scalar(double v) override { accessor->setScalarValue(index, v); }
        void atDim(int dim, double v) override { accessor->setScalarValueAtDim(index, dim, v); }
        void whole(const double* v) override { accessor->setValue(index, v); }
        bool function(const QString& name, QString& error) override
        {
            return accessor->setFunctionFromName(index, name, error);
        }
        A* accessor;
        I index;
    } at(this->_accessor, parseIndex(L, 2, setValueName));
    this->storeValue(L, 3, 3, at);
    return 0;
}

// The member bodies live in this .cpp, so a new accessor and index pair needs its own line here or
// it fails to link.
template class OvLuaAccessorIndex<OvValueAccessor, int>;
template class OvLuaAccessorIndex<OvCellAccessor, const OvCell*>;
template class OvLuaAccessorIndex<OvDiscontinuityAccessor, const OvDiscontinuity*>;
