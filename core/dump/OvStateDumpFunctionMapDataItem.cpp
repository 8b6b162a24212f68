/*
 * Keeps a table from the run-time addresses of user functions and evaluators to their ids, so that
 * addresses saved by an earlier run can be turned into names after a restart. updateFunctionList
 * builds the table and getDataBuffer offers it for saving. On a load setDataBuffer makes room for
 * the bytes, and bufferReleased has readTable parse them into the two maps that translateFunction
 * searches.
 */
#include "dump/OvStateDumpFunctionMapDataItem.h"

#include "dump/OvMemoryBufferList.h"
#include "log/OvLogCategory.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvUserFunction.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSetEvalContext.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

void appendInt32(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A record is 8 bytes of address, 4 of length and the text with its terminator: id "f1" has length
// 3 and takes 15 bytes. The fixed widths and byte order make the layout independent of the
// machine.
void appendRecord(QByteArray& out, const void* address, const QString& id)
{
    char b[8];
    qToLittleEndian(quint64(quintptr(address)), b);
    out.append(b, 8);
    // The length counts bytes of the 8-bit text, so that ids outside
    // Latin-1 still read back whole.
    const QByteArray text = id.toLocal8Bit();
    appendInt32(out, qint32(text.size() + 1));
    out.append(text.constData(), text.size() + 1);
}

// Node functions serve node attributes and b.c. node properties.
bool usesNodeFunctions(const OvValueInfo* info)
{
    return info->kind() == OV_VK_NODE_ATTRIBUTE || info->kind() == OV_VK_BC_NODE_PROPERTY;
}

const OvValueSetEvalContext* contextOf(const OvValueAccessor* accessor)
{
    return accessor ? accessor->evalContext() : nullptr;
}

}  // namespace

OvStateDumpFunctionMapDataItem::OvStateDumpFunctionMapDataItem(qint32 id, OvValueAccessor* accessor,
                                                               OvValueAccessor* ghostAccessor,
                                                               const OvLogCategory& logger,
                                                               const QString& name)
    : OvStateDumpBaseDataItem(id, name.isEmpty() ? QStringLiteral("Fm") : name, logger),
      _accessor(accessor), _ghostAccessor(ghostAccessor)
{
}

// _accessor must be set, as its info is read without a check; the ghost accessor may be null.
QString OvStateDumpFunctionMapDataItem::nameSuffix() const
{
    return _accessor->info()->id();
}

// Counts the model's functions of whatever type, since the figure only serves to notice a change;
// updateFunctionList does the filtering by type.
int OvStateDumpFunctionMapDataItem::numUserFunctions() const
{
    const OvValueSetEvalContext* context = contextOf(_accessor);
    if (!context)
        context = contextOf(_ghostAccessor);
    OvSimulationData* simulation = context ? context->simulationData() : nullptr;
    return simulation && simulation->modelData() ? simulation->modelData()->userFunctions().size() : 0;
}

int OvStateDumpFunctionMapDataItem::numEvaluators() const
{
    int n = 0;
    for (const OvValueAccessor* a : {_accessor, _ghostAccessor})
        if (const OvValueSetEvalContext* context = contextOf(a))
            n += context->evaluatorMap().size();
    return n;
}

bool OvStateDumpFunctionMapDataItem::updateFunctionList()
{
    const qint32 numFunctions = numUserFunctions();
    const qint32 numEvals = numEvaluators();
    // False tells the caller that the counts are those of the last build and _table was left as it
    // is.
    if (numFunctions == _lastNumFunctions && numEvals == _lastNumEvaluators)
        return false;
    _lastNumFunctions = numFunctions;
    _lastNumEvaluators = numEvals;

    QByteArray records;
    qint32 functionRecords = 0;
    const OvValueSetEvalContext* context = contextOf(_accessor);
    if (!context)
        context = contextOf(_ghostAccessor);
    OvSimulationData* simulation = context ? context->simulationData() : nullptr;
    if (simulation && simulation->modelData()) {
        // The main accessor alone decides the type: a node attribute records node functions, a
        // cell value records cell functions.
        const OvUserFunctionType scope =
            usesNodeFunctions(_accessor->info()) ? OV_NODE_FUNCTION : OV_CELL_FUNCTION;
        for (OvUserFunction* f : simulation->modelData()->userFunctions()) {
            if (f->type() != scope)
                continue;
            appendRecord(records, f, f->id());
            ++functionRecords;
        }
    }
    qint32 evaluatorRecords = 0;
    // An evaluator found in both contexts is written twice; on reading, the second record replaces
    // the first under the same address.
    for (const OvValueAccessor* a : {_accessor, _ghostAccessor}) {
        const OvValueSetEvalContext* c = contextOf(a);
        if (!c)
            continue;
        for (auto it = c->evaluatorMap().cbegin(); it != c->evaluatorMap().cend(); ++it) {
            appendRecord(records, it.value(), it.key()->id());
            ++evaluatorRecords;
        }
    }
    // The counts are known only after the records are collected, hence the separate array. Two
    // functions and one evaluator give the header 2, 1, followed by three records.
    _table.clear();
    appendInt32(_table, functionRecords);
    appendInt32(_table, evaluatorRecords);
    _table.append(records);
    return true;
}

void OvStateDumpFunctionMapDataItem::getDataBuffer(OvMemoryBufferList& list, qint64, qint64)
{
    list.addBuffer(_table.data(), _table.size());
}

bool OvStateDumpFunctionMapDataItem::setDataBuffer(OvMemoryBufferList& list, const char*,
                                                   qint64 size, qint64)
{
    // The limit keeps the cast to int below from changing the value.
    if (size < 0 || size > std::numeric_limits<int>::max())
        return false;
    _table.resize(int(size));
    if (_table.size() != size)
        return false;
    // The list gets a pointer into _table, so the array must not be resized until bufferReleased
    // runs.
    list.addBuffer(_table.data(), size);
    return true;
}

bool OvStateDumpFunctionMapDataItem::readTable()
{
    _functions.clear();
    _evaluators.clear();
    const char* p = _table.constData();
    const char* end = p + _table.size();
    if (end - p < 8)
        return false;
    const qint32 counts[2] = {qFromLittleEndian<qint32>(p), qFromLittleEndian<qint32>(p + 4)};
    p += 8;
    for (int kind = 0; kind < 2; ++kind) {
        // A count needs no upper limit: too large a value ends the loop as soon as fewer than 12
        // bytes remain.
        if (counts[kind] < 0)
            return false;
        for (qint32 i = 0; i < counts[kind]; ++i) {
            if (end - p < 12)
                return false;
            const quint64 address = qFromLittleEndian<quint64>(p);
            const qint32 length = qFromLittleEndian<qint32>(p + 8);
            p += 12;
            // The length includes the terminator, so 1 stands for an empty id. It is compared with
            // the bytes left before the last character is read, which keeps that access inside the
            // table.
            if (length < 1 || end - p < length || p[length - 1] != '\0')
                return false;
            (kind == 0 ? _functions : _evaluators)
                .insert(address, QString::fromLocal8Bit(p, length - 1));
            p += length;
        }
    }
    return true;
}

void OvStateDumpFunctionMapDataItem::bufferReleased(int op, bool ok)
{
    if (!ok)
        return;
    // A save leaves _table filled, in step with the remembered counts, and marks this run's
    // addresses as valid for later loads.
    if (op == 0) {
        _savedInRun = true;
        return;
    }
    // Addresses saved in this run are still valid: no translation needed.
    if (!_savedInRun && !readTable()) {
        // readTable can fail after inserting some records, so both maps are emptied rather than
        // left half filled.
        _functions.clear();
        _evaluators.clear();
        OV_LOG(logger(), WarningLevel, "State Function map dump: Damaged function table.");
    }
    // The loaded bytes have replaced the table built from live objects. No real count equals -1,
    // so the next updateFunctionList call rebuilds it.
    _table.clear();
    _lastNumFunctions = -1;
    _lastNumEvaluators = -1;
}

// The maps are filled only by a load in a run that has not saved yet. An address missing from the
// map of the requested kind gives a null string and a warning.
QString OvStateDumpFunctionMapDataItem::translateFunction(quint64 address, bool isEvaluator) const
{
    const QHash<quint64, QString>& map = isEvaluator ? _evaluators : _functions;
    auto it = map.constFind(address);
    if (it == map.cend()) {
        OV_LOG(logger(), WarningLevel, "State Function map dump: Error translating function");
        return QString();
    }
    return it.value();
}
