#include "OvLuaMatrixLoan.h"

#include "OvLuaMatrix.h"

OvLuaMatrixLoan::OvLuaMatrixLoan(lua_State* L, arma::Mat<double>& m, const OvLogCategory& logger)
    : _matrix(new OvLuaMatrix(m, logger))
{
    // The loan's own reference keeps the wrapper alive until detach() ran,
    // whatever the script does with the userdata.
    _matrix->ref();
    // A push that fails (a memory error unwinding) leaves no userdata: then
    // both references go here.
    struct Unpushed
    {
        OvLuaMatrix* matrix;
        ~Unpushed()
        {
            if (matrix) {
                matrix->release();
                matrix->release();
            }
        }
    } unpushed{_matrix};
    LuaProxy::pushObject(L, _matrix);
    unpushed.matrix = nullptr;
}

OvLuaMatrixLoan::~OvLuaMatrixLoan()
{
    _matrix->detach();
    _matrix->release();
}
