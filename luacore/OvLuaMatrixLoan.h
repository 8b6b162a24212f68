#pragma once
// OvLuaMatrixLoan: lends an outside matrix to Lua for one scope. It pushes a
// wrapper that refers to the matrix and keeps one reference to it; at scope
// exit the wrapper becomes an owned copy, so a script that kept it reads
// valid values, and writes no longer reach the outside matrix.

#include <armadillo>

#include <lua.h>

class OvLogCategory;
class OvLuaMatrix;

class __attribute__((visibility("default"))) OvLuaMatrixLoan
{
public:
    OvLuaMatrixLoan(lua_State* L, arma::Mat<double>& m, const OvLogCategory& logger);
    ~OvLuaMatrixLoan();
    OvLuaMatrixLoan(const OvLuaMatrixLoan&) = delete;
    OvLuaMatrixLoan& operator=(const OvLuaMatrixLoan&) = delete;

    OvLuaMatrix* matrix() const { return _matrix; }

private:
    OvLuaMatrix* _matrix;
};
