/*
 * Connects the document workflow of the base class to projects: opening and closing go to the
 * project manager, while the main window is asked whether a close or save may go ahead. Folders
 * and history limits come from the user configuration.
 */
#include "ProjectDocManager.h"

#include "MainDlg.h"
#include "ProjectManager.h"
#include "UserConfig.h"

#include <QApplication>
#include <QSettings>

namespace {

// The wait cursor while a hook works, restored also when it throws.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

ProjectDocManager::ProjectDocManager(ProjectManager* projectManager, QMainWindow* window,
                                     const QList<QAction*>& actions, QMenu* historyMenu, QObject* parent)
    : QtDocumentManager(window, actions, historyMenu, parent), _projectManager(projectManager)
{
    // The configured history values overwrite the stored ones before loadConfigurations() is
    // called, so this block has to stay ahead of it.
    QSettings settings;
    settings.beginGroup(_groupKey);
    // Only values that exist: an invalid one would read back as 0 and empty the history.
    const QVariant maxItems = UserConfig::instance().value("projectHistory/max_items");
    if (maxItems.isValid())
        settings.setValue("max_items", maxItems);
    const QVariant autoLoad = UserConfig::instance().value("projectHistory/auto_load");
    if (autoLoad.isValid())
        settings.setValue("auto_load", autoLoad);
    settings.endGroup();
    loadConfigurations();
    setNewShowsDialog(true);
    connect(_projectManager, &ProjectManager::projectStateChanged, this, &QtDocumentManager::setDocumentChanged);
}

bool ProjectDocManager::doNewDocument(QString&, QString&)
{
    WaitCursor cursor;
    return true;
}

// The errorMessage stays untouched, as openProject() ignores it and returns true.
bool ProjectDocManager::doOpenDocument(QString fileName, QString& errorMessage)
{
    WaitCursor cursor;
    return _projectManager->openProject(fileName, errorMessage);
}

// Reports success without touching the disk, so the workflow can go on after a save.
bool ProjectDocManager::doSaveDocument(QString, bool, QString&)
{
    WaitCursor cursor;
    return true;
}

void ProjectDocManager::doCloseDocument()
{
    WaitCursor cursor;
    _projectManager->closeProject();
}

// Without a window, or with one that is not a MainDlg, the cast gives null and closing is allowed.
bool ProjectDocManager::canClose()
{
    auto* dlg = qobject_cast<MainDlg*>(window());
    return !dlg || dlg->canCloseProject();
}

bool ProjectDocManager::canSave()
{
    auto* dlg = qobject_cast<MainDlg*>(window());
    return !dlg || dlg->canSaveProject();
}

QString ProjectDocManager::defaultDocumentTitleForMessages(bool capitalized) const
{
    return capitalized ? tr("Project") : tr("project");
}

// The counter is shared by all instances and is not reset while the program runs: Project1.lua,
// then Project2.lua, also after a close.
QString ProjectDocManager::newDocumentName()
{
    static int counter = 1;
    return tr("Project%1.lua").arg(counter++);
}

QString ProjectDocManager::defaultDocumentFilterList(bool) const
{
    return tr("Orva Lua project (*.lua)");
}

// Has to stay the same text as the entry in defaultDocumentFilterList(), so that the default names
// a filter that is in the list.
QString ProjectDocManager::defaultDocumentFilter(bool) const
{
    return tr("Orva Lua project (*.lua)");
}

// Falls back to the working directory when the configuration has no entry.
QString ProjectDocManager::loadPath() const
{
    return UserConfig::instance().value("projectPath/load", ".").toString();
}

QString ProjectDocManager::savePath() const
{
    return UserConfig::instance().value("projectPath/save", ".").toString();
}
