#pragma once
// OvLuaMatrix: the "matrix" object, a dense matrix of doubles (a vector is a
// matrix with one column). It owns its matrix, or refers to one owned
// elsewhere; the latter only through OvLuaMatrixLoan, which turns it into an
// owned copy before the outside matrix goes away.

#include <memory>

#include <armadillo>

#include "OvLuaObject.h"

class LuaTable;

class __attribute__((visibility("default"))) OvLuaMatrix : public OvLuaObject
{
public:
    OvLuaMatrix(arma::Mat<double>& m, const OvLogCategory& logger);
    OvLuaMatrix(arma::Col<double>& v, const OvLogCategory& logger);
    OvLuaMatrix(LuaTable& t, const OvLogCategory& logger);
    // data: nlin * ncol values in column-major order, copied; null gives zeros.
    OvLuaMatrix(int nlin, int ncol, const double* data, const OvLogCategory& logger);
    ~OvLuaMatrix() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    arma::Mat<double>& matrix() const { return *_m; }
    bool ownsMatrix() const { return _owned != nullptr; }
    // Makes an outside matrix an owned copy; nothing for an owned one.
    void detach();

    // Pushes a new owning wrapper of m (moved in).
    static void push(lua_State* L, arma::Mat<double>&& m, const OvLogCategory& logger);

private:
    int nlin(lua_State* L);
    int ncol(lua_State* L);
    int size(lua_State* L);
    int at(lua_State* L);
    int set(lua_State* L);
    int col(lua_State* L);
    int line(lua_State* L);
    int setCol(lua_State* L);
    int setLine(lua_State* L);
    int t(lua_State* L);
    int det(lua_State* L);
    int equal(lua_State* L);
    int print(lua_State* L);
    int toStringMethod(lua_State* L);
    int toTable(lua_State* L);
    int solve(lua_State* L);
    int inv(lua_State* L);
    int dot(lua_State* L);
    int cross(lua_State* L);
    int norm(lua_State* L);
    int eigSym(lua_State* L);
    int eq(lua_State* L);
    int unm(lua_State* L);
    int setSlice(lua_State* L, bool column);

    static OvLuaMatrix* getOperand(lua_State* L, int index, char op, double* number);
    static int arithmetic(lua_State* L, char op);
    static int add(lua_State* L);
    static int sub(lua_State* L);
    static int mul(lua_State* L);
    static int div(lua_State* L);
    static int mod(lua_State* L);

    static const OvLuaMethodEntry<OvLuaMatrix> methods[];
    static const OvLuaMethodEntry<OvLuaMatrix> metamethods[];

    std::unique_ptr<arma::Mat<double>> _owned;
    arma::Mat<double>* _m;
};
