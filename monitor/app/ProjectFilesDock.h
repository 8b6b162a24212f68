#pragma once
// Lists the project's model file and every file its last parse loaded.

#include <QDockWidget>
#include <QPointer>

class Project;
class QListWidget;
class QListWidgetItem;
class QToolButton;

class ProjectFilesDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit ProjectFilesDock(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    void setProject(Project* project);

signals:
    void fileActivated(QString file);

private slots:
    void updateFileList();
    void itemActivated(QListWidgetItem* item);

private:
    QPointer<Project> _project;
    QToolButton* _filterBtn;
    QListWidget* _filesList;
};
