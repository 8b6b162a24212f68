/*
 * Answers queries about the loaded simulation by reading its data afresh at each call; nothing is
 * cached here. Rules are addressed by their position in the key-sorted monitor rule map, and the
 * private lookup serves both description methods, which return an empty description for an index
 * out of range.
 */
#include "OvSimulationInfoSource.h"

#include "mesh/OvMesh.h"
#include "model/OvSimulationData.h"
#include "results/OvResultDataSrcInfo.h"
#include "results/OvResultsData.h"
#include "results/OvResultsRule.h"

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

int OvSimulationInfoSource::numMonitorRules() const
{
    return _data->resultsData()->monitorRules().size();
}

int OvSimulationInfoSource::numMonitorDataSrcs() const
{
    int count = 0;
    for (const OvResultsRule* rule : _data->resultsData()->monitorRules())
        count += rule->numDataSrcs(-1);
    return count;
}

const OvResultsRule* OvSimulationInfoSource::rule(int i) const
{
    const QMap<QString, OvResultsRule*>& rules = _data->resultsData()->monitorRules();
    // QMap iterates in key order: with the keys "a" and "b", i = 1 gives the rule of "b". The
    // range check has to come first, as std::next must not step past the end.
    return i >= 0 && i < rules.size() ? *std::next(rules.cbegin(), i) : nullptr;
}

OvCommRuleDescription OvSimulationInfoSource::monitorRule(int i) const
{
    const OvResultsRule* r = rule(i);
    if (!r)
        return {};
    // The rule's own number: index frames and run-time descriptions carry it too.
    return {r->ruleId(), r->id(), r->description(), r->mesh() ? r->mesh()->id() : QString(), r->numDataSrcs(-1)};
}

OvCommDataSrcDescription OvSimulationInfoSource::dataSrcInfo(int ruleNumber, int j) const
{
    const OvResultsRule* r = rule(ruleNumber);
    if (!r || j < 0 || j >= r->numDataSrcs(-1))
        return {};
    const OvResultDataSrcInfo* info = r->dataSrcInfo(j);
    return {info->trackId(), info->alias(),      info->description(), int(info->type()),
            info->unit().name(), info->nlin(), info->ncol(),        info->formatStr()};
}

QMutex* OvSimulationInfoSource::monitoringMutex() const
{
    // Hands out the results data's own mutex; nothing in this class locks it.
    return _data->resultsData()->monitoringMutex();
}
