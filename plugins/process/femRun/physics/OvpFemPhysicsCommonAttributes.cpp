// Physics attributes, embedded element data and the parameter report of the
// common physics.

#include "physics/OvpFemPhysicsCommon.h"
#include "physics/OvpFemMetaTypes.h"
#include "physics/OvpFemNeuralNetwork.h"
#include "physics/OvpFemPhysicsData.h"

#include "materials/OvpFemPhysicsCommonMaterial.h"

#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "utils/OvMatrixUtils.h"
#include "utils/OvVectorUtils.h"

#include "luakit/LuaTable.h"

#include "unit/UnitConverter.h"

#include <armadillo>

#include <cmath>
#include <memory>

namespace {

bool isTable(const QVariant& v) { return v.userType() == qMetaTypeId<LuaTable>(); }

bool isNumber(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Applies f to every number of a converted attribute value.
template <class F>
void forEachNumber(QVariant& v, F f)
{
    // Covers the types loadAttributes() stores for convertible attributes: a double (type 3), a
    // QList (5), a Col (7 and 9) and a Mat (8). A value of another type is left as it is.
    // Containers are copied out, changed and written back, because value() returns a copy and
    // changing that would not reach the QVariant.
    if (v.userType() == QMetaType::Double) {
        v = f(v.toDouble());
    } else if (v.userType() == qMetaTypeId<QList<double>>()) {
        QList<double> list = v.value<QList<double>>();
        for (double& x : list)
            x = f(x);
        v = QVariant::fromValue(list);
    } else if (v.userType() == qMetaTypeId<arma::Col<double>>()) {
        arma::Col<double> c = v.value<arma::Col<double>>();
        c.transform(f);
        v = QVariant::fromValue(c);
    } else if (v.userType() == qMetaTypeId<arma::Mat<double>>()) {
        arma::Mat<double> m = v.value<arma::Mat<double>>();
        m.transform(f);
        v = QVariant::fromValue(m);
    }
}

// f(numbers of row) for every row of rows that is a table, until f says false.
template <class F>
bool forEachRow(LuaTable& rows, F f)
{
    LuaStackBalancer balancer(rows.env());
    const int n = rows.size();
    // Lua rows count from 1. An entry that is not a table is passed over without stopping the
    // walk, so an empty table, or one without row tables, gives true and f is not called.
    for (int i = 1; i <= n; ++i) {
        const QVariant row = rows.getIndex(i);
        if (isTable(row) && !f(row.value<LuaTable>().toDoubleList()))
            return false;
    }
    return true;
}

// Joins n contiguous numbers with six significant digits: 0.5 and 10000000 give "{0.5, 1e+07}",
// and n = 0 gives "{}".
QString numbersText(const double* x, int n)
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << QString::number(x[i], 'g', 6);
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace

// Turns each described attribute into a typed QVariant in three steps: read the field or take the
// default, convert it by type code, then convert its unit. The first bad attribute ends the loop
// with false, and the attributes stored before it stay in _attributes.
bool OvpFemPhysicsCommon::loadAttributes(LuaTable& table)
{
    LuaStackBalancer balancer(table.env());
    const AttributeList list = attributeList(metaData()->value("attributes"));
    // Slots are addressed by attribute id and not by list position, so the ids have to lie within
    // 0 to list.size() - 1. The fill with invalid QVariants also drops the values of an earlier
    // load.
    _attributes = QVector<QVariant>(list.size());
    const QString plugin = QString::fromLatin1(pluginName());
    for (const Attribute& a : list) {
        QVariant v = table.getField(a.name);
        if (!v.isValid()) {
            if (isRequired(a.required)) {
                logError(QStringLiteral("%1: Attribute '%2' is missing from Physics '%3'.").arg(plugin, a.name, id()));
                return false;
            }
            // A default goes in unchanged: the type check and the unit conversion below are both
            // skipped for it.
            _attributes[a.id] = a.defaultValue;
            continue;
        }
        QVariant value;
        bool ok = true;
        const int rows = resolveDimension(a.dim1, a.dim1Source, a.dim1Name);
        // Writes value only when the table could be read, and reports failure through its result
        // so that the cases below can fold it into ok.
        auto readVector = [&](const QVariant& in, int size) {
            LuaTable t = in.value<LuaTable>();
            arma::Col<double> c;
            if (!OvVectorUtils::fillFromLuaTable(c, t, size))
                return false;
            value = QVariant::fromValue(c);
            return true;
        };
        // The codes are 1 bool, 2 integer, 3 real, 4 text, 5 list of numbers, 6 list of texts, 7
        // vector, 8 matrix, 9 number or vector, and 10 named option. printParameters() switches on
        // the same codes, so a new one needs a case in both places.
        switch (a.type) {
        case 1:
            // The stored type must be bool; a number such as 1 is refused, not converted.
            ok = v.userType() == QMetaType::Bool;
            value = v;
            break;
        case 2:
            value = v.toInt(&ok);
            break;
        case 3:
            value = v.toDouble(&ok);
            break;
        case 4:
            value = v.toString();
            break;
        case 5: {
            // A lone number is accepted as a list of one, so 5 and {5} load alike.
            QList<double> list5;
            if (isNumber(v)) {
                list5 << v.toDouble();
            } else if (isTable(v)) {
                list5 = v.value<LuaTable>().toDoubleList();
            } else {
                ok = false;
            }
            value = QVariant::fromValue(list5);
            break;
        }
        case 6:
            // The table test comes first so that a table is read item by item; a plain text 'a'
            // becomes the one-item list {a}.
            if (isTable(v))
                value = v.value<LuaTable>().toStringList();
            else if (v.canConvert<QString>())
                value = QStringList() << v.toString();
            else
                ok = false;
            break;
        case 7:
            // A row dimension below 1 is passed on as size 0, here and for type 9.
            ok = isTable(v) && readVector(v, rows < 1 ? 0 : rows);
            break;
        case 8: {
            const int cols = resolveDimension(a.dim2, a.dim2Source, a.dim2Name);
            arma::Mat<double> m;
            // For a value that is not a table, t is only a placeholder: the && below stops before
            // it is used, and ok becomes false, so the empty matrix is not stored.
            LuaTable t = isTable(v) ? v.value<LuaTable>() : LuaTable();
            ok = isTable(v) && OvMatrixUtils::fillFromLuaTable(m, t, rows, cols);
            value = QVariant::fromValue(m);
            break;
        }
        case 9:
            // A lone number becomes a vector of length 1 whatever dimension is described. The
            // braces matter: arma::Col<double>{3.0} holds the one element 3, while parentheses
            // would take the number as a length.
            if (isNumber(v))
                value = QVariant::fromValue(arma::Col<double>{v.toDouble()});
            else
                ok = isTable(v) && readVector(v, rows < 1 ? 0 : rows);
            break;
        case 10:
            // The user writes an option name and the value mapped to it is stored. An unknown name
            // must fail through contains(), because value() would return a default that looks like
            // a valid choice. printParameters() maps the value back to a name.
            ok = v.userType() == QMetaType::QString && a.options.contains(v.toString());
            value = a.options.value(v.toString());
            break;
        default:
            value = v;
            break;
        }
        if (!ok) {
            logError(QStringLiteral("%1: Invalid value type for Attribute '%2' in Physics '%3'.").arg(plugin, a.name, id()));
            return false;
        }
        // These are the types whose values forEachNumber() can change. Integers (type 2) are left
        // out, so their numbers are stored as given.
        const bool convertible = a.type == 3 || a.type == 5 || a.type == 7 || a.type == 8 || a.type == 9;
        if (convertible && !a.unit.isEmpty()) {
            const QString expected = getUnit(a.name, a.unit);
            // The unit given by the user sits in a sibling field named after the attribute: for
            // 'depth' it is 'depthUnit'. That field is read only when the attribute is described
            // with a unit.
            const QString given = table.getField(a.name + QStringLiteral("Unit")).toString();
            bool convertOk = true;
            // The caller owns the converter, hence the unique_ptr. Failure is signalled by
            // convertOk and not by a null pointer: null with convertOk true means that the numbers
            // are kept as they are.
            std::unique_ptr<UnitConverter> converter(Unit::converter(Unit(given), Unit(expected), &convertOk));
            if (!convertOk) {
                logError(QStringLiteral("%1: Attribute '%2' unit is incompatible with Physics '%3' expectations.\n"
                                        "Expecting a unit compatible with '%4'. Got '%5'.")
                             .arg(plugin, a.name, id(), expected, given));
                return false;
            }
            if (converter)
                forEachNumber(value, [&converter](double x) { return converter->convert(x); });
        }
        _attributes[a.id] = value;
    }
    return true;
}

// The data is optional: without the table, or without a table as its first entry, nothing is
// loaded and the result is true. The rows sit one level down, as in embeddedElementData = {{{3,
// 10, 11}, {4, 12}}}, and entries after the first are not read.
bool OvpFemPhysicsCommon::loadAdditionalPrivateData(LuaTable& table, OvpFemPhysicsData& data)
{
    LuaStackBalancer balancer(table.env());
    const QVariant t = table.getField("embeddedElementData");
    if (!isTable(t))
        return true;
    LuaTable list = t.value<LuaTable>();
    const QVariant first = list.getIndex(1);
    if (!isTable(first))
        return true;
    LuaTable rows = first.value<LuaTable>();
    if (!loadElementData(rows, data)) {
        logError(QStringLiteral("%1: Error filling embedded element Data in loadAdditionalPrivateData().")
                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    return true;
}

// Each row is an element number followed by cell numbers, all counted from 1 and stored counted
// from 0: {3, 10, 11} adds cells 9 and 10 to element 2. An empty row or an invalid number stops
// the walk with false, while the rows before it have already been added to data.
bool OvpFemPhysicsCommon::loadElementData(LuaTable& rows, OvpFemPhysicsData& data)
{
    const int numCells = mesh()->numCells();
    // Element and cell numbers index the mesh: whole numbers, 1 <= r <= cells
    // (a fraction would silently name the cell below it).
    auto valid = [numCells](double r) { return r >= 1.0 && r <= numCells && r == std::floor(r); };
    return forEachRow(rows, [&](const QList<double>& r) {
        if (r.isEmpty() || !valid(r[0]))
            return false;
        const int e = int(r[0] - 1);
        // Starts from what data already returns for this element, so a second row for it passes on
        // the earlier cells together with the new ones.
        QList<int> list = data.elementData(e);
        for (int k = 1; k < r.size(); ++k) {
            if (!valid(r[k]))
                return false;
            list << int(r[k] - 1);
        }
        data.addElementData(e, list);
        return true;
    });
}

// Adds one node per row, in table order. The first number of a row is not read: with _nodeDim 2,
// {7, 0.5, 2} gives the point (0.5, 2). _nodeAc must be bound before this call, because its unit
// is the target of the conversion.
bool OvpFemPhysicsCommon::loadNodeData(LuaTable& rows, OvpFemPhysicsData& data)
{
    const Unit meshUnit = mesh()->nodeCoordInfo()->unit();
    const Unit physicsUnit = _nodeAc->unit();
    bool ok = true;
    // With equal units no converter is made and the coordinates go in as read.
    std::unique_ptr<UnitConverter> converter(
        meshUnit != physicsUnit ? Unit::converter(meshUnit, physicsUnit, &ok) : nullptr);
    forEachRow(rows, [&](const QList<double>& r) {
        arma::Col<double> x(_nodeDim, arma::fill::zeros);
        for (int j = 0; j < _nodeDim; ++j) {
            // value() supplies 0 for a coordinate the row lacks, so {7, 0.5} gives (0.5, 0) in two
            // dimensions.
            x[j] = r.value(j + 1, 0.0);
            if (converter)
                x[j] = converter->convert(x[j]);
        }
        data.addNode(x);
        return true;
    });
    return true;
}

// The table under key holds up to five sub-tables at fixed positions: architecture, weights, bias,
// input settings and output settings. A missing table leaves net untouched and counts as success;
// the first loader that fails ends the work, with the earlier parts already in net.
bool OvpFemPhysicsCommon::loadNeuralNetworkData(LuaTable& table, const char* key, OvpFemNeuralNetwork* net)
{
    LuaStackBalancer balancer(table.env());
    const QVariant t = table.getField(key);
    if (!isTable(t))
        return true;
    LuaTable definition = t.value<LuaTable>();
    typedef bool (OvpFemNeuralNetwork::*Loader)(LuaTable&);
    // The position of an entry in this array is the Lua index it reads, so reordering the entries
    // changes the expected table layout.
    const struct {
        Loader load;
        const char* error;
    } parts[] = {
        {&OvpFemNeuralNetwork::loadNetArchitecture, "%1: Error filling neural network configuration in "
                                                    "loadNeuralNetworkData()."},
        {&OvpFemNeuralNetwork::loadNetWeights, "%1: Error filling Neural Network weights in loadNeuralNetworkData()."},
        {&OvpFemNeuralNetwork::loadNetBias, "%1: Error filling Neural Network bias in loadNeuralNetworkData()."},
        {&OvpFemNeuralNetwork::loadNetInputSettings, "%1: Error filling Neural Network Input settings in "
                                                     "loadNeuralNetworkData()."},
        {&OvpFemNeuralNetwork::loadNetOutputSettings, "%1: Error filling Neural Network output settings in "
                                                      "loadNeuralNetworkData()."},
    };
    int index = 0;
    for (const auto& loader : parts) {
        // The index advances before the test, so a skipped part does not shift the others: with no
        // bias at 3, the input settings are still read from 4.
        const QVariant part = definition.getIndex(++index);
        if (!isTable(part))
            continue;
        LuaTable p = part.value<LuaTable>();
        if (!(net->*loader.load)(p)) {
            logError(QString::fromLatin1(loader.error).arg(QString::fromLatin1(pluginName())));
            return false;
        }
    }
    return true;
}

// Reports the loaded state and copes with a partly loaded physics: metadata, the node accessor,
// the material index and single materials may each be null and are tested before use.
void OvpFemPhysicsCommon::printParameters(const OvLogCategory& log)
{
    OvpFemPhysics::printParameters(log);
    OvLogIdenter indent;
    if (!_unitSystem.isEmpty())
        log.log(InfoLevel, QObject::tr("Unit system   : User defined"));
    if (_materialFactory) {
        QStringList types;
        for (const OvpFemPhysicsCommonMaterial* m : _materials)
            if (m)
                types << m->typeName();
        log.log(InfoLevel, QObject::tr("Material types: %1").arg(types.join(QStringLiteral(", "))));
        // The index accessor is bound only when at least two material names are listed; otherwise
        // the id is printed as an empty text.
        log.log(InfoLevel, QObject::tr("Material index: '%1'")
                               .arg(_materialIndexAc ? _materialIndexAc->info()->id() : QString()));
    }
    if (!_attributes.isEmpty() && _metaData) {
        log.log(InfoLevel, QObject::tr("Attributes    :"));
        for (const Attribute& a : attributeList(_metaData->value("attributes"))) {
            // The reference binds to the temporary returned by value(), which keeps it alive for
            // the whole loop pass. A null value belongs to an optional attribute without a value
            // or default and gets no line.
            const QVariant& v = _attributes.value(a.id);
            if (v.isNull())
                continue;
            QString value;
            QString unit;
            // Shown only for the types whose numbers loadAttributes() converts (3, 5, 7, 8 and 9),
            // and asked for in the same way as the conversion target there.
            const QString unitText = QLatin1Char('(') + getUnit(a.name, a.unit) + QLatin1Char(')');
            switch (a.type) {
            case 3:
                value = v.toString();
                unit = unitText;
                break;
            case 5: {
                const QList<double> list = v.value<QList<double>>();
                // numbersText() walks a plain pointer, so the list is first copied into contiguous
                // memory.
                const std::vector<double> x(list.begin(), list.end());
                value = numbersText(x.data(), int(x.size()));
                unit = unitText;
                break;
            }
            case 6:
                value = QLatin1Char('{') + v.toStringList().join(QStringLiteral(", ")) + QLatin1Char('}');
                break;
            case 7:
            case 9: {
                const arma::Col<double> c = v.value<arma::Col<double>>();
                value = numbersText(c.memptr(), int(c.n_elem));
                unit = unitText;
                break;
            }
            case 8: {
                const arma::Mat<double> m = v.value<arma::Mat<double>>();
                QStringList rows;
                for (arma::uword r = 0; r < m.n_rows; ++r) {
                    // Armadillo stores matrices by column, so the numbers of a row are not
                    // adjacent in m: {{1, 2}, {3, 4}} lies in memory as 1, 3, 2, 4. The copy into
                    // a Row puts them side by side for numbersText().
                    const arma::Row<double> row = m.row(r);
                    rows << numbersText(row.memptr(), int(row.n_elem));
                }
                value = QLatin1Char('{') + rows.join(QStringLiteral(", ")) + QLatin1Char('}');
                unit = unitText;
                break;
            }
            case 10:
                // Looks up a name by its stored value; if several option names share one value,
                // the name printed need not be the one the user wrote.
                value = a.options.key(v.toInt());
                break;
            default:
                value = v.toString();
                break;
            }
            // The width of -22 pads the name on the right so that the dashes line up. The value
            // and unit go in with one call, so a percent sign in the value is not taken as a place
            // for the unit.
            log.log(InfoLevel, QStringLiteral("  %1 - %2 %3").arg(a.name, -22).arg(value, unit));
        }
    }
    log.log(ExtInfoLevel, QObject::tr("Data accessors:"));
    log.log(ExtInfoLevel, QObject::tr("  Node coord unit : %1").arg(_nodeAc ? _nodeAc->unit().name() : QString()));
    // A vector of derived pointers does not convert to a vector of base pointers, so each element
    // is converted singly. Null entries are kept.
    auto proxies = [](const auto& acs) {
        QVector<OvAccessorProxy*> out;
        for (auto* ac : acs)
            out << ac;
        return out;
    };
    log.log(ExtInfoLevel, QObject::tr("  State vars.     : %1").arg(accessorListText(_svAc)));
    log.log(ExtInfoLevel, QObject::tr("  Properties      : %1").arg(accessorListText(proxies(_propertyAc))));
    log.log(ExtInfoLevel, QObject::tr("  Node attributes : %1").arg(accessorListText(_nodeAttrAc)));
    log.log(ExtInfoLevel, QObject::tr("  Gauss attributes: %1").arg(accessorListText(proxies(_gaussAttrAc))));
    log.log(ExtInfoLevel, QObject::tr("  Load attributes : %1").arg(accessorListText(_loadAc)));
    auto bcLines = [&](const char* key, const auto& objects, const auto& acs) {
        for (const Bc& b : bcList(_metaData ? _metaData->value(key) : QVariant())) {
            const auto* bc = objects.value(b.id);
            // loadBcAccessors() leaves a null object for a condition that was not given or for
            // which no value was bound; such conditions get no line.
            if (!bc)
                continue;
            QVector<OvAccessorProxy*> list;
            // The accessor ids run through all conditions together, so the values of this
            // condition are picked by v.id and not by their position in b.values.
            for (const Value& v : b.values)
                list << acs.value(v.id);
            log.log(ExtInfoLevel,
                    QStringLiteral("    %1 (%2) - %3").arg(bc->id(), bc->type(), accessorListText(list)));
        }
    };
    log.log(ExtInfoLevel, QObject::tr("  B.C. attributes :"));
    bcLines("bc", _bcList, _bcAc);
    log.log(ExtInfoLevel, QObject::tr("  Contact attribs :"));
    bcLines("cbc", _contactBcList, _contactAc);
}
