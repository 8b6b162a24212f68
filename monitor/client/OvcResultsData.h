#pragma once
// The monitor's record of one monitored run: the connection's data cache,
// every rule's index data, the whole history of every tracked data series
// stamped with the simulation time, and the graphics the charts show.

#include "OvCommClientTrackedData.h"
#include "OvCommClientTrackedIndexData.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <limits>

class OvCommClientData;
struct OvCommClientTrackedRuleDataInfo;

class OvcResultsData : public QObject
{
    Q_OBJECT
public:
    struct TrackedData {
        int trackId = -1;
        QVector<QVector<double>> values;  // one vector per value column
        QVector<double> times;            // one simulation time per record
        double minValue = std::numeric_limits<double>::max();
        double maxValue = -std::numeric_limits<double>::max();
    };

    struct GraphicsData {
        QString title;
        QString xAxisTitle;
        QString yAxisTitle;
        QStringList series;
        int trackId;
        int ruleId;  // negative for the special graphics
    };

    OvcResultsData();
    ~OvcResultsData() override;

    void setSimulationData(QSharedPointer<OvCommClientData> data);
    QString name() const { return _name; }
    void setResultName(QString name) { _name = name; }
    QSharedPointer<OvCommClientData> simulationData() const { return _simulationData; }
    const QVector<GraphicsData*>& graphics() const { return _graphics; }
    int numSpecialGraphics() const { return _numSpecialGraphics; }
    const TrackedData& simTrackedData(int trackId) const;
    const OvCommClientTrackedIndexData& simRuleIndexData(int ruleId, int indexType) const;
    int timeTrackId() const { return _timeTrackId; }
    int numTrackedData() const { return _trackedData.size(); }
    const QVector<double>& simTimeData() const;
    const QVector<double>& simExecTimeData() const;
    double currentTime() const;
    double currentExecutionTime() const;

signals:
    void trackedDataReceived(int trackId);
    void trackedIndexDataAvailable(int ruleId, int indexType);
    void simulationInfoAvailable();
    void simulationRuleDataAvailable();
    void simulationTrackedDataInfoUpdated(int trackId);

private slots:
    void ruleDataAvailable();
    void newTrackedData(const QList<OvCommClientTrackedData>& data, qint64 elapsedTime);
    void newTrackedIndexData(int ruleId, const OvCommClientTrackedIndexData& data, qint64 elapsedTime);

private:
    void addGraphic(QString ruleName, const OvCommClientTrackedRuleDataInfo& info);
    void addGraphicSeries(GraphicsData* graphic, const OvCommClientTrackedIndexData* index);
    void adjustTrackedDataSize(TrackedData& data);
    // Number columns of one record of the series; 0 for a description that cannot be stored.
    qint64 columnsPerLine(const OvCommClientTrackedRuleDataInfo& info) const;

    QString _name;
    QSharedPointer<OvCommClientData> _simulationData;
    QVector<OvCommClientTrackedIndexData> _ruleIndexData[3];
    QVector<TrackedData> _trackedData;
    int _timeTrackId = -1;
    int _iterationTrackId = -1;
    int _errorTrackId = -1;
    QVector<GraphicsData*> _graphics;
    int _numSpecialGraphics = 3;
};

Q_DECLARE_METATYPE(OvcResultsData::GraphicsData*)
