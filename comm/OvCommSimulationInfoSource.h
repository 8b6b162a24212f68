#pragma once
// What the server reads of a loaded simulation: its name, description and
// files, and its monitor rules with their data sources. The driver
// implements it over the simulation data and its results data; rules are
// given in the order of the results data's rule map.

#include <QString>
#include <QStringList>

class QMutex;

struct OvCommRuleDescription
{
    int number;           // the rule's number, as TRACKEDINDEX frames carry it
    QString id;           // rule id, sent as its name
    QString description;
    QString meshName;     // empty when the rule has no mesh
    int numDataSrcs;
};

struct OvCommDataSrcDescription
{
    int trackId;
    QString alias;
    QString description;
    int type;             // data-source type; 0 a result attribute
    QString unit;         // Unit::name() of the source's unit
    int nlin;
    int ncol;
    QString format;
};

class OvCommSimulationInfoSource
{
public:
    virtual ~OvCommSimulationInfoSource();

    virtual QString name() const = 0;
    virtual QString description() const = 0;
    virtual QStringList loadedFiles() const = 0;
    virtual int numMonitorRules() const = 0;
    // The sum of the data sources of all monitor rules.
    virtual int numMonitorDataSrcs() const = 0;
    virtual OvCommRuleDescription monitorRule(int i) const = 0;
    virtual OvCommDataSrcDescription dataSrcInfo(int rule, int j) const = 0;
    // Guards descriptions of type 0, which may be replaced while running.
    virtual QMutex* monitoringMutex() const = 0;
};
