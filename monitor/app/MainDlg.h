/*
 * Declares a window that is constructed with a project manager from outside and creates its other
 * parts itself. After construction, startLocalOrvaInit begins the search for the local Orva, and
 * its outcome arrives later in a slot. The accessors lend out pointers that end with the window.
 */
#pragma once
// The monitor's main window: project documents, central tabs, the three
// docks, the execution actions and the status bar.

#include "MainArgs.h"
#include "OvcActionManager.h"

#include <QMainWindow>
#include <QSharedPointer>

class MainTabManager;
class OvcResultsData;
class Project;
class ProjectDocManager;
class ProjectFilesDock;
class ProjectManager;
class ProjectModelDock;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabWidget;
class ResultConfigDock;

class MainDlg : public QMainWindow
{
    Q_OBJECT
public:
    // The project manager is not owned and has to outlive the window. args is read during
    // construction and not kept.
    MainDlg(ProjectManager* projectManager, const MainArgs& args, QWidget* parent = nullptr,
            Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainDlg() override;

    void startLocalOrvaInit();
    // False while a simulation is followed; the user has then already been told.
    bool canCloseProject();
    // Following a simulation does not stand in the way of saving.
    bool canSaveProject() { return true; }

    OvcActionManager* actionManager() const { return _actionManager; }
    MainTabManager* tabManager() const { return _tabManager; }
    ProjectDocManager* docManager() const { return _docManager; }

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void helpAbout();
    void helpOrvaInfo();
    void projectOpened(Project* prj);
    void projectAboutToBeClosed(Project* prj);
    void orvaInitFinished();
    void orvaExecutionStatusChanged(OvcActionManager::ExecutionStatus status,
                                    QSharedPointer<OvcResultsData>& resultData);
    void loadModelRequested();

private:
    void buildForm();
    QAction* newAction(const char* name, const QString& text, const QString& tip, const char* icon);

    ProjectManager* _projectManager;
    MainTabManager* _tabManager = nullptr;
    ProjectDocManager* _docManager = nullptr;
    ProjectFilesDock* _filesDock = nullptr;
    ProjectModelDock* _modelDock = nullptr;
    ResultConfigDock* _resultConfigDock = nullptr;
    OvcActionManager* _actionManager = nullptr;
    // True from the first Loading or Running status until the next different one; written by
    // orvaExecutionStatusChanged and read by canCloseProject.
    bool _monitoring = false;
    QLabel* _statusLabel = nullptr;
    QLabel* _versionLabel = nullptr;
    QLabel* _localLabel = nullptr;

    // The pointers from here on have no initialiser and are indeterminate until buildForm has run.
    QStackedWidget* _pageStack;
    QLabel* _aboutLbl;
    QTabWidget* _tabWidget;
    QMenu* _projectMenu;
    QMenu* _viewMenu;
    QMenu* _menuModel;
    QMenu* _menuExecute;
    QMenu* _menuTools;
    QMenu* _menuHelp;
    QAction* _projectOpenAct;
    QAction* _projectCloseAct;
    QAction* _projectRecentAct;
    QAction* _projectExitAct;
    QAction* _helpAboutAct;
    QAction* _toolsOptionsAct;
    QAction* _execRunAct;
    QAction* _execStopAct;
    QAction* _execRunOptionsAct;
    QAction* _modelRefreshAct;
    QAction* _execMonitorAct;
    QAction* _execServerInfoAct;
    QAction* _execStopMonitorAct;
    QAction* _execTerminateAct;
    QAction* _helpOrvaInfoAct;
};
