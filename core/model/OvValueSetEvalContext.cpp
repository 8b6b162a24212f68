/*
 * Finds or creates the evaluator of a user function and runs it at the position recorded for the
 * calling thread. Records are picked by thread id, so each thread touches only its own and takes
 * no lock for it, while userFunctionEvaluator looks up and fills the shared map under a mutex. A
 * reader records a position with setCell or setDataIndex, obtains an evaluator, then calls
 * evaluate, which uses the passed index only while the record holds no data index.
 */
#include "model/OvValueSetEvalContext.h"

#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvThreadSlices.h"
#include "model/OvUserFunctionEvaluator.h"

#include "mesh/OvCell.h"
#include "mesh/OvMesh.h"
#include "thread/OvThreadManager.h"

#include <QMutexLocker>

OvValueSetEvalContext::OvValueSetEvalContext(OvSimulationData* simData, const OvMesh* mesh)
    : _mesh(mesh), _simulationData(simData), _records(new Record[OvThreadSlices::numSlots()]),
      _numRecords(OvThreadSlices::numSlots())
{
}

OvValueSetEvalContext::~OvValueSetEvalContext()
{
    // The context owns the evaluators, which are the map's values; the functions used as keys are
    // not deleted here.
    qDeleteAll(_evaluators);
}

OvValueSetEvalContext::Record& OvValueSetEvalContext::record() const
{
    const int id = OvThreadManager::currentId();
    Q_ASSERT(id >= 0 && id < _numRecords);
    return _records[id];
}

void OvValueSetEvalContext::setCell(const OvCell* cell, int ip)
{
    Record& r = record();
    r.dataIndex = cell->id();
    r.ipIndex = ip;
}

void OvValueSetEvalContext::setDataIndex(int index)
{
    record().dataIndex = index;
}

int OvValueSetEvalContext::dataIndex() const
{
    return record().dataIndex;
}

int OvValueSetEvalContext::ipIndex() const
{
    return record().ipIndex;
}

OvUserFunction* OvValueSetEvalContext::userFunction(const QString& id) const
{
    if (!_simulationData || !_simulationData->modelData())
        return nullptr;
    return _simulationData->modelData()->userFunctions().value(id);
}

OvUserFunctionEvaluator* OvValueSetEvalContext::userFunctionEvaluator(OvUserFunction* f, const OvValueInfo* info,
                                                                      const OvLogCategory& logger, QString& err)
{
    Record& r = record();
    // A thread asking again for its last function skips the mutex. Only f is compared, so a
    // different info still gets the evaluator as first bound.
    if (f && r.lastFunction == f)
        return r.lastEvaluator;
    if (!f || !_mesh) {
        err = QStringLiteral("User function evaluators need a mesh.");
        return nullptr;
    }
    // Held across lookup, bind and insert, so two threads asking for a new function at once cannot
    // create two evaluators for it.
    QMutexLocker lock(&_mutex);
    OvUserFunctionEvaluator* e = _evaluators.value(f);
    if (!e) {
        std::unique_ptr<OvUserFunctionEvaluator> created(new OvUserFunctionEvaluator(f));
        // When bind fails, the unique_ptr deletes the evaluator and nothing is cached, so the next
        // request tries to bind again.
        if (!created->bind(info, _simulationData, _mesh, logger, err))
            return nullptr;
        e = created.release();
        _evaluators.insert(f, e);
    }
    r.lastFunction = f;
    r.lastEvaluator = e;
    return e;
}

OvUserFunctionEvaluator* OvValueSetEvalContext::userFunctionEvaluator(const QString& id, const OvValueInfo* info,
                                                                      const OvLogCategory& logger, QString& err)
{
    OvUserFunction* f = userFunction(id);
    if (!f) {
        err = QStringLiteral("User function %1 not found while trying to create an user function evaluator").arg(id);
        return nullptr;
    }
    return userFunctionEvaluator(f, info, logger, err);
}

const double* OvValueSetEvalContext::evaluate(OvUserFunctionEvaluator* e, int index, const arma::Col<double>* coord,
                                              QString& err) const
{
    const Record& r = record();
    int i = r.dataIndex != -1 ? r.dataIndex : index;
    // Ghost entries are numbered after the mesh nodes: with 100 nodes, ghost entry 3 is evaluated
    // at index 103.
    if (_ghostData && _mesh)
        i += _mesh->numNodes();
    return e->evaluate(i, coord, r.ipIndex, err);
}

OvUserFunction* OvValueSetEvalContext::evaluatorFunction(const OvUserFunctionEvaluator* e)
{
    return e ? e->userFunction() : nullptr;
}
