#include "model/OvPropertySet.h"

#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "utils/OvPrintUtils.h"

#include "unit/Unit.h"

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

void OvPropertySet::printValues(const OvLogCategory& logger)
{
    // The core's default table options.
    OvPrintUtils printer(logger, InfoLevel, 0x119F1);
    const QStringList ids = valueIds();
    QList<OvValueAccessor*> columns;
    columns << printer.valueAccessorForStringColumn(QStringLiteral("id"), ids, 20);
    for (const QString& property : propertyIds())
        if (OvValueAccessor* a = propertyAccessor(property, Unit(), logger, nullptr))
            columns << a;
    printer.printValueTable(columns, QString(), QList<int>());
    qDeleteAll(columns);
}
