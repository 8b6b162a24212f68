/*
 * Creates and frees the open project and tells listeners about both. Closing is announced twice:
 * once while the project still exists, so it can be let go, and once when it is gone.
 */
#include "ProjectManager.h"

#include "MainArgs.h"
#include "Project.h"
#include "QtOptionalMessageBox.h"
#include "UserConfig.h"

#include <QUndoStack>

ProjectManager::ProjectManager() : _undoStack(new QUndoStack(this))
{
    connect(_undoStack, &QUndoStack::cleanChanged, this, &ProjectManager::projectStateChanged);
}

// A project still open when the manager goes (no workflow closed it) is freed, without signals.
ProjectManager::~ProjectManager()
{
    delete _project;
}

// Problems in the configuration are shown as a warning and do not stop the start: this returns
// true either way.
bool ProjectManager::init(const MainArgs& args)
{
    QString message;
    UserConfig::instance().load(args.monitorConfigFile, args.clearSettings, message);
    if (!message.isEmpty())
        QtOptionalMessageBox::warning(nullptr, "USERCONFIG_WARNINGS", tr("User config warnings"),
                                      tr("Warnings while loading user configuration:\n%1\n").arg(message),
                                      QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::NoButton);
    return true;
}

// Expects that no project is open, because the pointer is overwritten without freeing an earlier
// one.
bool ProjectManager::openProject(QString fileName, QString&)
{
    _project = new Project(fileName);
    emit projectOpened(_project);
    return true;
}

void ProjectManager::closeProject()
{
    emit projectAboutToBeClosed(_project);
    // Deletes the undo commands while the project they may refer to still exists.
    _undoStack->clear();
    delete _project;
    // Reset before projectClosed is emitted, so a slot calling project() gets null.
    _project = nullptr;
    emit projectClosed();
}
