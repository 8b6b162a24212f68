#pragma once
// The page of one result tab: a header with the simulation's name, times and
// status, the coloured log, and four line charts of monitored values that
// take any graphic of the result dropped on them.

#include "OvcActionManager.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QVector>
#include <QWidget>

#include <memory>

class OvcResultsData;
namespace Ui {
class OvcResultsWidget;
}

class OvcResultsWidget : public QWidget
{
    Q_OBJECT
public:
    OvcResultsWidget(OvcActionManager* actionManager, OvcActionManager::ExecutionStatus status,
                     QSharedPointer<OvcResultsData>& resultData, QWidget* parent);
    ~OvcResultsWidget() override;

    bool active() const;
    QSharedPointer<OvcResultsData> resultData() const { return _resultData; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void executionStatusChanged(OvcActionManager::ExecutionStatus status);
    void simInfoAvailable();
    void ruleInfoAvailable();
    void appendLogMsg(int level, const QString& msg);
    void addTrackData(int trackId);

private:
    struct ChartData;

    void initCharts();
    void initLogViewer();
    void setEventFilter(QObject* object, bool install);
    void updateChartGraphic(int chart, int graphic);
    void updateHeaderData();
    void updateHeaderStatus();
    // Points reach the chart series once per event-loop turn.
    void schedulePointFlush();
    void flushPoints();

    std::unique_ptr<Ui::OvcResultsWidget> _ui;
    OvcActionManager* _actionManager;
    QSharedPointer<OvcResultsData> _resultData;
    OvcActionManager::ExecutionStatus _status;
    QDateTime _statusTime;
    QVector<ChartData*> _charts;
    int _ruleChartIndex = -1;
    bool _flushPending = false;
};
