#pragma once
// The common frame of the monitor's docks: contents with a vertical layout,
// a tool bar row of tool buttons, and a tree above a details pane.

#include <QString>

class QDockWidget;
class QFrame;
class QHBoxLayout;
class QSize;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

struct DockForm
{
    QWidget* contents;
    QVBoxLayout* layout;
    QFrame* frame;
    QHBoxLayout* frameLayout;
};

DockForm buildDockForm(QDockWidget* dock, const char* objectName, const QSize& size, const QString& title);
QToolButton* addDockToolButton(const DockForm& form, const char* name, const char* icon, const QString& tip);
// A vertical splitter holding tree (3 parts) above a read-only rich-text pane (1 part).
void addTreeAndDetails(const DockForm& form, QTreeWidget* tree, QWidget* details, QTextEdit* detailsTed);
