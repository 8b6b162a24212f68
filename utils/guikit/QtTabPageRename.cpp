/*
 * Lays a line edit over a tab and moves its text into the tab title when editing ends. The renamer
 * object has no other owner: it deletes itself once editing finishes or the tab widget is
 * destroyed, and takes the edit with it. Every way of finishing leads to editingFinished(), which
 * acts only once.
 */
#include "QtTabPageRename.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>

void QtTabPageRename(QTabWidget* tabs, int index, QtTabPageRenameCallback callback)
{
    new QtTabPageRenamer(tabs, index, std::move(callback));
}

void QtTabPageRenamerLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Cancelling is done by committing an empty text, which editingFinished() never applies as
        // a title.
        clear();
        emit editingFinished();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QtTabPageRenamer::QtTabPageRenamer(QTabWidget* tabs, int index, QtTabPageRenameCallback callback)
    : _tabs(tabs), _page(tabs->widget(index)), _oldTitle(tabs->tabText(index)), _callback(std::move(callback))
{
    const QRect rect = tabs->tabBar()->tabRect(index);
    _edit = new QtTabPageRenamerLineEdit(tabs);
    _edit->move(rect.left() + 6, rect.top() + 3);
    _edit->resize(rect.width() - 12, rect.height() - 6);
    _edit->setText(_oldTitle);
    _edit->selectAll();
    connect(_edit, &QLineEdit::editingFinished, this, &QtTabPageRenamer::editingFinished);
    connect(tabs, &QTabWidget::currentChanged, this, &QtTabPageRenamer::editingFinished);
    // A tab widget deleted meanwhile ends the edit too.
    connect(tabs, &QObject::destroyed, this, &QObject::deleteLater);
    _edit->show();
    _edit->setFocus();
}

QtTabPageRenamer::~QtTabPageRenamer()
{
    // The tab widget is the parent of the edit and may have deleted it already; the guarded
    // pointer is then null and the delete does nothing.
    delete _edit.data();
}

void QtTabPageRenamer::editingFinished()
{
    // Hiding the edit on commit makes it lose focus, which reports again.
    if (_finished)
        return;
    _finished = true;
    const QString title = _edit ? _edit->text().trimmed() : QString();
    const int index = (_tabs && _page) ? _tabs->indexOf(_page) : -1;
    if (index >= 0 && !title.isEmpty() && title != _oldTitle) {
        _tabs->setTabText(index, title);
        if (_callback)
            _callback(title);
    }
    if (_edit)
        _edit->hide();
    // Deletion waits for the event loop because this slot may be running inside a signal of the
    // edit, which the destructor deletes.
    deleteLater();
}
