#pragma once
// Asks for user parameters and macro values, then parses the model on a
// worker thread. Cancel stays usable while the parse runs: it stops the parse.

#include "Project.h"

#include <QDialog>
#include <QThread>

#include <atomic>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QtCollapsibleGroupBox;

class ModelLoadDlgThread : public QThread
{
public:
    ModelLoadDlgThread(Project* project, QString userParams, MacroMap macros);
    void run() override;
    void cancel() { _cancel = true; }

    // True once run() has stored its result; read before the result (orders the hand-over).
    bool done() const { return _done.load(std::memory_order_acquire); }
    bool ok() const { return _ok; }
    QString errorMessage() const { return _errorMessage; }
    ModelParseResult& result() { return _result; }

private:
    QString _fileName;
    QString _userParams;
    MacroMap _macros;
    bool _ok = false;
    QString _errorMessage;
    ModelParseResult _result;
    std::atomic<bool> _cancel{false};
    std::atomic<bool> _done{false};
};

class ModelLoadDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ModelLoadDlg(Project* project);
    ~ModelLoadDlg() override;

    void setValues(const MacroMap& macros, QString userParams, bool macrosOnly);
    void getValues(MacroMap& macros, QString& userParams) const;
    bool loading() const { return _worker != nullptr; }

public slots:
    void reject() override;

private slots:
    void resetMacroValuesRequested();
    void loadRequested();
    void loadFinished();

private:
    void selectDirectory(QLineEdit* edit);
    void setLoading(bool on);

    Project* _project;
    ModelLoadDlgThread* _worker = nullptr;
    bool _canceled = false;
    QLineEdit* _userParamsLed;
    QtCollapsibleGroupBox* _macroValuesBox;
    QList<QLineEdit*> _macroEdits;  // in the order of macroRows()
    QLabel* _loadingLbl;
    QProgressBar* _loadingBar;
    QPushButton* _resetMacrosBtn;
    QPushButton* _loadBtn;
    QPushButton* _cancelBtn;
};
