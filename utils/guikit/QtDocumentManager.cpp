#include "QtDocumentManager.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

#include <functional>

QString QtDocumentManager::_groupKey = QStringLiteral("document_history");

namespace {

// Reports the slot's action on every way out, exceptions included.
class EventReport
{
public:
    EventReport(std::function<void()> report) : _report(std::move(report)) {}
    ~EventReport() { _report(); }

private:
    std::function<void()> _report;
};

// The hooks' messages come from files and scripts: never taken for rich text.
void warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

QtDocumentManager::QtDocumentManager(QMainWindow* window, const QList<QAction*>& actions, QMenu* historyMenu,
                                     QObject* parent)
    : QObject(parent), _window(window), _historyMenu(historyMenu), _actions(actions)
{
    while (_actions.size() < 5)
        _actions.append(nullptr);
    _actions = _actions.mid(0, 5);
    void (QtDocumentManager::*handlers[])() = {&QtDocumentManager::newDocument, &QtDocumentManager::openDocument,
                                             &QtDocumentManager::saveDocument, &QtDocumentManager::saveDocumentAs,
                                             &QtDocumentManager::closeDocument};
    for (int i = 0; i < 5; ++i) {
        if (_actions[i])
            connect(_actions[i], &QAction::triggered, this, handlers[i]);
    }
    loadConfigurations();
}

QtDocumentManager::~QtDocumentManager()
{
    saveConfigurations();
}

void QtDocumentManager::setSettingsGroup(QString group)
{
    _groupKey = group;
}

void QtDocumentManager::clearSavedOptions()
{
    QSettings settings;
    settings.remove(_groupKey);
}

bool QtDocumentManager::isReadOnly(QString) const
{
    return false;
}

QString QtDocumentManager::defaultDocumentTitleForMessages(bool capitalized) const
{
    return capitalized ? QObject::tr("File") : QObject::tr("file");
}

QString QtDocumentManager::newDocumentName()
{
    return QStringLiteral("%1%2.%3").arg(QObject::tr("new")).arg(_newCounter++).arg(QObject::tr("txt"));
}

QString QtDocumentManager::defaultDocumentFilterList(bool) const
{
    return QObject::tr("Text files (*.txt);;All files (*.*)");
}

QString QtDocumentManager::defaultDocumentFilter(bool) const
{
    return QObject::tr("All files (*.*)");
}

QString QtDocumentManager::loadPath() const
{
    return QStringLiteral(".");
}

QString QtDocumentManager::savePath() const
{
    return QStringLiteral(".");
}

void QtDocumentManager::loadConfigurations()
{
    if (!_historyMenu)
        return;
    QSettings settings;
    settings.beginGroup(_groupKey);
    _maxHistoryItems = settings.value("max_items", _maxHistoryItems).toInt();
    _autoLoadLastFile = settings.value("auto_load", _autoLoadLastFile).toBool();
    _lastOpened = settings.value("last_opened", _lastOpened).toBool();
    _history = settings.value("history").toStringList();
    settings.endGroup();
}

void QtDocumentManager::saveConfigurations()
{
    if (!_historyMenu)
        return;
    QSettings settings;
    settings.beginGroup(_groupKey);
    settings.setValue("max_items", _maxHistoryItems);
    settings.setValue("auto_load", _autoLoadLastFile);
    settings.setValue("last_opened", hasOpenDocument() || _lastOpened);
    settings.setValue("history", _history);
    settings.endGroup();
}

void QtDocumentManager::init(QString fileName)
{
    if (_historyMenu) {
        for (int i = 0; i < _maxHistoryItems; ++i) {
            auto* entry = new QAction(this);
            entry->setVisible(false);
            connect(entry, &QAction::triggered, this, &QtDocumentManager::openRecentDocument);
            _historyActions.append(entry);
            _historyMenu->addAction(entry);
        }
        _historyMenu->addSeparator();
        auto* clear = new QAction(tr("Clear history"), this);
        connect(clear, &QAction::triggered, this, &QtDocumentManager::clearHistoryList);
        _historyMenu->addAction(clear);
        updateHistory();
    }
    if (!fileName.isEmpty())
        tryToOpen(fileName);
    else if (_autoLoadLastFile && _lastOpened)
        loadLastFile();
    _lastOpened = false;
    updateInterface(true);
}

void QtDocumentManager::loadLastFile()
{
    if (_history.isEmpty() || _history.first().isEmpty())
        return;
    if (!tryToOpen(_history.first())) {
        QSettings settings;
        settings.beginGroup(_groupKey);
        settings.setValue("last_opened", false);
        settings.endGroup();
    }
}

void QtDocumentManager::clearDocumentState()
{
    _changed = false;
    _documentName.clear();
    _untitled = false;
}

bool QtDocumentManager::mayCloseOpenDocument()
{
    return canClose() && (isReadOnly(_documentName) || tryToSave(true, false));
}

bool QtDocumentManager::tryToClose(bool forNew)
{
    const bool open = hasOpenDocument();
    if (open && !mayCloseOpenDocument())
        return false;
    if (forNew && _newShowsDialog && !showNewDialog()) {
        updateInterface(true);
        return false;
    }
    if (!open)
        return true;
    doCloseDocument();
    clearDocumentState();
    return true;
}

bool QtDocumentManager::tryToSave(bool ask, bool saveAs)
{
    const bool nameChosen = saveAs || _untitled;
    if (!_changed && !nameChosen)
        return true;
    if (ask) {
        const auto answer = QMessageBox::question(
            _window, tr("%1 modified!").arg(defaultDocumentTitleForMessages(true)), tr("Save changes?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::No)
            return true;
        if (answer != QMessageBox::Yes)
            return false;
    }
    if (!canSave())
        return false;
    QString target = _documentName;
    if (nameChosen) {
        QString filter = defaultDocumentFilter(false);
        const QString proposed = _untitled ? savePath() + "/" + _documentName : _documentName;
        target = QFileDialog::getSaveFileName(_window, tr("Save %1").arg(defaultDocumentTitleForMessages(false)),
                                              proposed, defaultDocumentFilterList(false), &filter);
        if (target.isEmpty())
            return false;
    }
    QString error;
    if (!doSaveDocument(target, nameChosen, error)) {
        if (!error.isEmpty())
            warning(_window, tr("Error saving %1").arg(defaultDocumentTitleForMessages(false)),
                    QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(target), error));
        return false;
    }
    _changed = false;
    _untitled = false;
    _documentName = target;
    if (nameChosen)
        addCurrentFileToHistory();
    return true;
}

bool QtDocumentManager::tryToOpen(QString fileName)
{
    QString error;
    const bool ok = doOpenDocument(fileName, error);
    if (ok) {
        _documentName = fileName;
        addCurrentFileToHistory();
    } else {
        warning(_window, tr("Error opening %1").arg(defaultDocumentTitleForMessages(false)),
                QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(fileName), error));
    }
    return ok;
}

void QtDocumentManager::addCurrentFileToHistory()
{
    _history.removeAll(_documentName);
    _history.prepend(_documentName);
    while (_history.size() > _historyActions.size())
        _history.removeLast();
}

void QtDocumentManager::updateHistory()
{
    if (!_historyMenu)
        return;
    const int shown = qMin(_history.size(), _historyActions.size());
    for (int i = 0; i < _historyActions.size(); ++i) {
        QAction* entry = _historyActions[i];
        if (i < shown) {
            entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(_history[i]).fileName()));
            entry->setData(_history[i]);
            entry->setStatusTip(QDir::toNativeSeparators(_history[i]));
            entry->setVisible(true);
        } else {
            entry->setVisible(false);
        }
    }
}

void QtDocumentManager::updateInterface(bool withHistory)
{
    const bool open = hasOpenDocument();
    if (_window) {
        const QString appName = QApplication::applicationName();
        if (!open) {
            _window->setWindowTitle(appName);
            _window->setWindowModified(false);
        } else {
            QString title = QFileInfo(_documentName).fileName() + QStringLiteral("[*]");
            if (!appName.isEmpty())
                title += QStringLiteral(" \u2014 ") + appName;
            _window->setWindowTitle(title);
            _window->setWindowModified(_changed);
        }
    }
    if (QAction* close = action(CloseAction))
        close->setEnabled(open);
    if (QAction* saveAs = action(SaveAsAction))
        saveAs->setEnabled(open);
    if (QAction* save = action(SaveAction))
        save->setEnabled(open && _changed);
    if (withHistory)
        updateHistory();
}

void QtDocumentManager::setDocumentChanged(bool clean)
{
    if (_changed == !clean)
        return;
    _changed = !clean;
    updateInterface(false);
}

void QtDocumentManager::clearHistoryList()
{
    if (!_historyMenu)
        return;
    _history.clear();
    updateInterface(true);
}

bool QtDocumentManager::setDocument(QString fileName)
{
    if (!tryToClose(false))
        return false;
    const bool ok = tryToOpen(fileName);
    updateInterface(true);
    return ok;
}

bool QtDocumentManager::canExit()
{
    const bool open = hasOpenDocument();
    if (open) {
        if (!mayCloseOpenDocument())
            return false;
        doCloseDocument();
        clearDocumentState();
    }
    _lastOpened = open;
    return true;
}

void QtDocumentManager::newDocument()
{
    EventReport report([this] { doEventFinnished(NewAction); });
    if (!tryToClose(true))
        return;
    QString fileName, error;
    if (doNewDocument(fileName, error)) {
        if (!fileName.isEmpty()) {
            _documentName = fileName;
            _untitled = false;
            _changed = false;
            addCurrentFileToHistory();
        } else {
            _documentName = newDocumentName();
            _untitled = true;
            _changed = true;
        }
    } else {
        warning(_window, tr("Error creating %1.").arg(defaultDocumentTitleForMessages(false)), error);
    }
    updateInterface(true);
}

void QtDocumentManager::openDocument()
{
    EventReport report([this] { doEventFinnished(OpenAction); });
    const bool open = hasOpenDocument();
    if (open && (!canClose() || !tryToSave(true, false)))
        return;
    QString filter = defaultDocumentFilter(true);
    const QString answer =
        QFileDialog::getOpenFileName(_window, tr("Open %1").arg(defaultDocumentTitleForMessages(false)), loadPath(),
                                     defaultDocumentFilterList(true), &filter);
    if (answer.isEmpty())
        return;
    if (open)
        doCloseDocument();
    clearDocumentState();
    tryToOpen(answer);
    updateInterface(true);
}

void QtDocumentManager::openRecentDocument()
{
    EventReport report([this] { doEventFinnished(OpenAction); });
    auto* entry = qobject_cast<QAction*>(sender());
    if (!entry || !_historyActions.contains(entry))
        return;
    const QString file = entry->data().toString();
    if (!file.isEmpty())
        setDocument(file);
}

void QtDocumentManager::saveDocument()
{
    EventReport report([this] { doEventFinnished(SaveAction); });
    if (tryToSave(false, false))
        updateInterface(true);
}

void QtDocumentManager::saveDocumentAs()
{
    EventReport report([this] { doEventFinnished(SaveAsAction); });
    if (tryToSave(false, true))
        updateInterface(true);
}

void QtDocumentManager::closeDocument()
{
    EventReport report([this] { doEventFinnished(CloseAction); });
    if (tryToClose(false))
        updateInterface(true);
}
