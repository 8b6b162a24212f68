// The default sparse-matrix options of a simulation. Built only with the
// simulation data (core/model), which owns the options.
#include "model/OvSimulationData.h"
#include "solver/OvSparseMatrixOptions.h"
#include "solver/OvSparseMatrixTripletBuffer.h"

OvSparseMatrixOptions::OvSparseMatrixOptions(const OvSimulationData* simulationData,
                                             OvSparseMatrixLayoutMode defaultMode)
    : _mode(defaultMode)
{
    // Unrecognised or invalid options fall back silently.
    const int mode = strToMatrixMode(simulationData->optionValue(QStringLiteral("defMatrixBuildMode")).toString());
    if (mode >= 0)
        _mode = OvSparseMatrixLayoutMode(mode);
    const double factor = simulationData->optionValue(QStringLiteral("defMatrixResizefactor")).toDouble();
    _resizeFactor = factor > 1.0 ? factor : 2.0;
    const QVariant& lowMemory = simulationData->optionValue(QStringLiteral("defMatrixLowMemory"));
    _lowMemory = lowMemory.isValid() && lowMemory.toBool();
    const int strategy = OvSparseMatrixTripletBuffer<1>::strToSortStrategy(
        simulationData->optionValue(QStringLiteral("defMatrixSortStrategy")).toString());
    _sortStrategy = strategy >= 0 ? OvSparseMatrixTripletBufferSortStrategy(strategy) : automaticSortStrategy;
}
