#pragma once
// One model file opened as a project: its path macros, user parameters,
// loaded files and what the model defines, learned by a parse of our own.

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class ProjectModelData;

using MacroMap = QMap<QString, QString>;

// What a parse hands back to the project on the GUI thread.
struct ModelParseResult
{
    ModelParseResult();
    ~ModelParseResult();
    QStringList loadedFiles;  // the files loaded through dofile, in call order
    std::unique_ptr<ProjectModelData> modelData;
};

class Project : public QObject
{
    Q_OBJECT
public:
    explicit Project(QString fileName);
    ~Project() override;

    QString fileName() const { return _fileName; }
    QStringList loadedFiles() const { return _loadedFiles; }
    const ProjectModelData* modelData() const { return _modelData; }
    QString userParams() const { return _userParams; }
    MacroMap macros() const { return _macros; }

    void setLocalOrvaInfo(QString localOrvaPath, QString localOrvaConfigFile);
    void fillDefaultMacros(MacroMap& macros) const;

    // The parse on the calling thread, storing its result.
    bool parseModel(QString userParams, const MacroMap& macros, QString& errorMessage);
    // The parse proper: touches no project, so a worker thread can run it
    // while the GUI thread goes on. A set cancel flag ends it with an error.
    static bool parse(const QString& fileName, const QString& userParams, const MacroMap& macros,
                      const std::atomic<bool>* cancel, ModelParseResult& result, QString& errorMessage);
    // The GUI side of a load: the values a parse starts with, and its result.
    void setParseValues(QString userParams, const MacroMap& macros);
    void setParseResult(ModelParseResult& result);

    void loadModel();

signals:
    void modelCleared();
    void modelLoaded();

private:
    void clearModel();

    QString _fileName;
    QStringList _loadedFiles;
    ProjectModelData* _modelData = nullptr;
    QString _localOrvaPath;
    QString _localOrvaConfigFile;
    QString _userParams;
    MacroMap _macros;
};
