#pragma once
// What the monitor server reads of the loaded simulation. The results data
// holds no monitor rules yet, so a client sees none.

#include "OvCommSimulationInfoSource.h"

#include <QMutex>

class OvSimulationData;

class OvSimulationInfoSource : public OvCommSimulationInfoSource
{
public:
    explicit OvSimulationInfoSource(const OvSimulationData* data) : _data(data) {}

    QString name() const override;
    QString description() const override;
    QStringList loadedFiles() const override;
    int numMonitorRules() const override { return 0; }
    int numMonitorDataSrcs() const override { return 0; }
    OvCommRuleDescription monitorRule(int) const override { return {}; }
    OvCommDataSrcDescription dataSrcInfo(int, int) const override { return {}; }
    QMutex* monitoringMutex() const override { return &_monitoringMutex; }

private:
    const OvSimulationData* _data;
    mutable QMutex _monitoringMutex;
};
