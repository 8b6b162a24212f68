#pragma once
// What the monitor knows of the server it is connected to: versions,
// accepted control requests and the simulation's information. A snapshot.

#include <QDialog>

#include <memory>

class OvCommClient;
namespace Ui {
class OvcServerInfoDlg;
}

class OvcServerInfoDlg : public QDialog
{
    Q_OBJECT
public:
    explicit OvcServerInfoDlg(const OvCommClient* client);
    ~OvcServerInfoDlg() override;

private:
    std::unique_ptr<Ui::OvcServerInfoDlg> _ui;
};
