/*
 * Shows the options form and closes with acceptance only once the form has passed its checks and
 * stored the options; Cancel stores nothing.
 */
#include "OvcOptionsDlg.h"

#include "OvcCriticalBox.h"
#include "OvcOptionsWidget.h"
#include "ui_OvcOptionsDlg.h"


OvcOptionsDlg::OvcOptionsDlg(OvcOptions* options, QString basePath) : _ui(new Ui::OvcOptionsDlg)
{
    _ui->setupUi(this);
    _form = new OvcOptionsWidget(options, basePath, this);
    _ui->verticalLayout->insertWidget(1, _form);
    connect(_ui->okBtn, &QPushButton::clicked, this, &OvcOptionsDlg::okRequested);
    connect(_ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

OvcOptionsDlg::~OvcOptionsDlg() = default;

void OvcOptionsDlg::okRequested()
{
    QString err;
    if (_form->checkAndLoad(err)) {
        accept();
        return;
    }
    // The dialog stays open with the entries intact for correction.
    OvcCriticalBox(tr("Error..."), err);
}
