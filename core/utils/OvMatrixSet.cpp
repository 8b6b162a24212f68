/*
 * Picks out the element matrices a physics has filled, on top of the per-thread storage of the
 * base class, which init must set up before a matrix is used.
 */
#include "utils/OvMatrixSet.h"

OvMatrixSet::OvMatrixSet(int numTypeIds, const QStringList& typeNames)
    : OvPerThreadSet(numTypeIds, typeNames)
{
}

bool OvMatrixSet::init(int maxDim, int numTypes, ...)
{
    va_list ap;
    va_start(ap, numTypes);
    const bool ok = initTypesFromList(numTypes, ap);
    va_end(ap);
    return ok && adjustSizes(maxDim);
}

bool OvMatrixSet::initTypes(int numTypes, ...)
{
    va_list ap;
    va_start(ap, numTypes);
    const bool ok = initTypesFromList(numTypes, ap);
    va_end(ap);
    return ok;
}

arma::Mat<double>& OvMatrixSet::useMatrix(int type, bool use, bool symmetric)
{
    // A refused type keeps its flags and contents as they were.
    if (!use || !containsType(type))
        return matrix(type);
    arma::Mat<double>& m = useObject(type, true);
    setSymmetric(type, symmetric);
    return m;
}

bool OvMatrixSet::filledSymmetric() const
{
    const ThreadCopy& c = copy();
    bool any = false;
    // Unfilled matrices have no say; one filled unsymmetric matrix settles the answer.
    for (int i = 0; i < _numObjects; ++i) {
        if (!c.flags[0][i])
            continue;
        if (!c.flags[1][i])
            return false;
        any = true;
    }
    return any;
}
