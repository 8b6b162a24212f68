/*
 * Turns a user function's declared parameter list into bound readers once, then evaluates the
 * function many times from them. bind() checks the function against the mesh and the target value,
 * resolves each parameter name to a built-in quantity or a stored value, and sizes the per-thread
 * buffers; it must succeed before evaluate() is called. evaluate() goes through callNative() or
 * callLua(), and both get stored and clock values from parameterValues(), so the two kinds of
 * function see the same numbers. The evaluation methods are const and write through per-thread
 * storage, while the bindings stay unchanged after bind(). A parameter that cannot be read becomes
 * zero plus a line in err, whereas a failing call yields a null result.
 */
#include "model/OvUserFunctionEvaluator.h"

#include "geometry/OvCellGeometry.h"
#include "interpolator/OvGaussToElementPointInterpolator.h"
#include "interpolator/OvNodeToCellPointInterpolator.h"
#include "interpolator/OvNodeToElementPointInterpolator.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvPhysicsUserFunctions.h"
#include "model/OvSimulationData.h"
#include "model/OvThreadSlices.h"
#include "model/OvUserFunction.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "plugin/OvPluginObjectFactory.h"
#include "thread/OvThreadManager.h"

#include "luakit/LuaFunction.h"

#include "unit/UnitConverter.h"

#include <lauxlib.h>
#include <lua.h>

#include <QCoreApplication>
#include <QVector>

#include <algorithm>

namespace {

// Looks texts up under a fixed context name, so the free functions and methods here share one set
// of translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvUserFunctionEvaluator", text);
}

// Lua parameters up to this many doubles are assembled on the stack.
constexpr int StackValues = 128;

// Leaves exactly one new table on the stack. lua_rawseti pops the number just pushed, so the table
// is back on top after each step; v[0] lands at Lua index 1.
void pushNumbers(lua_State* L, const double* v, int n)
{
    lua_createtable(L, n, 0);
    for (int k = 0; k < n; ++k) {
        lua_pushnumber(L, v[k]);
        lua_rawseti(L, -2, k + 1);
    }
}

}  // namespace

// Defaulted here rather than in the header because the unique_ptr members point to types that are
// only forward declared there, and deleting them needs the complete types.
OvUserFunctionEvaluator::Binding::Binding() = default;
OvUserFunctionEvaluator::Binding::~Binding() = default;
OvUserFunctionEvaluator::Binding::Binding(Binding&&) noexcept = default;
OvUserFunctionEvaluator::Binding& OvUserFunctionEvaluator::Binding::operator=(Binding&&) noexcept = default;

// An upper bound taken from the largest node count of any cell geometry, not from the cell at
// hand, so one buffer fits every cell. If maxNumNodes() were 27, an uninterpolated 3-component
// node value would reserve 81 doubles; interpolated, it needs 3.
int OvUserFunctionEvaluator::Binding::capacity() const
{
    if (kind == NodeValue && interpolate && interpType == OV_INTERP_NO)
        return numValues * OvCellGeometry::maxNumNodes();
    return numValues;
}

OvUserFunctionEvaluator::OvUserFunctionEvaluator(OvUserFunction* f) : _function(f) {}

// Members die in reverse order of declaration, so _bindings goes before _coordAccessor, whose raw
// pointer was handed to the interpolators inside the bindings. Keep that order in the class.
OvUserFunctionEvaluator::~OvUserFunctionEvaluator() = default;

// Fills %1 to %3 with parameter, function and mesh. Higher markers survive, which lets a caller
// chain another arg() for %4 and %5. It reads _mesh, so it can only be used once bind() has set
// it.
QString OvUserFunctionEvaluator::bindError(const char* text, const QString& parameter) const
{
    return tr(text).arg(parameter, _function->id(), _mesh->id());
}

// Expects a freshly constructed evaluator: bindings are appended, and _gaussRuleSet and
// _needsPoint build up from their initial values without being reset here.
bool OvUserFunctionEvaluator::bind(const OvValueInfo* info, OvSimulationData* simData, const OvMesh* mesh,
                                   const OvLogCategory& logger, QString& err)
{
    Q_ASSERT(mesh);
    _simData = simData;
    _info = info;
    _mesh = mesh;
    _meshId = mesh->id().toUtf8();
    if (simData) {
        const QStringList disabled = simData->optionValue(QStringLiteral("disabledWarnings")).toStringList();
        _reportInvalidIndices = !disabled.contains(QStringLiteral("InvalidFunctionParameterIndex"));
    }

    // _cellMesh is also set for a node function when its mesh happens to be a cell mesh; only cell
    // functions require it. _elementMesh later justifies the static_casts to OvElementMesh.
    const bool cellFunction = _function->type() == OV_CELL_FUNCTION;
    _cellMesh = dynamic_cast<const OvCellMesh*>(mesh);
    _elementMesh = dynamic_cast<const OvElementMesh*>(mesh) != nullptr;
    if (cellFunction && !_cellMesh) {
        err = tr("Mesh %1 type is not compatible with user function %2 type.").arg(mesh->id(), _function->id());
        return false;
    }

    const OvValueSetKind k = info->kind();
    // The function type must match where the target value lives: cell functions fill cell, Gauss
    // and property values, node functions fill node values.
    const bool accepted = cellFunction ? (k == OV_VK_CELL_ATTRIBUTE || k == OV_VK_GAUSS_ATTRIBUTE
                                          || k == OV_VK_PROPERTY || k == OV_VK_BC_BOUNDARY_PROPERTY)
                                       : (k == OV_VK_NODE_ATTRIBUTE || k == OV_VK_BC_NODE_PROPERTY);
    if (!accepted) {
        err = tr("Incompatible function type while trying to bind user function %1 to %2 '%3'.")
                  .arg(_function->id(), info->kindStr(), info->id());
        return false;
    }

    if (_function->isCFunction() && !bindNative(err))
        return false;

    // Each thread writes its result to its own slice, which holds one complete value of the
    // target.
    _resultSize = info->size();
    _results.reset(new OvThreadSlices(_resultSize));
    if (_function->isCFunction())
        _callRecords.reset(new CallSlot[size_t(OvThreadSlices::numSlots())]);

    const int n = _function->parameterList().size();
    _bindings.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        if (!bindParameter(i, logger, err))
            return false;

    if (_function->isCFunction() && n > 0) {
        // Offsets can only be computed once every parameter is bound, since capacity() depends on
        // the resolved size and interpolation mode. With capacities 3 and 1 the offsets are 0 and
        // 3 and each slice holds 4 doubles; the pointer for thread 2, parameter 1 is entry 2 * 2 +
        // 1 = 5 and points at slice(2) + 3.
        QVector<int> offsets;
        int total = 0;
        for (const Binding& b : _bindings) {
            offsets << total;
            total += b.capacity();
        }
        _parameterSlices.reset(new OvThreadSlices(total));
        const int numSlices = _parameterSlices->numSlices();
        _parameterPointers.resize(size_t(numSlices) * size_t(n));
        for (int t = 0; t < numSlices; ++t)
            for (int i = 0; i < n; ++i)
                _parameterPointers[size_t(t) * size_t(n) + size_t(i)] = _parameterSlices->slice(t) + offsets[i];
    }
    return true;
}

// Plugin objects are cached on the mesh under the plugin name, so functions of one plugin tied to
// the same mesh share a single object.
bool OvUserFunctionEvaluator::bindNative(QString& err)
{
    const QString plugin = _function->cFunctionPlugin();
    QMap<QString, OvPhysicsUserFunctions*>& objects = _mesh->userFunctionsObjMap();
    OvPhysicsUserFunctions* object = objects.value(plugin);
    if (!object) {
        OvPluginObject* created = _function->cFunctionFactory()->create(
            QStringLiteral("Physics"), QStringLiteral("userFunctions"), _simData, QStringLiteral("User Functions"),
            QString());
        if (!created) {
            err = tr("Could not instanciate plugin object '%1' implementing user function %2.")
                      .arg(plugin, _function->id());
            return false;
        }
        // The object enters the map only after the cast succeeds and its mesh is set, so a later
        // lookup finds a usable one. One of the wrong type is deleted here, as nothing else holds
        // it yet.
        object = dynamic_cast<OvPhysicsUserFunctions*>(created);
        if (!object) {
            delete created;
            err = tr("Invalid object type returned by plugin '%1' while searching for user function %2.")
                      .arg(plugin, _function->id());
            return false;
        }
        object->setMesh(_mesh);
        objects.insert(plugin, object);
    }
    _native = object;
    _call = object->findFunction(_function->cFunctionName());
    // An unknown function name fails the binding but leaves the plugin object in the map for other
    // functions to use.
    if (!_call) {
        err = tr("Plugin '%1' does not implements function '%2', referenced by user function %3.")
                  .arg(plugin, _function->cFunctionName(), _function->id());
        return false;
    }
    return true;
}

// The order of the tests is the precedence of names: built-in names hide stored values, and for
// cell functions a property hides a cell attribute, which hides a Gauss attribute, which hides a
// node value. Success with *info still null marks a built-in; bindParameter() relies on that to
// skip everything that concerns stored values.
bool OvUserFunctionEvaluator::resolve(const QString& name, Binding& b, const OvValueInfo** info, QString& err) const
{
    const bool cellFunction = _function->type() == OV_CELL_FUNCTION;
    const bool lua = !_function->isCFunction();
    *info = nullptr;
    if (name == QLatin1String("time")) {
        b.kind = Time;
        return true;
    }
    if (name == QLatin1String("dt")) {
        b.kind = TimeStep;
        return true;
    }
    // Reserved for Lua only, like 'nipoint' below, because neither fits the numeric buffers of a
    // native call. In a native function these names go on to the ordinary value lookup.
    if (lua && name == QLatin1String("meshid")) {
        b.kind = MeshId;
        return true;
    }
    // Only the name matching the function type is built in: 'cellid' in a node function is looked
    // up as a node value.
    if (name == QLatin1String(cellFunction ? "cellid" : "nodeid")) {
        b.kind = EntityNumber;
        return true;
    }
    if (lua && cellFunction && name == QLatin1String("nipoint")) {
        if (!_elementMesh) {
            err = tr("Parameter 'nipoint' is invalid for user function %1, tied to mesh %2. The mesh should be an "
                     "element mesh.")
                      .arg(_function->id(), _mesh->id());
            return false;
        }
        b.kind = NaturalPoint;
        return true;
    }
    if (!cellFunction) {
        b.kind = NodeValue;
        *info = name == QLatin1String("coordinate") ? _mesh->nodeCoordInfo() : _mesh->nodeValueInfo(name, -1);
    } else if (name == QLatin1String("ipoint")) {
        b.kind = IntegrationPoint;
        *info = _mesh->nodeCoordInfo();
    } else if ((*info = _cellMesh->cellPropertyInfo(name))) {
        b.kind = CellValue;
        b.property = true;
    } else if ((*info = _cellMesh->cellAttributeInfo(name))) {
        b.kind = CellValue;
    } else if (_elementMesh && (*info = static_cast<const OvElementMesh*>(_mesh)->gaussAttributeInfo(name))) {
        b.kind = GaussValue;
    } else {
        b.kind = NodeValue;
        *info = _mesh->nodeValueInfo(name, -1);
    }
    if (!*info) {
        err = bindError("Unknown parameter %1 for user function %2 when tied to mesh %3.", name);
        return false;
    }
    return true;
}

// Builds the binding in a local and appends it only on success, so positions in _bindings follow
// the declaration order that both call paths use for the arguments.
bool OvUserFunctionEvaluator::bindParameter(int i, const OvLogCategory& logger, QString& err)
{
    const OvUserFunction::OvUserFunctionParameter& p = _function->parameterList().at(i);
    Binding b;
    b.name = p.name;
    b.unit = p.unit;
    b.component = p.dim;
    b.interpType = p.interpType;
    b.interpParam = p.interpParam;
    const OvValueInfo* source = nullptr;
    if (!resolve(p.name, b, &source, err))
        return false;

    // Built-ins are single quantities without components, so any declared dimension is dropped
    // here, before the range check that applies to stored values.
    if (!source) {
        b.component = -1;
        if (b.kind == NaturalPoint)
            _needsPoint = true;
        if (b.kind == Time || b.kind == TimeStep) {
            // A unit the clock cannot reach would read as -1 at every call.
            const Unit& timeUnit = _simData ? _simData->timeUnit() : Unit();
            if (!timeUnit.name().isEmpty() && !p.unit.name().isEmpty() && !timeUnit.canConvertTo(p.unit)) {
                err = bindError("Invalid unit for parameter %1 for user function %2 when tied to mesh %3.", p.name);
                return false;
            }
            // The unit name is kept so that timeValue() can notice a later change of the clock's
            // unit and stop using this converter. If no converter is obtained, the time is passed
            // on as it is.
            b.timeUnitName = timeUnit.name();
            bool convertible = false;
            b.timeConverter.reset(Unit::converter(timeUnit, p.unit, &convertible));
        }
        _bindings.push_back(std::move(b));
        return true;
    }

    // A dimension of -1 selects the whole value; otherwise it is 0-based, so a value of size 3
    // accepts 0, 1 and 2.
    if (p.dim != -1 && (p.dim < 0 || p.dim >= source->size())) {
        err = bindError("Invalid dimension for parameter %1 for user function %2 when tied to mesh %3.", p.name);
        return false;
    }
    // History 0 keeps every state; n >= 1 keeps n; -1 only the current one.
    const int history = source->history();
    // With a source that keeps 3 states, histories 1 and 2 pass and 3 is refused. With -1 the
    // bound becomes max(-1, 1) = 1, so 1 and above are refused. History 0 passes for every source.
    if (p.history != 0 && history != 0 && p.history >= std::max(history, 1)) {
        err = bindError("Invalid history value for parameter %1 for user function %2 when tied to mesh %3.", p.name);
        return false;
    }
    // A 3-component vector with dimension -1 gives 3 values and a Lua table; with dimension 1 it
    // gives one value and a plain number.
    b.numValues = p.dim != -1 ? 1 : source->size();
    b.table = p.dim == -1 && !source->isScalar();

    const bool nodeValue = b.kind == NodeValue || b.kind == IntegrationPoint;
    // Only cell functions need values away from where they are stored. A node function is
    // evaluated at a node and reads its parameters there directly.
    if (_function->type() == OV_CELL_FUNCTION && (nodeValue || b.kind == GaussValue)) {
        if (b.kind == NodeValue && source->affectedNodes() == OV_AFFECTED_GHOST) {
            err = bindError("Ghost only node parameter %1 can not be interpolated for user function %2, tied to "
                            "mesh %3.",
                            p.name);
            return false;
        }
        // Coordinates use the default interpolation whatever mode was declared, so for them the
        // 'no interpolator' mode never takes effect.
        if (source == _mesh->nodeCoordInfo())
            b.interpType = OV_INTERP_DEFAULT;
        if (b.kind == GaussValue && b.interpType == OV_INTERP_NO) {
            err = bindError("Gauss attribute parameter %1 does not support the 'no interpolator' mode for user "
                            "function %2, tied to mesh %3.",
                            p.name);
            return false;
        }
        // This flag stays true in 'no interpolator' mode, where it means one value per cell node.
        // It is false for Gauss values, which parameterValues() handles in a branch of their own.
        b.interpolate = nodeValue;
        // Gauss parameters do not set _needsPoint, because they need a point only when no
        // integration point index is given; evaluate() tests that case through _gaussRuleSet. The
        // coordinate accessor is created at most once and shared by all interpolators.
        if (!(b.kind == NodeValue && b.interpType == OV_INTERP_NO)) {
            if (nodeValue)
                _needsPoint = true;
            if (!_coordAccessor)
                _coordAccessor.reset(_mesh->nodeCoordAccessor(Unit(), logger));
            const OvInterpolatorType t = b.interpType;
            // NN, IDW, MLS and the default mode are accepted for all cells, while the two shape
            // modes require elements. The first cell stands for the whole mesh, and an empty mesh
            // skips the test because it has no cell to look at.
            if (_cellMesh->numCells() > 0 && t != OV_INTERP_NN && t != OV_INTERP_IDW && t != OV_INTERP_MLS
                && t != OV_INTERP_DEFAULT) {
                const bool element = dynamic_cast<const OvElement*>(_cellMesh->cell(0)) != nullptr;
                if (!element || (t != OV_INTERP_SHAPE && t != OV_INTERP_LSHAPE)) {
                    err = bindError("Invalid interpolation mode for parameter %1 for user function %2 when tied to "
                                    "mesh %3.",
                                    p.name);
                    return false;
                }
            }
        }
    }

    const OvElementMesh* elementMesh = _elementMesh ? static_cast<const OvElementMesh*>(_mesh) : nullptr;
    switch (b.kind) {
    case NodeValue:
    case IntegrationPoint:
        b.accessor.reset(source == _mesh->nodeCoordInfo()
                             ? _mesh->nodeCoordAccessor(p.unit, logger)
                             : _mesh->nodeValueAccessor(p.name, p.history, true, p.unit, logger));
        break;
    case CellValue:
        b.cellAccessor.reset(b.property ? _cellMesh->cellPropertyAccessor(p.name, p.unit, logger)
                                        : _cellMesh->cellAttributeAccessor(p.name, p.history, true, p.unit, logger));
        break;
    case GaussValue:
        // A single ip is passed per evaluation and indexes every Gauss parameter, so all of them
        // must use the same integration rule. -1 means that no Gauss parameter has been seen yet.
        if (_gaussRuleSet == -1) {
            _gaussRuleSet = source->ruleSet();
        } else if (_gaussRuleSet != source->ruleSet()) {
            err = bindError("Could not create an accessor for parameter %1 for user function %2 when tied to mesh "
                            "%3.\n  This function has more than one Gauss attribute parameter with conflicting "
                            "integration rules.",
                            p.name);
            return false;
        }
        b.gaussAccessor.reset(elementMesh->gaussAttributeAccessor(p.name, p.history, true, p.unit, logger));
        break;
    default:
        break;
    }
    if (!b.accessor && !b.cellAccessor && !b.gaussAccessor) {
        err = bindError("Could not create an accessor for parameter %1 for user function %2 when tied to mesh "
                        "%3.\n  Check compatibility between the source unit (%4) and the requested unit (%5).",
                        p.name)
                  .arg(source->unit().name(), p.unit.name());
        return false;
    }

    if (b.kind == GaussValue && _coordAccessor)
        b.gaussInterpolator.reset(new OvGaussToElementPointInterpolator(b.interpType, b.interpParam,
                                                                        b.gaussAccessor.get(), _coordAccessor.get(),
                                                                        elementMesh));
    // On a plain cell mesh 'ipoint' gets no interpolator, since the evaluation point is already
    // Cartesian there and is copied. The interpolators receive raw accessor pointers, which stay
    // valid when the binding is moved into _bindings because the accessors themselves do not move.
    if (b.interpolate && b.interpType != OV_INTERP_NO && _coordAccessor) {
        if (elementMesh)
            b.elementInterpolator.reset(new OvNodeToElementPointInterpolator(
                b.interpType, b.interpParam, b.accessor.get(), _coordAccessor.get(), elementMesh, nullptr));
        else if (b.kind == NodeValue)
            b.cellInterpolator.reset(new OvNodeToCellPointInterpolator(b.interpType, b.interpParam, b.accessor.get(),
                                                                       _coordAccessor.get(), _cellMesh));
    }
    _bindings.push_back(std::move(b));
    return true;
}

// Appends rather than replaces, so one evaluation can report several parameters, one per line. The
// index is shown 1-based, matching what the function sees as 'cellid' or 'nodeid'.
void OvUserFunctionEvaluator::addProblem(QString& err, int index, const QString& problem) const
{
    if (!err.isEmpty())
        err += QLatin1Char('\n');
    err += tr("Error evaluating user function %1 at index %2: %3")
               .arg(_function->id(), QString::number(index + 1), problem);
}

const double* OvUserFunctionEvaluator::evaluate(int index, const arma::Col<double>* point, int ip,
                                                QString& err) const
{
    // Must come before any parameter is read, since the interpolation code dereferences point
    // without testing it. An ip of -1 means that there is no integration point, so Gauss values
    // then have to be interpolated at point.
    if ((_needsPoint || (_gaussRuleSet != -1 && ip == -1)) && !point) {
        err = tr("Error evaluating user function %1 at index %2: No evaluation point was given.")
                  .arg(_function->id(), QString::number(index + 1));
        return nullptr;
    }
    err.clear();
    double* result = _results->slice();
    const bool ok = _function->isCFunction() ? callNative(index, point, ip, result, err)
                                             : callLua(index, point, ip, result, err);
    return ok ? result : nullptr;
}

// Without simulation data both the time and the step are 0.0, which counts as success.
double OvUserFunctionEvaluator::timeValue(const Binding& b, bool* ok) const
{
    *ok = true;
    if (!_simData)
        return 0.0;
    if (_simData->timeUnit().name() == b.timeUnitName) {
        const auto convert = [&b](double t) { return b.timeConverter ? b.timeConverter->convert(t) : t; };
        const double t = convert(_simData->currentTime());
        // Both instants are converted before subtracting. With a clock in seconds going from 60 to
        // 120 and a parameter in minutes, the step is 2 - 1 = 1.
        return b.kind == TimeStep ? t - convert(_simData->previousTime()) : t;
    }
    // The clock's unit changed since binding.
    bool okPrevious = true;
    double t = _simData->currentTime(b.unit, ok);
    if (b.kind == TimeStep)
        t -= _simData->previousTime(b.unit, &okPrevious);
    *ok = *ok && okPrevious;
    return t;
}

// The caller provides room for b.capacity() doubles. The returned count is smaller than that when
// an uninterpolated cell has fewer nodes than the maximum.
int OvUserFunctionEvaluator::parameterValues(const Binding& b, int index, const arma::Col<double>* point, int ip,
                                             double* out, QString& problem) const
{
    // Accessors return the whole value, so the selected component is picked here. numValues is 1
    // in that case, which keeps the returned count right.
    const auto copy = [&b, out](const double* v) {
        if (b.component != -1)
            out[0] = v[b.component];
        else
            std::copy(v, v + b.numValues, out);
        return b.numValues;
    };
    const auto zero = [&b, out]() {
        std::fill(out, out + b.numValues, 0.0);
        return b.numValues;
    };
    // Interpolators give the selected component alone or the whole value.
    const auto interpolated = [&b, out, &copy](const arma::Col<double>& v) {
        // Selecting component 2 of a 3-vector makes numValues 1. If the interpolator returns 3
        // numbers, copy() takes v[2]; if it returns just one, that number is already the component
        // and indexing it with 2 would run past its end.
        if (int(v.n_elem) != b.numValues)
            return copy(v.memptr());
        std::copy_n(v.memptr(), b.numValues, out);
        return b.numValues;
    };

    switch (b.kind) {
    case EntityNumber:
        out[0] = index + 1;
        return 1;
    case Time:
    case TimeStep: {
        bool ok = true;
        double t = timeValue(b, &ok);
        if (!ok) {
            // The clock's unit may have changed since binding.
            problem = tr("Time parameter '%1' can not be converted from the time unit '%2'.")
                          .arg(b.name, _simData->timeUnit().name());
            t = 0.0;
        }
        out[0] = t;
        return 1;
    }
    // These write nothing to out; pushLuaParameter() handles both before it would get here.
    case MeshId:
    case NaturalPoint:
        return 0;
    default:
        break;
    }

    // Reached by node functions only. A negative adjusted index means the value has no entry for
    // this node; the parameter is then zero, and disabling the warning drops only the message, not
    // the substitution.
    if (!b.interpolate && b.kind == NodeValue) {
        const int i = b.accessor->adjustLinearIndex(index, _mesh);
        if (i < 0) {
            if (_reportInvalidIndices)
                problem = b.numValues == 1
                              ? tr("Parameter '%1' can not be evaluated at this index. Its value will be set to "
                                   "zero.")
                                    .arg(b.name)
                              : tr("Parameter '%1' can not be evaluated at this index. Its value will be set to the "
                                   "zero vector (dim=%2).")
                                    .arg(b.name, QString::number(b.numValues));
            return zero();
        }
        return copy(b.accessor->valueAt(i, point));
    }

    // From here on index is a cell index, and every remaining kind belongs to cell functions.
    Q_ASSERT(_cellMesh && index >= 0 && index < _cellMesh->numCells());
    const OvCell* cell = _cellMesh->cell(index);
    switch (b.kind) {
    case CellValue:
        return copy(b.cellAccessor->valueAt(cell, point, ip));
    case GaussValue: {
        // With an integration point index the stored value is read as it is; interpolation at
        // point is used only without one.
        if (ip >= 0)
            return copy(b.gaussAccessor->valueAt(cell, ip, point));
        arma::Col<double> values;
        if (b.gaussInterpolator->interpolate(static_cast<const OvElement*>(cell), *point, false, values, b.component)
            < 0) {
            problem = tr("Parameter '%1' can not be interpolated at the evaluation point.").arg(b.name);
            return zero();
        }
        return interpolated(values);
    }
    default:
        break;
    }

    // Node k occupies numValues doubles from k * numValues, in the cell's own node order; with 3
    // components, node 2 fills out[6] to out[8]. Nodes without an entry become zeros, without a
    // message, so the positions of the others do not shift.
    if (b.interpType == OV_INTERP_NO) {
        const int numNodes = cell->numNodes();
        Q_ASSERT(numNodes <= OvCellGeometry::maxNumNodes());
        for (int k = 0; k < numNodes; ++k) {
            const int i = b.accessor->adjustLinearIndex(cell->nodeIndex(k), _mesh);
            double* slot = out + size_t(k) * size_t(b.numValues);
            if (i < 0)
                std::fill(slot, slot + b.numValues, 0.0);
            else if (b.component != -1)
                slot[0] = b.accessor->valueAt(i, nullptr)[b.component];
            else
                std::copy_n(b.accessor->valueAt(i, nullptr), b.numValues, slot);
        }
        return numNodes * b.numValues;
    }
    // Values beyond the point's own dimension are set to zero: a 2D point (4, 5) read as three
    // values gives 4, 5, 0, and selecting component 2 of it gives 0.
    if (b.kind == IntegrationPoint && !b.elementInterpolator) {
        const int n = std::min(b.numValues, int(point->n_elem));
        if (b.component != -1)
            out[0] = b.component < int(point->n_elem) ? (*point)(b.component) : 0.0;
        else
            std::copy_n(point->memptr(), n, out);
        std::fill(out + (b.component != -1 ? 1 : n), out + b.numValues, 0.0);
        return b.numValues;
    }

    // On element meshes 'ipoint' comes through here as well: interpolating the node coordinates at
    // the natural point gives the position in space.
    arma::Col<double> values;
    const int used = b.elementInterpolator
                         ? b.elementInterpolator->interpolate(static_cast<const OvElement*>(cell), *point, false,
                                                              values, b.component)
                         : b.cellInterpolator->interpolate(cell, *point, values, b.component);
    if (used < 0) {
        problem = tr("Parameter '%1' can not be interpolated at the evaluation point.").arg(b.name);
        return zero();
    }
    return interpolated(values);
}

// Pushes exactly one Lua value on every path, also when problem is set, because callLua() passes
// the number of bindings as the argument count.
void OvUserFunctionEvaluator::pushLuaParameter(lua_State* L, const Binding& b, int index,
                                               const arma::Col<double>* point, int ip, QString& problem) const
{
    if (b.kind == MeshId) {
        lua_pushlstring(L, _meshId.constData(), size_t(_meshId.size()));
        return;
    }
    if (b.kind == NaturalPoint) {
        pushNumbers(L, point->memptr(), int(point->n_elem));
        return;
    }
    double local[StackValues];
    std::vector<double> large;
    double* values = local;
    // Decided by capacity(), not by the current cell, so a given parameter uses the same kind of
    // buffer for every cell.
    if (b.capacity() > StackValues) {
        large.resize(size_t(b.capacity()));
        values = large.data();
    }
    const int n = parameterValues(b, index, point, ip, values, problem);
    // Builds one entry per cell node: 3-vectors on a 4-node cell give n = 12 and a table of four
    // 3-element tables, while scalars give a flat table of four numbers.
    if (b.interpolate && b.interpType == OV_INTERP_NO) {
        const int numNodes = n / b.numValues;
        lua_createtable(L, numNodes, 0);
        for (int k = 0; k < numNodes; ++k) {
            const double* v = values + size_t(k) * size_t(b.numValues);
            if (b.table)
                pushNumbers(L, v, b.numValues);
            else
                lua_pushnumber(L, v[0]);
            lua_rawseti(L, -2, k + 1);
        }
    } else if (b.table) {
        pushNumbers(L, values, n);
    } else {
        lua_pushnumber(L, values[0]);
    }
}

bool OvUserFunctionEvaluator::callLua(int index, const arma::Col<double>* point, int ip, double* result,
                                      QString& err) const
{
    const LuaFunction* f = _function->luaFunction();
    if (!f || !f->isValid()) {
        addProblem(err, index, tr("No Lua function is set for this thread."));
        return false;
    }
    LuaEnv* env = f->env();
    lua_State* L = env->state();
    // The stack height is recorded before anything is pushed, and lua_settop() below returns to it
    // whether the call succeeded or not, so repeated evaluations do not grow the stack.
    const int top = lua_gettop(L);
    f->push();
    QString problem;
    for (const Binding& b : _bindings) {
        pushLuaParameter(L, b, index, point, ip, problem);
        // A parameter problem is recorded but the call still goes ahead, with the zero that was
        // substituted. Clearing problem keeps it from being reported again for the next parameter.
        if (!problem.isEmpty()) {
            addProblem(err, index, problem);
            problem.clear();
        }
    }

    LuaEnv::disableCancelation(L, true);
    QString luaError;
    const bool called = LuaFunction::doCall(env, int(_bindings.size()), 1, luaError);
    LuaEnv::disableCancelation(L, false);
    bool ok = called;
    if (!called) {
        addProblem(err, index, luaError);
    } else if (lua_isnil(L, -1)) {
        std::copy_n(_info->defValue(), _resultSize, result);
    } else if (_info->isScalar()) {
        int isNumber = 0;
        // lua_tonumberx also converts numeric strings, so "3.5" is accepted as 3.5; isNumber tells
        // a true 0 from a failed conversion.
        result[0] = lua_tonumberx(L, -1, &isNumber);
        if (!isNumber) {
            addProblem(err, index, tr("Error: user function %1 result should be a number.").arg(_function->id()));
            ok = false;
        }
    } else if (!lua_istable(L, -1)) {
        addProblem(err, index, tr("Error: user function %1 result should be a table.").arg(_function->id()));
        ok = false;
    } else {
        // Entries that are missing or not convertible read as 0 and extra ones are ignored, so {1,
        // 2} for a size of 3 gives 1, 2, 0. lua_rawgeti bypasses metamethods, so only values
        // actually stored in the table count.
        for (int k = 0; k < _resultSize; ++k) {
            lua_rawgeti(L, -1, k + 1);
            result[k] = lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return ok;
}

bool OvUserFunctionEvaluator::callNative(int index, const arma::Col<double>* point, int ip, double* result,
                                         QString& err) const
{
    // The thread id indexes the parameter pointers and the call records alike, so it has to be
    // below both numSlices() and numSlots().
    const int thread = OvThreadManager::currentId();
    const int n = int(_bindings.size());
    double* const* buffers = n > 0 ? &_parameterPointers[size_t(thread) * size_t(n)] : nullptr;
    QString problem;
    for (int i = 0; i < n; ++i) {
        parameterValues(_bindings[size_t(i)], index, point, ip, buffers[i], problem);
        if (!problem.isEmpty()) {
            addProblem(err, index, problem);
            problem.clear();
        }
    }
    // The record is reused by this thread's next call and only borrows point and the buffers, so a
    // native function must not keep its address or those pointers after returning.
    OvUserFunctionCallRecord& record = _callRecords[size_t(thread)].record;
    record.index = index;
    record.point = point;
    record.evaluator = this;
    record.parameters = buffers;
    if (_call(record, result, n))
        return true;
    if (!err.isEmpty())
        err += QLatin1Char('\n');
    err += tr("Error evaluating C user function %1 at index %2").arg(_function->id(), QString::number(index));
    return false;
}
