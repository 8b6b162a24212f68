#include "model/OvValueSetEvalContext.h"

#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvThreadSlices.h"

#include "mesh/OvCell.h"
#include "thread/OvThreadManager.h"

#include <QMutexLocker>

OvValueSetEvalContext::OvValueSetEvalContext(OvSimulationData* simData, const OvMesh* mesh)
    : _mesh(mesh), _simulationData(simData), _records(new Record[OvThreadSlices::numSlots()]),
      _numRecords(OvThreadSlices::numSlots())
{
}

OvValueSetEvalContext::~OvValueSetEvalContext() = default;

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

OvUserFunctionEvaluator* OvValueSetEvalContext::userFunctionEvaluator(OvUserFunction*, const OvValueInfo*,
                                                                      const OvLogCategory&, QString&)
{
    return nullptr;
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

const double* OvValueSetEvalContext::evaluate(OvUserFunctionEvaluator*, int, const arma::Col<double>*, QString&) const
{
    return nullptr;
}

OvUserFunction* OvValueSetEvalContext::evaluatorFunction(const OvUserFunctionEvaluator*)
{
    return nullptr;
}
