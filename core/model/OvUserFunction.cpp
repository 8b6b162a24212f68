/*
 * Keeps a function's parameters and its current binding, Lua or native. The setters clear each
 * other's fields, and _factory alone decides what isCFunction reports.
 */
#include "model/OvUserFunction.h"

#include "model/OvPerThreadLuaFunction.h"

#include "luakit/LuaFunction.h"

#include <algorithm>

OvUserFunction::OvUserFunction(const QString& id, OvUserFunctionType type) : _id(id), _type(type) {}

// Defined where OvPerThreadLuaFunction is complete, since unique_ptr cannot delete a type that is
// only declared.
OvUserFunction::~OvUserFunction() = default;

void OvUserFunction::addParameter(const QString& name, const Unit& unit, int dim, int history,
                                  OvInterpolatorType interpType, const QVariant& interpParam)
{
    _parameters.append({name, unit, dim, std::max(history, 0), interpType, interpParam});
}

void OvUserFunction::setLuaMethod(int thread, LuaFunction* f)
{
    // Created by the first call and shared by later ones, so binding thread 1 keeps the function
    // of thread 0.
    if (!_luaFunctions)
        _luaFunctions.reset(new OvPerThreadLuaFunction);
    _luaFunctions->set(thread, f);
    _factory = nullptr;
    _cFunctionName.clear();
    _cFunctionPlugin.clear();
}

void OvUserFunction::setCMethod(const QString& pluginName, const QString& functionName,
                                OvPluginObjectFactory* factory)
{
    _luaFunctions.reset();
    _cFunctionPlugin = pluginName;
    _cFunctionName = functionName;
    _factory = factory;
}

LuaFunction* OvUserFunction::luaFunction() const
{
    return _luaFunctions ? _luaFunctions->current() : nullptr;
}
