/*
 * Transfers values from a source mesh to the nodes or Gauss points of a destination mesh. The
 * constructor reads the options and sorts the values by destination; generate() checks them, makes
 * the accessors and interpolators, and only then starts writing. For each value, a node or cell
 * task walks the destination mesh and asks the virtual getValuesFromBI() for one vector per state
 * at a point. Tasks share the mapping through a const pointer, so what they read must be complete
 * before they run.
 */
#include "OvpMmMeshMapping.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvMultiGaussCoordinates.h"
#include "model/OvSimulationData.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "thread/OvCellTaskDataSet.h"
#include "thread/OvNodeTaskDataSet.h"
#include "thread/OvTaskManager.h"
#include "thread/OvThreadManager.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvpMmMeshMapping", text);
}

// The default is used only for a missing or null option. A value that cannot be converted gives
// the converter's own result: the text "abc" for nworkers becomes 0, not -1.
template <class V>
V option(const QVariantMap& options, const char* key, V def, V (QVariant::*convert)(bool*) const)
{
    const QVariant v = options.value(QLatin1String(key));
    return v.isValid() && !v.isNull() ? (v.*convert)(nullptr) : def;
}

bool boolOption(const QVariantMap& options, const char* key, bool def)
{
    const QVariant v = options.value(QLatin1String(key));
    return v.isValid() && !v.isNull() ? v.toBool() : def;
}

template <class A>
void deleteAll(QMap<QString, QList<A*>>& map)
{
    for (auto& list : map)
        qDeleteAll(list);
    map.clear();
}

}  // namespace

// The index, meshes, simulation data and logger are kept as plain pointers and must stay valid
// while the mapping is in use. The index must not be null, as its mesh is read at once.
OvpMmMeshMapping::OvpMmMeshMapping(OvSimulationData* simulationData, OvMesh* dstMesh, const OvSpatialIndex* index,
                                   const QStringList& srcNodeValues, const QStringList& srcGaussValues,
                                   const QList<bool>& dstIsGauss, const QMap<QString, QString>& dstNames,
                                   const OvLogCategory& logger, const QVariantMap& options)
    : _index(index),
      _srcMesh(index->mesh()),
      _logger(&logger),
      _srcNodeValues(srcNodeValues),
      _srcGaussValues(srcGaussValues),
      _simulationData(simulationData),
      _dstMesh(dstMesh),
      _dstNames(dstNames)
{
    _noDataMode = boolOption(options, "noDataMode", true);
    _noDataValue = option(options, "noDataValue", 0.0, &QVariant::toDouble);
    _noDataEps = option(options, "noDataEps", 0.0, &QVariant::toDouble);
    _state = option(options, "state", -1, &QVariant::toInt);  // read, not used: every state goes
    _activeOnly = boolOption(options, "activeOnly", true);
    _info = boolOption(options, "info", false);
    const QVariant type = options.value(QStringLiteral("interpType"));
    bool isInt = false;
    const int code = type.toInt(&isInt);
    // Only the codes 0 to 4 are taken over; 7, a missing option or text that is no number ends as
    // OV_INTERP_DEFAULT.
    _interpType = isInt && code >= 0 && code <= 4 ? OvInterpolatorType(code) : OV_INTERP_DEFAULT;
    _interpParam = options.value(QStringLiteral("interpParam"));
    _nworkers = option(options, "nworkers", -1, &QVariant::toInt);
    _ntasks = option(options, "ntasks", 0, &QVariant::toInt);

    // Null for a mesh that is not an element mesh; checkConsistency() refuses Gauss values on such
    // a mesh before these pointers are used.
    _srcElementMesh = dynamic_cast<const OvElementMesh*>(_srcMesh);
    _dstElementMesh = dynamic_cast<OvElementMesh*>(_dstMesh);
    _srcCoordAccessor = _srcMesh->nodeCoordAccessor(Unit(), logger);
    _dstCoordAccessor = _dstMesh->nodeCoordAccessor(Unit(), logger);
    // The flags are indexed over node values followed by Gauss values. With node values T and U,
    // Gauss value S and flags {false, true}, T goes to nodes, U to Gauss points, and S, having no
    // flag, to nodes.
    const QStringList all = _srcNodeValues + _srcGaussValues;
    for (int i = 0; i < all.size(); ++i)
        (dstIsGauss.value(i, false) ? _toGaussValues : _toNodeValues).append(all[i]);
}

// The lists own their accessors, also after a generate() that stopped halfway. Derived destructors
// run before this one, so whatever they release can still refer to the accessors.
OvpMmMeshMapping::~OvpMmMeshMapping()
{
    deleteAll(_srcNodeAccessors);
    deleteAll(_srcGaussAccessors);
    deleteAll(_dstNodeAccessors);
    deleteAll(_dstGaussAccessors);
    delete _srcCoordAccessor;
    delete _dstCoordAccessor;
}

bool OvpMmMeshMapping::refuse(const QString& text)
{
    OV_LOG(*_logger, ErrorLevel, text);
    _error = text;
    return false;
}

// One flag covers every text, so after a first warning a different one is dropped too.
void OvpMmMeshMapping::warnOnce(const QString& text)
{
    if (_warned)
        return;
    _warned = true;
    OV_LOG(*_logger, WarningLevel, text);
}

bool OvpMmMeshMapping::refuseAccessor(const QString& name, int state, const OvMesh* mesh)
{
    return refuse(tr("MeshMapping: No accessor for state %1 of value '%2' on mesh '%3'.")
                      .arg(state)
                      .arg(name, mesh->id()));
}

// The order of the checks matters: the first two guarantee the element mesh pointers that the
// loops below dereference for Gauss values, and the coordinate accessors are tested before
// valueSize() is called on them. With no values at all the check passes with zero states.
bool OvpMmMeshMapping::checkConsistency()
{
    if (!_srcGaussValues.isEmpty() && (!acceptSrcGaussValues() || !_srcElementMesh))
        return refuse(tr("MeshMapping: Gauss values need an element source mesh ('%1').").arg(_srcMesh->id()));
    if (!_toGaussValues.isEmpty() && !_dstElementMesh)
        return refuse(tr("MeshMapping: Gauss destinations need an element mesh ('%1').").arg(_dstMesh->id()));
    if (!_srcCoordAccessor || !_dstCoordAccessor)
        return refuse(tr("MeshMapping: No node coordinates on mesh '%1'.")
                          .arg(_srcCoordAccessor ? _dstMesh->id() : _srcMesh->id()));
    // Destination points are looked up directly in the index of the source mesh, so a 2D and a 3D
    // mesh cannot be combined.
    if (_srcCoordAccessor->valueSize() != _dstCoordAccessor->valueSize())
        return refuse(tr("MeshMapping: Meshes '%1' and '%2' have different coordinate dimensions.")
                          .arg(_srcMesh->id(), _dstMesh->id()));

    struct Value {
        QString src, dst;
        bool srcIsNode, dstIsNode;
    };
    QList<Value> values;
    _numStates = 0;
    _valueSizes.clear();
    for (const QString& s : _srcNodeValues + _srcGaussValues) {
        const bool srcIsNode = _srcNodeValues.contains(s);
        const int states = srcIsNode ? _srcMesh->numNodeValueStates(s) : _srcElementMesh->numGaussAttributeStates(s);
        const QString d = _dstNames.value(s, s);
        const bool dstIsNode = _toNodeValues.contains(s);
        const OvValueInfo* srcInfo = srcIsNode ? _srcMesh->nodeValueInfo(s, -1) : _srcElementMesh->gaussAttributeInfo(s);
        const OvValueInfo* dstInfo = dstIsNode ? _dstMesh->nodeValueInfo(d, -1) : _dstElementMesh->gaussAttributeInfo(d);
        if (!srcInfo)
            return refuse(tr("MeshMapping: Unknown source attribute '%1' for mesh '%2'").arg(s, _srcMesh->id()));
        if (!dstInfo)
            return refuse(tr("MeshMapping: Unknown destination attribute '%1' for mesh '%2'").arg(d, _dstMesh->id()));
        // A destination of another size would be written from the wrong number of doubles.
        if (srcInfo->size() != dstInfo->size())
            return refuse(tr("MeshMapping: Attribute '%1' of mesh '%2' and attribute '%3' of mesh '%4' have "
                             "different sizes.")
                              .arg(s, _srcMesh->id(), d, _dstMesh->id()));
        // The first value with a nonzero count sets the number of states for all. Counts 3 and 5
        // give 3, so states 0 to 2 of the second value are transferred; counts 3 and 2 are refused
        // below.
        if (_numStates == 0)
            _numStates = states;
        _valueSizes.insert(s, srcInfo->size());
        values.append({s, d, srcIsNode, dstIsNode});
    }
    // Every value needs an accessor for every transferred state, on both sides.
    for (const Value& v : values) {
        // This needs a second pass because _numStates is final only after the first: counts 0 and
        // 3 give 3, and the first value is then refused here.
        const int srcStates =
            v.srcIsNode ? _srcMesh->numNodeValueStates(v.src) : _srcElementMesh->numGaussAttributeStates(v.src);
        const int dstStates =
            v.dstIsNode ? _dstMesh->numNodeValueStates(v.dst) : _dstElementMesh->numGaussAttributeStates(v.dst);
        const QString text = tr("MeshMapping: Attribute '%1' of mesh '%2' has fewer than %3 states.");
        if (srcStates < _numStates)
            return refuse(text.arg(v.src, _srcMesh->id()).arg(_numStates));
        if (dstStates < _numStates)
            return refuse(text.arg(v.dst, _dstMesh->id()).arg(_numStates));
    }
    return true;
}

bool OvpMmMeshMapping::insertSrcNodeInterp(const QString&, const QList<const OvValueAccessor*>&)
{
    return true;
}

bool OvpMmMeshMapping::insertSrcGaussInterp(const QString&, const QList<const OvGaussAccessor*>&)
{
    return true;
}

bool OvpMmMeshMapping::refuseInterpolator(const QString& name)
{
    QString type = OvInterpolator::interpolatorTypeToStr(_interpType, QVariant());
    if (type.isEmpty())
        type = QString::number(_interpType);
    return refuse(tr("MeshMapping: interpolation type %1 is not valid for value '%2' of mesh '%3'.")
                      .arg(type, name, _srcMesh->id()));
}

bool OvpMmMeshMapping::shapeMethod() const
{
    return _interpType == OV_INTERP_SHAPE || _interpType == OV_INTERP_LSHAPE || _interpType == OV_INTERP_DEFAULT;
}

// All accessors and interpolators are made before the tasks write a first value, so a refusal up
// to that point leaves the destination values as they were. The accessor lists only grow, so a
// mapping allows one run.
bool OvpMmMeshMapping::generate()
{
    _error.clear();
    if (!checkConsistency())
        return false;
    for (const QString& name : _srcNodeValues) {
        QList<const OvValueAccessor*>& list = _srcNodeAccessors[name];
        for (int s = 0; s < _numStates; ++s) {
            const OvValueAccessor* a = _srcMesh->nodeValueAccessor(name, s, true, Unit(), *_logger);
            if (!a)
                return refuseAccessor(name, s, _srcMesh);
            // Stored at once, so that the destructor frees it even when a later state or value is
            // refused.
            list.append(a);
        }
        if (!insertSrcNodeInterp(name, list))
            return false;
    }
    for (const QString& name : _srcGaussValues) {
        QList<const OvGaussAccessor*>& list = _srcGaussAccessors[name];
        for (int s = 0; s < _numStates; ++s) {
            const OvGaussAccessor* a = _srcElementMesh->gaussAttributeAccessor(name, s, true, Unit(), *_logger);
            if (!a)
                return refuseAccessor(name, s, _srcMesh);
            list.append(a);
        }
        if (!insertSrcGaussInterp(name, list))
            return false;
    }
    for (const QString& name : _toNodeValues) {
        QList<OvValueAccessor*>& list = _dstNodeAccessors[name];
        for (int s = 0; s < _numStates; ++s) {
            OvValueAccessor* a = _dstMesh->nodeValueAccessor(_dstNames.value(name, name), s, true, Unit(), *_logger);
            if (!a)
                return refuseAccessor(_dstNames.value(name, name), s, _dstMesh);
            list.append(a);
        }
    }
    for (const QString& name : _toGaussValues) {
        QList<OvGaussAccessor*>& list = _dstGaussAccessors[name];
        for (int s = 0; s < _numStates; ++s) {
            OvGaussAccessor* a =
                _dstElementMesh->gaussAttributeAccessor(_dstNames.value(name, name), s, true, Unit(), *_logger);
            if (!a)
                return refuseAccessor(_dstNames.value(name, name), s, _dstMesh);
            list.append(a);
        }
    }
    return setDstNodesValues() && setDstGaussValues();
}

// ----------------------------------------------------------------------- tasks

class OvpMmMeshMapping::NodeTask
{
public:
    NodeTask(const OvpMmMeshMapping* mapping, const QString& name) : _m(mapping), _name(name) {}

    // The point and value buffers are local to the call, so parallel calls do not overwrite each
    // other's results. A cancel is noticed between two nodes, and values already written stay.
    OvThreadTaskResult operator()(OvNodeTaskDataSet* nodes, const OvThread*) const
    {
        const QList<OvValueAccessor*>& dst = _m->_dstNodeAccessors[_name];
        const OvThreadManager* threads = _m->_simulationData->taskManager()->threadManager();
        const int size = _m->_valueSizes.value(_name);
        const int n = _m->_dstCoordAccessor->valueSize();
        QList<arma::Col<double>> values;
        arma::Col<double> point(n);
        for (int node = nodes->nextNode(); node != -1; node = nodes->nextNode()) {
            if (threads->cancelPending())
                return OvTaskCanceled;
            std::copy_n(_m->_dstCoordAccessor->valueAt(node, nullptr), n, point.memptr());
            _m->getValuesFromBI(point, _name, values);
            // A state without a vector, or with one of the wrong length, is skipped and the
            // destination keeps its old value. The length is tested here because setValue() gets a
            // bare pointer: for size 3, a vector of 1 would be read past its end.
            for (int s = 0; s < _m->_numStates; ++s)
                if (s < values.size() && int(values[s].n_elem) == size)
                    dst[s]->setValue(node, values[s].memptr());
        }
        return OvTaskSuccess;
    }

private:
    const OvpMmMeshMapping* _m;
    QString _name;
};

class OvpMmMeshMapping::CellTask
{
public:
    CellTask(const OvpMmMeshMapping* mapping, const QString& name, int ruleSet)
        : _m(mapping), _name(name), _ruleSet(ruleSet)
    {
    }

    OvThreadTaskResult operator()(OvCellTaskDataSet* cells, const OvThread*) const
    {
        const QList<OvGaussAccessor*>& dst = _m->_dstGaussAccessors[_name];
        const OvThreadManager* threads = _m->_simulationData->taskManager()->threadManager();
        const int size = _m->_valueSizes.value(_name);
        // Uses the destination mesh and the rule set of the destination attribute, so point i
        // located here is the point i written by setValue(). The object holds the current element
        // and is therefore local to the call.
        OvMultiGaussCoordinates gauss(_m->_dstElementMesh, _ruleSet, _m->_dstCoordAccessor);
        QList<arma::Col<double>> values;
        arma::Col<double> point;
        for (OvCell* cell = cells->nextCell(); cell; cell = cells->nextCell()) {
            if (threads->cancelPending())
                return OvTaskCanceled;
            const auto* element = dynamic_cast<const OvElement*>(cell);
            if (!element)
                continue;
            gauss.setElement(element);
            for (int i = 0; i < gauss.numPoints(); ++i) {
                gauss.coord(i, point);
                _m->getValuesFromBI(point, _name, values);
                for (int s = 0; s < _m->_numStates; ++s)
                    if (s < values.size() && int(values[s].n_elem) == size)
                        dst[s]->setValue(cell, i, values[s].memptr());
            }
        }
        return OvTaskSuccess;
    }

private:
    const OvpMmMeshMapping* _m;
    QString _name;
    int _ruleSet;
};

bool OvpMmMeshMapping::runTasks(bool created, bool ok)
{
    // Tested before created, since a failure to add tasks could otherwise pass as having nothing
    // to transfer.
    if (!ok) {
        _error = QCoreApplication::translate("OvThreadManager", "Task execution aborted.");
        return false;
    }
    if (!created)
        return true;  // nothing to transfer (no node or cell)
    const OvThreadTaskResult result = _simulationData->taskManager()->threadManager()->runTasks(_nworkers);
    if (result == OvTaskSuccess)
        return true;
    _error = result == OvTaskCanceled
                     ? QCoreApplication::translate("OvThreadManager", "Task execution canceled by the user.")
                     : QCoreApplication::translate("OvThreadManager", "Task execution aborted.");
    return false;
}

// Each value is queued and run before the next one. When one fails, the earlier values remain
// written and the later ones are not started.
bool OvpMmMeshMapping::setDstNodesValues()
{
    for (const QString& name : _toNodeValues) {
        if (_info)
            OV_LOG(*_logger, InfoLevel,
                   QStringLiteral("##### Data Transfer: value '%1' on mesh '%2' nodes #####").arg(name, _dstMesh->id()));
        NodeTask task(this, name);
        bool ok = true;
        const bool created = _simulationData->taskManager()->addNodeTasks(
            _dstMesh, OV_AFFECTED_GEOMETRY, task, _ntasks, OvTaskManager::DefaultNodePartition, _nworkers, {}, &ok);
        if (!runTasks(created, ok))
            return false;
    }
    return true;
}

bool OvpMmMeshMapping::setDstGaussValues()
{
    for (const QString& name : _toGaussValues) {
        if (_info)
            OV_LOG(*_logger, InfoLevel,
                   QStringLiteral("##### Data Transfer: value '%1' on mesh '%2' gauss points #####")
                       .arg(name, _dstMesh->id()));
        // The info pointer needs no test here, as checkConsistency() has refused destinations
        // without one.
        const int ruleSet = _dstElementMesh->gaussAttributeInfo(_dstNames.value(name, name))->ruleSet();
        CellTask task(this, name, ruleSet);
        bool ok = true;
        const bool created = _simulationData->taskManager()->addCellTasks(
            _dstElementMesh, _activeOnly, task, _ntasks, OvTaskManager::DefaultCellPartition, _nworkers, {}, &ok);
        if (!runTasks(created, ok))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------- values

void OvpMmMeshMapping::getValuesFromBI(const arma::Col<double>& point, const QString& name,
                                       QList<arma::Col<double>>& values) const
{
    // The distance is required by the call but not used: the nearest node counts however far away
    // it is. A negative node means that none was found, and the point then gets no-data values
    // whatever noDataMode says.
    double d2 = 0.0;
    const int node = _index->getClosestNode(point, d2);
    if (node < 0)
        getNoDataValues(values, _valueSizes.value(name));
    else
        getNodeValues(node, name, values);
}

// Gives no-data without a search when isOutsideOfDomain() holds, or when noDataMode is on and
// noDataEps is practically zero. Otherwise noDataEps is the distance up to which the nearest node
// still counts; with noDataMode off there is no such limit.
void OvpMmMeshMapping::getOutOfMeshValues(const arma::Col<double>& point, const QString& name,
                                          QList<arma::Col<double>>& values) const
{
    const double t = _noDataTolerance;
    const int size = _valueSizes.value(name);
    if (_index->isOutsideOfDomain(point) || (_noDataMode && t > std::abs(_noDataEps))) {
        getNoDataValues(values, size);
        return;
    }
    double d2 = 0.0;
    const int node = _index->getClosestNode(point, d2);
    if (_noDataMode) {
        // Compared as squares, like the distance from the index. With noDataEps 0.5, e2 is 0.25: a
        // node at distance 0.4 (0.16) gives its values, one at 0.6 (0.36) leads to no-data.
        const double e2 = _noDataEps * _noDataEps;
        const double gap = std::abs(d2 - e2);
        // The excess must pass an absolute and a relative tolerance, so that rounding at the limit
        // does not reject a node. With noDataEps 1000, e2 is 1e6 and the relative limit about
        // 1e-6, so an excess of 1e-7 still counts as equal.
        if (d2 > e2 && gap >= t && gap > t * std::max(std::abs(d2), std::abs(e2))) {
            getNoDataValues(values, size);
            return;
        }
    }
    // A Gauss value has no node value to copy.
    if (node < 0 || !_srcNodeAccessors.contains(name))
        getNoDataValues(values, size);
    else
        getNodeValues(node, name, values);
}

// The vector constructor copies the doubles, so the results do not depend on accessor memory.
// Subscripting the const map inserts nothing; an unknown name gives no vectors.
void OvpMmMeshMapping::getNodeValues(int node, const QString& name, QList<arma::Col<double>>& values) const
{
    values.clear();
    const int size = _valueSizes.value(name);
    for (const OvValueAccessor* a : _srcNodeAccessors[name])
        values.append(arma::Col<double>(a->valueAt(node, nullptr), size));
}

// Keeps the shape of a real result: 2 states of size 3 give two vectors of three no-data values,
// which pass the length test in the tasks.
void OvpMmMeshMapping::getNoDataValues(QList<arma::Col<double>>& values, int size) const
{
    values.clear();
    for (int s = 0; s < _numStates; ++s) {
        arma::Col<double> v(size);
        v.fill(_noDataValue);
        values.append(v);
    }
}
