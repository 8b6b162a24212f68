#include "io/OvFileWriter.h"

bool OvFileWriter::prepareResultsFile(const QString&, const OvSimulationData*, OvMesh*, const QMap<QString, QVariant>&,
                                      int, int, int, bool)
{
    return false;
}

bool OvFileWriter::saveNodes(OvMesh*, OvValueAccessor*, const QList<double>&, const QList<double>&)
{
    return false;
}

bool OvFileWriter::saveCells(OvCellMesh*)
{
    return false;
}

bool OvFileWriter::saveNodeResults(OvMesh*, const QList<OvValueAccessor*>&, int, double, bool)
{
    return false;
}

bool OvFileWriter::saveCellResults(OvCellMesh*, const QList<OvCellAccessor*>&, const QList<OvGaussAccessor*>&, int,
                                   double, bool)
{
    return false;
}
