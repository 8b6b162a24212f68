#pragma once
// OvLuaAccessorBase<A>: what every accessor object shares, whatever indexes
// its values: the wrapped accessor (deleted with the wrapper when owned), the
// six common methods (size, info, isScalar, unit, valueSize, defValue) and
// the readers and writers of values that the index-taking methods use.
// Instantiated in OvLuaAccessorBase.cpp for the accessor kinds of the core.

#include <armadillo>

#include "OvLuaObject.h"
#include "model/OvLivenessToken.h"

class OvValueInfo;

template <class A>
class __attribute__((visibility("default"))) OvLuaAccessorBase : public OvLuaObject
{
public:
    ~OvLuaAccessorBase() override;

    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;
    // False once a value set behind the accessor is destroyed.
    bool valid() const override { return _liveness[0].alive() && _liveness[1].alive(); }

    A* accessor() const { return _accessor; }
    bool ownership() const { return _owned; }

    // The text options of valueStr.
    struct Options
    {
        bool evalFunctions;
        bool defNil;
        int fieldWidth;
        int precision;
        char format;
    };

protected:
    OvLuaAccessorBase(A* accessor, const OvLogCategory& logger, bool owned);

    const OvValueInfo* valueInfo() const;
    // Presets from the definition, then the fields of the table at argIndex.
    void parseOptions(lua_State* L, int argIndex, Options& options) const;
    // A number for a scalar definition, else a new matrix object.
    void pushResult(lua_State* L, const double* value) const;
    // Empty when the argument is absent or nil.
    void parseCoord(lua_State* L, int argIndex, const QString& methodName, arma::Col<double>& coord) const;

    // Where setValue stores, once the index is read.
    struct Store
    {
        virtual ~Store() = default;
        virtual void scalar(double v) = 0;
        virtual void atDim(int dim, double v) = 0;
        virtual void whole(const double* v) = 0;
        virtual bool function(const QString& name, QString& error) = 0;
    };
    // The setValue forms (component, text, number, whole value) with the
    // value at position v; tableParam is the position the table-or-matrix
    // message names.
    void storeValue(lua_State* L, int v, int tableParam, Store& store) const;

    A* _accessor;

private:
    int size(lua_State* L);
    int info(lua_State* L);
    int isScalar(lua_State* L);
    int unit(lua_State* L);
    int valueSize(lua_State* L);
    int defValue(lua_State* L);

    static const OvLuaMethodEntry<OvLuaAccessorBase<A>> methods[];

    bool _owned;
    // A ghost-node accessor reads two sets: regular and ghost nodes.
    OvLivenessToken _liveness[2];
};
