#pragma once
// Where user functions behind stored values are evaluated: the simulation
// and mesh of the values, each thread's current cell and integration point,
// and one evaluator per user function, created on demand and owned here.
//
// The per-thread record is never reset: after a cell or Gauss accessor read
// (or saveCellInContext) on a thread, a plain index read on that thread
// evaluates its functions at the recorded cell.

#include <armadillo>

#include <QMap>
#include <QMutex>
#include <QString>

#include <memory>

class OvCell;
class OvLogCategory;
class OvMesh;
class OvSimulationData;
class OvUserFunction;
class OvUserFunctionEvaluator;
class OvValueInfo;

class OvValueSetEvalContext
{
public:
    // Throws std::bad_alloc when the per-thread records cannot be allocated.
    OvValueSetEvalContext(OvSimulationData* simData, const OvMesh* mesh);
    ~OvValueSetEvalContext();
    OvValueSetEvalContext(const OvValueSetEvalContext&) = delete;
    OvValueSetEvalContext& operator=(const OvValueSetEvalContext&) = delete;

    const OvMesh* mesh() const { return _mesh; }
    OvSimulationData* simulationData() const { return _simulationData; }
    const QMap<OvUserFunction*, OvUserFunctionEvaluator*>& evaluatorMap() const { return _evaluators; }

    // Set once, before any evaluation: the values are ghost-node data.
    void setGhostData(bool on) { _ghostData = on; }
    bool ghostData() const { return _ghostData; }

    // The calling thread's record.
    void setCell(const OvCell* cell, int ip);
    void setDataIndex(int index);
    int dataIndex() const;
    int ipIndex() const;

    OvUserFunction* userFunction(const QString& id) const;
    // Null with a message in err when f cannot be bound; evaluators are
    // bound with the definition of the first request.
    OvUserFunctionEvaluator* userFunctionEvaluator(OvUserFunction* f, const OvValueInfo* info,
                                                   const OvLogCategory& logger, QString& err);
    OvUserFunctionEvaluator* userFunctionEvaluator(const QString& id, const OvValueInfo* info,
                                                   const OvLogCategory& logger, QString& err);

    // Evaluates e for an accessor index on the calling thread: the record's
    // data index when set (plus the node count for ghost data), the record's
    // integration point. Null with a message in err.
    const double* evaluate(OvUserFunctionEvaluator* e, int index, const arma::Col<double>* coord,
                           QString& err) const;
    static OvUserFunction* evaluatorFunction(const OvUserFunctionEvaluator* e);

private:
    struct alignas(64) Record
    {
        int dataIndex = -1;
        int ipIndex = -1;
        OvUserFunction* lastFunction = nullptr;
        OvUserFunctionEvaluator* lastEvaluator = nullptr;
    };

    Record& record() const;

    const OvMesh* _mesh;
    OvSimulationData* _simulationData;
    bool _ghostData = false;
    std::unique_ptr<Record[]> _records;
    int _numRecords;
    QMutex _mutex;
    QMap<OvUserFunction*, OvUserFunctionEvaluator*> _evaluators;
};
