// The whole monitor as started by its program, on the real simulator beside
// it: run, watch the log and charts, stop, run again, terminate.

#include "FreeLocalPort.h"
#include "GuiTestSupport.h"
#include "MainDlg.h"
#include "MonitorStartup.h"
#include "OvcResultsData.h"
#include "OvcResultsWidget.h"
#include "ProjectManager.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtCharts/QChartView>
#include "OrvaTestPaths.h"

namespace {

// Presses the accepting button of every message box that shows, keeping its text.
class BoxClicker
{
public:
    BoxClicker()
    {
        // The timer goes with the application; the texts stay readable after it.
        _timer = new QTimer(qApp);
        QObject::connect(_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                QAbstractButton* b = box->button(QMessageBox::Yes);
                if (!b)
                    b = box->button(QMessageBox::Ok);
                if (!b && !box->buttons().isEmpty())
                    b = box->buttons().first();
                if (b) {
                    texts << box->text();
                    b->click();
                }
            }
        });
        _timer->start(50);
    }
    QStringList texts;

private:
    QTimer* _timer;
};

bool tracksHaveThreePoints(const OvcResultsData& data)
{
    if (data.simExecTimeData().size() < 3)
        return false;
    for (int t = 0; t < data.numTrackedData(); ++t) {
        if (t != data.timeTrackId() && data.simTrackedData(t).times.size() >= 3)
            return true;
    }
    return false;
}

// Starts a run of the window's model once the local simulator is known;
// the run's results page, or null after a failure.
OvcResultsWidget* startRun(MainDlg* w)
{
    auto* local = w->findChild<QLabel*>("localLbl");
    if (!waitFor([&] { return local->text() == "Local Orva: <b> Ok </b>"; }, 20000)) {
        ADD_FAILURE() << local->text().toStdString();
        return nullptr;
    }
    auto* tabs = w->findChild<QTabWidget*>("tabWidget");
    w->findChild<QAction*>("execRunAct")->trigger();
    if (!waitFor([&] { return tabs->count() == 2; }, 20000)) {
        ADD_FAILURE() << "no results page";
        return nullptr;
    }
    auto* results = qobject_cast<OvcResultsWidget*>(tabs->widget(1));
    EXPECT_NE(results, nullptr);
    return results;
}

// Stops the run: its first final status and the box say Canceled.
void stopAndExpectCanceled(MainDlg* w, OvcResultsWidget* results,
                           const QList<OvcActionManager::ExecutionStatus>& statuses, const BoxClicker& boxes)
{
    auto* stop = w->findChild<QAction*>("execStopAct");
    auto* log = results->findChild<QTextEdit*>("logTed");
    ASSERT_TRUE(waitFor([&] { return stop->isEnabled(); }, 20000))
        << "active " << results->active() << ", statuses " << statuses.size() << ", last "
        << (statuses.isEmpty() ? -1 : int(statuses.last())) << "\n"
        << log->toPlainText().right(1500).toStdString();
    const int before = statuses.size();
    stop->trigger();
    ASSERT_TRUE(waitFor([&] { return !results->active(); }, 20000));
    QList<OvcActionManager::ExecutionStatus> after = statuses.mid(before);
    after.removeAll(OvcActionManager::ExecRunning);
    after.removeAll(OvcActionManager::ExecLoading);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.first(), OvcActionManager::ExecCanceled) << log->toPlainText().right(1500).toStdString();
    EXPECT_TRUE(waitFor([&] { return boxes.texts.contains("Orva execution was canceled by the user!"); }, 5000))
        << boxes.texts.join('|').toStdString();
}

void scenario(MainDlg* w, QList<OvcActionManager::ExecutionStatus>& statuses)
{
    BoxClicker boxes;  // its timer ends with the application
    auto* tabs = w->findChild<QTabWidget*>("tabWidget");
    auto action = [w](const char* name) { return w->findChild<QAction*>(name); };
    OvcResultsWidget* results = startRun(w);
    ASSERT_NE(results, nullptr);
    auto* log = results->findChild<QTextEdit*>("logTed");
    ASSERT_TRUE(waitFor([&] { return log->toPlainText().contains("Looping cube started"); }, 20000))
        << log->toPlainText().toStdString();
    ASSERT_TRUE(waitFor([&] { return results->resultData() && tracksHaveThreePoints(*results->resultData()); }, 20000));
    waitFor([] { return false; }, 300);
    QDir().mkpath(ORVA_SCREENSHOT_DIR);
    const QPixmap shot = w->grab();
    EXPECT_EQ(shot.size(), w->size());
    EXPECT_TRUE(shot.save(ORVA_SCREENSHOT_DIR "/monitor_running_simulation.png"));
    // No text of the main chart is cut to "...", its tick labels least of all.
    auto* mainChart = results->findChild<QtCharts::QChartView*>("ulChart");
    ASSERT_NE(mainChart, nullptr);
    int texts = 0;
    EXPECT_EQ(cutTexts(*mainChart->scene(), &texts), QStringList());
    EXPECT_GE(texts, 8) << "the title, the legend, two axis titles and tick labels";

    stopAndExpectCanceled(w, results, statuses, boxes);
    if (::testing::Test::HasFatalFailure())
        return;
    // The tab stays as the record of the run.
    EXPECT_TRUE(log->toPlainText().contains("Looping cube started"));
    EXPECT_TRUE(tracksHaveThreePoints(*results->resultData()));

    // A second run, ended by Terminate.
    ASSERT_TRUE(waitFor([&] { return action("execRunAct")->isEnabled(); }, 10000));
    const int second = statuses.size();
    action("execRunAct")->trigger();
    ASSERT_TRUE(waitFor([&] { return tabs->count() == 3; }, 20000));
    auto* run2 = qobject_cast<OvcResultsWidget*>(tabs->widget(2));
    ASSERT_TRUE(waitFor([&] { return run2->resultData() && tracksHaveThreePoints(*run2->resultData()); }, 20000));
    ASSERT_TRUE(waitFor([&] { return action("execTerminateAct")->isEnabled(); }, 10000));
    action("execTerminateAct")->trigger();
    ASSERT_TRUE(waitFor([&] { return !run2->active(); }, 20000));
    const QList<OvcActionManager::ExecutionStatus> ended = statuses.mid(second);
    EXPECT_FALSE(ended.contains(OvcActionManager::ExecFinished));
    EXPECT_TRUE(ended.contains(OvcActionManager::ExecAborted));
    ASSERT_TRUE(waitFor([&] { return boxes.texts.contains("Orva execution aborted!"); }, 5000))
        << boxes.texts.join('|').toStdString();
    EXPECT_FALSE(boxes.texts.contains("Orva execution finished!"));

    // Nothing is monitored any more: the project closes.
    action("projectCloseAct")->trigger();
    EXPECT_EQ(tabs->count(), 0);
}

// The port of automatic monitoring for one run: ORVA_TEST_MONITOR_PORT when
// set, once a simulator an earlier run started there has let it go; else a
// port free now. Never the application's default, 6174, which a run beside
// the tests or another checkout's suite may hold. 0 when none is free.
quint16 monitoringPort()
{
    bool given = false;
    const int chosen = qEnvironmentVariableIntValue("ORVA_TEST_MONITOR_PORT", &given);
    if (given && chosen > 0 && chosen < 65536) {
        const bool free = waitFor(
            [chosen] {
                QTcpServer probe;
                return probe.listen(QHostAddress::LocalHost, quint16(chosen));
            },
            30000);
        return free ? quint16(chosen) : 0;
    }
    return freeLocalPortForLater();
}

// Sets the port through the run-options dialog, as a user would.
void useMonitoringPort(MainDlg* w, quint16 port)
{
    ModalAnswerer answers({[port](QWidget* d) {
        d->findChild<QLineEdit*>("localPortLed")->setText(QString::number(port));
        d->findChild<QPushButton*>("okBtn")->click();
    }});
    auto* options = w->findChild<QAction*>("execRunOptionsAct");
    ASSERT_TRUE(waitFor([&] { return options->isEnabled(); }, 20000));
    options->trigger();
    ASSERT_EQ(answers.answered(), 1);
}

// One run of the model, stopped once its log shows marker.
void stopOnceLogged(MainDlg* w, QList<OvcActionManager::ExecutionStatus>& statuses, const QString& marker,
                    const BoxClicker& boxes)
{
    OvcResultsWidget* results = startRun(w);
    ASSERT_NE(results, nullptr);
    auto* log = results->findChild<QTextEdit*>("logTed");
    ASSERT_TRUE(waitFor([&] { return log->toPlainText().contains(marker); }, 20000)) << log->toPlainText().toStdString();
    stopAndExpectCanceled(w, results, statuses, boxes);
}

}  // namespace

TEST(MonitorEndToEnd, RunStopRunAgainTerminate)
{
    const quint16 port = monitoringPort();
    ASSERT_NE(port, 0) << "no free monitoring port";
    QTemporaryDir work;
    const QString model = work.filePath("loopingCube.lua");
    ASSERT_TRUE(QFile::copy(ORVA_TEST_DATA_DIR "/models/loopingCube.lua", model));
    QByteArray program = QByteArray(ORVA_BIN_DIR) + "/orvaMonitor_e2e_tests";
    QByteArray file = model.toUtf8();
    char* argv[] = {program.data(), file.data(), nullptr};
    QList<OvcActionManager::ExecutionStatus> statuses;
    bool done = false;
    MonitorHooks hooks;
    hooks.onShown = [&](MainDlg* w) {
        QObject::connect(w->actionManager(), &OvcActionManager::executionStatusChanged,
                         [&](OvcActionManager::ExecutionStatus s, QSharedPointer<OvcResultsData>&) { statuses << s; });
        QTimer::singleShot(0, w, [&, w] {
            useMonitoringPort(w, port);
            if (!::testing::Test::HasFatalFailure())
                scenario(w, statuses);
            done = true;
            w->close();
        });
    };
    const int code = runMonitor(2, argv, hooks);
    EXPECT_TRUE(done);
    EXPECT_EQ(code, 0);
}

// A Stop ends the run as Canceled whatever it is doing when the request
// arrives: reading the model, stepping, writing results, writing a dump.
TEST(MonitorEndToEnd, StopEndsCanceledInEveryPhase)
{
    // Each run is busy until stopped, or two minutes at most: a run left
    // behind by a failed test ends by itself.
    const char* const busy =
        "local started\nfunction busy()\n  started = started or os.time()\n  return os.time() - started < 120\nend\n";
    const char* const cube =
        "Simulation{ name = 'phases', description = 'Busy in one phase until stopped' }\n"
        "StateVar{ id = 'T', description = 'Temperature', unit = 'degC' }\n"
        "Mesh{ id = 'cube', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'T' },\n"
        "  nodeData = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } },\n"
        "  cellData = { { cellType = 'hex8', cellGroup = 'all', cellList = { { 1, 2, 3, 4, 5, 6, 7, 8 } } } } }\n";
    struct Phase {
        const char* name;
        const char* loading;  // model code before the sections
        const char* script;   // the body of ProcessScript
    };
    const Phase phases[] = {
        // Only in the simulator: the monitor reads the model too.
        {"loading",
         "if OrvaSectionParsed then\n  logMsg('info', 'Phase started')\n"
         "  while busy() do checkForCancelation() end\nend\n",
         ""},
        {"stepping", "", "logMsg('info', 'Phase started')\nwhile busy() do checkForCancelation() end"},
        {"saving results", "",
         "local results = FileIO('xdmf')\nresults:setNodeData({ 'T' })\n"
         "results:open('$OUTPUT/phases.xdmf', modelData:mesh('cube'))\n"
         "logMsg('info', 'Phase started')\nlocal n = 0\nwhile busy() do n = n + 1 results:step(n) end"},
        {"writing a dump", "",
         "local StateDumps = dofile(translatePath('$SCRIPTS/stateDumps.lua'))\nlocal mesh = modelData:mesh('cube')\n"
         "local dumps = StateDumps.new{ items = function(dump) dump:addGroupItem(mesh) end }\n"
         "logMsg('info', 'Phase started')\nwhile busy() do dumps:save(1) end"},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        const quint16 port = monitoringPort();
        ASSERT_NE(port, 0) << "no free monitoring port";
        QTemporaryDir work;
        const QString model = work.filePath("phases.lua");
        QFile file(model);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(busy) + phase.loading + cube + "function ProcessScript()\n" + phase.script + "\nend\n");
        file.close();
        QByteArray program = QByteArray(ORVA_BIN_DIR) + "/orvaMonitor_e2e_tests";
        QByteArray path = model.toUtf8();
        char* argv[] = {program.data(), path.data(), nullptr};
        QList<OvcActionManager::ExecutionStatus> statuses;
        bool done = false;
        // From the start: a second monitor in one process warns of its settings' keys.
        std::unique_ptr<BoxClicker> boxes;
        MonitorHooks hooks;
        hooks.onApplication = [&] { boxes = std::make_unique<BoxClicker>(); };
        hooks.onShown = [&](MainDlg* w) {
            QObject::connect(w->actionManager(), &OvcActionManager::executionStatusChanged,
                             [&](OvcActionManager::ExecutionStatus s, QSharedPointer<OvcResultsData>&) { statuses << s; });
            QTimer::singleShot(0, w, [&, w] {
                useMonitoringPort(w, port);
                if (!::testing::Test::HasFatalFailure())
                    stopOnceLogged(w, statuses, "Phase started", *boxes);
                done = true;
                w->close();
            });
        };
        EXPECT_EQ(runMonitor(2, argv, hooks), 0);
        EXPECT_TRUE(done);
    }
}

TEST(MonitorEndToEnd, HelpEndsWithMinusOneAfterTheUsageBox)
{
    QByteArray program = QByteArray(ORVA_BIN_DIR) + "/orvaMonitor_e2e_tests";
    QByteArray help = "-h";
    char* argv[] = {program.data(), help.data(), nullptr};
    bool shown = false;
    std::unique_ptr<BoxClicker> clicker;
    MonitorHooks hooks;
    hooks.onApplication = [&] { clicker = std::make_unique<BoxClicker>(); };
    hooks.onShown = [&](MainDlg*) { shown = true; };
    EXPECT_EQ(runMonitor(2, argv, hooks), -1);
    EXPECT_FALSE(shown);
    ASSERT_NE(clicker, nullptr);
    ASSERT_EQ(clicker->texts.size(), 1);
    EXPECT_TRUE(clicker->texts[0].contains("Usage: orvaMonitor"));
}

TEST(MonitorEndToEnd, ExceptionWhileTheWindowIsBuiltShowsItsBox)
{
    QByteArray program = QByteArray(ORVA_BIN_DIR) + "/orvaMonitor_e2e_tests";
    QByteArray flag = "-noAutoLoad";
    char* argv[] = {program.data(), flag.data(), nullptr};
    std::unique_ptr<BoxClicker> clicker;
    MonitorHooks hooks;
    hooks.onApplication = [&] { clicker = std::make_unique<BoxClicker>(); };
    hooks.beforeWindow = [] { throw std::runtime_error("window broke"); };
    EXPECT_EQ(runMonitor(2, argv, hooks), -1);
    ASSERT_NE(clicker, nullptr);
    EXPECT_TRUE(clicker->texts.contains("Exception captured on main: window broke\n")) << clicker->texts.join('|').toStdString();
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
