/*
 * Fallback bodies for the calls that only one of the two drivers needs: a format overrides those
 * its driver uses, and the rest refuse by answering false with nothing written.
 */
#include "io/OvFileWriter.h"

#include "io/OvFileFormat.h"
#include "log/OvLog.h"
#include "log/OvLogCategory.h"

#include <QDir>

bool OvFileWriter::prepareFile(const QString& fileName, const OvSimulationData*, OvMeshSaveData*,
                               const QMap<QString, QVariant>&, bool, bool, bool, int, const QString&)
{
    // The derived writer supplies fileFormat(), which must already work here, before any file is
    // open.
    OV_LOG(_logger, ErrorLevel,
           QString("File type '%1' is written by the results serializer only; file '%2' was not written.")
               .arg(fileFormat()->formatName(), QDir::toNativeSeparators(fileName)));
    return false;
}

// Independent of prepareFile: overriding one entry point leaves the other refusing.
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

// Cell and Gauss values share this call, so an override has both lists to handle.
bool OvFileWriter::saveCellResults(OvCellMesh*, const QList<OvCellAccessor*>&, const QList<OvGaussAccessor*>&, int,
                                   double, bool)
{
    return false;
}
