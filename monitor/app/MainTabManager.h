#pragma once
// The central area: the about page, one file tab per project file and one
// results tab per followed simulation.

#include "OvcActionManager.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class OvcLuaFileWidget;
class OvcResultsData;
class OvcResultsWidget;
class Project;
class QLabel;
class QStackedWidget;
class QTabWidget;

class MainTabManager : public QObject
{
    Q_OBJECT
public:
    MainTabManager(QStackedWidget* pageStack, QTabWidget* tabWidget, QLabel* aboutLabel, QObject* parent);
    ~MainTabManager() override;

    void setProject(Project* prj);
    void addResultTab(OvcActionManager* actionManager, OvcActionManager::ExecutionStatus status,
                      QSharedPointer<OvcResultsData>& resultData);
    // The rename behind the tab's "Rename" menu entry; false when refused.
    bool renameResultTab(QWidget* view, QString oldName, QString newName);

signals:
    void remoteResultTabAdded(QSharedPointer<OvcResultsData>& result);
    void remoteResultTabRemoved(QString id);
    void remoteResultTabRenamed(QString oldId, QString newId);
    void remoteResultTabSelected(QString id);

public slots:
    void addFileTab(QString file);
    void selectFileObject(QString file, int line, QString key);
    void selectResultTab(QString resultId);

private slots:
    void tabSelected(int tabIndex);
    void closeTab(int tabIndex);
    void showContextMenu(const QPoint& pos);

private:
    QPointer<Project> _project;
    QStackedWidget* _pageStack;
    QTabWidget* _tabWidget;
    int _resultCount = 0;
    QMap<QString, OvcLuaFileWidget*> _fileTabs;
    QMap<QString, OvcResultsWidget*> _resultTabs;
};
