/*
 * Announces the opening and closing of a project by signals, so that others can follow it without
 * owning it.
 */
#pragma once
// Owns the one open project and loads the user configuration at start-up.

#include <QObject>
#include <QString>

struct MainArgs;
class Project;
class QUndoStack;

class ProjectManager : public QObject
{
    Q_OBJECT
public:
    ProjectManager();
    ~ProjectManager() override;

    bool init(const MainArgs& args);
    bool openProject(QString fileName, QString& errorMessage);
    void closeProject();
    Project* project() const { return _project; }

signals:
    void projectOpened(Project* prj);
    // The pointer is still valid in directly connected slots, but not afterwards.
    void projectAboutToBeClosed(Project* prj);
    void projectClosed();
    void projectStateChanged(bool clean);

private:
    // Null while no project is open.
    Project* _project = nullptr;
    QUndoStack* _undoStack;
};
