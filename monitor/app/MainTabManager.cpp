/*
 * Manages the central tabs through two maps, one from file path to file view and one from result
 * name to results view. The name of a results tab serves as its id throughout: as tab text, as map
 * key, as name in the results data and as argument of the signals. Adding, renaming and closing
 * therefore change these together. Pages leave the tab widget through removeTab, which does not
 * delete them, so the code here deletes them itself.
 */
#include "MainTabManager.h"

#include "About.h"
#include "OvcLuaFileWidget.h"
#include "OvcResultsData.h"
#include "OvcResultsWidget.h"
#include "Project.h"
#include "QtTabPageRename.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

MainTabManager::MainTabManager(QStackedWidget* pageStack, QTabWidget* tabWidget, QLabel* aboutLabel,
                               QObject* parent)
    : QObject(parent), _pageStack(pageStack), _tabWidget(tabWidget)
{
    _tabWidget->setTabsClosable(true);
    _tabWidget->setMovable(true);
    _tabWidget->setElideMode(Qt::ElideRight);
    // Without this policy the tab bar does not emit customContextMenuRequested.
    _tabWidget->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_tabWidget, &QTabWidget::currentChanged, this, &MainTabManager::tabSelected);
    connect(_tabWidget, &QTabWidget::tabCloseRequested, this, &MainTabManager::closeTab);
    connect(_tabWidget->tabBar(), &QTabBar::customContextMenuRequested, this, &MainTabManager::showContextMenu);
    aboutLabel->setPixmap(About::aboutImage());
    _pageStack->setCurrentIndex(0);
}

MainTabManager::~MainTabManager() = default;

// Passing the project already set changes nothing. Any other value, null included, drops all tabs,
// and results numbering starts over at 1.
void MainTabManager::setProject(Project* prj)
{
    if (prj == _project)
        return;
    _project = prj;
    _resultCount = 0;
    // The maps are emptied before the views go. Removing a tab can select another one, and that
    // signal can come back through the dock into selectResultTab, which must not find a view about
    // to be deleted.
    _fileTabs.clear();
    _resultTabs.clear();
    // Counts down so that the remaining indexes stay valid while tabs are removed.
    for (int i = _tabWidget->count() - 1; i >= 0; --i) {
        QWidget* view = _tabWidget->widget(i);
        _tabWidget->removeTab(i);
        delete view;
    }
    if (prj)
        addFileTab(prj->fileName());
    _pageStack->setCurrentIndex(prj ? 1 : 0);
}

// The path text itself is the key, so one file spelled in two ways gets two tabs. A file already
// open is just brought to the front.
void MainTabManager::addFileTab(QString file)
{
    if (OvcLuaFileWidget* view = _fileTabs.value(file)) {
        _tabWidget->setCurrentWidget(view);
        return;
    }
    auto* view = new OvcLuaFileWidget(file, _tabWidget);
    _fileTabs[file] = view;
    const int index = _tabWidget->addTab(view, QFileInfo(file).fileName());
    _tabWidget->setTabToolTip(index, QDir::toNativeSeparators(file));
    _tabWidget->setCurrentIndex(index);
}

void MainTabManager::selectFileObject(QString file, int line, QString key)
{
    addFileTab(file);
    if (OvcLuaFileWidget* view = _fileTabs.value(file))
        view->selectInLine(line, key);
}

// An unknown id is ignored.
void MainTabManager::selectResultTab(QString resultId)
{
    OvcResultsWidget* view = _resultTabs.value(resultId);
    if (view && _tabWidget->currentWidget() != view)
        _tabWidget->setCurrentWidget(view);
}

void MainTabManager::addResultTab(OvcActionManager* actionManager, OvcActionManager::ExecutionStatus status,
                                  QSharedPointer<OvcResultsData>& resultData)
{
    auto* view = new OvcResultsWidget(actionManager, status, resultData, _tabWidget);
    QString name;
    // Counts on until a name is unused. If "Result 1" was renamed to "Result 2", the counter
    // stands at 1, "Result 2" is found taken and the new tab becomes "Result 3".
    do {
        name = tr("Result %1").arg(++_resultCount);
    } while (_resultTabs.contains(name));
    _resultTabs[name] = view;
    if (resultData)
        resultData->setResultName(name);
    const int index = _tabWidget->addTab(view, name);
    if (resultData)
        emit remoteResultTabAdded(resultData);
    _tabWidget->setCurrentIndex(index);
    // Without a project the about page is showing and would hide the new tab.
    if (!_project)
        _pageStack->setCurrentIndex(1);
}

// The index is -1 when the last tab has gone. File tabs and results without data are not
// announced.
void MainTabManager::tabSelected(int tabIndex)
{
    if (tabIndex == -1)
        return;
    auto* view = qobject_cast<OvcResultsWidget*>(_tabWidget->widget(tabIndex));
    if (view && view->resultData())
        emit remoteResultTabSelected(_tabWidget->tabText(tabIndex));
}

void MainTabManager::closeTab(int tabIndex)
{
    QWidget* view = _tabWidget->widget(tabIndex);
    if (!view)
        return;
    // Read before removeTab, after which this index may belong to another tab.
    const QString text = _tabWidget->tabText(tabIndex);
    auto* results = qobject_cast<OvcResultsWidget*>(view);
    if (results && results->active()) {
        QMessageBox::warning(nullptr, tr("Warning..."),
                             tr("This results tab can not be closed while a simulation is being monitored"),
                             QMessageBox::Ok);
        return;
    }
    if (results) {
        // By the view: the text is the key only while no rename went wrong.
        _resultTabs.remove(_resultTabs.key(results));
    } else if (auto* file = qobject_cast<OvcLuaFileWidget*>(view)) {
        _fileTabs.remove(file->fileName());
    }
    _tabWidget->removeTab(tabIndex);
    if (results && results->resultData())
        emit remoteResultTabRemoved(text);
    // Deleted last, because resultData is still asked of the view above.
    delete view;
}

bool MainTabManager::renameResultTab(QWidget* view, QString oldName, QString newName)
{
    auto* results = qobject_cast<OvcResultsWidget*>(view);
    const int index = _tabWidget->indexOf(view);
    if (!results || index < 0)
        return false;
    // Renaming a tab to its own present name is allowed.
    if (_resultTabs.contains(newName) && _resultTabs.value(newName) != results) {
        _tabWidget->setTabText(index, oldName);
        QMessageBox::warning(nullptr, tr("Warning..."),
                             tr("A results tab named '%1' already exists.").arg(newName), QMessageBox::Ok);
        return false;
    }
    // Removing before inserting matters when both names are equal: the other order would delete
    // the entry just written.
    _resultTabs.remove(oldName);
    _resultTabs[newName] = results;
    _tabWidget->setTabText(index, newName);
    if (QSharedPointer<OvcResultsData> data = results->resultData()) {
        data->setResultName(newName);
        emit remoteResultTabRenamed(oldName, newName);
    }
    return true;
}

void MainTabManager::showContextMenu(const QPoint& pos)
{
    if (pos.isNull())
        return;
    QTabBar* bar = _tabWidget->tabBar();
    // Beside the tabs tabAt gives -1, widget then gives null, and Rename is shown disabled.
    const int index = bar->tabAt(pos);
    QMenu menu(_tabWidget);
    QAction* rename = menu.addAction(tr("Rename"));
    QWidget* view = _tabWidget->widget(index);
    if (qobject_cast<OvcResultsWidget*>(view)) {
        const QString oldName = _tabWidget->tabText(index);
        // Becomes null if the page is deleted before the new name arrives, and the rename is then
        // skipped.
        QPointer<QWidget> page = view;
        connect(rename, &QAction::triggered, this, [this, index, oldName, page] {
            QtTabPageRename(_tabWidget, index, [this, oldName, page](QString newName) {
                if (page)
                    renameResultTab(page, oldName, newName);
            });
        });
    } else {
        rename->setEnabled(false);
    }
    menu.exec(bar->mapToGlobal(pos));
}
