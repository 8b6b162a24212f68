#include "results/OvResultsData.h"

#include "model/OvSimulationData.h"
#include "results/OvAttributeResultDataSrcInfo.h"

#include <algorithm>

OvResultsData::OvResultsData(const OvSimulationData* simulation) : _simulation(simulation) {}

OvResultsData::~OvResultsData()
{
    clear();
}

void OvResultsData::clear()
{
    clearAttributes();
    _timeAttributeId = -1;
}

void OvResultsData::clearAttributes()
{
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

int OvResultsData::registerResultAttribute(const void* owner, const QString& id,
                                           const QString& description, const Unit& unit, int nlin,
                                           int ncol, const QString& format)
{
    const int size = nlin * ncol;
    if (nlin < 0 || ncol < 0)
        return -1;
    auto named = _attributeNames.constFind(id);
    if (named != _attributeNames.cend()) {
        if (named->first != owner)
            return -1;
        const int n = named->second;
        if (isNumericResult(n) != (size != 0))
            return -1;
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
        return n;
    }

    int n;
    auto* info = new OvAttributeResultDataSrcInfo(OvAttributeDataSrc, id, description, unit, nlin,
                                                  ncol, format);
    if (size == 0) {
        auto freeSlot = std::find_if(_stringAttributes.begin(), _stringAttributes.end(),
                                     [](const StringSlot& s) { return !s.first; });
        const int slot = int(freeSlot - _stringAttributes.begin());
        if (freeSlot == _stringAttributes.end())
            _stringAttributes.append(StringSlot());
        _stringAttributes[slot] = {info, QStringLiteral("")};
        n = slot + firstStringAttributeId;
    } else {
        auto freeSlot = std::find_if(_numericAttributes.begin(), _numericAttributes.end(),
                                     [](const NumericSlot& s) { return !s.first; });
        const int slot = int(freeSlot - _numericAttributes.begin());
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
    return n;
}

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
            slot = NumericSlot();
        } else {
            StringSlot& slot = _stringAttributes[n - firstStringAttributeId];
            delete slot.first;
            slot = StringSlot(nullptr, QStringLiteral(""));
        }
        if (n == _timeAttributeId)
            _timeAttributeId = -1;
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
    const bool fits = info && values && (exactCount ? count <= info->size() : count >= info->size());
    if (!fits) {
        OV_LOG(_logger, ErrorLevel, QString("Invalid result attribute id or value size %1.").arg(id));
        return false;
    }
    std::copy(values, values + (exactCount ? count : info->size()), _numericAttributes[id].second);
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
    writeValues(id, values, size, false);
}

void OvResultsData::setResultAttributeValue(int id, const arma::Col<double>& v)
{
    setResultAttributeValue(id, v.memptr(), int(v.n_elem));
}

void OvResultsData::setResultAttributeValue(int id, const arma::Mat<double>& m)
{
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
}

void OvResultsData::setCurrentTime(double t)
{
    if (_timeAttributeId < 0)
        _timeAttributeId =
            registerResultAttribute(this, QStringLiteral("time"), QStringLiteral("Current simulation time"),
                                    _simulation ? _simulation->timeUnit() : Unit(), 1, 1, QString());
    if (_timeAttributeId >= 0)
        setResultAttributeValue(_timeAttributeId, t);
}
