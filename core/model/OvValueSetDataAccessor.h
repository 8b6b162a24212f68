#pragma once
// Accessor of storage whose entries may hold user-function or evaluator
// references: such entries are evaluated on read (through the evaluation
// context), and a failed evaluation reads as the definition's default.

#include "model/OvValueSetDataAccessorBase.h"

template <class P>
class OvValueSetDataAccessor : public OvValueSetDataAccessorBase<P>
{
public:
    OvValueSetDataAccessor(OvValueSetData* d, const OvLogCategory& logger, const QString& unitName);

    const double* valueAt(int index, const arma::Col<double>* coord) const override;
    double scalarValueAt(int index, const arma::Col<double>* coord) const override { return *valueAt(index, coord); }
    bool setValueAsDef(int index) override;
    bool setFunctionValue(int index, OvUserFunctionEvaluator* e) override;
    bool setFunctionValue(int index, OvUserFunction* f) override;
    bool isFunction(int index) const override;
    QString functionId(int index) override;

protected:
    OvValueSetDataAccessor(OvValueSetData* d, const OvLogCategory& logger, UnitConverter* converter,
                           const QString& unitName);
    const double* eval(const OvValueSetData* d, OvValueSetData::StoredValueType type, int index,
                       const arma::Col<double>* coord) const;
};
