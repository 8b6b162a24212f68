/*
 * Keeps the values of one definition as a list of storages, one per state, and hands out accessors
 * to them. A relative state becomes a slot through t(): with a history of 1 or more the list is a
 * ring starting at _head, otherwise the newest storage is last. Adding, removing and clearing run
 * over the whole list, so the entry counts stay equal. saveState rotates the ring or appends a
 * storage, then setDataChanged informs connected accessors. _dataMutex guards the list and is not
 * recursive, so release it before calling vd or numValues or emitting the signal.
 */
#include "model/OvValueSet.h"

#include "model/OvDefValueValueSetData.h"
#include "model/OvFVectorValueSetData.h"
#include "model/OvTrackedValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSetEvalContext.h"
#include "model/OvVectorValueSetData.h"

#include "log/OvLog.h"

#include "unit/Unit.h"
#include "unit/UnitConverter.h"

#include <QMutexLocker>

#include <memory>

OvValueSet::OvValueSet(OvValueInfo* info, OvSimulationData* simData, const OvMesh* mesh) : _info(info)
{
    if (info->canStoreFunctions())
        _evalContext = new OvValueSetEvalContext(simData, mesh);
    // A history of 0 or less starts with one storage: at 0 saveState appends more, below 0 there
    // is still one afterwards. Tags and times grow in step with _data because t() indexes all
    // three lists.
    const int n = info->history() >= 1 ? info->history() : 1;
    for (int i = 0; i < n; ++i) {
        _data.append(createDataObject());
        _stateTags.append(QString());
        _stateTimes.append(0.0);
    }
}

OvValueSet::~OvValueSet()
{
    // The token is cleared first, so that accessors outliving the set can notice before their
    // storage goes. The storages were built on _info and _evalContext, so those two are deleted
    // last.
    _liveness.clear();
    qDeleteAll(_data);
    delete _evalContext;
    delete _info;
}

OvValueSetData* OvValueSet::createDataObject()
{
    OvValueSetData* d = nullptr;
    // Definitions that can store functions take this storage whatever their storageType() is; the
    // element type only matters in the other branch.
    if (_info->canStoreFunctions()) {
        d = new OvFVectorValueSetData(_info, _evalContext);
    } else {
        switch (_info->storageType()) {
        case OV_STORAGE_DOUBLE: d = new OvVectorValueSetData<double>(_info); break;
        case OV_STORAGE_FLOAT: d = new OvVectorValueSetData<float>(_info); break;
        case OV_STORAGE_INT32: d = new OvVectorValueSetData<int>(_info); break;
        case OV_STORAGE_INT16: d = new OvVectorValueSetData<short>(_info); break;
        case OV_STORAGE_BYTE: d = new OvVectorValueSetData<signed char>(_info); break;
        case OV_STORAGE_UINT32: d = new OvVectorValueSetData<unsigned int>(_info); break;
        case OV_STORAGE_UINT16: d = new OvVectorValueSetData<unsigned short>(_info); break;
        case OV_STORAGE_UBYTE: d = new OvVectorValueSetData<unsigned char>(_info); break;
        }
    }
    // A storage type outside 0..7 has no storage class.
    Q_ASSERT(d);
    // The wrapper receives the real storage and this set, whose replaceValueSetData can later swap
    // a slot's storage.
    if (d && _info->allocMode() == OV_ALLOC_AUTO)
        d = new OvDefValueValueSetData(d, this);
    return d;
}

bool OvValueSet::init(int n, bool releaseInfoOnFailure)
{
    for (int i = 0; i < _data.size(); ++i) {
        if (_data[i] && _data[i]->init(n))
            continue;
        for (int j = 0; j < i; ++j)
            _data[j]->clear();
        // With _info null the destructor deletes nothing there, so the definition stays with the
        // caller. t() tests _info for this case.
        if (releaseInfoOnFailure)
            _info = nullptr;
        return false;
    }
    return true;
}

// All states grow or none do. With three states of 100 entries and n = 50, a failure in the third
// cuts the first two back from 150 to 100; the failing storage leaves itself unchanged.
bool OvValueSet::addValues(int n)
{
    const int before = numValues();
    for (int i = 0; i < _data.size(); ++i) {
        if (_data[i]->addValues(n))
            continue;
        for (int j = 0; j < i; ++j)
            _data[j]->restoreSize(before);
        return false;
    }
    return true;
}

void OvValueSet::removeValues(int first, int n)
{
    for (OvValueSetData* d : qAsConst(_data))
        d->removeValues(first, n);
}

void OvValueSet::restoreSize(int n)
{
    for (OvValueSetData* d : qAsConst(_data))
        d->restoreSize(n);
}

void OvValueSet::clear()
{
    for (OvValueSetData* d : qAsConst(_data))
        d->clear();
}

int OvValueSet::numValues() const
{
    QMutexLocker lock(&_dataMutex);
    return _data.isEmpty() ? 0 : _data.first()->numValues();
}

// Ring example: 3 slots and _head 2 map states 0, 1, 2 to slots 2, 0, 1. Without a ring, 4
// storages map state 0 to slot 3 and state 3 to slot 0. There is no range check: a ring wraps
// state 3 of 3 back to the current one, while the other case turns negative.
int OvValueSet::t(int i) const
{
    const int n = _data.size();
    if (_info && _info->history() >= 1)
        return (_head + i) % n;
    return n - 1 - i;
}

OvValueSetData* OvValueSet::valueSetData(int i, bool relative) const
{
    QMutexLocker lock(&_dataMutex);
    const int slot = relative ? t(i) : i;
    return slot >= 0 && slot < _data.size() ? _data[slot] : nullptr;
}

void OvValueSet::replaceValueSetData(OvValueSetData* oldData, OvValueSetData* newData)
{
    {
        QMutexLocker lock(&_dataMutex);
        const int slot = _data.indexOf(oldData);
        // When oldData has already been replaced, newData is not stored and no signal goes out.
        if (slot < 0)
            return;
        _data[slot] = newData;
    }
    // Direct connections: the slots call valueSetData, which locks again.
    emit setDataChanged(this);
}

OvValueAccessor* OvValueSet::accessor(const Unit& unit, const OvLogCategory& logger, const OvMesh* mesh)
{
    return accessor(0, true, unit, logger, mesh);
}

OvValueAccessor* OvValueSet::accessor(int state, bool followState, const Unit& unit, const OvLogCategory& logger,
                                      const OvMesh* mesh)
{
    if (state < 0 || state >= numSets()) {
        OV_LOG(logger, InfoLevel,
               tr("Could not create an accessor for %1 '%2'. Invalid state number.\nNum states = '%3'.  Requested "
                  "state = '%4'.")
                   .arg(_info->kindStr(), _info->id())
                   .arg(numSets())
                   .arg(state));
        return nullptr;
    }
    bool ok = true;
    // A null converter with ok set means that no conversion is needed. Otherwise it passes to the
    // accessor created below, which owns it.
    UnitConverter* converter = Unit::converter(_info->unit(), unit, &ok);
    if (!ok) {
        delete converter;
        OV_LOG(logger, InfoLevel,
               tr("Could not create an accessor for %1 '%2' due to incompatible units.\nData unit = '%3'.  Requested "
                  "unit = '%4'.")
                   .arg(_info->kindStr(), _info->id(), _info->unit().name(), unit.name()));
        return nullptr;
    }
    OvValueSetData* storage = vd(state);
    OvTrackedValueAccessor* a = storage->accessor(logger, converter, unit.name(), false);
    if (_info->canStoreFunctions()) {
        // The shared context serves only if it has a mesh. Otherwise the accessor gets a context
        // of its own with the caller's mesh.
        if (_evalContext->mesh())
            a->setEvalContext(_evalContext, false);
        else
            a->setEvalContext(new OvValueSetEvalContext(_evalContext->simulationData(), mesh), true);
    }
    // A following accessor remembers the relative state, a fixed one the slot. With 3 slots and
    // _head 2, state 1 is kept as 1 or as slot 0, and the latter still means the same storage
    // after a rotation.
    a->setTrackIndex(followState ? state : t(state), followState);
    a->setLivenessToken(_liveness);
    // Even a fixed accessor must listen while its storage is the default-only wrapper, since that
    // object can be replaced in its slot.
    if (dynamic_cast<OvDefValueValueSetData*>(storage) || (followState && _info->history() >= 0))
        connect(this, &OvValueSet::setDataChanged, a, &OvTrackedValueAccessor::setDataChanged, Qt::DirectConnection);
    return a;
}

bool OvValueSet::saveState(SaveStateMode mode, const OvLogCategory& logger)
{
    OvValueSetData* old = vd(0);
    OvValueSetData* fresh;
    bool created = false;
    // Rotation turns the oldest slot into the current one: with 3 slots, _head goes from 0 to 2
    // and the former current state becomes state 1. Under NoInit the slot keeps its oldest values.
    // With a single slot, fresh and old are the same storage.
    if (_info->history() != 0) {
        {
            QMutexLocker lock(&_dataMutex);
            _head = _head == 0 ? _data.size() - 1 : _head - 1;
        }
        fresh = vd(0);
    } else {
        fresh = createDataObject();
        // The new storage is filled before it joins the list, so a failure leaves the set as it
        // was and emits nothing.
        if (!fresh || !fresh->init(numValues())) {
            delete fresh;
            return false;
        }
        QMutexLocker lock(&_dataMutex);
        _data.append(fresh);
        _stateTags.append(QString());
        _stateTimes.append(0.0);
        created = true;
    }

    // Only a reused slot needs resetting here; an appended storage stays as init() left it.
    if (mode == Init && !created) {
        std::unique_ptr<OvTrackedValueAccessor> a(fresh->accessor(logger, nullptr, QString(), false));
        // Default functions are bound through the set's context.
        a->setEvalContext(_evalContext, false);
        for (int i = 0; i < a->size(); ++i)
            a->setValueAsDef(i);
    } else if (mode == Copy) {
        std::unique_ptr<OvTrackedValueAccessor> from(old->accessor(logger, nullptr, QString(), false));
        // The empty unit selects the stored one, so neither side converts. Going through
        // accessor() also gives the target the context it needs to bind functions.
        std::unique_ptr<OvValueAccessor> to(accessor(0, false, Unit(), logger, nullptr));
        QString err;
        for (int i = 0; i < from->size(); ++i) {
            // Functions are copied by name, so the new state keeps the function and not one
            // evaluated result.
            if (from->isFunction(i))
                to->setFunctionFromName(i, from->functionId(i), err);
            else
                to->setValue(i, from->valueAt(i, nullptr));
        }
    }
    emit setDataChanged(this);
    return true;
}

quint64 OvValueSet::usedMemory() const
{
    QMutexLocker lock(&_dataMutex);
    quint64 total = 0;
    for (const OvValueSetData* d : _data)
        total += d->usedMemory();
    return total;
}

quint64 OvValueSet::printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level)
{
    const quint64 total = usedMemory();
    // The total is returned even when the level is disabled, because callers may sum it.
    if (!logger.isEnabled(level))
        return total;
    QString extra;
    if (_info->affectedNodes() != OV_AFFECTED_GEOMETRY)
        extra += QStringLiteral(", affectedNodes='%1'").arg(_info->affectedNodesStr());
    // A history of 0 prints as "true", 3 prints as "3", and a negative one is left out.
    if (_info->history() >= 0)
        extra += QStringLiteral(", history=%1")
                     .arg(_info->history() == 0 ? QStringLiteral("true") : QString::number(_info->history()));
    logger.log(level, tr("%1 - %2 [%3 %4] - functions=%5, allocMode=%6, allocStrategy=%7%8")
                          .arg(_info->id(), -12)
                          .arg(OvLogFormatMemory(total), -10)
                          .arg(_info->storageTypeStr(), -6)
                          .arg(_info->dimTypeStr(), -12)
                          .arg(_info->canStoreFunctions() ? QStringLiteral("true ") : QStringLiteral("false"),
                               _info->allocModeStr(), _info->allocStrategyStr(), extra));
    for (int i = 0; i < numSets(); ++i) {
        OvValueSetData* d = vd(i);
        QString prefix(50, QLatin1Char(' '));
        if (numSets() > 1)
            prefix += QStringLiteral("%1 - ").arg(i);
        if (auto* def = dynamic_cast<OvDefValueValueSetData*>(d)) {
            logger.log(level, tr("%1data size = %2, memory = default value only").arg(prefix).arg(def->numValues()));
            continue;
        }
        const bool functions = _info->canStoreFunctions();
        const bool sparse = _info->allocMode() == OV_ALLOC_SPARSE;
        int numFunctions = 0, numDefaults = 0;
        // Counting visits each entry, so it is done only when one of the two counts will be
        // printed.
        if (functions || sparse) {
            std::unique_ptr<OvTrackedValueAccessor> a(d->accessor(logger, nullptr, QString(), false));
            for (int k = 0; k < a->size(); ++k) {
                numFunctions += a->isFunction(k) ? 1 : 0;
                numDefaults += a->isDefValue(k) ? 1 : 0;
            }
        }
        logger.log(level, tr("%1data size = %2, %3%4memory = %5")
                              .arg(prefix)
                              .arg(d->numValues())
                              .arg(functions ? tr("function values = %1, ").arg(numFunctions) : QString(),
                                   sparse ? tr("default values = %1, ").arg(numDefaults) : QString(),
                                   OvLogFormatMemory(d->usedMemory())));
    }
    return total;
}
