/*
 * Loads the properties and lines of a property set into one value set per property and serves them
 * by id. loadPrivateData() builds and sizes the columns, then loadLines() names the lines and
 * fills them; addValues() later lengthens the same columns. Two maps carry the lookups:
 * _propertyIndex gives a column's position in _valueSets, _lineIndex a line's 0-based entry in the
 * columns. The entries in _lineIndex run from 0 without gaps, which valueIds() and addValues()
 * rely on.
 */
#include "OvpOrvaPropertySet.h"

#include "log/OvLogCategory.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"

#include "luakit/LuaTable.h"

#include <QCoreApplication>
#include <QSet>
#include <QVector>

#include <climits>

#include <memory>
#include <vector>

namespace {

// The %1 markers are filled after the lookup, so a translation may reorder them.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvpOrvaPropertySet", text);
}

}  // namespace

OvpOrvaPropertySet::OvpOrvaPropertySet(OvSimulationData* simulationData, const QString& id,
                                       const QString& description, const OvLogCategory& logger)
    : OvPropertySet(simulationData, id, description, logger)
{
}

OvpOrvaPropertySet::~OvpOrvaPropertySet()
{
    qDeleteAll(_valueSets);
}

bool OvpOrvaPropertySet::loadPrivateData(LuaTable& table)
{
    LuaStackBalancer balancer(table.env());
    LuaTable properties = table.getField("properties").value<LuaTable>();
    QList<OvValueInfo*> defs = OvValueInfo::loadFromTableList(properties, OV_VK_PROPERTY);
    LuaTable values = table.getField("values").value<LuaTable>();
    const int n = values.isValid() ? values.size() : 0;
    if (n == 0) {
        // No value set has taken the definitions yet, so they are deleted here. The properties go
        // with them: numProperties() stays 0 although the table defined some.
        qDeleteAll(defs);
        return true;
    }
    for (int i = 0; i < defs.size(); ++i) {
        // The id maps to the column's position, so _valueSets must keep this order.
        _valueSets.append(new OvValueSet(defs[i], simulationData(), nullptr));
        _propertyIndex.insert(defs[i]->id(), i);
    }
    for (OvValueSet* set : qAsConst(_valueSets)) {
        if (!set->init(n, false)) {
            qDeleteAll(_valueSets);
            _valueSets.clear();
            // No id may point into the emptied list.
            _propertyIndex.clear();
            OV_LOG(logger(), ErrorLevel, tr("Error allocating memory for property set %1.").arg(id()));
            return false;
        }
    }
    return loadLines(values, n);
}

bool OvpOrvaPropertySet::loadLines(LuaTable& values, int n)
{
    std::vector<std::unique_ptr<OvValueAccessor>> fill;
    for (OvValueSet* set : qAsConst(_valueSets)) {
        // fill[j] writes column j and is freed on every return. The empty unit stands for the
        // property's own: 2000 for a property in kPa reads back as 2 in MPa.
        fill.emplace_back(set->accessor(0, false, Unit(), logger(), nullptr));
        if (!fill.back()) {
            OV_LOG(logger(), ErrorLevel, tr("Error allocating memory for property set %1.").arg(id()));
            return false;
        }
    }
    QString error;
    for (int i = 1; i <= n; ++i) {
        LuaStackBalancer lineBalancer(values.env());
        // Lua counts from 1, the columns from 0: i serves the table, the messages and the default
        // id, i - 1 the entry.
        const QVariant entry = values.getIndex(i);
        if (entry.userType() != qMetaTypeId<LuaTable>()) {
            OV_LOG(logger(), ErrorLevel,
                   tr("Invalid data at entry %1 of property set %2.  Expecting a table.").arg(i).arg(id()));
            return false;
        }
        LuaTable line = entry.value<LuaTable>();
        QString lineId = line.getField("id").toString();
        if (lineId.isEmpty())
            lineId = QString::number(i);
        if (_lineIndex.contains(lineId)) {
            OV_LOG(logger(), ErrorLevel,
                   tr("Invalid data at entry %1 - '%2' of property set %3.  All line ids should be unique.")
                       .arg(i)
                       .arg(lineId, id()));
            return false;
        }
        _lineIndex.insert(lineId, i - 1);
        // Goes through the columns, not the line's keys. A property the line leaves out keeps its
        // initial value.
        for (int j = 0; j < _valueSets.size(); ++j) {
            const QString& property = _valueSets[j]->info()->id();
            if (!fill[j]->setValueFromVariant(i - 1, line.getField(property), false, error)) {
                OV_LOG(logger(), ErrorLevel,
                       tr("Invalid property data at entry %1, property %2. %3").arg(lineId, property, error));
                return false;
            }
        }
    }
    return true;
}

QStringList OvpOrvaPropertySet::valueIds()
{
    // The map is sorted by id, which puts "10" before "2"; writing each id to the slot of its
    // entry restores line order. Entries without gaps fill each slot exactly once.
    QVector<QString> ids(_lineIndex.size());
    for (auto it = _lineIndex.cbegin(); it != _lineIndex.cend(); ++it)
        ids[it.value()] = it.key();
    return ids.toList();
}

const OvValueInfo* OvpOrvaPropertySet::propertyInfo(const QString& id)
{
    const int column = _propertyIndex.value(id, -1);
    return column < 0 ? nullptr : _valueSets[column]->info();
}

OvValueAccessor* OvpOrvaPropertySet::propertyAccessor(const QString& id, const Unit& unit,
                                                      const OvLogCategory& logger, const OvMesh* mesh)
{
    // -1 marks an unknown id, since 0 is a valid column. The caller owns the accessor.
    const int column = _propertyIndex.value(id, -1);
    return column < 0 ? nullptr : _valueSets[column]->accessor(0, false, unit, logger, mesh);
}

int OvpOrvaPropertySet::addValues(int count, const QStringList& ids)
{
    // A negative count would reach the value sets as a shrink.
    const int first = numValues();
    // The sum is taken in 64 bits: with 3 lines, a count of INT_MAX would overflow an int.
    if (count < 1 || qint64(first) + count > INT_MAX)
        return -1;
    QStringList names = ids;
    if (names.isEmpty()) {
        // With 3 lines and a count of 2 the names are "4" and "5". They pass the duplicate check
        // below like given ones.
        for (int c = 1; c <= count; ++c)
            names.append(QString::number(qint64(first) + c));
    } else if (names.size() != count) {
        OV_LOG(logger(), ErrorLevel,
               tr("Invalid number of new ids for property set %1. Expecting %2, got %3.")
                   .arg(id())
                   .arg(count)
                   .arg(names.size()));
        return -1;
    }
    // Finds names repeated within this call, which _lineIndex does not hold yet. The names are
    // checked before a column grows, so a refusal here has nothing to undo.
    QSet<QString> fresh;
    for (const QString& name : qAsConst(names)) {
        if (_lineIndex.contains(name) || fresh.contains(name)) {
            OV_LOG(logger(), ErrorLevel,
                   tr("Invalid new id '%1' for property set %2.  All line ids should be unique.").arg(name, id()));
            return -1;
        }
        fresh.insert(name);
    }
    for (int k = 0; k < _valueSets.size(); ++k) {
        if (!_valueSets[k]->addValues(count)) {
            // Columns 0 to k - 1 have already grown and are cut back to the old line count, which
            // _lineIndex still shows.
            for (int g = 0; g < k; ++g)
                _valueSets[g]->restoreSize(first);
            return -1;
        }
    }
    for (int c = 0; c < count; ++c)
        _lineIndex.insert(names[c], first + c);
    return first;
}
