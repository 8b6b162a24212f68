/*
 * Converts values between the stored unit and the accessor unit, reads and prints them, and binds
 * and evaluates user functions. Incoming data enters at setValueFromVariant, which sends tables to
 * fillMatrixFromLuaTable and strings to the constant map or setFunctionFromName; the results go to
 * the setters of the derived class. Depending on the mesh and the kind of value, a name is stored
 * either as a bound evaluator or as the plain function, whose evaluator evalValue then looks up at
 * each read. Names can be resolved only after setEvalContext has given a context.
 */
#include "model/OvValueAccessorBase.h"

#include "model/OvThreadSlices.h"
#include "model/OvUserFunction.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSetEvalContext.h"

#include "log/OvLogCategory.h"

#include "luakit/LuaTable.h"
#include "unit/UnitConverter.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvValueAccessorBase", text);
}

bool isTable(const QVariant& v)
{
    // Qt hands out the id of LuaTable at run time, so the test needs userType(); type() would only
    // tell that it is some user type.
    return v.userType() == qMetaTypeId<LuaTable>();
}

// Accepts what QVariant can turn into a double, so the text "2.5" counts as a number, while a
// missing entry or a table does not. After a failed conversion out may already have been
// overwritten, so the caller must fill it again or give up, as fillMatrixFromLuaTable does.
bool toNumber(const QVariant& v, double& out)
{
    if (!v.isValid() || isTable(v))
        return false;
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

bool isString(const QVariant& v)
{
    return v.type() == QVariant::String || v.type() == QVariant::ByteArray;
}

}  // namespace

// A null info is acceptable only without a converter, because the length of the conversion slices
// is taken from it. That length is fixed here: a definition given later through setInfo must not
// have more components when values are converted.
OvValueAccessorBase::OvValueAccessorBase(OvValueInfo* info, const OvLogCategory& logger, UnitConverter* converter,
                                         const QString& unitName)
    : _info(info), _logger(&logger), _converter(converter),
      _unitName(unitName.isEmpty() && info ? info->unit().name() : unitName)
{
    if (converter) {
        // Built from the two units, never as 1/factor: offset units (degC)
        // have no such inverse.
        _inverseConverter = new UnitConverter(converter->toUnit(), converter->fromUnit());
        _slices.reset(new OvThreadSlices(info->size()));
    }
}

OvValueAccessorBase::~OvValueAccessorBase()
{
    delete _converter;
    delete _inverseConverter;
    if (_ownsEvalContext)
        delete _evalContext;
}

Unit OvValueAccessorBase::unit()
{
    return Unit(_unitName, false);
}

void OvValueAccessorBase::setEvalContext(OvValueSetEvalContext* ctx, bool owned)
{
    // Setting the same context again must not delete it; such a call only changes who owns it.
    if (_ownsEvalContext && ctx != _evalContext)
        delete _evalContext;
    _evalContext = ctx;
    _ownsEvalContext = owned;
}

double* OvValueAccessorBase::convData() const
{
    return _slices ? _slices->slice() : nullptr;
}

// Without a converter the caller gets its own pointer back and nothing is copied, so the result
// lives as long as v. With one, the result lies in the thread's slice and the next conversion
// overwrites it.
const double* OvValueAccessorBase::convertToAccessorUnit(const double* v) const
{
    if (!_converter)
        return v;
    // One convert per component: the array call costs more on the short
    // values read here.
    double* out = _slices->slice();
    for (int k = 0, n = _info->size(); k < n; ++k)
        out[k] = _converter->convert(v[k]);
    return out;
}

double OvValueAccessorBase::convertToAccessorUnit(double v) const
{
    return _converter ? _converter->convert(v) : v;
}

// The way back into storage: out belongs to the caller and must hold info()->size() doubles. The
// slice is not touched, so pointers obtained from earlier reads keep their contents.
void OvValueAccessorBase::convertFromAccessorUnit(const double* v, double* out) const
{
    if (_inverseConverter)
        _inverseConverter->convertArray(v, _info->size(), out);
    else
        std::copy(v, v + _info->size(), out);
}

void OvValueAccessorBase::convertFromAccessorUnit(double v, double* out) const
{
    *out = _inverseConverter ? _inverseConverter->convert(v) : v;
}

// Formats one entry as a number, as "[a,b]" for a vector or as "[[a,b],[c,d]]" for a matrix. A
// function entry shows its id, or its evaluated result in parentheses when evalFunctions is set.
QString OvValueAccessorBase::valueStr(int index, bool evalFunctions, bool defNil, int fieldWidth, char format,
                                      int precision, const arma::Col<double>* coord)
{
    const bool function = isFunction(index);
    if (!evalFunctions && function) {
        // Pads the id to the width a vector would take: three components of width 8 need 24
        // characters, two commas and two brackets, which is 3 * (8 + 1) + 1 = 28.
        const int width = _info->isScalar() ? fieldWidth : _info->size() * (fieldWidth + 1) + 1;
        return QStringLiteral("%1").arg(functionId(index), width);
    }
    const bool nil = defNil && isDefValue(index);
    const QString nilText = QStringLiteral("%1").arg(QStringLiteral("nil"), fieldWidth);
    const auto number = [&](double v) { return QStringLiteral("%1").arg(v, fieldWidth, format, precision, QLatin1Char(' ')); };

    QString text;
    if (_info->isScalar()) {
        text = nil ? nilText : number(scalarValueAt(index, coord));
    } else {
        // When nil is printed the value is neither read nor evaluated; v stays null and item()
        // must not touch it.
        const double* v = nil ? nullptr : valueAt(index, coord);
        const int nlin = _info->nlin(), ncol = _info->ncol();
        const auto item = [&](int k) { return nil ? nilText : number(v[k]); };
        QStringList items;
        if (_info->dimType() == OV_DIM_VECTOR) {
            for (int k = 0; k < _info->size(); ++k)
                items << item(k);
        } else {
            for (int r = 0; r < nlin; ++r) {
                // Rows are gathered across the column-major storage: in a 2 x 3 matrix the second
                // row consists of v[1], v[3] and v[5].
                QStringList row;
                for (int c = 0; c < ncol; ++c)
                    row << item(r + c * nlin);
                items << QLatin1Char('[') + row.join(QLatin1Char(',')) + QLatin1Char(']');
            }
        }
        text = QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return function ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

// The first element decides the layout: a table means a list of rows, anything else a flat list.
// Entries that are missing or not numeric come from defaults, or fail when defaults is null;
// surplus entries fail in both layouts. On failure out may be partly written, so callers should
// pass a scratch buffer.
bool OvValueAccessorBase::fillMatrixFromLuaTable(double* out, int nlin, int ncol, LuaTable& table,
                                                 const OvValueInfo* info, const double* defaults, QString& err)
{
    const QString kind = OvValueInfo::dataKindToStr(info->kind());
    const QString& id = info->id();
    if (isTable(table.getIndex(1))) {
        for (int r = 1; r <= nlin; ++r) {
            const QVariant rowVariant = table.getIndex(r);
            if (!isTable(rowVariant)) {
                err = tr("Unexpected number of matrix rows for %1 '%2'.").arg(kind, id);
                return false;
            }
            LuaTable row = rowVariant.value<LuaTable>();
            for (int c = 1; c <= ncol; ++c) {
                // Lua counts from 1 and out is column-major: with nlin = 2, row 2 and column 3
                // give k = 1 + 2 * 2 = 5.
                const int k = (r - 1) + (c - 1) * nlin;
                if (!toNumber(row.getIndex(c), out[k])) {
                    if (!defaults) {
                        err = tr("Missing matrix value (%1,%2) for %3 '%4'.").arg(r).arg(c).arg(kind, id);
                        return false;
                    }
                    out[k] = defaults[k];
                }
            }
            // Looking one place past the last column finds rows that are too long. Rows that are
            // too short have already been reported or filled above.
            if (row.getIndex(ncol + 1).isValid()) {
                err = tr("Unexpected number of matrix columns for %1 '%2'.").arg(kind, id);
                return false;
            }
        }
        if (table.getIndex(nlin + 1).isValid()) {
            err = tr("Unexpected number of matrix rows for %1 '%2'.").arg(kind, id);
            return false;
        }
        return true;
    }
    const int n = nlin * ncol;
    // A flat list is taken in storage order, so {1,2,3,4} for a 2 x 2 matrix puts 1 and 2 in the
    // first column, not in the first row.
    for (int k = 1; k <= n; ++k) {
        if (!toNumber(table.getIndex(k), out[k - 1])) {
            if (!defaults) {
                err = tr("Missing table value %1 for %2 '%3'.").arg(k).arg(kind, id);
                return false;
            }
            out[k - 1] = defaults[k - 1];
        }
    }
    if (table.getIndex(n + 1).isValid()) {
        err = tr("Unexpected number of table values for %1 '%2'.").arg(kind, id);
        return false;
    }
    return true;
}

bool OvValueAccessorBase::setValueFromVariant(int index, const QVariant& value, bool useDefaults, QString& err)
{
    // A missing value leaves the entry as it is and counts as success.
    if (!value.isValid())
        return true;
    const QString kind = _info->kindStr();
    bool stored;
    if (!isString(value)) {
        if (_info->isScalar()) {
            stored = setScalarValue(index, value.toDouble());
        } else {
            if (!isTable(value)) {
                err = tr("Table expected for %1 '%2'.").arg(kind, _info->id());
                return false;
            }
            LuaTable table = value.value<LuaTable>();
            // The table is read into a temporary, so a bad table is refused before setValue and
            // the stored entry keeps its old contents.
            QVarLengthArray<double, 128> tmp(_info->size());
            if (!fillMatrixFromLuaTable(tmp.data(), _info->nlin(), _info->ncol(), table, _info,
                                        useDefaults ? _info->defValue() : nullptr, err))
                return false;
            stored = setValue(index, tmp.data());
        }
    } else {
        const QString text = value.toString();
        // Constants are looked up before functions, so a constant hides a function of the same
        // name. They also work for definitions that cannot store functions.
        if (_info->constantMap().contains(text)) {
            stored = setScalarValue(index, _info->constantMap().value(text));
        } else if (_info->canStoreFunctions()) {
            stored = setFunctionFromName(index, text, err);
        } else {
            err = tr("Unexpected string value.");
            stored = false;
        }
    }
    if (!stored) {
        // The message counts from 1, as Lua does: index 0 is reported as 1. Any text already in
        // err follows on the next line, so err should be empty on entry.
        const QString head = tr("Error setting value for %1 '%2' at index %3.").arg(kind, _info->id()).arg(index + 1);
        err = err.isEmpty() ? head : head + QLatin1Char('\n') + err;
    }
    return stored;
}

bool OvValueAccessorBase::setFunctionFromName(int index, const QString& name, QString& err)
{
    const QString kind = _info->kindStr();
    const QString& id = _info->id();
    if (!_info->canStoreFunctions()) {
        err = tr("No support for function values from %1 '%2'.").arg(kind, id);
        return false;
    }
    if (!_evalContext) {
        err = tr("Cant parse user function references for %1 '%2' since there is no evaluation context available.")
                  .arg(kind, id);
        return false;
    }
    // With a mesh, the name is bound to an evaluator now and a binding error is reported here
    // instead of at the first read. Properties take the path below even when there is a mesh.
    if (_evalContext->mesh() && _info->kind() != OV_VK_PROPERTY) {
        QString bindErr;
        OvUserFunctionEvaluator* e = _evalContext->userFunctionEvaluator(name, _info, *_logger, bindErr);
        if (!e) {
            err = tr("Error creating evaluator for user function %1 referenced by %2 '%3':\n%4")
                      .arg(name, kind, id, bindErr);
            return false;
        }
        return setFunctionValue(index, e);
    }
    OvUserFunction* f = _evalContext->userFunction(name);
    if (!f) {
        err = tr("Unknown user function %1 referenced by %2 '%3'.").arg(name, kind, id);
        return false;
    }
    const int k = _info->kind();
    // Node functions fit node attributes and b.c. node properties; other function types fit cell
    // and gauss attributes, properties and b.c. boundary properties. Any other kind, such as a
    // node state variable, is refused for both.
    const bool accepted = f->type() == OV_NODE_FUNCTION
                              ? (k == OV_VK_NODE_ATTRIBUTE || k == OV_VK_BC_NODE_PROPERTY)
                              : (k == OV_VK_CELL_ATTRIBUTE || k == OV_VK_GAUSS_ATTRIBUTE || k == OV_VK_PROPERTY
                                 || k == OV_VK_BC_BOUNDARY_PROPERTY);
    if (!accepted) {
        err = tr("Error binding user function %1 to %2 '%3': incompatible function type").arg(name, kind, id);
        return false;
    }
    return setFunctionValue(index, f);
}

// A message from the evaluation is logged as a warning, and v is returned just as it came. Callers
// must be ready for null, which is also the result without a context.
const double* OvValueAccessorBase::evalValue(OvUserFunctionEvaluator* e, int index,
                                             const arma::Col<double>* coord) const
{
    if (!_evalContext)
        return nullptr;
    QString err;
    const double* v = _evalContext->evaluate(e, index, coord, err);
    if (!err.isEmpty())
        OV_LOG(*_logger, WarningLevel, err);
    return v;
}

// Only the function was stored, so its evaluator is requested from the context at each read. That
// needs a mesh, which may have been absent when the function was set.
const double* OvValueAccessorBase::evalValue(OvUserFunction* f, int index, const arma::Col<double>* coord) const
{
    if (!_evalContext || !_evalContext->mesh()) {
        OV_LOG(*_logger, WarningLevel,
               tr("Error evaluating function %1: Accessor is not bound to a full context.").arg(f->id()));
        return nullptr;
    }
    QString err;
    OvUserFunctionEvaluator* e = _evalContext->userFunctionEvaluator(f, _info, *_logger, err);
    if (!e) {
        OV_LOG(*_logger, WarningLevel, tr("Error evaluating function %1: %2").arg(f->id(), err));
        return nullptr;
    }
    return evalValue(e, index, coord);
}

// Evaluates the function named by the definition's default, whatever the entry itself holds; index
// only tells where to evaluate it.
const double* OvValueAccessorBase::evalDefValue(int index, const arma::Col<double>* coord) const
{
    if (!_evalContext || !_evalContext->mesh()) {
        OV_LOG(*_logger, WarningLevel, tr("Error evaluating default function: Accessor is not bound to a full context."));
        return nullptr;
    }
    QString err;
    OvUserFunctionEvaluator* e = _evalContext->userFunctionEvaluator(_info->defFunction(), _info, *_logger, err);
    if (!e) {
        OV_LOG(*_logger, WarningLevel, tr("Error evaluating default function %1: %2").arg(_info->defFunction(), err));
        return nullptr;
    }
    return evalValue(e, index, coord);
}
