#pragma once
// A function of the model file's NodeFunction or CellFunction sections:
// named parameters and either a Lua function (one copy per thread) or the
// name of a native function implemented by a plugin. Setting one form
// discards the other.

#include "interpolator/OvInterpolator.h"

#include "unit/Unit.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class LuaFunction;
class OvPerThreadLuaFunction;
class OvPluginObjectFactory;

enum OvUserFunctionType { OV_NODE_FUNCTION = 0, OV_CELL_FUNCTION = 1 };

class OvUserFunction
{
public:
    struct OvUserFunctionParameter
    {
        QString name;       // built-in name or the id of a stored value
        Unit unit;          // the unit the function receives it in; empty: no conversion
        int dim;            // 0-based component, -1 for the whole value
        int history;        // history state, 0 = current
        OvInterpolatorType interpType;
        QVariant interpParam;
    };

    OvUserFunction(const QString& id, OvUserFunctionType type);
    ~OvUserFunction();
    OvUserFunction(const OvUserFunction&) = delete;
    OvUserFunction& operator=(const OvUserFunction&) = delete;

    // A negative history becomes 0.
    void addParameter(const QString& name, const Unit& unit, int dim, int history, OvInterpolatorType interpType,
                      const QVariant& interpParam);

    // Stores thread's Lua function (owned), replacing its previous one, and
    // drops any native binding.
    void setLuaMethod(int thread, LuaFunction* f);
    // Drops the Lua functions and binds the native function.
    void setCMethod(const QString& pluginName, const QString& functionName, OvPluginObjectFactory* factory);

    QString id() const { return _id; }
    OvUserFunctionType type() const { return _type; }
    const QList<OvUserFunctionParameter>& parameterList() const { return _parameters; }
    bool isCFunction() const { return _factory != nullptr; }
    OvPluginObjectFactory* cFunctionFactory() const { return _factory; }
    QString cFunctionName() const { return _cFunctionName; }
    QString cFunctionPlugin() const { return _cFunctionPlugin; }
    // The calling thread's Lua function, null without one.
    LuaFunction* luaFunction() const;

private:
    QString _id;
    OvUserFunctionType _type;
    QList<OvUserFunctionParameter> _parameters;
    std::unique_ptr<OvPerThreadLuaFunction> _luaFunctions;
    QString _cFunctionName;
    QString _cFunctionPlugin;
    OvPluginObjectFactory* _factory = nullptr;
};
