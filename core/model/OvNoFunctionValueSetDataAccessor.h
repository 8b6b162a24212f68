/*
 * Answers the function-related calls with constants and sends reads to data(), so the coordinates
 * passed to a read have no effect.
 */
#pragma once
// Accessor of storage that holds plain values only: reads go straight to
// the storage; function references are refused.

#include "model/OvValueSetDataAccessorBase.h"

template <class P>
class OvNoFunctionValueSetDataAccessor : public OvValueSetDataAccessorBase<P>
{
public:
    OvNoFunctionValueSetDataAccessor(OvValueSetData* d, const OvLogCategory& logger, const QString& unitName);

    const double* valueAt(int index, const arma::Col<double>*) const override { return this->data()->value(index); }
    // Gives the first component and dereferences it at once, so value(index) must not be null
    // here.
    double scalarValueAt(int index, const arma::Col<double>*) const override { return *this->data()->value(index); }
    bool setValueAsDef(int index) override;
    bool setFunctionValue(int, OvUserFunctionEvaluator*) override { return false; }
    bool setFunctionValue(int, OvUserFunction*) override { return false; }
    bool isFunction(int) const override { return false; }
    QString functionId(int) override { return QString(); }

protected:
    // Lets derived accessors hand a unit converter to the base; the public constructor passes null
    // in its place.
    OvNoFunctionValueSetDataAccessor(OvValueSetData* d, const OvLogCategory& logger, UnitConverter* converter,
                                     const QString& unitName);
};
