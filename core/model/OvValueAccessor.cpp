/*
 * Supplies the accessor operations that can be built from the virtual calls. Writes to part of a
 * value read it whole through valueAt, change a local copy and store it through setValue, so both
 * steps work in the accessor unit. The size and shape come from info().
 */
#include "model/OvValueAccessor.h"

#include "model/OvValueInfo.h"

#include <QVarLengthArray>

#include <algorithm>

const double* OvValueAccessor::defValue() const
{
    return convertToAccessorUnit(info()->defValue());
}

// The default treats the mesh numbering as the accessor's own and ignores the node count. With
// size() 10, index 9 stays 9 and index 10 gives -1.
int OvValueAccessor::adjustLinearIndex(int index, int)
{
    return index >= 0 && index < size() ? index : -1;
}

int OvValueAccessor::adjustLinearIndex(int index, const OvMesh*)
{
    return index >= 0 && index < size() ? index : -1;
}

bool OvValueAccessor::setScalarValueAtDim(int index, int dim, double v)
{
    const int n = valueSize();
    Q_ASSERT(dim >= 0 && dim < n);
    // The copy is needed because valueAt returns const data; up to 128 components stay on the
    // stack.
    QVarLengthArray<double, 128> tmp(n);
    const double* current = valueAt(index, nullptr);
    std::copy(current, current + n, tmp.data());
    tmp[dim] = v;
    return setValue(index, tmp.data());
}

bool OvValueAccessor::addToValue(int index, const double* v)
{
    const int n = valueSize();
    QVarLengthArray<double, 128> tmp(n);
    const double* current = valueAt(index, nullptr);
    for (int k = 0; k < n; ++k)
        tmp[k] = current[k] + v[k];
    return setValue(index, tmp.data());
}

void OvValueAccessor::matrixValueAt(int index, const arma::Col<double>* coord, OvCRMatrix& m) const
{
    const OvValueInfo* def = info();
    m.setMemory(valueAt(index, coord), def->nlin(), def->ncol());
}

void OvValueAccessor::vectorValueAt(int index, const arma::Col<double>* coord, OvCRVector& v) const
{
    v.setMemory(valueAt(index, coord), info()->size());
}

bool OvValueAccessor::isScalar() const
{
    return info()->isScalar();
}

int OvValueAccessor::valueSize() const
{
    return info()->size();
}
