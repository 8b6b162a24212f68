/*
 * Asks for user parameters and macro values, then parses the model on a worker thread so that the
 * dialog stays responsive. loadRequested reads the fields, stores them in the project and starts
 * the worker; loadFinished takes the outcome back on the GUI thread and closes the dialog or shows
 * the error. A non-null _worker means that a load is running. Cancelling just raises a flag, and
 * the dialog stays open until the worker has ended.
 */
#include "ModelLoadDlg.h"

#include "QtCollapsibleGroupBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct MacroRow
{
    const char* name;
    const char* labelObject;
    const char* editObject;
    const char* browseObject;  // null: no browse button
    bool path;                 // shown with native separators
};

// The row order is shared with _macroEdits: edit i belongs to row i, and setValues and getValues
// rely on that. A new macro needs just a new row here.
const MacroRow macroRows[] = {
    {"APP", "label", "appLed", "appBrowseBtn", true},
    {"APPCONFIG", "label_2", "appconfigLed", "appconfigBrowseBtn", true},
    {"CURRENT", "label_3", "currentLed", "currentBrowseBtn", true},
    {"LOG", "label_4", "logLed", "logBrowseBtn", true},
    {"SCRIPTS", "label_8", "scriptsLed", "scriptsBrowseBtn", true},
    {"SIMULATIONDIR", "label_9", "simulationdirLed", "simulationdirBrowseBtn", true},
    {"SIMULATIONNAME", "label_10", "simulationnameLed", nullptr, false},
    {"BUILDMODE", "label_11", "buildmodeLed", nullptr, false},
};

}  // namespace

// Runs on the thread that creates the worker and copies what the parse needs, so run does not
// touch the project object.
ModelLoadDlgThread::ModelLoadDlgThread(Project* project, QString userParams, MacroMap macros)
    : _fileName(project->fileName()), _userParams(userParams), _macros(macros)
{
}

// _done is written last, with release order: a reader that sees it through an acquire load also
// sees _ok, _result and _errorMessage complete.
void ModelLoadDlgThread::run()
{
    _ok = Project::parse(_fileName, _userParams, _macros, &_cancel, _result, _errorMessage);
    _done.store(true, std::memory_order_release);
}

ModelLoadDlg::ModelLoadDlg(Project* project) : _project(project)
{
    setObjectName("ModelLoadDlg");
    resize(479, 522);
    setWindowTitle(tr("Load model"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");

    auto* infoLayout = new QHBoxLayout;
    infoLayout->setObjectName("infoLayout");
    auto* logo = new QLabel(this);
    logo->setObjectName("label_6");
    logo->setPixmap(QPixmap(":/about/icons/orva_logo_128_transparente.png"));
    logo->setScaledContents(true);
    logo->setMaximumSize(100, 100);
    auto* info = new QLabel(
        tr("When loading a Orva model, it might be necessary to provide the model with runtime parameters and/or "
           "provide different user values to the macros used for loading auxiliary files.  If necessary, use the "
           "fields below to provide those values."),
        this);
    info->setObjectName("label_7");
    info->setWordWrap(true);
    infoLayout->addWidget(logo);
    infoLayout->addWidget(info);
    layout->addLayout(infoLayout);

    auto* paramsLayout = new QHBoxLayout;
    paramsLayout->setObjectName("horizontalLayout");
    auto* paramsLbl = new QLabel(tr("User parameters (-u):"), this);
    paramsLbl->setObjectName("label_5");
    paramsLbl->setMinimumWidth(125);
    paramsLbl->setToolTip(tr("<html><head/><body><p>Optional user parameters that will be available to the "
                             "input model file.</p></body></html>"));
    _userParamsLed = new QLineEdit(this);
    _userParamsLed->setObjectName("userParamsLed");
    _userParamsLed->setMinimumWidth(300);
    paramsLayout->addWidget(paramsLbl);
    paramsLayout->addWidget(_userParamsLed);
    layout->addLayout(paramsLayout);

    _macroValuesBox = new QtCollapsibleGroupBox(tr("Macro values"), true, this);
    _macroValuesBox->setObjectName("macroValuesBox");
    _macroValuesBox->setFlat(true);
    auto* grid = new QGridLayout(_macroValuesBox);
    grid->setObjectName("gridLayout");
    // Carries the end of the tab order through the loop: from the parameters field to each edit
    // and its browse button, then on to the buttons at the bottom.
    QWidget* previous = _userParamsLed;
    int row = 0;
    for (const MacroRow& m : macroRows) {
        auto* label = new QLabel(QString("$") + m.name, _macroValuesBox);
        label->setObjectName(m.labelObject);
        label->setToolTip(
            tr("<html><head/><body><p>User supplied value for the $%1 path macro.</p></body></html>").arg(m.name));
        // Columns 0 and 1 hold the label, 2 the edit and 3 the browse button. Rows 1 and 2,
        // $APPCONFIG and $CURRENT, span two columns; the other labels take one.
        grid->addWidget(label, row, 0, 1, row == 1 || row == 2 ? 2 : 1);
        auto* edit = new QLineEdit(_macroValuesBox);
        edit->setObjectName(m.editObject);
        grid->addWidget(edit, row, 2);
        _macroEdits << edit;
        setTabOrder(previous, edit);
        previous = edit;
        if (m.browseObject) {
            auto* browse = new QToolButton(_macroValuesBox);
            browse->setObjectName(m.browseObject);
            browse->setText("...");
            grid->addWidget(browse, row, 3);
            connect(browse, &QToolButton::clicked, this, [this, edit] { selectDirectory(edit); });
            setTabOrder(previous, browse);
            previous = browse;
        }
        ++row;
    }
    layout->addWidget(_macroValuesBox);

    auto* loadingLayout = new QHBoxLayout;
    loadingLayout->setObjectName("horizontalLayout_2");
    _loadingLbl = new QLabel(tr("Loading:"), this);
    _loadingLbl->setObjectName("loadingLbl");
    _loadingBar = new QProgressBar(this);
    _loadingBar->setObjectName("loadingBar");
    // An empty range makes the bar show a busy animation; the parse reports no amount of progress.
    _loadingBar->setRange(0, 0);
    _loadingBar->setValue(0);
    _loadingBar->setTextVisible(false);
    loadingLayout->addWidget(_loadingLbl);
    loadingLayout->addWidget(_loadingBar);
    layout->addLayout(loadingLayout);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName("buttonLayout");
    _resetMacrosBtn = new QPushButton(tr("Reset macros"), this);
    _resetMacrosBtn->setObjectName("resetMacrosBtn");
    _loadBtn = new QPushButton(tr("Load"), this);
    _loadBtn->setObjectName("loadBtn");
    _loadBtn->setAutoDefault(false);
    // Pressing Enter in one of the fields starts the load.
    _loadBtn->setDefault(true);
    _cancelBtn = new QPushButton(tr("Cancel"), this);
    _cancelBtn->setObjectName("cancelBtn");
    buttons->addWidget(_resetMacrosBtn);
    buttons->addStretch();
    buttons->addWidget(_loadBtn);
    buttons->addWidget(_cancelBtn);
    layout->addLayout(buttons);
    setTabOrder(previous, _resetMacrosBtn);
    setTabOrder(_resetMacrosBtn, _loadBtn);
    setTabOrder(_loadBtn, _cancelBtn);

    setValues(_project->macros(), _project->userParams(), false);
    _loadingLbl->hide();
    _loadingBar->hide();
    // The macro box starts collapsed. The toggled signal is connected after this, so the reset
    // button is hidden by hand; from then on it follows the box. adjustSize comes after the hiding
    // so that the dialog shrinks to what is left.
    _macroValuesBox->setChecked(false);
    _resetMacrosBtn->hide();
    connect(_macroValuesBox, &QGroupBox::toggled, _resetMacrosBtn, &QWidget::setVisible);
    adjustSize();
    connect(_loadBtn, &QPushButton::clicked, this, &ModelLoadDlg::loadRequested);
    connect(_cancelBtn, &QPushButton::clicked, this, &ModelLoadDlg::reject);
    connect(_resetMacrosBtn, &QPushButton::clicked, this, &ModelLoadDlg::resetMacroValuesRequested);
}

// A QThread must not be destroyed while it runs, so a load in progress is cancelled and waited
// for. This blocks until the parse has noticed the flag.
ModelLoadDlg::~ModelLoadDlg()
{
    if (_worker) {
        _worker->cancel();
        _worker->wait();
        delete _worker;
    }
}

// A macro missing from the map gives an empty field. With macrosOnly the parameters field keeps
// its text and userParams is ignored.
void ModelLoadDlg::setValues(const MacroMap& macros, QString userParams, bool macrosOnly)
{
    if (!macrosOnly)
        _userParamsLed->setText(userParams);
    for (int i = 0; i < _macroEdits.size(); ++i) {
        const QString value = macros.value(macroRows[i].name);
        _macroEdits[i]->setText(macroRows[i].path ? QDir::toNativeSeparators(value) : value);
    }
}

// Reverses setValues: surrounding blanks are cut and separators turned back to "/". An empty field
// is stored as an empty value, and entries of the map without a row here stay as they are.
void ModelLoadDlg::getValues(MacroMap& macros, QString& userParams) const
{
    userParams = _userParamsLed->text().trimmed();
    for (int i = 0; i < _macroEdits.size(); ++i)
        macros[macroRows[i].name] = QDir::fromNativeSeparators(_macroEdits[i]->text().trimmed());
}

// Starts in the folder of the model file when the field is empty. If the user cancels the
// selection, the field keeps its text.
void ModelLoadDlg::selectDirectory(QLineEdit* edit)
{
    QString start = edit->text().trimmed();
    if (start.isEmpty())
        start = QFileInfo(_project->fileName()).path();
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Select a directory"), start,
                                                          QFileDialog::ShowDirsOnly);
    if (!dir.isEmpty())
        edit->setText(QDir::toNativeSeparators(dir));
}

// Cancel stays enabled, as it is the way to stop a running load.
void ModelLoadDlg::setLoading(bool on)
{
    _loadBtn->setEnabled(!on);
    _loadingLbl->setVisible(on);
    _loadingBar->setVisible(on);
}

void ModelLoadDlg::loadRequested()
{
    // One load at a time: a second worker would overwrite the pointer to the first.
    if (_worker)
        return;
    MacroMap macros;
    QString userParams;
    getValues(macros, userParams);
    // Stored here, on the GUI thread; the worker parses with its own copies.
    _project->setParseValues(userParams, macros);
    setLoading(true);
    _canceled = false;
    _worker = new ModelLoadDlgThread(_project, userParams, macros);
    // Connected before the start so that even a very short parse is noticed. The signal comes from
    // the worker thread and is queued to the dialog's own thread, so loadFinished may use widgets
    // and project.
    connect(_worker, &QThread::finished, this, &ModelLoadDlg::loadFinished);
    _worker->start(QThread::InheritPriority);
}

void ModelLoadDlg::loadFinished()
{
    ModelLoadDlgThread* worker = _worker;
    // Cleared at once, so that from here on reject closes the dialog and a new load can start.
    _worker = nullptr;
    if (!worker)
        return;
    // The object is deleted later from the event loop, so its results can still be read below.
    worker->deleteLater();
    setLoading(false);
    if (!worker->done())
        worker->wait();
    // Cancelling wins over success: if the parse completes just after the user has cancelled, its
    // result is dropped and the project keeps its earlier one.
    if (_canceled) {
        QDialog::reject();
        return;
    }
    if (worker->ok()) {
        _project->setParseResult(worker->result());
        accept();
        return;
    }
    // The dialog stays open after a failure, so the values can be corrected and loaded again.
    QMessageBox::critical(this, tr("Error..."), worker->errorMessage(), QMessageBox::Ok);
}

// Changes the fields alone. The project receives the default values with the next Load, and the
// user parameters stay as typed.
void ModelLoadDlg::resetMacroValuesRequested()
{
    MacroMap macros;
    _project->fillDefaultMacros(macros);
    setValues(macros, QString(), true);
}

// Serves the Cancel button, the Escape key and the window's close button alike, since QDialog
// sends the latter two here as well.
void ModelLoadDlg::reject()
{
    if (!_worker) {
        QDialog::reject();
        return;
    }
    // Stops the parse; the dialog closes once the worker has ended.
    _canceled = true;
    _worker->cancel();
}
