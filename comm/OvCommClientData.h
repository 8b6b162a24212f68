/*
 * Gives users of a connection read access and change signals, while the setters are private and
 * reached by OvCommClient as a friend. That client creates one object for each HELLO and shares it
 * by pointer, so a holder may still read it after the connection has ended. The tables are empty
 * until the simulation information arrives.
 */
#pragma once
// What one connection's server reported: versions, simulation information,
// rule and data-series descriptions. Tables are indexed by rule number and
// track id; entries outside them are ignored.

#include "OvCommClientTrackedData.h"
#include "OvCommClientTrackedIndexData.h"
#include "OvCommClientTrackedRuleDataInfo.h"
#include "OvCommClientTrackedRuleInfo.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVector>

// Forward declarations suffice because the messages are only taken by reference here.
class OvCommRuleDataInfoMessage;
class OvCommRuleInfoMessage;
class OvCommSimInfoMessage;

class OvCommClientData : public QObject
{
    Q_OBJECT
public:
    OvCommClientData(const QString& version, const QString& revision);

    const QString& version() const { return _version; }
    const QString& revision() const { return _revision; }
    const QString& simName() const { return _simName; }
    const QString& simDescription() const { return _simDescription; }
    const QStringList& simFiles() const { return _simFiles; }
    const QDateTime& simLoadingTime() const { return _loadingTime; }
    const QDateTime& simRunningTime() const { return _runningTime; }
    // Rests on the loading time, which either a loading status or the simulation information can
    // set.
    bool simInfoAvailable() const { return !_loadingTime.isNull(); }
    int simNumRules() const { return _rules.size(); }
    int simNumTrackedData() const { return _dataInfos.size(); }
    // Out of range: a default record (id -1).
    const OvCommClientTrackedRuleInfo& simRuleInfo(int i) const;
    const OvCommClientTrackedRuleDataInfo& simTrackedDataInfo(int i) const;
    // Compares two counts, so it also holds while the table is empty, with 0 equal to 0.
    bool simRuleInfoAvailable() const { return _numDataInfosReceived == _dataInfos.size(); }

signals:
    // Emitted by OvCommClient on this object; the values themselves are not kept here.
    void trackedDataReceived(const QList<OvCommClientTrackedData>& data, qint64 elapsedTime);
    void trackedIndexDataAvailable(int ruleId, const OvCommClientTrackedIndexData& data, qint64 elapsedTime);
    void simulationInfoAvailable();
    void simulationRuleDataAvailable();
    void simulationTrackedDataInfoUpdated(int trackId);

private:
    friend class OvCommClient;

    // Overwrites unconditionally, whereas setSimInfo fills in a time only when it is still null.
    void setLoadingTime(const QDateTime& time) { _loadingTime = time; }
    void setRunningTime(const QDateTime& time) { _runningTime = time; }
    void setSimInfo(const OvCommSimInfoMessage& msg);
    void setRuleInfo(const OvCommRuleInfoMessage& msg);
    void setRuleDataInfo(const OvCommRuleDataInfoMessage& msg);

    QString _version;
    QString _revision;
    QString _simName;
    QString _simDescription;
    QStringList _simFiles;
    QDateTime _loadingTime;
    QDateTime _runningTime;
    QVector<OvCommClientTrackedRuleInfo> _rules;
    QVector<OvCommClientTrackedRuleDataInfo> _dataInfos;
    // Must equal the number of _dataInfos entries whose id is not -1.
    int _numDataInfosReceived = 0;
};
