#pragma once
// What the monitor server reads of the loaded simulation: its name,
// description and files, and the monitor rules of its results data in the
// order of the rule map.

#include "OvCommSimulationInfoSource.h"

class OvResultsRule;
class OvSimulationData;

class OvSimulationInfoSource : public OvCommSimulationInfoSource
{
public:
    explicit OvSimulationInfoSource(OvSimulationData* data) : _data(data) {}

    QString name() const override;
    QString description() const override;
    QStringList loadedFiles() const override;
    int numMonitorRules() const override;
    int numMonitorDataSrcs() const override;
    OvCommRuleDescription monitorRule(int i) const override;
    OvCommDataSrcDescription dataSrcInfo(int rule, int j) const override;
    QMutex* monitoringMutex() const override;

private:
    const OvResultsRule* rule(int i) const;

    OvSimulationData* _data;
};
