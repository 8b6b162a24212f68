#pragma once
// What a native user function receives: the call record of the calling
// thread (entity index, evaluation point, evaluator and the thread's
// parameter buffers), the result buffer to fill and the parameter count.

#include <armadillo>

#include <functional>

class OvUserFunctionEvaluator;

struct OvUserFunctionCallRecord
{
    int index = -1;                                // 0-based node or cell index
    const arma::Col<double>* point = nullptr;      // evaluation point, may be null
    const OvUserFunctionEvaluator* evaluator = nullptr;
    double* const* parameters = nullptr;           // one buffer per parameter, in declaration order

    const double* parameter(int i) const { return parameters[i]; }
};

// Returns false when the function could not be evaluated.
using OvUserFunctionCall = std::function<bool(const OvUserFunctionCallRecord& call, double* result, int numParameters)>;
