/*
 * Reads and writes Gauss point values on a mesh where some elements are enriched. Each call first
 * asks enrichedValue() where the value lives: other elements go to the base class, enriched ones
 * to the value set, at the slot of this accessor's state. An enriched element that the set does
 * not hold reads as the default value and refuses writes. Values are stored in the set's unit and
 * converted on the way in and out, while defaults are copied and compared unconverted.
 */
#include "mesh/EfemGaussAccessor.h"

#include "mesh/EfemElement.h"
#include "mesh/EfemGaussValueSet.h"

#include "luakit/LuaTable.h"
#include "model/OvCRMatrix.h"
#include "model/OvCRVector.h"
#include "model/OvValueAccessorBase.h"
#include "model/OvValueInfo.h"

#include <QVarLengthArray>

#include <cstring>

// Looks the slot up at once, so set must not be null.
EfemGaussAccessor::EfemGaussAccessor(OvValueAccessor* accessor, const EfemGaussValueSet* set, int stateIndex)
    : OvGaussAccessor(accessor, set), _set(set), _stateIndex(stateIndex), _stateSlot(set->t(stateIndex))
{
}

EfemGaussAccessor::~EfemGaussAccessor() = default;

// Fetches the slot for the same state index again; without this, reads and writes would go on
// using the old slot. _set itself stays as constructed.
void EfemGaussAccessor::setDataChanged(const OvValueSet* set) { _stateSlot = set->t(_stateIndex); }

// Has three outcomes: a pointer to the stored value, null with missing set for an enriched element
// without data, and null with missing clear when the base class has to handle the cell. Callers
// must test missing before they fall back to the base class.
double* EfemGaussAccessor::enrichedValue(const OvCell* cell, int ip, bool* missing) const
{
    *missing = false;
    // The cast is unchecked, so every cell passed to this accessor must be an EfemElement.
    if (!static_cast<const EfemElement*>(cell)->isEnriched())
        return nullptr;
    if (!_set->hasElement(cell->id())) {
        *missing = true;
        return nullptr;
    }
    return _set->valuePtr(cell->id(), ip, _stateSlot);
}

int EfemGaussAccessor::numPoints(const OvCell* cell) const
{
    if (static_cast<const EfemElement*>(cell)->isEnriched())
        return _set->numPoints(cell->id());
    return OvGaussAccessor::numPoints(cell);
}

// For an enriched element coord is not used: the result is the value stored at point ip.
const double* EfemGaussAccessor::valueAt(const OvCell* cell, int ip, const arma::Col<double>* coord) const
{
    bool missing;
    const double* v = enrichedValue(cell, ip, &missing);
    if (!v && !missing)
        return OvGaussAccessor::valueAt(cell, ip, coord);
    saveCellInContext(cell, ip);
    // The default takes the same conversion as a stored value, so callers get both in the
    // accessor's unit.
    return convertToAccessorUnit(v ? v : info()->defValue());
}

double EfemGaussAccessor::scalarValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord) const
{
    bool missing;
    const double* v = enrichedValue(cell, ip, &missing);
    if (!v && !missing)
        return OvGaussAccessor::scalarValueAt(cell, ip, coord);
    saveCellInContext(cell, ip);
    return convertToAccessorUnit(v ? v[0] : info()->defScalarValue());
}

void EfemGaussAccessor::matrixValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord,
                                      OvCRMatrix& m) const
{
    // Hands over the pointer from valueAt with the shape from the value's definition, so an
    // enriched element without data yields the default matrix.
    m.setMemory(valueAt(cell, ip, coord), info()->nlin(), info()->ncol());
}

void EfemGaussAccessor::vectorValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord,
                                      OvCRVector& v) const
{
    v.setMemory(valueAt(cell, ip, coord), info()->size());
}

bool EfemGaussAccessor::setValue(const OvCell* cell, int ip, const double* v)
{
    bool missing;
    double* to = enrichedValue(cell, ip, &missing);
    // A missing enriched element must not reach the base class, so the write fails here instead.
    if (!to)
        return missing ? false : OvGaussAccessor::setValue(cell, ip, v);
    convertFromAccessorUnit(v, to);
    return true;
}

bool EfemGaussAccessor::setScalarValue(const OvCell* cell, int ip, double v)
{
    bool missing;
    double* to = enrichedValue(cell, ip, &missing);
    if (!to)
        return missing ? false : OvGaussAccessor::setScalarValue(cell, ip, v);
    convertFromAccessorUnit(v, to);
    return true;
}

// Changes one component by reading the whole value, replacing the entry and writing everything
// back.
bool EfemGaussAccessor::setScalarValueAtDim(const OvCell* cell, int ip, int dim, double v)
{
    bool missing;
    if (!enrichedValue(cell, ip, &missing))
        return missing ? false : OvGaussAccessor::setScalarValueAtDim(cell, ip, dim, v);
    const int n = info()->size();
    if (dim < 0 || dim >= n)
        return false;
    QVarLengthArray<double, 128> buffer(n);
    // Reads through valueAt, not from the stored memory, because setValue converts the whole
    // buffer back from the accessor's unit. Mixing raw components with the new v would convert the
    // others wrongly.
    std::memcpy(buffer.data(), valueAt(cell, ip, nullptr), sizeof(double) * size_t(n));
    buffer[dim] = v;
    return setValue(cell, ip, buffer.data());
}

bool EfemGaussAccessor::setValueAsDef(const OvCell* cell, int ip)
{
    bool missing;
    double* to = enrichedValue(cell, ip, &missing);
    if (!to)
        return missing ? false : OvGaussAccessor::setValueAsDef(cell, ip);
    // No conversion here, as the default is already in the unit of the stored data.
    std::memcpy(to, info()->defValue(), sizeof(double) * size_t(info()->size()));
    return true;
}

// Passes the matrix memory on, which Armadillo keeps column by column. The size is not compared,
// so m must hold at least info()->size() entries.
bool EfemGaussAccessor::setMatrixValue(const OvCell* cell, int ip, const arma::Mat<double>& m)
{
    return setValue(cell, ip, m.memptr());
}

bool EfemGaussAccessor::setVectorValue(const OvCell* cell, int ip, const arma::Col<double>& v)
{
    return setValue(cell, ip, v.memptr());
}

// Function values are not supported: both overloads store nothing and return false, without a
// message.
bool EfemGaussAccessor::setFunctionValue(const OvCell*, int, OvUserFunctionEvaluator*) { return false; }

bool EfemGaussAccessor::setFunctionValue(const OvCell*, int, OvUserFunction*) { return false; }

QString EfemGaussAccessor::valueStr(const OvCell* cell, int ip, bool, bool defNil, int fieldWidth, char format,
                                    int precision, const arma::Col<double>* coord) const
{
    const OvValueInfo* def = info();
    // Decided once for the whole value: a default vector of 3 prints nil three times, while one
    // differing component makes all three print as numbers.
    const bool nil = defNil && isDefValue(cell, ip);
    const QString nilText = QStringLiteral("%1").arg(QStringLiteral("nil"), fieldWidth);
    const auto number = [&](double v) {
        return QStringLiteral("%1").arg(v, fieldWidth, format, precision, QLatin1Char(' '));
    };
    if (def->isScalar())
        return nil ? nilText : number(scalarValueAt(cell, ip, coord));
    const double* v = valueAt(cell, ip, coord);
    const auto item = [&](int k) { return nil ? nilText : number(v[k]); };
    QStringList items;
    if (def->dimType() == OV_DIM_VECTOR) {
        for (int k = 0; k < def->size(); ++k)
            items << item(k);
    } else {
        for (int r = 0; r < def->nlin(); ++r) {
            QStringList row;
            // Storage is by column, so entry (r, c) is at r + c * nlin. A 2 by 2 value stored as
            // 1, 2, 3, 4 prints as [[1,3],[2,4]].
            for (int c = 0; c < def->ncol(); ++c)
                row << item(r + c * def->nlin());
            items << QLatin1Char('[') + row.join(QLatin1Char(',')) + QLatin1Char(']');
        }
    }
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

bool EfemGaussAccessor::setFunctionFromName(const OvCell*, int, const QString&, QString& err)
{
    err = tr("Function values are currently unsuported by Efem Gauss accessors.");
    return false;
}

bool EfemGaussAccessor::setValueFromVariant(const OvCell* cell, int ip, const QVariant& value, bool useDefaults,
                                            QString& err)
{
    // An invalid variant means that no value was given; the stored one stays and the call
    // succeeds.
    if (!value.isValid())
        return true;
    const OvValueInfo* def = info();
    bool stored;
    if (def->isScalar()) {
        stored = setScalarValue(cell, ip, value.toDouble());
    } else {
        if (value.userType() != qMetaTypeId<LuaTable>() && !value.canConvert<LuaTable>()) {
            err = tr("Table expected for %1 '%2'.").arg(def->kindStr(), def->id());
            return false;
        }
        LuaTable table = value.value<LuaTable>();
        QVarLengthArray<double, 128> buffer(def->size());
        // On failure nothing has been stored yet, since the table is read into a buffer first.
        if (!OvValueAccessorBase::fillMatrixFromLuaTable(buffer.data(), def->nlin(), def->ncol(), table, def,
                                                         useDefaults ? def->defValue() : nullptr, err))
            return false;
        stored = setValue(cell, ip, buffer.data());
    }
    // Reached when the setter refuses, as for an enriched element without data. Cell and point are
    // reported counting from 1, and text already in err is kept below the new line.
    if (!stored) {
        const QString head = tr("Error setting value for %1 '%2' at cell %3, ip %4.")
                                 .arg(def->kindStr(), def->id())
                                 .arg(cell->id() + 1)
                                 .arg(ip + 1);
        err = err.isEmpty() ? head : head + QLatin1Char('\n') + err;
    }
    return stored;
}

bool EfemGaussAccessor::isDefValue(const OvCell* cell, int ip) const
{
    bool missing;
    const double* v = enrichedValue(cell, ip, &missing);
    if (!v && !missing)
        return OvGaussAccessor::isDefValue(cell, ip);
    // An element without data counts as default, in line with what valueAt returns for it. The
    // comparison is by bytes, so -0.0 does not equal a default of 0.0.
    return !v || std::memcmp(v, info()->defValue(), sizeof(double) * size_t(info()->size())) == 0;
}

// Enriched elements hold plain numbers only, so for them the answer is false whether or not data
// exist.
bool EfemGaussAccessor::isFunction(const OvCell* cell, int ip) const
{
    bool missing;
    if (!enrichedValue(cell, ip, &missing) && !missing)
        return OvGaussAccessor::isFunction(cell, ip);
    return false;
}

QString EfemGaussAccessor::functionId(const OvCell* cell, int ip) const
{
    bool missing;
    if (!enrichedValue(cell, ip, &missing) && !missing)
        return OvGaussAccessor::functionId(cell, ip);
    return QString();
}
