#pragma once
// The modal dialog that connects the monitor to a running simulation's
// server: saved servers, address and port by hand or from a connection file.
// On success it hands the connected client to the caller through connected().

#include <QDialog>

#include <memory>

class OvCommClient;
namespace Ui {
class OvcMonitorDlg;
}

class OvcMonitorDlg : public QDialog
{
    Q_OBJECT
public:
    OvcMonitorDlg(QString settingsKey, QString connectionFileDir, int timeout);
    ~OvcMonitorDlg() override;

    bool showServerInfo() const;

signals:
    // The receiver owns the client.
    void connected(OvCommClient* client);

public slots:
    // While connecting, drops the attempt first: a server that never greets must not hold the dialog.
    void reject() override;

private slots:
    void connectRequested();
    void openConnectionFileRequested();
    void addServerRequested();
    void removeServerRequested();
    void serverChanged(int index);
    void resetServer();
    void serverConnected();
    void serverConnectionError(QString message);

private:
    void loadServerList();
    void saveServerList();
    void fillAddressList();
    void dropClient();
    void setConnecting(bool connecting);

    std::unique_ptr<Ui::OvcMonitorDlg> _ui;
    QString _connectionFileDir;
    OvCommClient* _client = nullptr;
    QString _settingsKey;
    bool _changingServer = false;
};
