/*
 * Shows the loaded files of a project under short names and reports the full path of an activated
 * one. The list is rebuilt from the project after a load, a project change or a click on the
 * filter; each entry carries its path in the tooltip, where itemActivated() reads it back.
 */
#include "ProjectFilesDock.h"

#include "DockForm.h"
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
    const DockForm form = buildDockForm(this, "ProjectFilesDock", QSize(304, 368), tr("Project files"));
    _filterBtn = addDockToolButton(form, "filterBtn", ":/file/icons/fileFilter.png", tr("Show / hide script lib files"));
    _filterBtn->setCheckable(true);
    form.frameLayout->addStretch();
    _filesList = new QListWidget(form.contents);
    _filesList->setObjectName("filesList");
    form.layout->addWidget(_filesList);
    _filterBtn->setChecked(false);
    connect(_filesList, &QListWidget::itemActivated, this, &ProjectFilesDock::itemActivated);
    // Uses clicked because setChecked() does not emit it, only a click does.
    connect(_filterBtn, &QToolButton::clicked, this, &ProjectFilesDock::updateFileList);
}

// Null is accepted and leaves the list empty. Passing the current project again returns early,
// which avoids connecting its signals twice.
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
        // Matches anywhere in the path, directories included.
        if (hide && file.contains("scriptsLib"))
            continue;
        auto* item = new QListWidgetItem(QFileInfo(file).fileName().section('.', 0, 0));
        item->setToolTip(QDir::toNativeSeparators(file));
        // Tested before the entry is added, so it holds for the first one shown. The project puts
        // its model file at the head of loadedFiles().
        if (_filesList->count() == 0)
            item->setForeground(Qt::blue);
        _filesList->addItem(item);
    }
}

void ProjectFilesDock::itemActivated(QListWidgetItem* item)
{
    emit fileActivated(QDir::fromNativeSeparators(item->toolTip()));
}
