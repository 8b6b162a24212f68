/*
 * Implements the accessor for storages whose entries may be plain doubles or references to
 * functions. The stored type of an entry decides how it is read: valueAt returns plain values
 * directly and sends references through eval. The writers record that type along with the pointer,
 * and setValueAsDef picks between the default array and the default function.
 */
#include "model/OvValueSetDataAccessor.h"

#include "model/OvUserFunction.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSetEvalContext.h"

#include "log/OvLogCategory.h"

#include <QCoreApplication>

template <class P>
OvValueSetDataAccessor<P>::OvValueSetDataAccessor(OvValueSetData* d, const OvLogCategory& logger,
                                                  const QString& unitName)
    : OvValueSetDataAccessorBase<P>(d, logger, nullptr, unitName)
{
}

template <class P>
OvValueSetDataAccessor<P>::OvValueSetDataAccessor(OvValueSetData* d, const OvLogCategory& logger,
                                                  UnitConverter* converter, const QString& unitName)
    : OvValueSetDataAccessorBase<P>(d, logger, converter, unitName)
{
}

template <class P>
const double* OvValueSetDataAccessor<P>::eval(const OvValueSetData* d, OvValueSetData::StoredValueType type, int index,
                                              const arma::Col<double>* coord) const
{
    // The reference comes back as an untyped pointer, so the cast relies on the type recorded by
    // setFunctionValue. A wrong type here would treat one class as the other.
    void* ref = d->functionValue(index);
    const double* v = type == OvValueSetData::EvaluatorRef
                          ? this->evalValue(static_cast<OvUserFunctionEvaluator*>(ref), index, coord)
                          : this->evalValue(static_cast<OvUserFunction*>(ref), index, coord);
    // A function that yields no result falls back to the default array, so callers get a pointer
    // to size() doubles. That array is zeros when the default was set as a function name.
    return v ? v : this->info()->defValue();
}

template <class P>
const double* OvValueSetDataAccessor<P>::valueAt(int index, const arma::Col<double>* coord) const
{
    // The storage is fetched once, so the type and the value come from the same object even if the
    // pointer held by the accessor is swapped meanwhile. coord matters only for functions.
    const OvValueSetData* d = this->data();
    const OvValueSetData::StoredValueType type = d->storedValueType(index);
    if (type == OvValueSetData::PlainValue)
        return d->value(index);
    return eval(d, type, index, coord);
}

template <class P>
bool OvValueSetDataAccessor<P>::setValueAsDef(int index)
{
    const OvValueInfo* def = this->info();
    if (!def->defIsFunction())
        return this->data()->setValue(index, def->defValue());
    QString err;
    // The default function is bound by name for this entry. If that fails, the reason is logged
    // and false is returned, with no fallback to the default array.
    if (this->setFunctionFromName(index, def->defFunction(), err))
        return true;
    OV_LOG(this->logger(), ErrorLevel,
           QCoreApplication::translate("OvValueSetDataAccessor", "Unable to set value with default function in %1 '%2': %3")
               .arg(def->kindStr(), def->id(), err));
    return false;
}

template <class P>
bool OvValueSetDataAccessor<P>::setFunctionValue(int index, OvUserFunctionEvaluator* e)
{
    // The tag must match the pointer's class, since eval and functionId cast by it alone.
    return this->data()->setFunctionValue(index, OvValueSetData::EvaluatorRef, e);
}

template <class P>
bool OvValueSetDataAccessor<P>::setFunctionValue(int index, OvUserFunction* f)
{
    return this->data()->setFunctionValue(index, OvValueSetData::UserFunctionRef, f);
}

template <class P>
bool OvValueSetDataAccessor<P>::isFunction(int index) const
{
    return this->data()->storedValueType(index) != OvValueSetData::PlainValue;
}

template <class P>
QString OvValueSetDataAccessor<P>::functionId(int index)
{
    const OvValueSetData* d = this->data();
    switch (d->storedValueType(index)) {
    case OvValueSetData::UserFunctionRef:
        return static_cast<OvUserFunction*>(d->functionValue(index))->id();
    // An evaluator has to be traced back to its function first, so both kinds of reference report
    // a function id. Plain entries give an empty string.
    case OvValueSetData::EvaluatorRef:
        return OvValueSetEvalContext::evaluatorFunction(static_cast<OvUserFunctionEvaluator*>(d->functionValue(index)))
            ->id();
    default:
        return QString();
    }
}

// The member definitions live in this source file, so each pointer type used for P needs its own
// instantiation here or linking fails.
template class OvValueSetDataAccessor<OvValueSetData*>;
template class OvValueSetDataAccessor<QAtomicPointer<OvValueSetData>>;
