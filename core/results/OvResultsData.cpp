/*
 * Owns the monitor and save rules and the registered result attributes, and connects the two.
 * Attributes live in a numeric and a string slot table, and an id is a slot number, offset by
 * firstStringAttributeId for strings. A rule's attribute source waits in _pendingSources under its
 * name until the attribute is registered, then moves to _boundSources under the id; removing the
 * attribute sends it back. Writing a value fills the slot and, while monitoring is on and a source
 * is bound, also emits a signal.
 */
#include "results/OvResultsData.h"

#include "log/OvLogIdenter.h"
#include "model/OvSimulationData.h"
#include "results/OvAttributeResultDataSrc.h"
#include "results/OvAttributeResultDataSrcInfo.h"
#include "results/OvResultsRule.h"

#include <QMutexLocker>

#include <algorithm>

OvResultsData::OvResultsData(const OvSimulationData* simulation) : _simulation(simulation)
{
    // The monitor server receives the signals queued on its own thread.
    qRegisterMetaType<OvResultTrackedData>();
    qRegisterMetaType<OvResultTrackedIndexData>();
}

OvResultsData::~OvResultsData()
{
    clear();
}

void OvResultsData::clear()
{
    // Each rule forgets its bindings as it goes.
    const QList<OvResultsRule*> rules = _monitorRules.values() + _saveRules.values();
    // The rules are deleted from the copied list while the binding tables still exist, because
    // each one removes its own entries from them. The attributes go last, since bound sources
    // refer to their descriptions.
    _monitorRules.clear();
    _saveRules.clear();
    qDeleteAll(rules);
    _boundSources.clear();
    _pendingSources.clear();
    clearAttributes();
    _timeAttributeId = -1;
    _numTrackedDataSrcs = 0;
}

bool OvResultsData::addRule(QMap<QString, OvResultsRule*>& rules, OvResultsRule* rule)
{
    // After a refusal the caller still owns the rule, because clear() deletes only rules that are
    // in the maps.
    if (rules.contains(rule->id()))
        return false;
    rules.insert(rule->id(), rule);
    return true;
}

bool OvResultsData::addMonitorRule(OvResultsRule* rule)
{
    if (!addRule(_monitorRules, rule))
        return false;
    // Counted after the insertion, so a refused duplicate does not raise the total. Save rules are
    // not counted.
    _numTrackedDataSrcs += rule->numDataSrcs(-1);
    return true;
}

bool OvResultsData::addSaveRule(OvResultsRule* rule)
{
    return addRule(_saveRules, rule);
}

void OvResultsData::printInfo(const OvLogCategory& logger) const
{
    if (_monitorRules.isEmpty() && _saveRules.isEmpty())
        return;
    const QString dashes = QStringLiteral("  ") + QString(51, QLatin1Char('-'));
    OV_LOG(logger, InfoLevel, dashes);
    OV_LOG(logger, InfoLevel, QStringLiteral("  1) Monitor rules:"));
    OV_LOG(logger, InfoLevel, dashes);
    {
        OvLogIdenter indent(2);
        for (const OvResultsRule* rule : _monitorRules) {
            rule->print(logger, InfoLevel);
            OV_LOG(logger, InfoLevel, QString());
        }
    }
    OV_LOG(logger, InfoLevel, dashes);
}

void OvResultsData::evalRule(const OvResultsRule* rule, bool monitor)
{
    rule->printData(_logger, InfoLevel);
    if (monitor && _monitoring)
        rule->evalMonitoredData(_logger);
}

bool OvResultsData::evalRules(const QString& name)
{
    // Monitor and save rules have separate maps, so one name can match a rule in each, and then
    // both are evaluated. A name found in neither evaluates nothing and still returns true.
    if (!name.isEmpty()) {
        if (const OvResultsRule* rule = _monitorRules.value(name))
            evalRule(rule, true);
        if (const OvResultsRule* rule = _saveRules.value(name))
            evalRule(rule, false);
        return true;
    }
    for (const OvResultsRule* rule : qAsConst(_monitorRules))
        evalRule(rule, true);
    for (const OvResultsRule* rule : qAsConst(_saveRules))
        evalRule(rule, false);
    return true;
}

// ---- bindings of rule attribute sources ----

bool OvResultsData::registerAttributeRuleDataSrc(OvResultsRule* rule, OvAttributeResultDataSrc* source)
{
    const QString name = source->alias();
    const int n = resultAttributeId(name);
    // One attribute can feed only one source. An unregistered attribute has no id yet, so it is
    // looked up by name among the waiting sources; a registered one is looked up by id.
    if (n < 0 ? _pendingSources.contains(name) : _boundSources.contains(n)) {
        OV_LOG(_logger, ErrorLevel,
               QString("The same result attribute can NOT be associated with multiple rules: %1.")
                   .arg(name));
        return false;
    }
    if (n < 0) {
        _pendingSources.insert(name, {rule, source});
        return true;
    }
    const OvAttributeResultDataSrcInfo* info = resultAttributeInfo(n);
    // The source refuses a description whose unit does not fit its requested one; no binding is
    // stored then.
    if (!source->setInfo(info, n)) {
        OV_LOG(_logger, ErrorLevel,
               QString("Incompatible requested unit for result attribute %1: [%2]x[%3].")
                   .arg(name, info->unit().name(), source->requestedUnit().name()));
        return false;
    }
    _boundSources.insert(n, {rule, source});
    return true;
}

void OvResultsData::removeRuleDataSrcs(const OvResultsRule* rule)
{
    // erase() already returns the next entry, so the iterator advances only when nothing was
    // erased. Both tables hold raw pointers, so a rule has to be taken out of them before it is
    // gone.
    for (auto it = _boundSources.begin(); it != _boundSources.end();)
        it = it->first == rule ? _boundSources.erase(it) : std::next(it);
    for (auto it = _pendingSources.begin(); it != _pendingSources.end();)
        it = it->first == rule ? _pendingSources.erase(it) : std::next(it);
}

// Expects name to be waiting and id to be registered, as the binding is used without a check. If
// the source refuses the description, it stays in the waiting table and false is returned.
bool OvResultsData::bindPendingSource(const QString& name, int id)
{
    const SourceBinding binding = _pendingSources.value(name);
    bool ok;
    {
        // With a null mutex the locker does nothing, so the lock is taken only while monitoring is
        // on. Its scope ends before the signal is emitted, so a directly connected slot does not
        // run with the mutex held.
        QMutexLocker lock(_monitoring ? &_monitoringMutex : nullptr);
        ok = binding.second->setInfo(resultAttributeInfo(id), id);
        if (ok)
            binding.first->dataSrcInfoChanged(binding.second);
    }
    if (!ok)
        return false;
    _pendingSources.remove(name);
    _boundSources.insert(id, binding);
    if (_monitoring)
        emitAttributeInfo(binding);
    return true;
}

// Gives the bound source the attribute's description again after the attribute was registered anew
// under the same id.
void OvResultsData::rebindSource(int id, const QString& name, const OvAttributeResultDataSrcInfo& before)
{
    const SourceBinding binding = _boundSources.value(id);
    bool ok;
    {
        QMutexLocker lock(_monitoring ? &_monitoringMutex : nullptr);
        ok = binding.second->setInfo(resultAttributeInfo(id), id);
        if (ok)
            binding.first->dataSrcInfoChanged(binding.second);
        else
            binding.second->unbind();
    }
    // The attribute stays registered, but its new description does not suit the source, which
    // therefore waits under the name again.
    if (!ok) {
        _boundSources.remove(id);
        _pendingSources.insert(name, binding);
        return;
    }
    // The description was updated in place, so the earlier state is known only from the copy in
    // before.
    const OvAttributeResultDataSrcInfo* now = resultAttributeInfo(id);
    if (_monitoring && (now->size() != before.size() || now->unit().name() != before.unit().name() ||
                        now->formatStr() != before.formatStr()))
        emitAttributeInfo(binding);
}

void OvResultsData::emitAttributeInfo(const SourceBinding& binding)
{
    const OvAttributeResultDataSrc* s = binding.second;
    emit monitoredAttributeInfoChanged(s->trackId(), binding.first->ruleId(), s->alias(),
                                       s->description(), int(s->type()), s->unit().name(),
                                       s->nlin(), s->ncol(), s->formatStr());
}

OvAttributeResultDataSrc* OvResultsData::monitoredAttrDataSrc(int id) const
{
    // An id without a binding yields a default pair, whose source is null; callers thus need only
    // one test for both "not monitoring" and "not bound".
    return _monitoring ? _boundSources.value(id).second : nullptr;
}

void OvResultsData::clearAttributes()
{
    // Slots emptied by removeRegisteredAttributes() hold null pointers, which delete accepts.
    for (NumericSlot& s : _numericAttributes) {
        delete s.first;
        delete[] s.second;
    }
    for (StringSlot& s : _stringAttributes)
        delete s.first;
    _numericAttributes.clear();
    _stringAttributes.clear();
    _attributeNames.clear();
}

// Returns the attribute's id, or -1. The shape selects the kind: 3 x 1 makes a numeric attribute
// with three zeros, while a shape with a zero, such as 0 x 0, makes a string attribute.
// Registering an existing name again with the same owner and kind keeps the id but resets the
// value.
int OvResultsData::registerResultAttribute(const void* owner, const QString& id,
                                           const QString& description, const Unit& unit, int nlin,
                                           int ncol, const QString& format)
{
    const int size = nlin * ncol;
    if (nlin < 0 || ncol < 0)
        return -1;
    auto named = _attributeNames.constFind(id);
    if (named != _attributeNames.cend()) {
        // A name belongs to the owner that registered it first, until that owner's attributes are
        // removed.
        if (named->first != owner)
            return -1;
        const int n = named->second;
        // The id itself tells numeric from string, so an attribute cannot change its kind and keep
        // its id.
        if (isNumericResult(n) != (size != 0))
            return -1;
        // What a bound reader saw, before the description changes.
        const OvAttributeResultDataSrcInfo before = *resultAttributeInfo(n);
        if (isNumericResult(n)) {
            NumericSlot& slot = _numericAttributes[n];
            if (slot.first->size() != size) {
                delete[] slot.second;
                slot.second = new double[size_t(size)];
            }
            std::fill(slot.second, slot.second + size, 0.0);
            slot.first->updateData(unit, nlin, ncol, format);
        } else {
            StringSlot& slot = _stringAttributes[n - firstStringAttributeId];
            slot.first->updateData(unit, nlin, ncol, format);
            slot.second = QStringLiteral("");
        }
        // A reading rule must not copy the old size out of the new buffer.
        if (_boundSources.contains(n))
            rebindSource(n, id, before);
        return n;
    }

    int n;
    auto* info = new OvAttributeResultDataSrcInfo(OvAttributeDataSrc, id, description, unit, nlin,
                                                  ncol, format);
    if (size == 0) {
        // A null description marks a free slot. With slots 0, 1 and 2 in use and 1 removed, the
        // next attribute gets slot 1 again.
        auto freeSlot = std::find_if(_stringAttributes.begin(), _stringAttributes.end(),
                                     [](const StringSlot& s) { return !s.first; });
        // Kept as an index because append() can move the storage and invalidate freeSlot.
        const int slot = int(freeSlot - _stringAttributes.begin());
        if (freeSlot == _stringAttributes.end())
            _stringAttributes.append(StringSlot());
        _stringAttributes[slot] = {info, QStringLiteral("")};
        n = slot + firstStringAttributeId;
    } else {
        auto freeSlot = std::find_if(_numericAttributes.begin(), _numericAttributes.end(),
                                     [](const NumericSlot& s) { return !s.first; });
        const int slot = int(freeSlot - _numericAttributes.begin());
        // Ids from firstStringAttributeId on stand for strings, so the numeric table must not grow
        // into that range. The description is already allocated at this point and has to be freed.
        if (slot >= firstStringAttributeId) {
            delete info;
            return -1;
        }
        if (freeSlot == _numericAttributes.end())
            _numericAttributes.append(NumericSlot());
        double* buffer = new double[size_t(size)];
        std::fill(buffer, buffer + size, 0.0);
        _numericAttributes[slot] = {info, buffer};
        n = slot;
    }
    _attributeNames.insert(id, {owner, n});
    // A failing bind keeps the attribute registered and the source waiting.
    if (_pendingSources.contains(id) && !bindPendingSource(id, n))
        return -1;
    return n;
}

// Frees the attributes registered by this owner and leaves the others' ids unchanged.
void OvResultsData::removeRegisteredAttributes(const void* owner)
{
    for (auto it = _attributeNames.begin(); it != _attributeNames.end();) {
        if (it->first != owner) {
            ++it;
            continue;
        }
        const int n = it->second;
        if (isNumericResult(n)) {
            NumericSlot& slot = _numericAttributes[n];
            delete slot.first;
            delete[] slot.second;
            // The slot is emptied rather than erased, because erasing it would shift the slots
            // after it and so change their ids.
            slot = NumericSlot();
        } else {
            StringSlot& slot = _stringAttributes[n - firstStringAttributeId];
            delete slot.first;
            slot = StringSlot(nullptr, QStringLiteral(""));
        }
        // Makes the next setCurrentTime() register the time attribute again.
        if (n == _timeAttributeId)
            _timeAttributeId = -1;
        // The source must not keep the id, the description or the buffer.
        auto bound = _boundSources.find(n);
        if (bound != _boundSources.end()) {
            // Copied first, because erasing the entry destroys the value the iterator refers to.
            const SourceBinding binding = bound.value();
            _boundSources.erase(bound);
            {
                QMutexLocker lock(_monitoring ? &_monitoringMutex : nullptr);
                binding.second->unbind();
            }
            // Waiting under its alias, the source is bound again as soon as an attribute of that
            // name is registered.
            _pendingSources.insert(binding.second->alias(), binding);
        }
        it = _attributeNames.erase(it);
    }
}

int OvResultsData::resultAttributeId(const QString& name) const
{
    auto it = _attributeNames.constFind(name);
    return it == _attributeNames.cend() ? -1 : it->second;
}

const OvAttributeResultDataSrcInfo* OvResultsData::resultAttributeInfo(int id) const
{
    // Null is the answer for a negative id, for one past the end of its table and for a slot that
    // was emptied.
    if (id < 0)
        return nullptr;
    if (isNumericResult(id))
        return id < _numericAttributes.size() ? _numericAttributes[id].first : nullptr;
    const int slot = id - firstStringAttributeId;
    return slot < _stringAttributes.size() ? _stringAttributes[slot].first : nullptr;
}

const double* OvResultsData::resultAttributeBuffer(int id) const
{
    if (id < 0 || !isNumericResult(id) || id >= _numericAttributes.size())
        return nullptr;
    // The pointer is valid until the attribute is registered again with another size, is removed,
    // or clear() runs.
    return _numericAttributes[id].second;
}

QString OvResultsData::resultAttributeString(int id) const
{
    const int slot = id - firstStringAttributeId;
    if (isNumericResult(id) || slot >= _stringAttributes.size() || !_stringAttributes[slot].first)
        return QString();
    return _stringAttributes[slot].second;
}

bool OvResultsData::writeValues(int id, const double* values, int count, bool exactCount)
{
    // The Lua globals pass script integers through: an id or a count that
    // does not fit the attribute must not reach its buffer.
    const OvAttributeResultDataSrcInfo* info = isNumericResult(id) ? resultAttributeInfo(id) : nullptr;
    // With exactCount, count may be smaller than the attribute, and only the leading numbers
    // change: two values for a size of 3 leave the third as it was. Without it, the array must
    // cover the whole attribute and the surplus is ignored: 5 values for a size of 3 copy three,
    // and 2 values are refused.
    const bool fits = info && values && (exactCount ? count <= info->size() : count >= info->size());
    if (!fits) {
        OV_LOG(_logger, ErrorLevel, QString("Invalid result attribute id or value size %1.").arg(id));
        return false;
    }
    const int n = exactCount ? count : info->size();
    std::copy(values, values + n, _numericAttributes[id].second);
    // The signal carries its own copy of the numbers, so a queued receiver does not depend on the
    // buffer.
    if (const OvAttributeResultDataSrc* source = monitoredAttrDataSrc(id))
        emit monitoredValueChanged(source->trackId(),
                                   OvResultTrackedData(QVector<double>(values, values + n)), false);
    return true;
}

void OvResultsData::setResultAttributeValue(int id, double a)
{
    const double v[] = {a};
    writeValues(id, v, 1, true);
}

void OvResultsData::setResultAttributeValue(int id, double a, double b)
{
    const double v[] = {a, b};
    writeValues(id, v, 2, true);
}

void OvResultsData::setResultAttributeValue(int id, double a, double b, double c)
{
    const double v[] = {a, b, c};
    writeValues(id, v, 3, true);
}

void OvResultsData::setResultAttributeValue(int id, const double* values, int size)
{
    // size is the length of the caller's array; it may exceed the attribute's size but not fall
    // short of it.
    writeValues(id, values, size, false);
}

void OvResultsData::setResultAttributeValue(int id, const arma::Col<double>& v)
{
    setResultAttributeValue(id, v.memptr(), int(v.n_elem));
}

void OvResultsData::setResultAttributeValue(int id, const arma::Mat<double>& m)
{
    // Armadillo stores matrices by column, so the rows (1, 2) and (3, 4) arrive as 1, 3, 2, 4.
    setResultAttributeValue(id, m.memptr(), int(m.n_elem));
}

void OvResultsData::setResultAttributeValue(int id, const QString& value)
{
    const int slot = id - firstStringAttributeId;
    if (isNumericResult(id) || slot >= _stringAttributes.size() || !_stringAttributes[slot].first) {
        OV_LOG(_logger, ErrorLevel, QString("Invalid result attribute id or value size %1.").arg(id));
        return;
    }
    _stringAttributes[slot].second = value;
    if (const OvAttributeResultDataSrc* source = monitoredAttrDataSrc(id))
        emit monitoredValueChanged(source->trackId(), OvResultTrackedData(value), false);
}

void OvResultsData::setCurrentTime(double t)
{
    // The attribute is registered on first use and again after it was removed or cleared. If
    // another owner holds the name, the id stays -1, the time is not stored and the next call
    // tries again. If a waiting source refused the unit, the attribute exists all the same, and
    // the next call finds it and gets its id.
    if (_timeAttributeId < 0)
        _timeAttributeId =
            registerResultAttribute(this, QStringLiteral("time"), QStringLiteral("Current simulation time"),
                                    _simulation ? _simulation->timeUnit() : Unit(), 1, 1, QString());
    if (_timeAttributeId >= 0)
        setResultAttributeValue(_timeAttributeId, t);
}
