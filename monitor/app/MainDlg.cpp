/*
 * Builds the main window and ties the project manager, tabs, docks and execution actions together.
 * Opening or closing a project reaches projectOpened and projectAboutToBeClosed, which hand the
 * project, or null, to the tabs and docks. Status changes of a simulation reach
 * orvaExecutionStatusChanged, which opens a results tab, sets _monitoring and rewrites the status
 * bar. While _monitoring is set, canCloseProject refuses. The constructor does the wiring; the
 * search for the local Orva waits until startLocalOrvaInit is called.
 */
#include "MainDlg.h"

#include "About.h"
#include "MainTabManager.h"
#include "Project.h"
#include "ProjectDocManager.h"
#include "ProjectFilesDock.h"
#include "ProjectManager.h"
#include "ProjectModelDock.h"
#include "QtOptionalMessageBox.h"
#include "ResultConfigDock.h"
#include "UserConfig.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// The order of steps matters. buildForm comes first because it creates the actions, menus and
// widgets that the managers below receive. The document manager's init comes last, so a project
// opened during it finds the docks, the tabs and the signal connections in place.
MainDlg::MainDlg(ProjectManager* projectManager, const MainArgs& args, QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), _projectManager(projectManager)
{
    buildForm();
    _actionManager = new OvcActionManager(_execRunAct, _execStopAct, _execTerminateAct, _execRunOptionsAct,
                                          _execMonitorAct, _execServerInfoAct, _execStopMonitorAct);
    // The list goes by position: the null entries keep Open at index 1 and Close at index 4.
    const QList<QAction*> docActions{nullptr, _projectOpenAct, nullptr, nullptr, _projectCloseAct};
    // The submenu takes the place of the placeholder action: it is inserted in front of it, then
    // the placeholder leaves the menu. The result sits between the same two separators.
    // removeAction does not delete the action, which still belongs to the window.
    auto* recentMenu = new QMenu(tr("Recent projects"), this);
    _projectMenu->insertMenu(_projectRecentAct, recentMenu);
    _projectMenu->removeAction(_projectRecentAct);
    _docManager = new ProjectDocManager(_projectManager, this, docActions, recentMenu, this);

    _filesDock = new ProjectFilesDock(this);
    addDockWidget(Qt::LeftDockWidgetArea, _filesDock);
    _modelDock = new ProjectModelDock(this);
    tabifyDockWidget(_filesDock, _modelDock);
    _resultConfigDock = new ResultConfigDock(this);
    tabifyDockWidget(_modelDock, _resultConfigDock);
    // The three docks share one tabbed area on the left; this brings the files dock to the front.
    _filesDock->raise();
    // buildForm leaves the View menu empty, so value(0) gives null here, and insertAction with a
    // null anchor appends. The toggles come out in the order files, model, results. With an entry
    // already in the menu they would keep that order and stand in front of it.
    QAction* firstViewAction = _viewMenu->actions().value(0);
    _viewMenu->insertAction(firstViewAction, _filesDock->toggleViewAction());
    _viewMenu->insertAction(firstViewAction, _modelDock->toggleViewAction());
    _viewMenu->insertAction(firstViewAction, _resultConfigDock->toggleViewAction());

    _tabManager = new MainTabManager(_pageStack, _tabWidget, _aboutLbl, this);

    QMenu* toolbars = new QMenu(tr("Toolbars"), _viewMenu);
    _viewMenu->addSeparator();
    _viewMenu->addMenu(toolbars);
    // Finds the toolbars that exist at this moment, nested ones included. A toolbar created later
    // gets no entry, so this has to stay behind buildForm and the docks.
    for (QToolBar* bar : findChildren<QToolBar*>())
        toolbars->addAction(bar->toggleViewAction());

    _statusLabel = new QLabel(tr("Status: <b> %1 </b>").arg(tr("Idle / Disconnected")), this);
    _statusLabel->setObjectName("statusLbl");
    _statusLabel->setMinimumWidth(180);
    _versionLabel = new QLabel(tr("Orva version: "), this);
    _versionLabel->setObjectName("versionLbl");
    _versionLabel->setMinimumWidth(180);
    // The server's version and revision are shown as plain text.
    _versionLabel->setTextFormat(Qt::PlainText);
    // Shows "Searching" until orvaInitFinished replaces it with the outcome.
    _localLabel = new QLabel(tr("Local Orva: <b>Searching</b>"), this);
    _localLabel->setObjectName("localLbl");
    statusBar()->addPermanentWidget(_statusLabel, 0);
    statusBar()->addPermanentWidget(_versionLabel, 0);
    statusBar()->addPermanentWidget(_localLabel, 0);

    // Exit closes the window instead of quitting directly, so it passes through closeEvent and its
    // canExit question.
    connect(_projectExitAct, &QAction::triggered, this, &QWidget::close);
    connect(_helpAboutAct, &QAction::triggered, this, &MainDlg::helpAbout);
    connect(_helpOrvaInfoAct, &QAction::triggered, this, &MainDlg::helpOrvaInfo);
    connect(_modelRefreshAct, &QAction::triggered, this, &MainDlg::loadModelRequested);
    connect(_projectManager, &ProjectManager::projectOpened, this, &MainDlg::projectOpened);
    connect(_projectManager, &ProjectManager::projectAboutToBeClosed, this, &MainDlg::projectAboutToBeClosed);
    connect(_filesDock, &ProjectFilesDock::fileActivated, _tabManager, &MainTabManager::addFileTab);
    connect(_modelDock, &ProjectModelDock::modelObjectActivated, _tabManager, &MainTabManager::selectFileObject);
    connect(_tabManager, &MainTabManager::remoteResultTabAdded, _resultConfigDock, &ResultConfigDock::addResult);
    connect(_tabManager, &MainTabManager::remoteResultTabRemoved, _resultConfigDock,
            &ResultConfigDock::removeResult);
    connect(_tabManager, &MainTabManager::remoteResultTabRenamed, _resultConfigDock,
            &ResultConfigDock::resultRenamed);
    // Tabs and results dock select each other, in both directions. The circle ends in
    // selectResultTab, which does nothing when the wanted tab is already the current one.
    connect(_tabManager, &MainTabManager::remoteResultTabSelected, _resultConfigDock,
            &ResultConfigDock::setCurrentResult);
    connect(_resultConfigDock, &ResultConfigDock::currentResultChanged, _tabManager,
            &MainTabManager::selectResultTab);
    // Has to precede init below: a project opened there enables the action again through
    // projectOpened, and a later disable would undo that.
    _modelRefreshAct->setEnabled(false);

    // Automatic loading is switched off just for this init, then set from the stored user setting.
    // A model file on the command line outranks noAutoLoad: with both given, the else branch runs
    // and init receives the file.
    if (args.noAutoLoad && args.inputModelFile.isEmpty()) {
        _docManager->setAutoLoadLastFile(false);
        _docManager->init(QString());
        _docManager->setAutoLoadLastFile(UserConfig::instance().value("projectHistory/auto_load").toBool());
    } else {
        _docManager->init(args.inputModelFile);
    }
}

// Both managers are deleted before the base class destroys the child actions and widgets they were
// given. The document manager goes first: if its end closes a project, projectAboutToBeClosed
// still needs a live _actionManager.
MainDlg::~MainDlg()
{
    delete _docManager;
    delete _actionManager;
}

// Creates an action owned by the window. An empty tip keeps Qt's own tooltip, which is derived
// from the text, and a null icon leaves the action without one.
QAction* MainDlg::newAction(const char* name, const QString& text, const QString& tip, const char* icon)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (!tip.isEmpty())
        action->setToolTip(tip);
    if (icon)
        action->setIcon(QIcon(icon));
    return action;
}

// Creates the fixed widgets, menus, toolbars and actions, and fills the members that have no
// initialiser in the class. It connects no signals; the constructor does that once the managers
// exist.
void MainDlg::buildForm()
{
    if (objectName().isEmpty())
        setObjectName("MainDlg");
    resize(820, 721);
    setDockNestingEnabled(true);
    setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks | VerticalTabs);
    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setObjectName("verticalLayout_2");
    centralLayout->setSpacing(0);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    _pageStack = new QStackedWidget(central);
    _pageStack->setObjectName("pageStack");
    auto* aboutPage = new QWidget;
    aboutPage->setObjectName("aboutPage");
    auto* aboutLayout = new QVBoxLayout(aboutPage);
    aboutLayout->setObjectName("verticalLayout");
    aboutLayout->setSpacing(0);
    aboutLayout->setContentsMargins(0, 0, 0, 0);
    _aboutLbl = new QLabel(aboutPage);
    _aboutLbl->setObjectName("aboutLbl");
    _aboutLbl->setStyleSheet("background-color: rgb(255, 255, 255);\nborder-width: 2px; \nborder-style: solid; "
                             "\nborder-color: black;\n");
    _aboutLbl->setScaledContents(false);
    _aboutLbl->setAlignment(Qt::AlignCenter);
    aboutLayout->addWidget(_aboutLbl);
    // Added first, so this is page 0. MainTabManager switches pages by number and shows this one
    // when there is no project; swapping the two addWidget calls would swap what the user sees.
    _pageStack->addWidget(aboutPage);
    auto* mainPage = new QWidget;
    mainPage->setObjectName("mainPage");
    auto* mainLayout = new QVBoxLayout(mainPage);
    mainLayout->setObjectName("verticalLayout_3");
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    _tabWidget = new QTabWidget(mainPage);
    _tabWidget->setObjectName("tabWidget");
    _tabWidget->setDocumentMode(false);
    _tabWidget->setTabsClosable(true);
    _tabWidget->setMovable(true);
    mainLayout->addWidget(_tabWidget);
    // Page 1, the one with the file and results tabs.
    _pageStack->addWidget(mainPage);
    centralLayout->addWidget(_pageStack);
    setCentralWidget(central);

    QMenuBar* bar = menuBar();
    bar->setObjectName("menubar");
    auto menu = [bar](const char* name, const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(name);
        return m;
    };
    _projectMenu = menu("projectMenu", tr("Project"));
    _viewMenu = menu("viewMenu", tr("View"));
    _menuModel = menu("menuModel", tr("Model"));
    _menuExecute = menu("menuExecute", tr("Execute"));
    _menuTools = menu("menuTools", tr("Tools"));
    _menuHelp = menu("menuHelp", tr("Help"));
    statusBar()->setObjectName("statusbar");
    auto* projectToolBar = new QToolBar(tr("Project"), this);
    // QMainWindow::saveState and restoreState recognise toolbars by object name, so these names
    // should stay unique and stable.
    projectToolBar->setObjectName("projectToolBar");
    addToolBar(Qt::TopToolBarArea, projectToolBar);
    auto* execToolBar = new QToolBar(tr("Execute"), this);
    execToolBar->setObjectName("execToolBar");
    addToolBar(Qt::TopToolBarArea, execToolBar);

    _projectOpenAct = newAction("projectOpenAct", tr("Open..."), tr("Open an existing Orva project"),
                                ":/projectActions/icons/projectOpen.png");
    _projectCloseAct = newAction("projectCloseAct", tr("Close"), tr("Close the current project"), nullptr);
    // Marks a place in the Project menu; the constructor puts the real submenu there.
    _projectRecentAct = newAction("projectRecentAct", tr("Recent projects"),
                                  tr("Recent projects placeholder for submenu"), nullptr);
    _projectExitAct = newAction("projectExitAct", tr("Exit"), tr("Exit from the application"),
                                ":/projectActions/icons/projectExit.png");
    _helpAboutAct = newAction("helpAboutAct", tr("About..."), tr("Show about dialog"), nullptr);
    _toolsOptionsAct = newAction("toolsOptionsAct", tr("Options..."), tr("User options"), nullptr);
    _toolsOptionsAct->setEnabled(false);
    _execRunAct = newAction("execRunAct", tr("Run"), tr("Execute the simulation"), ":/execActions/icons/execPlay.png");
    _execStopAct = newAction("execStopAct", tr("Stop"), tr("Stop the simulation"), ":/execActions/icons/execStop.png");
    _execRunOptionsAct = newAction("execRunOptionsAct", tr("Run options..."), QString(), nullptr);
    _modelRefreshAct = newAction("modelRefreshAct", tr("Load project data"),
                                 tr("Load or reloads project files and model data"),
                                 ":/model/icons/modelRefresh.png");
    // Stays disabled until projectOpened, since there is nothing to load without a project.
    _modelRefreshAct->setEnabled(false);
    _execMonitorAct = newAction("execMonitorAct", tr("Monitor simulation..."), tr("Monitor a running simulation"),
                                ":/execActions/icons/execMonitorStart.png");
    _execServerInfoAct = newAction("execServerInfoAct", tr("Server info..."), tr("Show connected Orva server info"),
                                   ":/execActions/icons/execMonitorInfo.png");
    _execStopMonitorAct = newAction("execStopMonitorAct", tr("Stop monitoring"),
                                    tr("Stop monitoring current simulation"),
                                    ":/execActions/icons/execMonitorStop.png");
    _execTerminateAct = newAction("execTerminateAct", tr("Terminate"), tr("Terminate the simulation"),
                                  ":/execActions/icons/execTerminate.png");
    _helpOrvaInfoAct = newAction("helpOrvaInfoAct", tr("Local Orva info..."),
                                 tr("Shows version information abaout the local Orva environment"), nullptr);

    _projectMenu->addAction(_projectOpenAct);
    _projectMenu->addAction(_projectCloseAct);
    _projectMenu->addSeparator();
    _projectMenu->addAction(_projectRecentAct);
    _projectMenu->addSeparator();
    _projectMenu->addAction(_projectExitAct);
    _menuModel->addAction(_modelRefreshAct);
    _menuExecute->addActions({_execRunAct, _execStopAct, _execTerminateAct, _execRunOptionsAct});
    _menuExecute->addSeparator();
    _menuExecute->addActions({_execMonitorAct, _execStopMonitorAct, _execServerInfoAct});
    _menuTools->addAction(_toolsOptionsAct);
    _menuHelp->addActions({_helpAboutAct, _helpOrvaInfoAct});
    projectToolBar->addActions({_projectOpenAct, _modelRefreshAct});
    execToolBar->addActions({_execRunAct, _execStopAct, _execTerminateAct});
    execToolBar->addSeparator();
    execToolBar->addActions({_execMonitorAct, _execStopMonitorAct, _execServerInfoAct});
    setWindowTitle(tr("Orva Monitor"));
    // Holds for a moment: the MainTabManager constructor switches to page 0 afterwards.
    _pageStack->setCurrentIndex(1);
    _tabWidget->setCurrentIndex(-1);
}

// Depends on _monitoring alone. A refusal also opens a message box and waits for the user, so this
// is no silent query to call repeatedly.
bool MainDlg::canCloseProject()
{
    if (!_monitoring)
        return true;
    QMessageBox::warning(this, tr("Warning..."), tr("The project can not be closed while a simulation is being monitored"),
                         QMessageBox::Ok);
    return false;
}

// The document manager decides. Ignoring the event keeps the window open.
void MainDlg::closeEvent(QCloseEvent* event)
{
    if (_docManager->canExit())
        event->accept();
    else
        event->ignore();
}

void MainDlg::helpAbout()
{
    About::showAbout();
}

void MainDlg::helpOrvaInfo()
{
    About::showLocalOrvaInfo(_actionManager->localOrvaInfoString());
}

// Needs a non-null project, which it dereferences at the end. The steps are undone in
// projectAboutToBeClosed, so a new part that receives the project here has to be released there
// too.
void MainDlg::projectOpened(Project* prj)
{
    _modelRefreshAct->setEnabled(true);
    _tabManager->setProject(prj);
    _filesDock->setProject(prj);
    _modelDock->setProject(prj);
    _actionManager->setLocalOrvaModelFile(prj->fileName());
    // The search for the local Orva runs asynchronously and may not have ended yet. In that case
    // orvaInitFinished passes these values to the open project again.
    prj->setLocalOrvaInfo(_actionManager->localOrvaPath(), _actionManager->localOrvaDefConfigFile());
}

// Runs while the project still exists, so the tabs and docks can drop their pointers to it in
// time.
void MainDlg::projectAboutToBeClosed(Project*)
{
    _modelRefreshAct->setEnabled(false);
    _tabManager->setProject(nullptr);
    _filesDock->setProject(nullptr);
    _modelDock->setProject(nullptr);
    // MainTabManager::setProject deletes the results tabs without emitting remoteResultTabRemoved,
    // so the dock would keep its entries if it were not cleared here.
    _resultConfigDock->clearResults();
    _actionManager->setLocalOrvaModelFile(QString());
}

// Without a project this just brings the model dock to the front.
void MainDlg::loadModelRequested()
{
    if (Project* prj = _projectManager->project())
        prj->loadModel();
    _modelDock->raise();
}

// To be called once: a second call would connect both slots again, and each signal would then run
// them twice. The connections come before the start so that no result of the search is missed.
void MainDlg::startLocalOrvaInit()
{
    connect(_actionManager, &OvcActionManager::localOrvaInitFinished, this, &MainDlg::orvaInitFinished);
    connect(_actionManager, &OvcActionManager::executionStatusChanged, this, &MainDlg::orvaExecutionStatusChanged);
    _actionManager->asyncLocalOrvaInit(QString());
}

// Takes the outcome from canExecLocalOrva. There may be no project yet; one opened later gets the
// same values in projectOpened.
void MainDlg::orvaInitFinished()
{
    const bool ok = _actionManager->canExecLocalOrva();
    Project* prj = _projectManager->project();
    if (ok) {
        _localLabel->setText(tr("Local Orva: <b> Ok </b>"));
        _localLabel->setToolTip(tr("Path: %1.").arg(QDir::toNativeSeparators(_actionManager->localOrvaPath())));
        if (prj)
            prj->setLocalOrvaInfo(_actionManager->localOrvaPath(), _actionManager->localOrvaDefConfigFile());
    } else {
        _localLabel->setText(tr("Local Orva: <b> Unavailable </b>"));
        _localLabel->setToolTip(tr("The local Orva executable was not found or could not be executed. Please update "
                                   "the executable location on the options menu."));
        if (prj)
            prj->setLocalOrvaInfo(QString(), QString());
    }
    _helpOrvaInfoAct->setEnabled(ok);
    // Comes last, so the label, the action and the project are up to date even if the box waits
    // for the user.
    if (!ok)
        QtOptionalMessageBox::warning(
            this, "MAINDLG_LOCAL_ORVA_UNAVAILABLE", tr("Warning"),
            tr("The local Orva executable was not found or could not be executed.\nPlease update the executable "
               "location on the options menu.\nYou won't be able to execute local simulations until you do so."),
            QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::NoButton);
}

// Reacts to changes between following and not following, not to each status. For Loading, Running,
// Running, Finished, the first call adds one results tab and sets _monitoring, the next two just
// refresh the labels, and the last clears _monitoring and announces the end. An end status that
// arrives while nothing is followed changes only the labels.
void MainDlg::orvaExecutionStatusChanged(OvcActionManager::ExecutionStatus status,
                                         QSharedPointer<OvcResultsData>& resultData)
{
    const bool following = status == OvcActionManager::ExecLoading || status == OvcActionManager::ExecRunning;
    if (following) {
        if (!_monitoring) {
            _tabManager->addResultTab(_actionManager, status, resultData);
            _monitoring = true;
        }
    } else if (_monitoring) {
        // Cleared before the message is prepared, so the project can be closed again by the time
        // the user reads it.
        _monitoring = false;
        QString id;
        QString text;
        switch (status) {
        case OvcActionManager::ExecFinished:
            id = "MAINDLG_EXEC_FINISHED";
            text = tr("Orva execution finished!");
            break;
        case OvcActionManager::ExecCanceled:
            id = "MAINDLG_EXEC_CANCELED";
            text = tr("Orva execution was canceled by the user!");
            break;
        case OvcActionManager::ExecAborted:
            id = "MAINDLG_EXEC_ABORTED";
            text = tr("Orva execution aborted!");
            break;
        case OvcActionManager::ExecUnknown:
            id = "MAINDLG_EXEC_UNKNOWN";
            text = tr("The connection with the Orva server was broken.\nThis can be a communication error or the "
                      "server might have aborted.");
            break;
        // Other statuses leave id empty: following ends without a message.
        default:
            break;
        }
        // id and text are captured by value because they are gone when the timer fires. With the
        // window as context object, the call is dropped if the window is destroyed first.
        if (!id.isEmpty()) {
            // Shown once control is back in the event loop, after the emitter has returned.
            QTimer::singleShot(0, this, [this, id, text] {
                QtOptionalMessageBox::information(this, id, tr("Information"), text, QMessageBox::Ok,
                                                  QMessageBox::NoButton, QMessageBox::NoButton);
            });
        }
    }
    // Stands for each status other than Loading and Running, so a finished and a broken run both
    // read as idle here.
    QString statusText = tr("Idle / Disconnected");
    if (status == OvcActionManager::ExecLoading)
        statusText = tr("Loading simulation");
    else if (status == OvcActionManager::ExecRunning)
        statusText = tr("Running simulation");
    _statusLabel->setText(tr("Status: <b> %1 </b>").arg(statusText));
    // Uses the value of _monitoring as just updated above, so version details vanish with the end
    // of the run. The three strings go into one arg call, so a marker such as %2 inside a version
    // string is not replaced in turn.
    if (_monitoring)
        _versionLabel->setText(tr("%1 Orva version: %2 / %3 ")
                                   .arg(_actionManager->isRemote() ? tr("Remote") : tr("Local"),
                                        _actionManager->currentSimVersionString(),
                                        _actionManager->currentSimRevisionString()));
    else
        _versionLabel->setText(tr("Orva version: "));
}
