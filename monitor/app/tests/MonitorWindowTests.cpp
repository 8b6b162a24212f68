// The main window with its tabs, docks, documents and execution status.

#include "About.h"
#include "MainDlg.h"
#include "MainTabManager.h"
#include "MonitorTestSupport.h"
#include "OvCommClientTrackedRuleDataInfo.h"
#include "OvcResultsData.h"
#include "Project.h"
#include "ProjectDocManager.h"
#include "ProjectFilesDock.h"
#include "ProjectManager.h"
#include "ResultConfigDock.h"
#include "UserConfig.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include "OrvaTestPaths.h"

namespace {

void saveScreenshot(QWidget* widget, const char* name)
{
    QDir().mkpath(ORVA_SCREENSHOT_DIR);
    const QPixmap pixmap = widget->grab();
    EXPECT_EQ(pixmap.size(), widget->size()) << name;
    const QImage image = pixmap.toImage();
    EXPECT_NE(image.pixel(image.width() / 2, image.height() / 2), image.pixel(0, 0)) << name << " looks blank";
    EXPECT_TRUE(pixmap.save(QString(ORVA_SCREENSHOT_DIR "/") + name)) << name;
}

class MainWindowTest : public ::testing::Test
{
protected:
    // A window with the fixture model open and, when parse is set, its model loaded.
    void open(bool parse)
    {
        MainArgs args;
        args.inputModelFile = fixture("records.lua");
        _window = std::make_unique<MainDlg>(&_projects, args);
        _window->show();
        ASSERT_NE(_projects.project(), nullptr);
        if (parse) {
            Project* project = _projects.project();
            QString error;
            ASSERT_TRUE(project->parseModel("", project->macros(), error)) << error.toStdString();
            emit project->modelLoaded();
        }
    }
    QTabWidget* tabs() { return child<QTabWidget>(_window.get(), "tabWidget"); }
    QStringList tabTexts()
    {
        QStringList texts;
        for (int i = 0; i < tabs()->count(); ++i)
            texts << tabs()->tabText(i);
        return texts;
    }
    QSharedPointer<OvcResultsData> addResult()
    {
        QSharedPointer<OvcResultsData> data(new OvcResultsData);
        _window->tabManager()->addResultTab(_window->actionManager(), OvcActionManager::ExecFinished, data);
        return data;
    }
    ~MainWindowTest() override
    {
        _window.reset();
        QSettings().clear();
    }

    ProjectManager _projects;
    std::unique_ptr<MainDlg> _window;
};

}  // namespace

TEST_F(MainWindowTest, AboutPageWithoutAProject)
{
    MainArgs args;
    args.noAutoLoad = true;
    _window = std::make_unique<MainDlg>(&_projects, args);
    _window->show();
    EXPECT_EQ(child<QStackedWidget>(_window.get(), "pageStack")->currentIndex(), 0);
    EXPECT_FALSE(child<QAction>(_window.get(), "modelRefreshAct")->isEnabled());
    EXPECT_FALSE(child<QAction>(_window.get(), "toolsOptionsAct")->isEnabled());
    EXPECT_EQ(&About::aboutImage(), &About::aboutImage());
    EXPECT_EQ(About::aboutImage().size(), QSize(272, 328));
    const QStringList view = [&] {
        QStringList texts;
        for (QAction* a : child<QMenu>(_window.get(), "viewMenu")->actions())
            texts << (a->isSeparator() ? "-" : a->text());
        return texts;
    }();
    EXPECT_EQ(view, QStringList({"Project files", "Project model", "Result config", "-", "Toolbars"}));
    saveScreenshot(_window.get(), "monitor_about_page.png");
}

TEST_F(MainWindowTest, OpenedProjectShowsItsTreeFilesAndTabs)
{
    open(true);
    EXPECT_EQ(child<QStackedWidget>(_window.get(), "pageStack")->currentIndex(), 1);
    EXPECT_TRUE(child<QAction>(_window.get(), "modelRefreshAct")->isEnabled());
    EXPECT_EQ(tabTexts(), QStringList{"records.lua"});

    auto* files = child<QListWidget>(_window.get(), "filesList");
    ASSERT_EQ(files->count(), 2);
    EXPECT_EQ(files->item(0)->text(), "records");
    EXPECT_EQ(files->item(0)->foreground().color(), QColor(Qt::blue));
    // A file activated twice gives one tab.
    emit files->itemActivated(files->item(1));
    emit files->itemActivated(files->item(1));
    EXPECT_EQ(tabTexts(), QStringList({"records.lua", "mesh.lua"}));

    auto* tree = child<QTreeWidget>(_window.get(), "modelTree");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* sim = tree->topLevelItem(0);
    EXPECT_EQ(sim->text(0), "Simulation");
    EXPECT_TRUE(sim->isExpanded());
    ASSERT_EQ(sim->childCount(), 10);
    QTreeWidgetItem* mesh = sim->child(3)->child(0);
    EXPECT_EQ(mesh->text(0), "block");
    // The mesh's state variables: a defined one carries its record, "missing" carries nothing.
    QTreeWidgetItem* meshVars = mesh->child(0);
    EXPECT_EQ(meshVars->text(0), "State variables");
    auto* details = child<QTextEdit>(_window.get(), "detailsTed");
    auto* gotoBtn = child<QToolButton>(_window.get(), "gotoBtn");
    tree->setCurrentItem(meshVars->child(0));
    EXPECT_TRUE(details->toPlainText().startsWith("Id: T"));
    EXPECT_TRUE(gotoBtn->isEnabled());
    tree->setCurrentItem(meshVars->child(1));
    EXPECT_EQ(details->toPlainText(), "");
    EXPECT_FALSE(gotoBtn->isEnabled());
    tree->setCurrentItem(sim->child(0));
    EXPECT_EQ(details->toPlainText(), "");

    // Go to the mesh: its file opens at the definition.
    tree->setCurrentItem(mesh);
    gotoBtn->click();
    EXPECT_EQ(tabs()->tabText(tabs()->currentIndex()), "mesh.lua");
    tabs()->setCurrentIndex(0);

    // The script-library filter hides matching paths.
    Project* project = _projects.project();
    EXPECT_EQ(project->loadedFiles().size(), 2);
    child<QToolButton>(_window.get(), "filterBtn")->click();
    EXPECT_EQ(files->count(), 2);
    _window->resize(1000, 760);
    _window->findChild<QDockWidget*>("ProjectModelDock")->raise();
    tree->expandAll();
    tree->setCurrentItem(mesh);
    saveScreenshot(_window.get(), "monitor_main_window.png");

    // Reloading drops the model first: tree and files follow.
    emit project->modelCleared();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(files->count(), 0);
}

TEST_F(MainWindowTest, ResultTabNamesAndRenames)
{
    open(false);
    auto first = addResult();
    addResult();
    EXPECT_EQ(tabTexts(), QStringList({"records.lua", "Result 1", "Result 2"}));
    QSignalSpy renamed(_window->tabManager(), &MainTabManager::remoteResultTabRenamed);
    EXPECT_TRUE(_window->tabManager()->renameResultTab(tabs()->widget(1), "Result 1", "Result 3"));
    EXPECT_EQ(first->name(), "Result 3");
    ASSERT_EQ(renamed.count(), 1);

    // Renaming onto a name another tab holds is refused, the old text comes back.
    ModalAnswerer answers{ModalAnswerer::press(QMessageBox::Ok)};
    tabs()->setTabText(2, "Result 3");
    EXPECT_FALSE(_window->tabManager()->renameResultTab(tabs()->widget(2), "Result 2", "Result 3"));
    EXPECT_EQ(tabs()->tabText(2), "Result 2");
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(answers.texts()[0], "A results tab named 'Result 3' already exists.");
    EXPECT_EQ(renamed.count(), 1);

    // Closing Result 2 frees its name; the count goes on.
    tabs()->tabCloseRequested(2);
    addResult();
    addResult();
    EXPECT_EQ(tabTexts(), QStringList({"records.lua", "Result 3", "Result 4", "Result 5"}));
    // Result 3 still selects its own tab.
    _window->tabManager()->selectResultTab("Result 3");
    EXPECT_EQ(tabs()->currentIndex(), 1);
}

TEST_F(MainWindowTest, StatusReportsOpenOneTabAndOneBox)
{
    open(false);
    // No simulator beside the test program: the probe fails with its box.
    // A box parented to the shown window: found among the visible top-level widgets.
    QStringList probeTexts;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->button(QMessageBox::Ok)) {
                probeTexts << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    probe.start(20);
    auto* info = child<QAction>(_window.get(), "helpOrvaInfoAct");
    EXPECT_TRUE(info->isEnabled());
    _window->startLocalOrvaInit();
    auto* local = child<QLabel>(_window.get(), "localLbl");
    // The action manager's error box, then the window's warning.
    ASSERT_TRUE(waitFor([&] { return probeTexts.size() == 2; }));
    probe.stop();
    EXPECT_TRUE(probeTexts[1].startsWith("The local Orva executable was not found or could not be executed."));
    EXPECT_EQ(local->text(), "Local Orva: <b> Unavailable </b>");
    EXPECT_FALSE(info->isEnabled());

    OvcActionManager* manager = _window->actionManager();
    QSharedPointer<OvcResultsData> data(new OvcResultsData);
    // A first report that is already final opens nothing.
    emit manager->executionStatusChanged(OvcActionManager::ExecFinished, data);
    EXPECT_EQ(tabs()->count(), 1);

    emit manager->executionStatusChanged(OvcActionManager::ExecLoading, data);
    emit manager->executionStatusChanged(OvcActionManager::ExecRunning, data);
    EXPECT_EQ(tabTexts(), QStringList({"records.lua", "Result 1"}));
    auto* status = child<QLabel>(_window.get(), "statusLbl");
    auto* version = child<QLabel>(_window.get(), "versionLbl");
    EXPECT_EQ(status->text(), "Status: <b> Running simulation </b>");
    EXPECT_TRUE(version->text().startsWith("Local Orva version: "));
    EXPECT_EQ(version->textFormat(), Qt::PlainText);

    // While following, the project cannot close.
    ModalAnswerer refusal{ModalAnswerer::press(QMessageBox::Ok)};
    EXPECT_FALSE(_window->canCloseProject());
    EXPECT_EQ(refusal.texts(), QStringList{"The project can not be closed while a simulation is being monitored"});

    ModalAnswerer end{ModalAnswerer::press(QMessageBox::Ok), ModalAnswerer::press(QMessageBox::Ok)};
    emit manager->executionStatusChanged(OvcActionManager::ExecFinished, data);
    // The box waits for the event loop; the labels change first.
    EXPECT_EQ(status->text(), "Status: <b> Idle / Disconnected </b>");
    EXPECT_EQ(version->text(), "Orva version: ");
    emit manager->executionStatusChanged(OvcActionManager::ExecFinished, data);
    waitFor([] { return false; }, 300);
    EXPECT_EQ(end.texts(), QStringList{"Orva execution finished!"});
    EXPECT_TRUE(_window->canCloseProject());
}

TEST_F(MainWindowTest, LocalInfoBeforeTheProbeShowsAnEmptyDialog)
{
    open(false);
    QDialog* dlg = About::createLocalOrvaInfoDialog({});
    EXPECT_EQ(dlg->findChild<QTextEdit*>("versionTed")->toPlainText(), "");
    delete dlg;
    const QStringList lines{"orva - Version: 1.0 (x).  Revision: 4121 (y).",
                            "orvaCoreLib - Version: 1.0 (x).  Revision: 12-4121 (y).",
                            "orvaMesh - Version: 1.0 (x).  Revision: 12-4000 (y).", ""};
    dlg = About::createLocalOrvaInfoDialog(lines);
    QTextDocument* doc = dlg->findChild<QTextEdit*>("versionTed")->document();
    auto weightAt = [&](int block) {
        QTextCursor c(doc->findBlockByNumber(block));
        c.movePosition(QTextCursor::NextCharacter);
        return c.charFormat();
    };
    EXPECT_EQ(weightAt(0).fontWeight(), 75);
    EXPECT_NE(weightAt(1).fontWeight(), 75);
    EXPECT_EQ(weightAt(2).fontWeight(), 75);
    EXPECT_EQ(weightAt(2).foreground().color(), QColor(0, 0, 255));
    delete dlg;
}

TEST(ProjectDocuments, HistorySurvivesWithoutConfigurationKeys)
{
    QTemporaryDir dir;
    const QString a = writeFile(dir.path(), "a.lua", "");
    const QString b = writeFile(dir.path(), "b.lua", "");
    ProjectManager projects;
    QMainWindow window;
    for (int run = 0; run < 2; ++run) {
        QMenu recent;
        ProjectDocManager docs(&projects, &window, {nullptr, nullptr, nullptr, nullptr, nullptr}, &recent, nullptr);
        EXPECT_EQ(docs.maxHistoryItems(), 5);
        if (run == 0) {
            EXPECT_TRUE(docs.setDocument(a));
            EXPECT_TRUE(docs.setDocument(b));
            EXPECT_EQ(projects.project()->fileName(), b);
        }
        docs.init(QString());
        int entries = 0;
        for (QAction* action : recent.actions())
            entries += action->isSeparator() ? 0 : 1;
        EXPECT_GE(entries, 2) << "run " << run;
    }
    QSettings().clear();
}

TEST(ProjectDocuments, ConfiguredLengthAndNewNames)
{
    QTemporaryDir dir;
    QString message;
    ASSERT_TRUE(UserConfig::instance().load(
        writeFile(dir.path(), "c.lua", "configValues = { ['projectHistory/max_items'] = 3 }"), false, message));
    struct Exposed : ProjectDocManager {
        using ProjectDocManager::ProjectDocManager;
        using ProjectDocManager::newDocumentName;
    };
    ProjectManager projects;
    QMainWindow window;
    QMenu recent;
    Exposed docs(&projects, &window, {}, &recent, nullptr);
    EXPECT_EQ(docs.maxHistoryItems(), 3);
    EXPECT_EQ(docs.newDocumentName(), "Project1.lua");
    EXPECT_EQ(docs.newDocumentName(), "Project2.lua");
    QSettings().clear();
}

TEST(ResultConfig, ResultsFollowTheTabsAndGraphicsDrag)
{
    ResultConfigDock dock;
    auto* combo = child<QComboBox>(&dock, "resultCmb");
    auto* tree = child<QTreeWidget>(&dock, "resultTree");
    QSignalSpy changed(&dock, &ResultConfigDock::currentResultChanged);
    QSharedPointer<OvcResultsData> one(new OvcResultsData), two(new OvcResultsData);
    one->setResultName("Result 1");
    two->setResultName("Result 2");
    dock.addResult(one);
    dock.addResult(two);
    EXPECT_EQ(combo->count(), 2);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Remote result: Result 1");
    EXPECT_EQ(changed.count(), 0);
    combo->setCurrentIndex(1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), "Result 2");
    two->setResultName("Renamed");
    dock.resultRenamed("Result 2", "Renamed");
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Remote result: Renamed");

    // Graphics drag with their row as payload; other items start no drag.
    QTreeWidgetItem* graphics = tree->topLevelItem(0)->child(1);
    ASSERT_EQ(graphics->childCount(), 3);
    // The protected hook, reached through a member pointer (the tree is no Tree).
    struct Tree : ResultConfigTree {
        static QMimeData* mime(const ResultConfigTree* t, const QList<QTreeWidgetItem*>& items)
        {
            return (t->*&Tree::mimeData)(items);
        }
    };
    const auto* t = static_cast<const ResultConfigTree*>(tree);
    std::unique_ptr<QMimeData> mime(Tree::mime(t, {graphics->child(2)}));
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->data("application/x-GraphIndex"), "2");
    EXPECT_EQ(Tree::mime(t, {graphics->child(1)->child(0)}), nullptr);
    EXPECT_EQ(Tree::mime(t, {graphics}), nullptr);
    EXPECT_EQ(graphics->child(0)->childCount(), 2);  // no series under a special graphic without track

    dock.removeResult("Renamed");
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Remote result: Result 1");
    dock.clearResults();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(changed.count(), 1);
}

TEST(ResultConfig, DataDetailsEscapeServerTexts)
{
    OvCommClientTrackedRuleDataInfo info;
    info.id = 7;
    info.name = "<img src=\"file:///etc/passwd\">";
    info.unit = "%2";
    info.description = "d";
    info.type = 2;
    info.nlin = 3;
    info.ncol = 1;
    info.format = "8.3f";
    EXPECT_EQ(ResultConfigDock::dataInfoDetails(info),
              "<b>Id: </b>7<br><b>Name: </b>&lt;img src=&quot;file:///etc/passwd&quot;&gt;<br><b>Unit: </b>%2<br>"
              "<b>Description: </b>d<br><b>Type: </b>Cell data<br><b>Value dimension: </b>vector (3)<br>"
              "<b>Format: </b>%8.3f<br>");
    info.nlin = 1;
    info.ncol = 3;
    info.type = 9;
    EXPECT_TRUE(ResultConfigDock::dataInfoDetails(info).contains("<b>Type: </b><br><b>Value dimension: </b>matrix (1 x 3)"));
}

TEST(ProjectFiles, ScriptLibraryFilterAndActivation)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("scriptsLib");
    const QString util = writeFile(dir.path() + "/scriptsLib", "util.lua", "");
    const QString part = writeFile(dir.path(), "model.part1.lua", "");
    const QString model = writeFile(dir.path(), "m.lua",
                                    "dofile('$SIMULATIONDIR/scriptsLib/util.lua')\n"
                                    "dofile('$SIMULATIONDIR/model.part1.lua')\ndofile('$SIMULATIONDIR/model.part1.lua')");
    Project project(model);
    QString error;
    ASSERT_TRUE(project.parseModel("", project.macros(), error)) << error.toStdString();
    ProjectFilesDock dock;
    dock.setProject(&project);
    auto* list = child<QListWidget>(&dock, "filesList");
    auto texts = [&] {
        QStringList t;
        for (int i = 0; i < list->count(); ++i)
            t << list->item(i)->text();
        return t;
    };
    EXPECT_EQ(texts(), QStringList({"m", "util", "model", "model"}));
    child<QToolButton>(&dock, "filterBtn")->click();
    EXPECT_EQ(texts(), QStringList({"m", "model", "model"}));
    child<QToolButton>(&dock, "filterBtn")->click();
    EXPECT_EQ(texts().size(), 4);

    QSignalSpy activated(&dock, &ProjectFilesDock::fileActivated);
    emit list->itemActivated(list->item(2));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated[0][0].toString(), part);

    // Without a project the list is empty and the old project's signals no longer reach it.
    dock.setProject(nullptr);
    emit project.modelLoaded();
    EXPECT_EQ(list->count(), 0);
    (void)util;
}
