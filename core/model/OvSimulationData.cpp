#include "model/OvSimulationData.h"

#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "model/OvModelData.h"
#include "model/OvSolutionData.h"
#include "results/OvResultsData.h"
#include "shape/OvShape.h"
#include "thread/OvTaskManager.h"
#include "thread/OvThreadManager.h"
#include "utils/OvPath.h"

#include "luakit/LuaFunction.h"
#include "qtaux/QtHardwareInfo.h"
#include "qtaux/QtMemoryUsage.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvSimulationData", text);
}

const QString ruleLine(80, QLatin1Char('='));

void logInfo(const OvLogCategory& logger, const QString& text)
{
    OV_LOG(logger, InfoLevel, text);
}

void printHeader(const OvLogCategory& logger, const char* title)
{
    logInfo(logger, ruleLine);
    logInfo(logger, tr(title));
    logInfo(logger, ruleLine);
}

}  // namespace

OvSimulationData::OvSimulationData(OvPluginLoader* loader, const OvPath* paths, const QVariantMap& configConstants,
                                   const QVariantMap& configOptions)
    : _configConstants(configConstants),
      _configOptions(configOptions),
      _modelData(new OvModelData),
      _solutionData(new OvSolutionData),
      _resultsData(new OvResultsData(this)),
      _hwInfo(new QtHardwareInfo),
      _memoryAtStart(new QtGlobalMemUsage),
      _loader(loader),
      _paths(paths)
{
    QtGetHardwareInfo(*_hwInfo);
    QtGetGlobalMemoryUsage(*_memoryAtStart);
}

OvSimulationData::~OvSimulationData()
{
    delete _modelData;
    delete _solutionData;
    delete _resultsData;
    delete _hwInfo;
    delete _memoryAtStart;
    delete _taskManager;
}

void OvSimulationData::setSimulationGlobalInfo(const QString& name, const QString& description,
                                               const QVariantMap& constants, const QVariantMap& options)
{
    _name = name;
    _description = description;
    _simulationConstants = constants;
    _simulationOptions = options;
}

void OvSimulationData::init()
{
    _threadManager = new OvThreadManager(this);
    _taskManager = new OvTaskManager(this, _threadManager);
    OvShape::setConfigOptions(*this);
}

void OvSimulationData::clearData()
{
    _modelData->clear();
    _solutionData->clear();
    _resultsData->clear();
}

const QVariant& OvSimulationData::mapValue(const QString& key, const QVariantMap& first, const QVariantMap& second)
{
    static const QVariant empty;
    auto it = first.constFind(key);
    if (it != first.constEnd())
        return it.value();
    it = second.constFind(key);
    return it != second.constEnd() ? it.value() : empty;
}

QVariant OvSimulationData::mapValue(const QString& key, const QVariantMap& first, const QVariantMap& second,
                                    const QVariant& def)
{
    if (first.contains(key))
        return first.value(key);
    return second.contains(key) ? second.value(key) : def;
}

QVariant OvSimulationData::optionValue(const QString& key, const QVariant& def) const
{
    return mapValue(key, _simulationOptions, _configOptions, def);
}

const QVariant& OvSimulationData::optionValue(const QString& key) const
{
    return mapValue(key, _simulationOptions, _configOptions);
}

QVariant OvSimulationData::constantValue(const QString& key, const QVariant& def) const
{
    return mapValue(key, _simulationConstants, _configConstants, def);
}

const QVariant& OvSimulationData::constantValue(const QString& key) const
{
    return mapValue(key, _simulationConstants, _configConstants);
}

double OvSimulationData::convertTime(double t, const Unit& u, bool* ok) const
{
    if (ok)
        *ok = true;
    if (u.name().isEmpty() || _timeUnit.name().isEmpty())
        return t;
    bool converted = false;
    const double value = _timeUnit.convertTo(t, u, &converted);
    if (ok)
        *ok = converted;
    return converted ? value : -1.0;
}

void OvSimulationData::setCurrentTime(double t, bool keepPrevious)
{
    if (keepPrevious)
        _previousTime = t == 0.0 ? 0.0 : _currentTime;
    _currentTime = t;
    _resultsData->setCurrentTime(t);
}

bool OvSimulationData::cancelRequested() const
{
    return _threadManager->cancelRequested();
}

QString OvSimulationData::variantToString(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("nil");
    const int type = value.userType();
    if (type == QMetaType::QString)
        return QStringLiteral("'%1'").arg(value.toString());
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.canConvert<double>())
        return QString::number(value.toDouble(), 'g', 6);
    if (value.canConvert<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        QStringList items;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            items << QStringLiteral("%1 = %2").arg(it.key(), variantToString(it.value()));
        return QStringLiteral("{ %1 }").arg(items.join(QStringLiteral(", ")));
    }
    if (value.canConvert<QVariantList>()) {
        QStringList items;
        for (const QVariant& item : value.toList())
            items << variantToString(item);
        return QStringLiteral("{ %1 }").arg(items.join(QStringLiteral(", ")));
    }
    if (type == qMetaTypeId<LuaFunction>())
        return QStringLiteral("function");
    return QString();
}

void OvSimulationData::printMapValues(const OvLogCategory& logger, const QVariantMap& first,
                                      const QVariantMap& second)
{
    if (!logger.isEnabled(InfoLevel))
        return;
    const auto print = [&logger](const QString& key, const QVariant& value) {
        logger.log(InfoLevel, QStringLiteral("%1 = %2").arg(key.leftJustified(22), variantToString(value)));
    };
    for (auto it = first.constBegin(); it != first.constEnd(); ++it)
        print(it.key(), it.value());
    if (!first.isEmpty() && !second.isEmpty())
        logger.log(InfoLevel, QString(22, QLatin1Char('-')));
    for (auto it = second.constBegin(); it != second.constEnd(); ++it)
        if (!first.contains(it.key()))
            print(it.key(), it.value());
}

void OvSimulationData::printInfo() const
{
    const OvLogCategory simInfo(QStringLiteral("orva.simInfo"));
    const OvLogCategory modelInfo(QStringLiteral("orva.modelInfo"));
    const OvLogCategory solutionInfo(QStringLiteral("orva.solutionInfo"));
    const OvLogCategory resultsInfo(QStringLiteral("orva.resultsInfo"));
    const OvLogCategory hardwareInfo(QStringLiteral("orva.hardwareInfo"));

    printHeader(simInfo, "        Simulation Info");
    logInfo(simInfo, tr("  Name:        %1").arg(_name));
    QString description = _description;
    description.replace(QLatin1Char('\n'), QStringLiteral("\n") + QString(15, QLatin1Char(' ')));
    logInfo(simInfo, tr("  Description: %1").arg(description));
    logInfo(simInfo, tr("  Constants:"));
    {
        OvLogIdenter indent(2);
        printMapValues(simInfo, _simulationConstants, _configConstants);
    }
    logInfo(simInfo, tr("  Options:"));
    {
        OvLogIdenter indent(2);
        printMapValues(simInfo, _simulationOptions, _configOptions);
    }
    OV_LOG(simInfo, ExtInfoLevel, tr("  Loaded files:"));
    if (simInfo.isEnabled(ExtInfoLevel)) {
        OvLogIdenter indent(2);
        for (const QString& file : _loadedFiles)
            simInfo.log(ExtInfoLevel, OvPath::toNativeSeparators(file));
    }

    if (hardwareInfo.isEnabled(InfoLevel)) {
        printHeader(hardwareInfo, "        Hardware Info");
        QtGlobalMemUsage now;
        QtGetGlobalMemoryUsage(now);
        const auto line = [&hardwareInfo](const char* label, const QString& value) {
            hardwareInfo.log(InfoLevel, tr(label).arg(value));
        };
        line("  System type:                   %1", _hwInfo->systemType);
        line("  Processor type:                %1", _hwInfo->processorType);
        line("  Number of physical processors: %1", QString::number(_hwInfo->numPhysicalProcessors));
        line("  Number of logical processors:  %1", QString::number(_hwInfo->numLogicalProcessors));
        line("  Cache line size:               %1", OvLogFormatMemory(_hwInfo->cacheLineSize));
        line("  Total physical memory:                          %1", OvLogFormatMemory(now.totalPhysicalMemory));
        line("  Total virtual  memory:                          %1", OvLogFormatMemory(now.totalVirtualMemory));
        line("  Available physical memory before model loading: %1",
             OvLogFormatMemory(_memoryAtStart->availablePhysicalMemory));
        line("  Available virtual  memory before model loading: %1",
             OvLogFormatMemory(_memoryAtStart->availableVirtualMemory));
        line("  Available physical memory after  model loading: %1",
             OvLogFormatMemory(now.availablePhysicalMemory));
        line("  Available virtual  memory after  model loading: %1",
             OvLogFormatMemory(now.availableVirtualMemory));
    }

    printHeader(modelInfo, "        Model Info");
    _modelData->printInfo(modelInfo, this);
    printHeader(solutionInfo, "        Solution Info");
    _solutionData->printInfo(solutionInfo);
    printHeader(resultsInfo, "        Results Configuration Info");
    _resultsData->printInfo(resultsInfo);

    for (const OvLogCategory* logger : {&simInfo, &modelInfo, &solutionInfo, &resultsInfo})
        if (logger->isEnabled(InfoLevel)) {
            logger->log(InfoLevel, ruleLine);
            break;
        }
}
