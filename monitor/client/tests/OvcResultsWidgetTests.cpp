// The results page: header, log colours, chart ranges, drops, and screenshots of the views.

#include "OvcActionManager.h"
#include "OvcResultsData.h"
#include "OvcResultsWidget.h"
#include "StandInServer.h"

#include "OvCommClientData.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

#include <cmath>
#include <gtest/gtest-spi.h>
#include "OrvaTestPaths.h"

// Qt 5 keeps the chart classes in the namespace QtCharts; without this line QChartView, QValueAxis
// and QXYSeries would need the prefix.
QT_CHARTS_USE_NAMESPACE

namespace {

class ResultsWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(link.greeted);
        data.reset(new OvcResultsData);
        data->setSimulationData(link.client.clientData());
        link.send(OvCommSimInfoMessage("cube", "", {}, QDateTime::currentDateTime(), QDateTime(), 1, 3));
        link.send(OvCommRuleInfoMessage(0, "probe", "", "mesh", 3));
        link.send(OvCommRuleDataInfoMessage(0, 0, "time", "", 0, "s", 1, 1, ""));
        link.send(OvCommRuleDataInfoMessage(1, 0, "fem.iteration", "", 0, "", 1, 1, ""));
        link.send(OvCommRuleDataInfoMessage(2, 0, "u", "", 1, "m", 1, 1, ""));
        // Built ahead of sync(), so the page already exists while the test waits for the
        // descriptions to be taken in.
        widget.reset(new OvcResultsWidget(&manager, OvcActionManager::ExecRunning, data, nullptr));
        link.sync();
    }
    // Sends a value of series 0, the one named time. It sets the simulation time that later values
    // are stamped with; elapsed is the execution time in milliseconds.
    void time(double t, qint64 elapsed)
    {
        link.send(OvCommTrackedValuesMessage(0, OvResultTrackedData(t), elapsed));
    }
    QChartView* view(const char* name) { return widget->findChild<QChartView*>(name); }
    // value(0) gives null for an empty list and qobject_cast passes null on, so a chart without
    // such an axis yields null instead of an access out of range.
    static QValueAxis* axis(QChartView* v, Qt::Orientation o)
    {
        return qobject_cast<QValueAxis*>(v->chart()->axes(o).value(0));
    }
    QString label(const char* name) { return widget->findChild<QLabel*>(name)->text(); }
    // A graphics view gets its drag events through the viewport, so both events are sent there.
    // The drop is sent even if the enter event was refused, which lets a test show that a refused
    // format changes nothing. The mime data stays the caller's to delete.
    void drop(QChartView* target, QMimeData* mime)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &enter);
        lastEnterAccepted = enter.isAccepted();
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &dropped);
    }

    // The order of the members matters: the manager holds the address of run, and destruction goes
    // backwards, so the widget goes before its data, the link and the manager.
    QAction run;
    OvcActionManager manager{&run, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    GreetedClient link;
    QSharedPointer<OvcResultsData> data;
    std::unique_ptr<OvcResultsWidget> widget;
    bool lastEnterAccepted = false;
};

}  // namespace

// On a machine out of ephemeral ports the page's link never connects: the
// stand-in server then fails the test, where it once wrote to no socket.
TEST(StandInServerTest, SendingWithoutAClientFailsTheTest)
{
    // Passes if the block fails fatally with this text. The macro runs the block in a static
    // function that cannot see local variables of the test, so the server is made inside. Nobody
    // connects, so accept() gives up and send() is reached without a client.
    EXPECT_FATAL_FAILURE(
        {
            StandInServer server;
            if (!server.accept(50))
                server.send(OvCommLogMessage(InfoLevel, "nobody"));
        },
        "no client connected");
}

TEST_F(ResultsWidgetTest, ExecutionTimeChartRangesGrowInSteps)
{
    struct Step {
        double t;
        double xMax;
    };
    // When a time passes the end of the axis, the axis grows to 1.25 times that time: 1 gives 1.25
    // and 2 gives 2.5. The time 2.3 still fits, so the axis stays at 2.5, and 3 moves it to 3.75.
    const Step steps[] = {{1, 1.25}, {2, 2.5}, {2.3, 2.5}, {3, 3.75}};
    QValueAxis* x = axis(view("urChart"), Qt::Horizontal);
    QValueAxis* y = axis(view("urChart"), Qt::Vertical);
    qint64 elapsed = 0;
    for (const Step& s : steps) {
        // One second of execution is added per step, so the four points get the heights 1, 2, 3
        // and 4, whatever their simulation times.
        time(s.t, elapsed += 1000);
        link.sync();
        EXPECT_DOUBLE_EQ(x->min(), 0);
        EXPECT_NEAR(x->max(), s.xMax, 1e-12 * std::abs(s.xMax)) << s.t;
    }
    EXPECT_NEAR(y->max(), 1.25 * 4, 5e-12) << "4 s of execution";
    // The ranges are right straight after sync(), while the points are given another 50 ms to
    // reach the series.
    waitFor([] { return false; }, 50);
    auto* series = qobject_cast<QXYSeries*>(view("urChart")->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->pointsVector(), (QVector<QPointF>{{1, 1}, {2, 2}, {2.3, 3}, {3, 4}}));
    EXPECT_EQ(label("simTimeLbl"), "3");
}

TEST_F(ResultsWidgetTest, DroppedGraphicIndexPicksTheChart)
{
    QChartView* ul = view("ulChart");
    EXPECT_EQ(ul->chart()->title(), "probe (u)") << "the first indexed rule graphic";
    struct Case {
        const char* format;
        const char* payload;
        const char* title;
        bool accepted;
    };
    // The rows build on each other, since a chart keeps its graphic until another is picked. The
    // index 99 is beyond the last graphic, so the title of the first row stays, though the enter
    // event is accepted by format alone. A payload that is no number counts as 0. The last row has
    // a foreign format, so it is refused and the title stays again.
    const Case cases[] = {
        {"application/x-GraphIndex", "1", "Number of iterations", true},
        {"application/x-GraphIndex", "99", "Number of iterations", true},
        {"application/x-GraphIndex", "abc", "Execution x Simulation time", true},
        {"text/plain", "2", "Execution x Simulation time", false},
    };
    for (const Case& c : cases) {
        auto* mime = new QMimeData;
        mime->setData(c.format, c.payload);
        drop(ul, mime);
        EXPECT_EQ(lastEnterAccepted, c.accepted) << c.payload;
        EXPECT_EQ(ul->chart()->title(), c.title) << c.payload;
        delete mime;
    }

    // The rows above left the chart on graphic 0, so the iterations have to be picked again.
    auto* mime = new QMimeData;
    mime->setData("application/x-GraphIndex", "1");
    drop(ul, mime);
    delete mime;
    EXPECT_FALSE(ul->chart()->legend()->isVisible());
    // Series 1 is fem.iteration. No time was sent before, yet the value still makes one point and
    // reaches the label.
    link.send(OvCommTrackedValuesMessage(1, OvResultTrackedData(7.0), 0));
    link.sync();
    waitFor([] { return false; }, 50);
    auto* series = qobject_cast<QXYSeries*>(ul->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->count(), 1);
    EXPECT_EQ(label("simIterationsLbl"), "7");
}

TEST_F(ResultsWidgetTest, RuleChartsOfGlobalValuesDrawTheirPoints)
{
    // The rule publishes "time" and a scalar: graphics 3 and 4 plot them against the simulation time.
    struct Case {
        const char* view;
        const char* payload;
        const char* title;
    };
    // Graphic 3 plots time against itself and graphic 4 the iterations against time; fem.iteration
    // is the scalar meant above.
    const Case cases[] = {{"ulChart", "3", "probe (time)"}, {"lrChart", "4", "probe (fem.iteration)"}};
    for (const Case& c : cases) {
        auto* mime = new QMimeData;
        mime->setData("application/x-GraphIndex", c.payload);
        drop(view(c.view), mime);
        delete mime;
        // Fatal, because the comparison of points below would mean nothing on a chart that shows
        // another graphic.
        ASSERT_EQ(view(c.view)->chart()->title(), c.title);
    }
    QVector<QPointF> times, steps;
    for (int i = 1; i <= 8; ++i) {
        // The time has to go first, as a value is stamped with the latest time known: for i = 3
        // the iteration chart gets the point (0.3, 3). In the other order it would carry the time
        // of the step before.
        time(0.1 * i, 100 * i);
        link.send(OvCommTrackedValuesMessage(1, OvResultTrackedData(double(i)), 0));
        times.append(QPointF(0.1 * i, 0.1 * i));
        steps.append(QPointF(0.1 * i, i));
    }
    link.sync();
    waitFor([] { return false; }, 50);
    const QVector<QPointF>* expected[] = {&times, &steps};
    for (int n = 0; n < 2; ++n) {
        QChartView* v = view(cases[n].view);
        auto* series = qobject_cast<QXYSeries*>(v->chart()->series().value(0));
        ASSERT_NE(series, nullptr) << cases[n].title;
        const QVector<QPointF> points = series->pointsVector();
        ASSERT_EQ(points.size(), expected[n]->size()) << cases[n].title;
        QValueAxis* x = axis(v, Qt::Horizontal);
        QValueAxis* y = axis(v, Qt::Vertical);
        for (int j = 0; j < points.size(); ++j) {
            EXPECT_NEAR(points[j].x(), (*expected[n])[j].x(), 1e-12) << cases[n].title << " point " << j;
            EXPECT_NEAR(points[j].y(), (*expected[n])[j].y(), 1e-12) << cases[n].title << " point " << j;
            // A point outside the ranges would be in the series but not visible, so the right
            // values alone are not enough.
            EXPECT_TRUE(points[j].x() >= x->min() && points[j].x() <= x->max()) << cases[n].title;
            EXPECT_TRUE(points[j].y() >= y->min() && points[j].y() <= y->max()) << cases[n].title;
        }
        // The vertical axis ends at the largest value itself, 0.8 and 8 here, without the factor
        // of 1.25 that the execution time chart adds.
        EXPECT_NEAR(y->max(), (*expected[n]).last().y(), 1e-12) << cases[n].title;
    }

    // A chart that gets the time graphic later draws the whole history.
    auto* mime = new QMimeData;
    mime->setData("application/x-GraphIndex", "3");
    drop(view("mrChart"), mime);
    delete mime;
    auto* series = qobject_cast<QXYSeries*>(view("mrChart")->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->count(), 8);
    // The axis fits the data at both ends and does not start at 0: the first of the eight times is
    // 0.1, the last 0.8.
    EXPECT_NEAR(axis(view("mrChart"), Qt::Vertical)->min(), 0.1, 1e-12);
    EXPECT_NEAR(axis(view("mrChart"), Qt::Vertical)->max(), 0.8, 1e-12);
}

TEST_F(ResultsWidgetTest, LogColoursByLevel)
{
    // Signals are public in Qt 5, so the test can emit the manager's own signal and needs no
    // simulator to produce a log.
    emit manager.logDataReceived(4, "error ");
    emit manager.logDataReceived(-1, "raw ");
    emit manager.logDataReceived(2, "info ");
    emit manager.logDataReceived(9, "odd");
    auto* log = widget->findChild<QTextEdit*>("logTed");
    EXPECT_EQ(log->toPlainText(), "error raw info odd");
    QStringList colours;
    // Neighbouring text of one format forms a single fragment, so the four messages leave two:
    // "error raw " in red from level 4 and "info odd" in black from level 2. A colour change at
    // level -1 or 9 would add a fragment.
    for (QTextBlock::iterator it = log->document()->firstBlock().begin(); !it.atEnd(); ++it)
        colours << it.fragment().charFormat().foreground().color().name();
    EXPECT_EQ(colours, (QStringList{"#ff0000", "#000000"})) << "level -1 and 9 keep the colour";
}

TEST_F(ResultsWidgetTest, FinalStatusStandsAndShowsItsTime)
{
    EXPECT_FALSE(widget->active()) << "the manager holds neither a client nor a process";
    // The status is sent with a null data pointer, which the page has to accept.
    QSharedPointer<OvcResultsData> none;
    emit manager.executionStatusChanged(OvcActionManager::ExecFinished, none);
    EXPECT_EQ(label("simStatusLbl"), "Finished");
    // The month may be any run of three or more non-blank characters, because its name depends on
    // the locale; the other parts have a fixed number of digits.
    const QRegularExpression format("^\\d\\d-\\S{3,}-\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$");
    EXPECT_TRUE(format.match(label("simFinishedLbl")).hasMatch()) << label("simFinishedLbl").toStdString();
    // Finished is final: a Running status that comes later must not replace it.
    emit manager.executionStatusChanged(OvcActionManager::ExecRunning, none);
    EXPECT_EQ(label("simStatusLbl"), "Finished");

    QSharedPointer<OvcResultsData> empty;
    // A second page on the same manager, built without data. It receives the manager's signals as
    // well, and starts from Running, so its status can still change.
    OvcResultsWidget disconnected(&manager, OvcActionManager::ExecRunning, empty, nullptr);
    emit manager.executionStatusChanged(OvcActionManager::ExecDisconnected, none);
    EXPECT_EQ(disconnected.findChild<QLabel*>("simStatusLbl")->text(), "Disconnected");
    // Unlike Finished, the status Disconnected leaves the finishing time empty.
    EXPECT_EQ(disconnected.findChild<QLabel*>("simFinishedLbl")->text(), "");
    // A second later the widget no longer listens.
    waitFor([] { return false; }, 1300);
    emit manager.logDataReceived(2, "late");
    EXPECT_EQ(disconnected.findChild<QTextEdit*>("logTed")->toPlainText(), "");
}

// The three side charts keep room for their titles and tick labels at the
// page's default size and in the smaller tab of the main window: never
// below their smallest size (the column scrolls instead), with a plot area
// that leaves the labels their space.
TEST_F(ResultsWidgetTest, SideChartsStayReadableWhenSmall)
{
    for (const QSize size : {QSize(961, 746), QSize(580, 600)}) {
        // Adds the width to every failure message of this pass, since the checks themselves name
        // the chart but not the page size.
        SCOPED_TRACE(size.width());
        widget->resize(size);
        widget->show();
        // Sizes and plot areas are valid once the shown page has been laid out, which needs the
        // event loop to run.
        waitFor([] { return false; }, 100);
        for (const char* name : {"urChart", "mrChart", "lrChart"}) {
            QChartView* v = view(name);
            EXPECT_GE(v->width(), 240) << name;
            EXPECT_GE(v->height(), 220) << name;
            const QRectF plot = v->chart()->plotArea();
            // At the smallest size allowed, 240 x 220, this asks for a plot of at least 144 x 110,
            // and what remains is room for the title and labels.
            EXPECT_GE(plot.width(), 0.6 * v->width()) << name;
            EXPECT_GE(plot.height(), 0.5 * v->height()) << name;
            EXPECT_EQ(qobject_cast<QValueAxis*>(v->chart()->axes(Qt::Horizontal).value(0))->tickCount(), 3) << name;
        }
    }
}

// At the monitor window's first size the main chart's tick labels fit
// whatever the range of times: none is cut to "...", and there are at
// least three of them.
TEST_F(ResultsWidgetTest, MainChartTickLabelsAreNeverCut)
{
    auto* mime = new QMimeData;
    mime->setData("application/x-GraphIndex", "3");
    drop(view("ulChart"), mime);
    delete mime;
    widget->resize(580, 600);
    widget->show();
    // The times only grow, and so does the axis: 0 to 1.25 times the last.
    qint64 elapsed = 0;
    // Each value exceeds 1.25 times the one before, so every pass makes the axis grow: after 3.0
    // it ends at 3.75, and 123.456 takes it to 154.32. The steps lead from tiny fractions to nine
    // digits, which changes the width of the labels.
    for (double last : {3e-5, 0.3, 3.0, 123.456, 2.4e4, 7.77e8}) {
        SCOPED_TRACE(last);
        // Three rising times end exactly at last: for 3.0 they are 1, 2 and 3.
        for (int i = 1; i <= 3; ++i)
            time(last * i / 3, elapsed += 100);
        link.sync();
        waitFor([] { return false; }, 100);
        QChartView* v = view("ulChart");
        v->grab();  // lays the chart out as a screenshot does
        int texts = 0;
        EXPECT_EQ(cutTexts(*v->scene(), &texts), QStringList());
        EXPECT_GE(axis(v, Qt::Horizontal)->tickCount(), 3);
        // The tolerance is relative, because one fixed number could not suit both 3e-5 and 7.77e8.
        EXPECT_NEAR(axis(v, Qt::Horizontal)->max(), 1.25 * last, 1e-9 * last);
    }
}

TEST_F(ResultsWidgetTest, ScreenshotOfAFedResult)
{
    // The series u is of type 1 and has no columns until an index is known; this one has a single
    // node, so u gets one curve.
    link.send(OvCommTrackedIndexMessage(0, [] {
        OvResultTrackedIndexData index(OvResultTrackedIndexData::NodeIndex, 0);
        index.addLine(OvResultTrackedIndexData::NodeLine, 0);
        return index;
    }(), 0));
    for (int i = 1; i <= 20; ++i) {
        // The time leads each step, so both values that follow are stamped with it. The twenty
        // steps cover 2 s of simulation and 3 s of execution.
        time(0.1 * i, 150 * i);
        link.send(OvCommTrackedValuesMessage(1, OvResultTrackedData(double(i % 4 + 1)), 0));
        link.send(OvCommTrackedValuesMessage(2, OvResultTrackedData(std::sin(0.3 * i)), 0));
    }
    link.sync();
    // Three levels, so that the picture shows the log with more than one kind of message.
    emit manager.logDataReceived(2, "Loading model cube.lua\n");
    emit manager.logDataReceived(3, "Warning: 3 nodes without boundary conditions\n");
    emit manager.logDataReceived(4, "Error: solver did not converge at step 12\n");
    widget->resize(961, 746);
    widget->show();
    waitFor([] { return false; }, 200);
    const QImage image = widget->grab().toImage();
    EXPECT_EQ(image.size(), QSize(961, 746));
    // QImage::save creates no directories, so the folder has to be there first.
    QDir().mkpath(ORVA_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QString(ORVA_SCREENSHOT_DIR) + "/OvcResultsWidget.png"));
    const QImage chart = view("ulChart")->grab().toImage();
    // Every fourth pixel in both directions is sampled, which is enough to tell a drawn chart from
    // a blank one: a blank image would give a single colour.
    QSet<QRgb> colours;
    for (int y = 0; y < chart.height(); y += 4)
        for (int x = 0; x < chart.width(); x += 4)
            colours.insert(chart.pixel(x, y));
    EXPECT_GT(colours.size(), 1);
}
