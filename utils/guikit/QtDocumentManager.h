#pragma once
// The single-document workflow of a main window: new, open, save, save as,
// close, recent files, the unsaved-changes question and the window title. A
// derived class creates, loads, writes and releases the document itself.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMainWindow;
class QMenu;

class QtDocumentManager : public QObject
{
    Q_OBJECT
public:
    enum ActionTypes { NewAction = 0, OpenAction = 1, SaveAction = 2, SaveAsAction = 3, CloseAction = 4 };
    Q_ENUM(ActionTypes)

    // actions: new, open, save, save as, close; entries may be null, missing ones count as null.
    QtDocumentManager(QMainWindow* window, const QList<QAction*>& actions, QMenu* historyMenu, QObject* parent);
    ~QtDocumentManager() override;

    void init(QString fileName);
    bool canExit();
    bool setDocument(QString fileName);

    QString documentName() const { return _documentName; }
    bool hasOpenDocument() const { return !_documentName.isEmpty(); }
    bool documentChanged() const { return _changed; }

    int maxHistoryItems() const { return _maxHistoryItems; }
    void setMaxHistoryItems(int n) { _maxHistoryItems = n; }
    bool autoLoadLastFile() const { return _autoLoadLastFile; }
    void setAutoLoadLastFile(bool on) { _autoLoadLastFile = on; }
    bool newShowsDialog() const { return _newShowsDialog; }
    void setNewShowsDialog(bool on) { _newShowsDialog = on; }

    static void setSettingsGroup(QString group);
    static void clearSavedOptions();

signals:
    void eventFinnished(QtDocumentManager::ActionTypes action);

public slots:
    void setDocumentChanged(bool clean);
    void clearHistoryList();

protected:
    virtual bool doNewDocument(QString& fileName, QString& errorMessage) = 0;
    virtual bool showNewDialog() { return true; }
    virtual bool doOpenDocument(QString fileName, QString& errorMessage) = 0;
    virtual bool doSaveDocument(QString fileName, bool nameChosen, QString& errorMessage) = 0;
    virtual void doCloseDocument() = 0;
    virtual void doEventFinnished(ActionTypes action) { emit eventFinnished(action); }
    virtual bool canClose() { return true; }
    virtual bool canSave() { return true; }
    virtual bool isReadOnly(QString fileName) const;
    virtual QString defaultDocumentTitleForMessages(bool capitalized) const;
    virtual QString newDocumentName();
    virtual QString defaultDocumentFilterList(bool forOpen) const;
    virtual QString defaultDocumentFilter(bool forOpen) const;
    virtual QString loadPath() const;
    virtual QString savePath() const;

protected slots:
    virtual void newDocument();
    virtual void openDocument();
    virtual void saveDocument();
    virtual void saveDocumentAs();
    virtual void closeDocument();
    virtual void openRecentDocument();

protected:
    QMainWindow* window() const { return _window; }
    void loadConfigurations();
    void saveConfigurations();
    bool tryToClose(bool forNew);
    bool tryToOpen(QString fileName);
    bool tryToSave(bool ask, bool saveAs);
    void updateInterface(bool withHistory);

    static QString _groupKey;

private:
    void loadLastFile();
    void addCurrentFileToHistory();
    void updateHistory();
    void clearDocumentState();
    // The hooks allow it and unsaved changes were saved or given up.
    bool mayCloseOpenDocument();
    QAction* action(ActionTypes type) const { return _actions.value(type); }

    QMainWindow* _window;
    QMenu* _historyMenu;
    bool _changed = false;
    QString _documentName;
    bool _untitled = false;
    int _newCounter = 1;
    int _maxHistoryItems = 5;
    bool _autoLoadLastFile = false;
    bool _lastOpened = false;
    bool _newShowsDialog = false;
    QList<QAction*> _actions;
    QStringList _history;
    QList<QAction*> _historyActions;
};
