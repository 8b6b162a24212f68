/*
 * Adapts projects to QtDocumentManager through overridden hooks: the base class runs the workflow,
 * and the overrides answer its questions or hand the work to the project manager.
 */
#pragma once
// The project as the document of the single-document workflow. A project is
// never written: saving writes nothing.

#include "QtDocumentManager.h"

class ProjectManager;

class ProjectDocManager : public QtDocumentManager
{
public:
    ProjectDocManager(ProjectManager* projectManager, QMainWindow* window, const QList<QAction*>& actions,
                      QMenu* historyMenu, QObject* parent);

protected:
    bool doNewDocument(QString& fileName, QString& errorMessage) override;
    bool showNewDialog() override { return true; }
    bool doOpenDocument(QString fileName, QString& errorMessage) override;
    // The implementation ignores its arguments and returns true.
    bool doSaveDocument(QString fileName, bool nameChosen, QString& errorMessage) override;
    void doCloseDocument() override;
    bool canClose() override;
    bool canSave() override;
    QString defaultDocumentTitleForMessages(bool capitalized) const override;
    QString newDocumentName() override;
    QString defaultDocumentFilterList(bool forOpen) const override;
    QString defaultDocumentFilter(bool forOpen) const override;
    QString loadPath() const override;
    QString savePath() const override;

private:
    // Not owned, and used without a null check when a project is opened or closed, so it must be
    // valid for as long as this object handles documents.
    ProjectManager* _projectManager;
};
