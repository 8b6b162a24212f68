/*
 * Fills the cache of one connection and answers lookups in it. setSimInfo gives the two tables
 * their size, and only then can setRuleInfo and setRuleDataInfo store entries, each under its own
 * id. The number of series described so far decides when the completion signal is emitted.
 */
#include "OvCommClientData.h"

#include "OvCommRuleDataInfoMessage.h"
#include "OvCommRuleInfoMessage.h"
#include "OvCommSimInfoMessage.h"

OvCommClientData::OvCommClientData(const QString& version, const QString& revision)
    : _version(version), _revision(revision)
{
}

const OvCommClientTrackedRuleInfo& OvCommClientData::simRuleInfo(int i) const
{
    // A static record lets the function return a reference even for a bad index. References to
    // real entries last only until the table is resized.
    static const OvCommClientTrackedRuleInfo none{};
    return (i >= 0 && i < _rules.size()) ? _rules[i] : none;
}

const OvCommClientTrackedRuleDataInfo& OvCommClientData::simTrackedDataInfo(int i) const
{
    static const OvCommClientTrackedRuleDataInfo none{};
    return (i >= 0 && i < _dataInfos.size()) ? _dataInfos[i] : none;
}

void OvCommClientData::setSimInfo(const OvCommSimInfoMessage& msg)
{
    _simName = msg.name();
    _simDescription = msg.description();
    _simFiles = msg.loadedFiles();
    // Times from SIMSTATUS win.
    if (_loadingTime.isNull())
        _loadingTime = msg.loadingTime();
    if (_runningTime.isNull())
        _runningTime = msg.runningTime();
    // The counts were bounded by the message loader.
    _rules.resize(msg.numResultRules());
    // Entries that still fit are kept, and added ones start with the id -1, which marks them as
    // not received.
    _dataInfos.resize(msg.numResultDataSrcs());
    // A shrinking table drops received entries: count what is left.
    _numDataInfosReceived = 0;
    // With ids 0, 1 and 4 received, shrinking from 5 to 4 entries leaves a count of 2.
    for (const auto& info : qAsConst(_dataInfos))
        if (info.id != -1)
            _numDataInfosReceived++;
    emit simulationInfoAvailable();
}

void OvCommClientData::setRuleInfo(const OvCommRuleInfoMessage& msg)
{
    if (msg.id() < 0 || msg.id() >= _rules.size())
        return;
    OvCommClientTrackedRuleInfo& rule = _rules[msg.id()];
    rule.id = msg.id();
    rule.name = msg.name();
    rule.description = msg.description();
    rule.meshName = msg.meshName();
    rule.numDataSrcs = msg.numDataSrcs();
}

void OvCommClientData::setRuleDataInfo(const OvCommRuleDataInfoMessage& msg)
{
    if (msg.id() < 0 || msg.id() >= _dataInfos.size())
        return;
    OvCommClientTrackedRuleDataInfo& info = _dataInfos[msg.id()];
    // Read before the entry is overwritten: -1 means a first description, anything else a repeat,
    // which must not be counted again.
    const int notedId = info.id;
    info = {msg.id(), msg.ruleId(), msg.name(),  msg.description(), msg.type(),
            msg.unit(), msg.nlin(), msg.ncol(), msg.format()};
    if (notedId != -1) {
        emit simulationTrackedDataInfoUpdated(notedId);
        return;
    }
    if (++_numDataInfosReceived == _dataInfos.size())
        emit simulationRuleDataAvailable();
}
