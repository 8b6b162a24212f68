#include "model/OvPropertySet.h"

#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "model/OvValueInfo.h"

#include <QCoreApplication>

OvPropertySet::OvPropertySet(OvSimulationData* simulationData, const QString& id, const QString& description,
                             const OvLogCategory& logger)
    : OvPluginObject(simulationData, id, description, logger)
{
}

void OvPropertySet::printParameters(const OvLogCategory& logger)
{
    OvPluginObject::printParameters(logger);
    const auto tr = [](const char* text) { return QCoreApplication::translate("OvPropertySet", text); };
    OvLogIdenter indent;
    OV_LOG(logger, InfoLevel, tr("Num. properties : %1").arg(numProperties()));
    OV_LOG(logger, InfoLevel, tr("Num. values     : %1").arg(numValues()));
    OvLogIdenter indentMore;
    for (const QString& id : propertyIds())
        if (const OvValueInfo* info = propertyInfo(id))
            info->print(logger, InfoLevel);
}

int OvPropertySet::addValues(int, const QStringList&)
{
    return -1;
}

void OvPropertySet::printValues(const OvLogCategory&)
{
    // The value table (an "id" column and one column per property) is
    // printed once the table printer reads accessors.
}
