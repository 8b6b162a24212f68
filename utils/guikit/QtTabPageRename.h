#pragma once
// In-place renaming of a tab: a line edit over the tab's title; Return, focus
// loss or a tab switch commit, Escape cancels.

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTabWidget;
class QWidget;

using QtTabPageRenameCallback = std::function<void(QString)>;

void QtTabPageRename(QTabWidget* tabs, int index, QtTabPageRenameCallback callback);

class QtTabPageRenamerLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class QtTabPageRenamer : public QObject
{
    Q_OBJECT
public:
    QtTabPageRenamer(QTabWidget* tabs, int index, QtTabPageRenameCallback callback);
    ~QtTabPageRenamer() override;

private slots:
    void editingFinished();

private:
    QPointer<QtTabPageRenamerLineEdit> _edit;
    QPointer<QTabWidget> _tabs;
    // Tabs may move or close while editing: the title goes to this page, wherever it is then.
    QPointer<QWidget> _page;
    QString _oldTitle;
    QtTabPageRenameCallback _callback;
    bool _finished = false;
};
