/*
 * Copies a set of options into form fields and writes it back in one step when everything is
 * valid. The constructor fills the fields from the caller's object and keeps the pointer, so that
 * object must outlive the form's last checkAndLoad. checkAndLoad first checks the number fields as
 * text, then collects all fields into a temporary set, and stores it only if the combination is
 * allowed. The automatic monitoring box fills the monitoring fields with fixed values and locks
 * them.
 */
#include "OvcOptionsWidget.h"

#include "ui_OvcOptionsWidget.h"

#include <QDir>
#include <QFileDialog>
#include <QIntValidator>

namespace {

// Shows the "not set" value -1 as an empty field; numberOrNone turns the empty field back into -1.
QString numberOrEmpty(int value)
{
    return value == -1 ? QString() : QString::number(value);
}

// Expects text that acceptable has already passed: toUInt gives 0 for anything it cannot read,
// which would look like a real value.
int numberOrNone(const QLineEdit* led)
{
    const QString text = led->text().trimmed();
    return text.isEmpty() ? -1 : int(text.toUInt());
}

bool acceptable(const QLineEdit* led)
{
    QString text = led->text();
    int pos = 0;
    // A blank field is allowed because it means "not set"; the validator alone would report empty
    // text as unfinished.
    return led->text().trimmed().isEmpty() || led->validator()->validate(text, pos) == QValidator::Acceptable;
}

}  // namespace

OvcOptionsWidget::OvcOptionsWidget(OvcOptions* options, QString basePath, QWidget* parent)
    : QWidget(parent), _ui(new Ui::OvcOptionsWidget), _options(options), _basePath(basePath)
{
    _ui->setupUi(this);
    // Must come before the toggled connection below: otherwise checking the automatic box here
    // would run autoMonitoringToggled and replace loaded values with the automatic ones.
    setDialogData(options);
    _ui->localPortLed->setValidator(new QIntValidator(1, 65535, this));
    _ui->waitLed->setValidator(new QIntValidator(0, 1000000, this));
    connect(_ui->autoMonitorChk, &QCheckBox::toggled, this, &OvcOptionsWidget::autoMonitoringToggled);
    struct Browse {
        QToolButton* button;
        QLineEdit* led;
        bool directory, configFile, connectionFile;
    };
    // The flags are directory, configFile and connectionFile, in that order; with none set, the
    // row browses for a log file.
    const Browse browse[] = {{_ui->configFileBrowseBtn, _ui->configFileLed, false, true, false},
                             {_ui->logFileBrowseBtn, _ui->logFileLed, false, false, false},
                             {_ui->logBrowseBtn, _ui->logLed, true, false, false},
                             {_ui->inputBrowseBtn, _ui->inputLed, true, false, false},
                             {_ui->outputBrowseBtn, _ui->outputLed, true, false, false},
                             {_ui->connectFileBrowseBtn, _ui->connectFileLed, false, false, true}};
    // The lambda captures b by value, because the table is gone when the button is clicked.
    for (const Browse& b : browse) {
        connect(b.button, &QToolButton::clicked, this,
                [this, b] { selectFileRequested(b.led, b.directory, b.configFile, b.connectionFile); });
    }
}

OvcOptionsWidget::~OvcOptionsWidget() = default;

void OvcOptionsWidget::setDialogData(const OvcOptions* options)
{
    _ui->userParamsLed->setText(options->userParams);
    _ui->configFileLed->setText(options->configFile);
    _ui->logFileLed->setText(options->logFile);
    _ui->logLed->setText(options->logPath);
    _ui->inputLed->setText(options->inputPath);
    _ui->outputLed->setText(options->outputPath);
    _ui->autoMonitorChk->setChecked(options->autoMonitor);
    _ui->monitorChk->setChecked(options->monitor);
    _ui->nomonitorChk->setChecked(options->noMonitor);
    _ui->localChk->setChecked(options->local);
    _ui->localPortLed->setText(numberOrEmpty(options->localPort));
    _ui->connectFileLed->setText(options->connectionFile);
    _ui->waitLed->setText(numberOrEmpty(options->wait));
    _ui->quietChk->setChecked(options->quiet);
    _ui->verboseChk->setChecked(options->verbose);
    _ui->memoryChk->setChecked(options->memory);
    _ui->nomemoryChk->setChecked(options->noMemory);
    _ui->timeChk->setChecked(options->time);
    _ui->notimeChk->setChecked(options->noTime);
    _ui->serverChk->setChecked(options->server);
    _ui->noserverChk->setChecked(options->noServer);
    _ui->noconsoleChk->setChecked(options->noConsole);
    _ui->regressionChk->setChecked(options->regression);
    // Set explicitly because the toggled signal is not connected yet when the constructor gets
    // here.
    enableMonitorFields(!options->autoMonitor);
}

// Disabled fields are read like enabled ones, so the values set by automatic monitoring reach the
// options although the user cannot edit them.
OvcOptions OvcOptionsWidget::loadDialogData() const
{
    OvcOptions o;
    o.userParams = _ui->userParamsLed->text().trimmed();
    o.configFile = _ui->configFileLed->text().trimmed();
    o.logFile = _ui->logFileLed->text().trimmed();
    o.logPath = _ui->logLed->text().trimmed();
    o.inputPath = _ui->inputLed->text().trimmed();
    o.outputPath = _ui->outputLed->text().trimmed();
    o.autoMonitor = _ui->autoMonitorChk->isChecked();
    o.monitor = _ui->monitorChk->isChecked();
    o.noMonitor = _ui->nomonitorChk->isChecked();
    o.local = _ui->localChk->isChecked();
    o.localPort = numberOrNone(_ui->localPortLed);
    o.connectionFile = _ui->connectFileLed->text().trimmed();
    o.wait = numberOrNone(_ui->waitLed);
    o.quiet = _ui->quietChk->isChecked();
    o.verbose = _ui->verboseChk->isChecked();
    o.memory = _ui->memoryChk->isChecked();
    o.noMemory = _ui->nomemoryChk->isChecked();
    o.time = _ui->timeChk->isChecked();
    o.noTime = _ui->notimeChk->isChecked();
    o.server = _ui->serverChk->isChecked();
    o.noServer = _ui->noserverChk->isChecked();
    o.noConsole = _ui->noconsoleChk->isChecked();
    o.regression = _ui->regressionChk->isChecked();
    return o;
}

void OvcOptionsWidget::enableMonitorFields(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{_ui->monitorChk, _ui->nomonitorChk, _ui->localChk,
                                                      _ui->localPortLed, _ui->connectFileLed,
                                                      _ui->connectFileBrowseBtn, _ui->waitLed, _ui->serverChk,
                                                      _ui->noserverChk, _ui->noconsoleChk})
        w->setEnabled(enable);
}

void OvcOptionsWidget::autoMonitoringToggled(bool checked)
{
    // The values come from enableAutoMonitorOptions, so they are defined in one place. Unchecking
    // the box does not bring back earlier entries: the automatic values stay and become editable.
    if (checked) {
        OvcOptions automatic;
        automatic.enableAutoMonitorOptions();
        _ui->monitorChk->setChecked(automatic.monitor);
        _ui->nomonitorChk->setChecked(automatic.noMonitor);
        _ui->localChk->setChecked(automatic.local);
        _ui->localPortLed->setText(QString::number(automatic.localPort));
        _ui->connectFileLed->setText(automatic.connectionFile);
        _ui->waitLed->setText(QString::number(automatic.wait));
        _ui->serverChk->setChecked(automatic.server);
        _ui->noserverChk->setChecked(automatic.noServer);
        _ui->noconsoleChk->setChecked(automatic.noConsole);
    }
    enableMonitorFields(!checked);
}

// On failure err holds the message and the caller's options are unchanged. The number checks come
// first because loadDialogData converts the text without reporting errors.
bool OvcOptionsWidget::checkAndLoad(QString& err)
{
    if (!acceptable(_ui->localPortLed)) {
        err = tr("Invalid local port value");
        return false;
    }
    if (!acceptable(_ui->waitLed)) {
        err = tr("Invalid wait value");
        return false;
    }
    const OvcOptions options = loadDialogData();
    // Testing the temporary copy first keeps a refused combination out of the caller's object.
    if (!options.check(err))
        return false;
    *_options = options;
    return true;
}

void OvcOptionsWidget::selectFileRequested(QLineEdit* led, bool directory, bool configFile, bool connectionFile)
{
    const QString current = led->text().trimmed();
    // Browsing starts at the current entry if there is one, otherwise at the base path.
    const QString start = current.isEmpty() ? _basePath : current;
    QString answer;
    // A directory is tested first, then a config file, which is opened and so must exist. Log and
    // connection files go through the save dialog, which accepts a name that does not exist yet.
    if (directory)
        answer = QFileDialog::getExistingDirectory(this, tr("Select a directory"), start, QFileDialog::ShowDirsOnly);
    else if (configFile)
        answer = QFileDialog::getOpenFileName(this, tr("Open a Orva config file"), start,
                                              tr("Lua config files (*.lua);;Text files (*.txt)"));
    else
        answer = QFileDialog::getSaveFileName(
            this, connectionFile ? tr("Save Orva server address file") : tr("Save Orva log file"), start,
            tr("Text files (*.txt)"));
    // A cancelled dialog returns an empty string and leaves the field as it was.
    if (!answer.isEmpty())
        led->setText(QDir::toNativeSeparators(answer));
}
