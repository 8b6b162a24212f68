#pragma once
// Undo and redo actions of an undo stack on a tool bar, application-wide
// shortcuts, and an arrow on each button that opens the stack's history.

#include <QObject>
#include <QString>

class QAction;
class QDialog;
class QToolBar;
class QUndoStack;

class QtUndoActionsWithHistory : public QObject
{
    Q_OBJECT
public:
    QtUndoActionsWithHistory(QToolBar* toolBar, QUndoStack* stack, QString undoIcon, QString redoIcon,
                             QObject* parent);

    QAction* undoAction() const { return _undoAction; }
    QAction* redoAction() const { return _redoAction; }

private slots:
    void showHistory();

private:
    QDialog* _historyDialog;
    QAction* _undoAction;
    QAction* _redoAction;
};
