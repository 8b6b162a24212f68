#pragma once
// The transfer of node values and Gauss-point values from the mesh of a
// spatial index to another mesh. A mapping is made for one call, runs
// generate() once and is deleted; the variants differ in how a destination
// point finds its values in the source mesh:
//   node:    the nearest source node's values;
//   cell:    node values interpolated in the containing source cell;
//   element: node or Gauss values interpolated in the containing element.
// Points in no source cell get the nearest node's values or no-data values
// (options "noDataMode", "noDataValue", "noDataEps"). Every state of a value
// is transferred; accessors use the stored units.

#include "interpolator/OvInterpolator.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <armadillo>

class OvElementMesh;
class OvGaussAccessor;
class OvLogCategory;
class OvMesh;
class OvSimulationData;
class OvSpatialIndex;
class OvThreadManager;
class OvValueAccessor;

class OvpMmMeshMapping
{
public:
    // dstIsGauss: per source value, node values first, whether it goes to a
    // Gauss attribute of dstMesh; a missing entry means a node value.
    // dstNames: destination name of a source value, its own name without one.
    OvpMmMeshMapping(OvSimulationData* simulationData, OvMesh* dstMesh, const OvSpatialIndex* index,
                     const QStringList& srcNodeValues, const QStringList& srcGaussValues,
                     const QList<bool>& dstIsGauss, const QMap<QString, QString>& dstNames,
                     const OvLogCategory& logger, const QVariantMap& options);
    virtual ~OvpMmMeshMapping();
    OvpMmMeshMapping(const OvpMmMeshMapping&) = delete;
    OvpMmMeshMapping& operator=(const OvpMmMeshMapping&) = delete;

    // False when the values do not fit, an accessor or interpolator cannot be
    // made, or a task run did not succeed; error() says why.
    bool generate();
    // Why the last generate() failed ("MeshMapping: ...", or "Task execution
    // canceled by the user." / "Task execution aborted."); empty otherwise.
    const QString& error() const { return _error; }

    int numStates() const { return _numStates; }
    OvInterpolatorType interpType() const { return _interpType; }

protected:
    virtual bool acceptSrcGaussValues() const = 0;
    bool checkConsistency();
    // Make the interpolators of a source value; false (logged) when invalid.
    virtual bool insertSrcNodeInterp(const QString& name, const QList<const OvValueAccessor*>& accessors);
    virtual bool insertSrcGaussInterp(const QString& name, const QList<const OvGaussAccessor*>& accessors);
    // One vector per state of the value name at the point.
    virtual void getValuesFromBI(const arma::Col<double>& point, const QString& name,
                                 QList<arma::Col<double>>& values) const;
    void getOutOfMeshValues(const arma::Col<double>& point, const QString& name,
                            QList<arma::Col<double>>& values) const;
    void getNodeValues(int node, const QString& name, QList<arma::Col<double>>& values) const;
    void getNoDataValues(QList<arma::Col<double>>& values, int size) const;
    // Logs the refusal of an invalid interpolator; false.
    bool refuseInterpolator(const QString& name);
    bool shapeMethod() const;
    // Logs text at error level and keeps it as error(); false.
    bool refuse(const QString& text);
    // Logs text at warning level, at most once per mapping.
    void warnOnce(const QString& text);

    const OvElementMesh* _srcElementMesh;
    OvValueAccessor* _srcCoordAccessor;
    const OvSpatialIndex* _index;
    int _numStates = 0;
    OvInterpolatorType _interpType = OV_INTERP_DEFAULT;
    QVariant _interpParam;
    const OvMesh* _srcMesh;
    const OvLogCategory* _logger;

private:
    class NodeTask;
    class CellTask;

    bool setDstNodesValues();
    bool setDstGaussValues();
    // Runs the queued tasks; false with the task error when they did not succeed.
    bool runTasks(bool created, bool ok);
    // Refuses a missing accessor of a value's state.
    bool refuseAccessor(const QString& name, int state, const OvMesh* mesh);

    QMap<QString, QList<const OvValueAccessor*>> _srcNodeAccessors;
    QMap<QString, QList<const OvGaussAccessor*>> _srcGaussAccessors;
    QStringList _srcNodeValues;
    QStringList _srcGaussValues;
    QStringList _toNodeValues;
    QStringList _toGaussValues;
    QMap<QString, int> _valueSizes;
    OvSimulationData* _simulationData;
    OvMesh* _dstMesh;
    OvElementMesh* _dstElementMesh;
    OvValueAccessor* _dstCoordAccessor;
    QMap<QString, QList<OvValueAccessor*>> _dstNodeAccessors;
    QMap<QString, QList<OvGaussAccessor*>> _dstGaussAccessors;
    QMap<QString, QString> _dstNames;
    bool _noDataMode;
    double _noDataValue;
    double _noDataEps;
    double _noDataTolerance = 1e-12;
    int _state;
    bool _activeOnly;
    bool _info;
    int _nworkers;
    int _ntasks;
    QString _error;
    bool _warned = false;
};
