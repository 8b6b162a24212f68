/*
 * Lets callers work in the accessor unit while the storage keeps its own. Reads fetch through A
 * and then convert; writes convert and then store through A. The template bodies are here, so only
 * the four accessors instantiated at the end are available to other sources.
 */
#include "model/OvUnitConversionDataAccessor.h"

#include "model/OvValueInfo.h"

#include "unit/UnitConverter.h"

template <class A>
OvUnitConversionDataAccessor<A>::OvUnitConversionDataAccessor(OvValueSetData* d, const OvLogCategory& logger,
                                                              UnitConverter* converter, const QString& unitName)
    : A(d, logger, converter, unitName)
{
}

template <class A>
const double* OvUnitConversionDataAccessor<A>::valueAt(int index, const arma::Col<double>* coord) const
{
    // The result lies in the thread's slice, so copy it before the same thread reads another
    // value.
    return this->OvValueAccessorBase::convertToAccessorUnit(A::valueAt(index, coord));
}

template <class A>
double OvUnitConversionDataAccessor<A>::scalarValueAt(int index, const arma::Col<double>* coord) const
{
    // Converted by value, leaving the slice untouched.
    return this->converter()->convert(A::scalarValueAt(index, coord));
}

template <class A>
bool OvUnitConversionDataAccessor<A>::setValue(int index, const double* v)
{
    // Without an inverse converter the values are stored as given.
    if (!this->inverseConverter())
        return A::setValue(index, v);
    // v is const and the caller's, so the converted components need a buffer of their own.
    double* slice = this->convData();
    this->convertFromAccessorUnit(v, slice);
    return A::setValue(index, slice);
}

template <class A>
bool OvUnitConversionDataAccessor<A>::setScalarValue(int index, double v)
{
    double stored;
    this->convertFromAccessorUnit(v, &stored);
    return A::setScalarValue(index, stored);
}

template class OvUnitConversionDataAccessor<OvNoFunctionValueSetDataAccessor<OvValueSetData*>>;
template class OvUnitConversionDataAccessor<OvNoFunctionValueSetDataAccessor<QAtomicPointer<OvValueSetData>>>;
template class OvUnitConversionDataAccessor<OvValueSetDataAccessor<OvValueSetData*>>;
template class OvUnitConversionDataAccessor<OvValueSetDataAccessor<QAtomicPointer<OvValueSetData>>>;
