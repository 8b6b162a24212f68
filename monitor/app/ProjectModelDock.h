#pragma once
// The parsed model as a tree of sections, records, attributes and data
// sources, with the details of the current entry and go-to-definition.

#include <QDockWidget>
#include <QPointer>

class Project;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class ProjectModelDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit ProjectModelDock(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    void setProject(Project* project);

signals:
    void modelObjectActivated(QString file, int line, QString key);

private slots:
    void updateModelTree();
    void gotoRequested();
    void currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void itemActivated(QTreeWidgetItem* item, int column);

private:
    QPointer<Project> project;
    QToolButton* _gotoBtn;
    QTreeWidget* _modelTree;
    QTextEdit* _detailsTed;
};
