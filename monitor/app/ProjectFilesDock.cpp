#include "ProjectFilesDock.h"

#include "Project.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

ProjectFilesDock::ProjectFilesDock(QWidget* parent, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    setObjectName("ProjectFilesDock");
    resize(304, 368);
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setWindowTitle(tr("Project files"));
    auto* contents = new QWidget(this);
    contents->setObjectName("dockWidgetContents");
    auto* layout = new QVBoxLayout(contents);
    layout->setObjectName("verticalLayout");
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(contents);
    frame->setObjectName("frameToolBar");
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setObjectName("horizontalLayout");
    frameLayout->setSpacing(2);
    frameLayout->setContentsMargins(2, 0, 2, 2);
    _filterBtn = new QToolButton(frame);
    _filterBtn->setObjectName("filterBtn");
    _filterBtn->setIcon(QIcon(":/file/icons/fileFilter.png"));
    _filterBtn->setCheckable(true);
    _filterBtn->setToolTip(tr("Show / hide script lib files"));
    _filterBtn->setText("...");
    frameLayout->addWidget(_filterBtn);
    frameLayout->addStretch();
    layout->addWidget(frame);
    _filesList = new QListWidget(contents);
    _filesList->setObjectName("filesList");
    layout->addWidget(_filesList);
    setWidget(contents);
    _filterBtn->setChecked(false);
    connect(_filesList, &QListWidget::itemActivated, this, &ProjectFilesDock::itemActivated);
    connect(_filterBtn, &QToolButton::clicked, this, &ProjectFilesDock::updateFileList);
}

void ProjectFilesDock::setProject(Project* project)
{
    if (project == _project)
        return;
    if (_project)
        _project->disconnect(this);
    _project = project;
    if (_project) {
        connect(_project, &Project::modelCleared, _filesList, &QListWidget::clear);
        connect(_project, &Project::modelLoaded, this, &ProjectFilesDock::updateFileList);
    }
    updateFileList();
}

void ProjectFilesDock::updateFileList()
{
    _filesList->clear();
    if (!_project)
        return;
    const bool hide = _filterBtn->isChecked();
    for (const QString& file : _project->loadedFiles()) {
        if (hide && file.contains("scriptsLib"))
            continue;
        auto* item = new QListWidgetItem(QFileInfo(file).fileName().section('.', 0, 0));
        item->setToolTip(QDir::toNativeSeparators(file));
        if (_filesList->count() == 0)
            item->setForeground(Qt::blue);
        _filesList->addItem(item);
    }
}

void ProjectFilesDock::itemActivated(QListWidgetItem* item)
{
    emit fileActivated(QDir::fromNativeSeparators(item->toolTip()));
}
