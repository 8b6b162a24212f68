// The thread and task managers read from the simulation options. Built only
// with the simulation data (core/model), which owns the options.
#include "model/OvSimulationData.h"
#include "thread/OvTaskManager.h"
#include "thread/OvThreadManager.h"

OvThreadManager::OvThreadManager(const OvSimulationData* simulationData)
    : OvThreadManager(simulationData->hwInfo(), simulationData->optionValue(QStringLiteral("maxThreads")))
{
}

OvTaskManager::OvTaskManager(const OvSimulationData* simulationData, OvThreadManager* threadManager)
    : OvTaskManager(threadManager, simulationData->optionValue(QStringLiteral("defNumTasks")),
                    simulationData->optionValue(QStringLiteral("defNodePartitionStrategy")),
                    simulationData->optionValue(QStringLiteral("defCellPartitionStrategy")))
{
}
