#include "OvcResultsWidget.h"

#include "OvCommClientData.h"
#include "OvcResultsData.h"
#include "ui_OvcResultsWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QGraphicsLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

QT_CHARTS_USE_NAMESPACE

namespace {

const char* const kGraphMime = "application/x-GraphIndex";

bool isLive(OvcActionManager::ExecutionStatus status)
{
    return status == OvcActionManager::ExecLoading || status == OvcActionManager::ExecRunning;
}

const QVector<QColor>& logColours()
{
    static const QVector<QColor> colours{Qt::black, Qt::black, Qt::black,     Qt::blue,
                                         Qt::red,   Qt::red,   Qt::darkGreen, Qt::darkGreen};
    return colours;
}

// The side charts' smallest size: enough for a title, axis titles and three
// tick labels per axis at the fonts below.
const QSize kSideChartMinimum(240, 220);

// A chart beside the log is small: small fonts, thin margins and three
// ticks a side, so that its title and tick labels are not cut to "...".
void compactChart(QChart* chart, QValueAxis* x, QValueAxis* y)
{
    QFont title = chart->titleFont();
    title.setPointSize(9);
    chart->setTitleFont(title);
    chart->setMargins(QMargins(2, 2, 6, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    for (QValueAxis* axis : {x, y}) {
        QFont labels = axis->labelsFont();
        labels.setPointSize(8);
        axis->setLabelsFont(labels);
        QFont caption = axis->titleFont();
        caption.setPointSize(8);
        axis->setTitleFont(caption);
        axis->setTickCount(3);
        axis->setLabelFormat("%.3g");
    }
}

// The main chart's x axis gets as many ticks as its labels leave room for,
// up to five: the chart cuts a label wider than the space between two
// ticks to "..." (at the window's first size, "0.... 0...." for 0 to 0.375).
void fitTickLabels(QChart* chart, QValueAxis* x)
{
    // A label's text item adds its margins to the text.
    constexpr qreal kLabelMargins = 4;
    const QFontMetricsF metrics(x->labelsFont());
    const qreal length = chart->plotArea().width();
    int ticks = 5;
    for (; ticks > 2; --ticks) {
        qreal widest = 0;
        for (int i = 0; i < ticks; ++i) {
            const double value = x->min() + (x->max() - x->min()) * i / (ticks - 1);
            widest = std::max(widest, metrics.horizontalAdvance(QString::asprintf("%.3g", value)));
        }
        if (widest + kLabelMargins <= length / (ticks - 1))
            break;
    }
    if (x->tickCount() != ticks)
        x->setTickCount(ticks);
}

// The three side charts stack in a scroll area that never squeezes them
// below their smallest size; the main chart and the log keep the larger
// share of the width.
void layoutSideCharts(Ui::OvcResultsWidget* ui)
{
    for (QChartView* view : {ui->urChart, ui->mrChart, ui->lrChart})
        view->setMinimumSize(kSideChartMinimum);
    QScrollArea* area = ui->sideChartsArea;
    area->setMinimumWidth(kSideChartMinimum.width() + area->verticalScrollBar()->sizeHint().width() +
                          2 * area->frameWidth());
    ui->splitter_3->setStretchFactor(0, 3);
    ui->splitter_3->setStretchFactor(1, 2);
    ui->splitter_3->setChildrenCollapsible(false);
}

}  // namespace

struct OvcResultsWidget::ChartData {
    QChart* chart;
    QValueAxis* xAxis;
    QValueAxis* yAxis;
    double xMax = 0;
    double yMax = 0;
    // Extent of the simulation times a rule chart of the time series shows.
    double timeLow = 0;
    double timeHigh = 0;
    OvcResultsData::GraphicsData* graphic = nullptr;
    QVector<QVector<QPointF>> pending;  // per series, not yet handed to it

    ChartData(OvcResultsData::GraphicsData* g, const QSharedPointer<OvcResultsData>& data)
        : chart(new QChart), xAxis(new QValueAxis(chart)), yAxis(new QValueAxis(chart))
    {
        chart->addAxis(xAxis, Qt::AlignBottom);
        chart->addAxis(yAxis, Qt::AlignLeft);
        setGraphic(g, data);
    }

    QLineSeries* addSeries(const QString& name)
    {
        auto* series = new QLineSeries(chart);
        series->setName(name);
        QPen pen = series->pen();
        pen.setWidth(3);
        series->setPen(pen);
        pending.append(QVector<QPointF>());
        return series;
    }
    void attach(QLineSeries* series)
    {
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }

    void setGraphic(OvcResultsData::GraphicsData* g, const QSharedPointer<OvcResultsData>& data)
    {
        graphic = g;
        chart->removeAllSeries();
        pending.clear();
        chart->setTitle(g ? g->title : QString());
        xAxis->setTitleText(g ? g->xAxisTitle : QString());
        yAxis->setTitleText(g ? g->yAxisTitle : QString());
        if (!g)
            return;
        if (g->ruleId >= 0) {
            loadSeries(data);
            return;
        }
        chart->legend()->hide();
        QLineSeries* series = addSeries(QString());
        if (g->trackId == -1 && data->timeTrackId() >= 0) {
            const QVector<double>& x = data->simTimeData();
            const QVector<double>& y = data->simExecTimeData();
            QVector<QPointF> points;
            for (int j = 0; j < x.size() && j < y.size(); ++j)
                points.append(QPointF(x[j], y[j]));
            series->replace(points);
            if (!points.isEmpty())
                growRanges(points.last().x(), points.last().y());
        }
        attach(series);
    }

    // The time series keeps the execution time in its only column; a rule that publishes
    // "time" wants the simulation time itself plotted.
    bool plotsSimTime(const QSharedPointer<OvcResultsData>& data) const
    {
        return graphic && graphic->ruleId >= 0 && graphic->trackId >= 0 && graphic->trackId == data->timeTrackId();
    }
    static const QVector<double>& column(const OvcResultsData::TrackedData& td, int k, bool simTime)
    {
        return simTime ? td.times : td.values[k];
    }

    void loadSeries(const QSharedPointer<OvcResultsData>& data)
    {
        const OvcResultsData::TrackedData& td = data->simTrackedData(graphic->trackId);
        const bool simTime = plotsSimTime(data);
        for (int k = 0; k < td.values.size() && k < graphic->series.size(); ++k) {
            QLineSeries* series = addSeries(graphic->series[k]);
            const QVector<double>& y = column(td, k, simTime);
            QVector<QPointF> points;
            for (int j = 0; j < td.times.size() && j < y.size(); ++j)
                points.append(QPointF(td.times[j], y[j]));
            series->replace(points);
            attach(series);
        }
        if (td.times.isEmpty())
            return;
        growX(td.times.last());
        if (simTime) {
            const auto extent = std::minmax_element(td.times.begin(), td.times.end());
            timeLow = *extent.first;
            timeHigh = *extent.second;
            yAxis->setRange(timeLow, timeHigh);
        } else {
            yAxis->setRange(td.minValue, td.maxValue);
        }
    }

    // The latest record of the graphic's series: one point per plotted column, then the ranges.
    void appendLatest(const QSharedPointer<OvcResultsData>& data)
    {
        const OvcResultsData::TrackedData& td = data->simTrackedData(graphic->trackId);
        if (td.times.isEmpty())
            return;
        if (chart->series().isEmpty()) {
            loadSeries(data);
            return;
        }
        const bool simTime = plotsSimTime(data);
        const double t = td.times.last();
        for (int k = 0; k < td.values.size() && k < pending.size(); ++k) {
            const QVector<double>& y = column(td, k, simTime);
            if (!y.isEmpty())
                appendPoint(t, y.last(), k);
        }
        growX(t);
        if (simTime) {
            timeLow = qMin(timeLow, t);
            timeHigh = qMax(timeHigh, t);
            yAxis->setRange(timeLow, timeHigh);
        } else {
            yAxis->setRange(td.minValue, td.maxValue);
        }
    }

    void appendPoint(double x, double y, int k) { pending[k].append(QPointF(x, y)); }
    void growX(double x)
    {
        if (x >= 0.95 * xMax) {
            xMax = 1.25 * x;
            xAxis->setRange(0, xMax);
        }
    }
    void growRanges(double x, double y)
    {
        growX(x);
        if (y >= 0.95 * yMax) {
            yMax = 1.25 * y;
            yAxis->setRange(0, yMax);
        }
    }
    void flush()
    {
        const QList<QAbstractSeries*> all = chart->series();
        for (int k = 0; k < pending.size() && k < all.size(); ++k) {
            if (pending[k].isEmpty())
                continue;
            auto* series = static_cast<QLineSeries*>(all[k]);
            // One geometry update for the whole batch: append() recomputes it per point.
            series->replace(series->pointsVector() + pending[k]);
            pending[k].clear();
        }
    }
};

OvcResultsWidget::OvcResultsWidget(OvcActionManager* actionManager, OvcActionManager::ExecutionStatus status,
                                   QSharedPointer<OvcResultsData>& resultData, QWidget* parent)
    : QWidget(parent), _ui(new Ui::OvcResultsWidget), _actionManager(actionManager), _resultData(resultData),
      _status(status), _statusTime(QDateTime::currentDateTime())
{
    _ui->setupUi(this);
    layoutSideCharts(_ui.get());
    if (objectName().isEmpty())
        setObjectName("OvcResultsWidget");
    setAcceptDrops(true);
    // Simulation names come from the server.
    _ui->simNameLbl->setTextFormat(Qt::PlainText);
    updateHeaderStatus();
    initLogViewer();
    initCharts();
    connect(actionManager, &OvcActionManager::executionStatusChanged, this,
            [this](OvcActionManager::ExecutionStatus s, QSharedPointer<OvcResultsData>&) { executionStatusChanged(s); });
    connect(actionManager, &OvcActionManager::logDataReceived, this, &OvcResultsWidget::appendLogMsg);
    if (_resultData) {
        OvcResultsData* data = _resultData.data();
        connect(data, &OvcResultsData::simulationInfoAvailable, this, &OvcResultsWidget::simInfoAvailable);
        connect(data, &OvcResultsData::simulationRuleDataAvailable, this, &OvcResultsWidget::ruleInfoAvailable);
        connect(data, &OvcResultsData::trackedDataReceived, this, &OvcResultsWidget::addTrackData);
    }
}

OvcResultsWidget::~OvcResultsWidget()
{
    qDeleteAll(_charts);
}

bool OvcResultsWidget::active() const
{
    return _actionManager->active() && isLive(_status);
}

void OvcResultsWidget::updateHeaderStatus()
{
    const QString format = tr("dd-MMM-yyyy hh:mm:ss.zzz");
    _ui->simStatusLbl->setText(OvcActionManager::execStatusStr(_status));
    if (_actionManager->active() && isLive(_status)) {
        if (_resultData && _resultData->simulationData())
            _ui->simNameLbl->setText(_resultData->simulationData()->simName());
        const QDateTime loading = _actionManager->currentSimLoadingTime();
        if (loading.isValid())
            _ui->simLoadingStartedLbl->setText(loading.toString(format));
        const QDateTime running = _actionManager->currentSimRunningTime();
        if (running.isValid())
            _ui->simRunningStartedLbl->setText(running.toString(format));
    }
    const bool ended = _status == OvcActionManager::ExecFinished || _status == OvcActionManager::ExecCanceled ||
                       _status == OvcActionManager::ExecAborted;
    _ui->simFinishedLbl->setText(ended ? _statusTime.toString(format) : QString());
}

void OvcResultsWidget::updateHeaderData()
{
    if (_resultData->numTrackedData() == 0)
        return;
    const double t = _resultData->currentTime();
    if (t > 0)
        _ui->simTimeLbl->setText(QString::number(t, 'g', 6));
}

void OvcResultsWidget::initLogViewer()
{
    QFont font("Courier New");
    font.setPointSize(10);
    _ui->logTed->setFont(font);
    _ui->logTed->setReadOnly(true);
    _ui->logTed->setLineWrapMode(QTextEdit::NoWrap);
}

void OvcResultsWidget::appendLogMsg(int level, const QString& msg)
{
    if (level >= 0 && level < logColours().size())
        _ui->logTed->setTextColor(logColours()[level]);
    _ui->logTed->insertPlainText(msg);
    _ui->logTed->ensureCursorVisible();
}

void OvcResultsWidget::initCharts()
{
    if (!_resultData)
        return;
    const QVector<OvcResultsData::GraphicsData*>& graphics = _resultData->graphics();
    for (int i = 0; i < 4; ++i)
        _charts.append(new ChartData(i < 3 ? graphics[i] : graphics.value(3, nullptr), _resultData));
    QChartView* views[] = {_ui->urChart, _ui->mrChart, _ui->lrChart, _ui->ulChart};
    for (int i = 0; i < 4; ++i) {
        views[i]->setChart(_charts[i]->chart);
        compactChart(_charts[i]->chart, _charts[i]->xAxis, _charts[i]->yAxis);
    }
    // The main chart is not much wider than a side chart at the window's
    // first size; where it is wider its x axis takes more ticks.
    ChartData* main = _charts[3];
    const auto fit = [main] { fitTickLabels(main->chart, main->xAxis); };
    connect(main->chart, &QChart::plotAreaChanged, this, fit);
    connect(main->xAxis, &QValueAxis::rangeChanged, this, fit);
    _ruleChartIndex = 3;
    for (QChartView* view : views) {
        view->setRenderHint(QPainter::Antialiasing);
        view->setRubberBand(QChartView::RectangleRubberBand);
        setEventFilter(view, true);
    }
}

void OvcResultsWidget::setEventFilter(QObject* object, bool install)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return;
    if (install)
        widget->installEventFilter(this);
    else
        widget->removeEventFilter(this);
    for (QObject* child : widget->children())
        setEventFilter(child, install);
}

void OvcResultsWidget::ruleInfoAvailable()
{
    const QVector<OvcResultsData::GraphicsData*>& graphics = _resultData->graphics();
    const int first = _resultData->numSpecialGraphics();
    if (graphics.size() <= first || _ruleChartIndex < 0 || _charts[_ruleChartIndex]->graphic)
        return;
    OvcResultsData::GraphicsData* chosen = graphics[first];
    for (int g = first; g < graphics.size(); ++g) {
        const int trackId = graphics[g]->trackId;
        if (trackId >= 0 && _resultData->simulationData()->simTrackedDataInfo(trackId).type != 0) {
            chosen = graphics[g];
            break;
        }
    }
    _charts[_ruleChartIndex]->setGraphic(chosen, _resultData);
}

void OvcResultsWidget::addTrackData(int trackId)
{
    const QVector<OvcResultsData::GraphicsData*>& graphics = _resultData->graphics();
    if (trackId != _resultData->timeTrackId()) {
        const OvcResultsData::TrackedData& td = _resultData->simTrackedData(trackId);
        if (td.times.isEmpty())
            return;
        for (ChartData* chart : _charts) {
            if (chart->graphic && chart->graphic->trackId == trackId)
                chart->appendLatest(_resultData);
        }
        if (trackId == graphics[1]->trackId && !td.values.isEmpty() && !td.values[0].isEmpty())
            _ui->simIterationsLbl->setText(QString::number(td.values[0].last(), 'g', 6));
        schedulePointFlush();
        return;
    }
    updateHeaderData();
    const double x = _resultData->currentTime();
    const double y = _resultData->currentExecutionTime();
    for (ChartData* chart : _charts) {
        if (chart->graphic && chart->graphic->trackId == -1 && !chart->pending.isEmpty()) {
            chart->appendPoint(x, y, 0);
            chart->growRanges(x, y);
        } else if (chart->plotsSimTime(_resultData)) {
            chart->appendLatest(_resultData);
        }
    }
    schedulePointFlush();
}

void OvcResultsWidget::schedulePointFlush()
{
    if (_flushPending)
        return;
    _flushPending = true;
    QTimer::singleShot(0, this, &OvcResultsWidget::flushPoints);
}

void OvcResultsWidget::flushPoints()
{
    _flushPending = false;
    for (ChartData* chart : _charts)
        chart->flush();
}

void OvcResultsWidget::updateChartGraphic(int chart, int graphic)
{
    if (!_resultData || chart < 0 || chart >= _charts.size() || graphic < 0 ||
        graphic >= _resultData->graphics().size())
        return;
    _charts[chart]->setGraphic(_resultData->graphics()[graphic], _resultData);
}

bool OvcResultsWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasFormat(kGraphMime))
            drag->accept();
        else
            drag->ignore();
        return true;
    }
    case QEvent::DragLeave:
        event->ignore();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasFormat(kGraphMime)) {
            drop->ignore();
            return true;
        }
        const int graphic = drop->mimeData()->data(kGraphMime).toInt();
        QObject* object = watched;
        while (object && !qobject_cast<QChartView*>(object))
            object = object->parent();
        if (auto* view = qobject_cast<QChartView*>(object)) {
            for (int i = 0; i < _charts.size(); ++i) {
                if (_charts[i]->chart == view->chart())
                    updateChartGraphic(i, graphic);
            }
        }
        drop->accept();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void OvcResultsWidget::executionStatusChanged(OvcActionManager::ExecutionStatus status)
{
    // A final status stands: a run started meanwhile must not revive this record.
    if (!isLive(_status))
        return;
    _status = status;
    _statusTime = QDateTime::currentDateTime();
    updateHeaderStatus();
    if (!isLive(status)) {
        QTimer::singleShot(1000, this, [this] { disconnect(_actionManager, nullptr, this, nullptr); });
    }
}

void OvcResultsWidget::simInfoAvailable()
{
    updateHeaderStatus();
}
