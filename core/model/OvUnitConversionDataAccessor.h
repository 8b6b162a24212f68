#pragma once
// Adds conversion between the storage unit and the accessor unit to one of
// the storage-backed accessors A. Reads convert into the calling thread's
// slice; writes convert back with the inverse converter. Function results
// count as storage-unit values.

#include "model/OvNoFunctionValueSetDataAccessor.h"
#include "model/OvValueSetDataAccessor.h"

template <class A>
class OvUnitConversionDataAccessor : public A
{
public:
    // Takes ownership of converter.
    OvUnitConversionDataAccessor(OvValueSetData* d, const OvLogCategory& logger, UnitConverter* converter,
                                 const QString& unitName);

    const double* valueAt(int index, const arma::Col<double>* coord) const override;
    double scalarValueAt(int index, const arma::Col<double>* coord) const override;
    bool setValue(int index, const double* v) override;
    bool setScalarValue(int index, double v) override;
};
