/*
 * Puts an undo and a redo button on a tool bar and opens a shared history popup from the arrow of
 * either one. Each arrow belongs to an empty menu whose only use is its aboutToShow signal, which
 * leads to showHistory().
 */
#include "QtUndoActionsWithHistory.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>

QtUndoActionsWithHistory::QtUndoActionsWithHistory(QToolBar* toolBar, QUndoStack* stack, QString undoIcon,
                                                   QString redoIcon, QObject* parent)
    : QObject(parent)
{
    // The stack keeps the enabled state and text of both actions up to date; only the icon and
    // shortcut are set here.
    _undoAction = stack->createUndoAction(toolBar, QString());
    _redoAction = stack->createRedoAction(toolBar, QString());
    _undoAction->setIcon(QIcon(undoIcon));
    _undoAction->setShortcut(QKeySequence::Undo);
    _undoAction->setShortcutContext(Qt::ApplicationShortcut);
    _redoAction->setIcon(QIcon(redoIcon));
    _redoAction->setShortcut(QKeySequence::Redo);
    _redoAction->setShortcutContext(Qt::ApplicationShortcut);
    toolBar->addAction(_undoAction);
    toolBar->addAction(_redoAction);
    for (QAction* action : {_undoAction, _redoAction}) {
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
        if (!button)
            continue;
        auto* menu = new QMenu(button);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        connect(menu, &QMenu::aboutToShow, this, &QtUndoActionsWithHistory::showHistory);
    }
    _historyDialog = new QDialog(toolBar, Qt::Popup);
    auto* layout = new QVBoxLayout(_historyDialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QUndoView(stack, _historyDialog);
    layout->addWidget(view);
    // The view moves the stack to the pressed entry itself, so the dialog only has to close.
    connect(view, &QUndoView::pressed, _historyDialog, &QDialog::accept);
}

void QtUndoActionsWithHistory::showHistory()
{
    auto* menu = qobject_cast<QMenu*>(sender());
    // The menu was created as a child of its button, which tells the undo arrow from the redo
    // arrow.
    auto* button = menu ? qobject_cast<QToolButton*>(menu->parentWidget()) : nullptr;
    if (!button)
        return;
    _historyDialog->move(button->mapToGlobal(button->rect().bottomLeft()));
    _historyDialog->exec();
    // The empty menu is still about to open at this point. The Escape key is posted, not sent, so
    // that it arrives after this slot returns and closes the menu.
    QApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}
