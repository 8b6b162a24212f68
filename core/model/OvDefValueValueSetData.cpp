/*
 * Answers every read with the default and keeps only a count until a differing value arrives. Both
 * setters compare with the default first and then go through handOver, which sizes the real
 * storage, stores the value and swaps the storage into the value set. After that this object no
 * longer owns the real storage.
 */
#include "model/OvDefValueValueSetData.h"

#include "model/OvTrackedValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"
#include "model/OvValueSetEvalContext.h"

#include "thread/OvThreadManager.h"

#include <QMutexLocker>

#include <cstring>

QVector<OvValueSetData*> OvDefValueValueSetData::_detachedList;
QMutex OvDefValueValueSetData::_detachedMutex;

OvDefValueValueSetData::OvDefValueValueSetData(OvValueSetData* realData, OvValueSet* valueSet)
    : _realData(realData), _valueSet(valueSet), _default(realData->info()->defValue())
{
    const OvValueInfo* def = realData->info();
    // The default becomes a function reference only if the context can resolve it; otherwise it
    // stays the plain value.
    if (def->defIsFunction() && valueSet->evalContext()) {
        if (OvUserFunction* f = valueSet->evalContext()->userFunction(def->defFunction())) {
            _defaultType = UserFunctionRef;
            _default = f;
        }
    }
}

OvDefValueValueSetData::~OvDefValueValueSetData()
{
    if (!_detached)
        delete _realData;
}

OvValueInfo* OvDefValueValueSetData::info() const
{
    return _realData->info();
}

bool OvDefValueValueSetData::init(int n)
{
    _numValues = n;
    return true;
}

bool OvDefValueValueSetData::addValues(int n)
{
    _numValues += n;
    return true;
}

const double* OvDefValueValueSetData::value(int) const
{
    return _defaultType == PlainValue ? static_cast<const double*>(_default) : info()->defValue();
}

OvTrackedValueAccessor* OvDefValueValueSetData::accessor(const OvLogCategory& logger, UnitConverter* converter,
                                                         const QString& unitName, bool)
{
    // The hand-over swaps the accessor's storage while others may read.
    OvTrackedValueAccessor* a =
        _realData->accessor(logger, converter, unitName, OvThreadManager::maxWorkerThreads() > 1);
    a->setValueSetData(this);
    return a;
}

bool OvDefValueValueSetData::setValue(int i, const double* v)
{
    // The comparison is bytewise, so -0.0 differs from a default of 0.0 and triggers the
    // hand-over.
    if (_defaultType == PlainValue
        && (v == _default || std::memcmp(v, _default, sizeof(double) * std::size_t(info()->size())) == 0))
        return true;
    return handOver([i, v](OvValueSetData* d) { return d->setValue(i, v); });
}

bool OvDefValueValueSetData::setFunctionValue(int i, StoredValueType type, void* ref)
{
    if (_defaultType != PlainValue && ref == _default)
        return true;
    return handOver([i, type, ref](OvValueSetData* d) { return d->setFunctionValue(i, type, ref); });
}

template <class Store>
bool OvDefValueValueSetData::handOver(Store store)
{
    QMutexLocker lock(&_mutex);
    // Another thread may have finished the hand-over while this one waited for the mutex; the
    // value then goes directly to the real storage.
    if (_detached)
        return store(_realData);
    if (!_realData->init(_numValues))
        return false;
    if (!store(_realData)) {
        // Undoes init, so a failed write leaves this object in place and a later write can start
        // again.
        _realData->clear();
        return false;
    }
    _detached = true;
    _valueSet->replaceValueSetData(this, _realData);
    if (OvThreadManager::currentId() != 0) {
        // Other workers may still read through this object.
        QMutexLocker listLock(&_detachedMutex);
        _detachedList.append(this);
        return true;
    }
    // The mutex is a member, so it must be released before the object is deleted.
    lock.unlock();
    delete this;
    return true;
}

void OvDefValueValueSetData::cleanupDetachedData()
{
    QVector<OvValueSetData*> retired;
    {
        QMutexLocker lock(&_detachedMutex);
        // Taking the list under the lock and deleting outside it keeps the lock short.
        retired.swap(_detachedList);
    }
    qDeleteAll(retired);
}

int OvDefValueValueSetData::numDetachedData()
{
    QMutexLocker lock(&_detachedMutex);
    return _detachedList.size();
}
