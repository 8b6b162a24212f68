#include "OvSimulationInfoSource.h"

#include "model/OvSimulationData.h"

QString OvSimulationInfoSource::name() const
{
    return _data->name();
}

QString OvSimulationInfoSource::description() const
{
    return _data->description();
}

QStringList OvSimulationInfoSource::loadedFiles() const
{
    return _data->loadedFiles();
}
