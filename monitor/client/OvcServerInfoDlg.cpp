#include "OvcServerInfoDlg.h"

#include "OvCommClient.h"
#include "ui_OvcServerInfoDlg.h"

#include <QDir>

OvcServerInfoDlg::OvcServerInfoDlg(const OvCommClient* client) : _ui(new Ui::OvcServerInfoDlg)
{
    _ui->setupUi(this);
    // Texts from the server are never taken for rich text.
    _ui->versionLbl->setTextFormat(Qt::PlainText);
    _ui->revisionLbl->setTextFormat(Qt::PlainText);
    _ui->versionLbl->setText(client->version());
    _ui->revisionLbl->setText(client->revision());
    _ui->serverCancelChk->setChecked(client->canCancel());
    _ui->serverTerminateChk->setChecked(client->canTerminate());
    _ui->serverLogChk->setChecked(client->logEnabled());
    const QSharedPointer<OvCommClientData> data = client->clientData();
    if (data && data->simInfoAvailable()) {
        _ui->nameLed->setText(data->simName());
        _ui->descriptionTed->setPlainText(data->simDescription());
        for (const QString& file : data->simFiles())
            _ui->filesLst->addItem(QDir::toNativeSeparators(file));
    }
    connect(_ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
}

OvcServerInfoDlg::~OvcServerInfoDlg() = default;
