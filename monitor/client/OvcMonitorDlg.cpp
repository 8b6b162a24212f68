/*
 * Lets the user pick an address and port, then makes one connection attempt at a time through a
 * client that the dialog owns only while connecting. The saved servers, the connection file and
 * the typed text all end up in the same address and port fields, and connectRequested reads
 * nothing else but the timeout. An attempt ends in one of three ways: serverConnected gives the
 * client away and closes the dialog, serverConnectionError drops it and lets the user try again,
 * and reject drops it and closes. The saved list goes to QSettings after each addition or removal.
 */
#include "OvcMonitorDlg.h"

#include "OvCommClient.h"
#include "OvcCriticalBox.h"
#include "QtOptionalMessageBox.h"
#include "luakit/LuaEnv.h"
#include "ui_OvcMonitorDlg.h"

#include <QFileDialog>
#include <QHostAddress>
#include <QHostInfo>
#include <QInputDialog>
#include <QIntValidator>
#include <QNetworkInterface>
#include <QPair>
#include <QSettings>

using ServerAddress = QPair<QString, uint>;
Q_DECLARE_METATYPE(ServerAddress)

namespace {

// The validator takes its arguments by non-const reference, hence the local copies. An empty field
// counts as unfinished, not acceptable, so it is refused here.
bool acceptable(const QLineEdit* led)
{
    QString text = led->text();
    int pos = 0;
    return led->validator()->validate(text, pos) == QValidator::Acceptable;
}

// The static initializer runs the registration once per process, however many dialogs are created.
void registerTypes()
{
    static const bool done = [] {
        // Registering a pair type registers its converter to the pair interface too.
        qRegisterMetaType<ServerAddress>();
        qRegisterMetaType<LuaTable>("LuaTable");
        return true;
    }();
    (void)done;
}

}  // namespace

OvcMonitorDlg::OvcMonitorDlg(QString settingsKey, QString connectionFileDir, int timeout)
    : _ui(new Ui::OvcMonitorDlg), _connectionFileDir(connectionFileDir), _settingsKey(settingsKey)
{
    registerTypes();
    _ui->setupUi(this);
    _ui->connectingLbl->hide();
    _ui->connectingBar->hide();
    // The lists are filled before the signals are connected, so filling them does not run
    // serverChanged or resetServer.
    loadServerList();
    fillAddressList();
    _ui->timeoutLed->setText(QString::number(timeout));
    _ui->portLed->setValidator(new QIntValidator(1, 65535, this));
    _ui->timeoutLed->setValidator(new QIntValidator(0, 1000, this));
    connect(_ui->connectBtn, &QPushButton::clicked, this, &OvcMonitorDlg::connectRequested);
    connect(_ui->cancelBtn, &QPushButton::clicked, this, &OvcMonitorDlg::reject);
    connect(_ui->openLed, &QToolButton::clicked, this, &OvcMonitorDlg::openConnectionFileRequested);
    connect(_ui->addServerBtn, &QToolButton::clicked, this, &OvcMonitorDlg::addServerRequested);
    connect(_ui->removeServerBtn, &QToolButton::clicked, this, &OvcMonitorDlg::removeServerRequested);
    connect(_ui->serversCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OvcMonitorDlg::serverChanged);
    connect(_ui->addressCmb, &QComboBox::currentTextChanged, this, &OvcMonitorDlg::resetServer);
    connect(_ui->portLed, &QLineEdit::textChanged, this, &OvcMonitorDlg::resetServer);
}

OvcMonitorDlg::~OvcMonitorDlg()
{
    // Non-null only if the dialog is destroyed in the middle of an attempt; after success the
    // pointer has been cleared and the receiver's client is not touched.
    delete _client;
}

bool OvcMonitorDlg::showServerInfo() const
{
    return _ui->showInfoChk->isChecked();
}

void OvcMonitorDlg::dropClient()
{
    if (!_client)
        return;
    // Disconnecting first keeps a late signal of the dropped client from reaching the dialog.
    // Deletion is deferred because serverConnectionError gets here from inside a signal of that
    // same client.
    disconnect(_client, nullptr, this, nullptr);
    _client->deleteLater();
    _client = nullptr;
}

void OvcMonitorDlg::setConnecting(bool connecting)
{
    _ui->connectBtn->setEnabled(!connecting);
    _ui->connectingLbl->setVisible(connecting);
    _ui->connectingBar->setVisible(connecting);
}

// QDialog also calls this for the Escape key and the window's close button, so those end a pending
// attempt in the same way as Cancel.
void OvcMonitorDlg::reject()
{
    if (_client) {
        dropClient();
        setConnecting(false);
    }
    QDialog::reject();
}

void OvcMonitorDlg::loadServerList()
{
    // The blank entry at index 0 stands for "no saved server"; the other methods rely on real
    // servers starting at index 1.
    _ui->serversCmb->addItem(QString());
    QSettings settings;
    const QStringList names = settings.value(_settingsKey + "/server_names").toStringList();
    const QStringList addresses = settings.value(_settingsKey + "/server_addresses").toStringList();
    auto warn = [] {
        QtOptionalMessageBox::warning(nullptr, "MONITOR_DLG_INVALID_SERVER_LIST", tr("Error..."),
                                      tr("Error loading saved server configurations."), QMessageBox::Ok,
                                      QMessageBox::NoButton, QMessageBox::NoButton);
    };
    // Addresses and ports share one flat list, two items per name: two names need four items, and
    // the second server uses items 2 and 3.
    if (addresses.size() != 2 * names.size()) {
        warn();
        return;
    }
    for (int i = 0; i < names.size(); ++i) {
        bool ok = false;
        const uint port = addresses[2 * i + 1].toUInt(&ok);
        // A port that is not a number ends the loading; the servers added before it stay in the
        // list.
        if (!ok) {
            warn();
            return;
        }
        _ui->serversCmb->addItem(names[i], QVariant::fromValue(ServerAddress(addresses[2 * i], port)));
    }
}

void OvcMonitorDlg::saveServerList()
{
    QStringList names, addresses;
    // Starts at 1 to leave out the blank entry, and writes the address and port pairs in the order
    // loadServerList expects.
    for (int i = 1; i < _ui->serversCmb->count(); ++i) {
        const auto server = _ui->serversCmb->itemData(i).value<ServerAddress>();
        names << _ui->serversCmb->itemText(i);
        addresses << server.first << QString::number(server.second);
    }
    QSettings settings;
    settings.remove(_settingsKey);
    settings.setValue(_settingsKey + "/server_names", names);
    settings.setValue(_settingsKey + "/server_addresses", addresses);
}

void OvcMonitorDlg::fillAddressList()
{
    _ui->addressCmb->addItem(QStringLiteral("localhost"));
    const QString host = QHostInfo::localHostName();
    if (!host.isEmpty() && host != QLatin1String("localhost")) {
        _ui->addressCmb->addItem(host);
        const QString domain = QHostInfo::localDomainName();
        if (!domain.isEmpty())
            _ui->addressCmb->addItem(host + "." + domain);
    }
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        bool ipv4 = false;
        address.toIPv4Address(&ipv4);
        if (address != QHostAddress(QHostAddress::LocalHost) && ipv4 && address.toIPv4Address() != 0)
            _ui->addressCmb->addItem(address.toString());
    }
}

void OvcMonitorDlg::serverChanged(int index)
{
    if (index <= 0)
        return;
    const auto server = _ui->serversCmb->itemData(index).value<ServerAddress>();
    // The flag tells resetServer that these edits come from the list; without it, filling the
    // address would at once switch the selection back to the blank entry.
    _changingServer = true;
    _ui->addressCmb->setEditText(server.first);
    _ui->portLed->setText(QString::number(server.second));
    _changingServer = false;
}

// Once the user edits the address or port by hand, the fields no longer match the chosen server,
// so the selection returns to the blank entry.
void OvcMonitorDlg::resetServer()
{
    if (!_changingServer)
        _ui->serversCmb->setCurrentIndex(0);
}

void OvcMonitorDlg::addServerRequested()
{
    const QString address = _ui->addressCmb->currentText().trimmed();
    if (address.isEmpty() || !acceptable(_ui->portLed)) {
        OvcCriticalBox(tr("Error..."), tr("Invalid connection parameters!"));
        return;
    }
    const uint port = _ui->portLed->text().toUInt();
    const QString name = QInputDialog::getText(this, tr("Server name"), tr("Server name:"));
    if (name.trimmed().isEmpty())
        return;
    _ui->serversCmb->addItem(name, QVariant::fromValue(ServerAddress(address, port)));
    _changingServer = true;
    _ui->serversCmb->setCurrentIndex(_ui->serversCmb->count() - 1);
    _changingServer = false;
    saveServerList();
}

void OvcMonitorDlg::removeServerRequested()
{
    const int current = _ui->serversCmb->currentIndex();
    if (current <= 0)
        return;
    // Moving to the blank entry before the removal keeps the combo box from selecting a neighbour,
    // which would load that server's address and port into the fields.
    _ui->serversCmb->setCurrentIndex(0);
    _ui->serversCmb->removeItem(current);
    saveServerList();
}

void OvcMonitorDlg::openConnectionFileRequested()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Open connection file"), _connectionFileDir,
                                                      tr("Text files (*.txt);;All files (*.*)"));
    if (file.isEmpty())
        return;
    AutoLuaEnv lua(255);
    QString err;
    QString ip;
    uint port = 0;
    QStringList addresses;
    // Read inside a protected call: a global whose metamethod raises must not abort the monitor.
    auto readGlobals = [&] {
        ip = lua.getGlobal("ip").toString();
        port = lua.getGlobal("port").toUInt();
        const QVariant list = lua.getGlobal("addresses");
        if (list.canConvert<LuaTable>())
            addresses = list.value<LuaTable>().toStringList();
    };
    // The globals are read only if the script ran, and both steps report through err. The form is
    // changed after this check, so a failing file leaves the fields as they were.
    const bool ok = lua.runScript(file, QString(), err) && lua.protectedCall(readGlobals, err);
    if (!ok) {
        OvcCriticalBox(tr("Error..."), tr("Error parsing connection file: %1").arg(err));
        return;
    }
    // Clearing the box changes its text, which also deselects any saved server through
    // resetServer. A non-empty addresses list takes precedence over the single ip.
    _ui->addressCmb->clear();
    if (addresses.isEmpty())
        _ui->addressCmb->addItem(ip);
    else
        _ui->addressCmb->addItems(addresses);
    _ui->portLed->setText(QString::number(port));
}

void OvcMonitorDlg::connectRequested()
{
    const QString address = _ui->addressCmb->currentText().trimmed();
    // The port check guarantees 1 to 65535, so the narrowing to quint16 below loses nothing.
    if (address.isEmpty() || !acceptable(_ui->portLed) || !acceptable(_ui->timeoutLed)) {
        OvcCriticalBox(tr("Error..."), tr("Invalid connection or timeout parameters!"));
        return;
    }
    setConnecting(true);
    // Created without a parent: until success or failure, the dialog itself must delete it. The
    // disabled Connect button prevents a second attempt from overwriting the pointer.
    _client = new OvCommClient;
    connect(_client, &OvCommClient::serverConnected, this, &OvcMonitorDlg::serverConnected);
    connect(_client, &OvCommClient::serverError, this, &OvcMonitorDlg::serverConnectionError);
    // The field holds seconds and the client gets them times 1000: 5 becomes 5000.
    _client->connectToServer(address, quint16(_ui->portLed->text().toUInt()),
                             _ui->timeoutLed->text().toUInt() * 1000);
}

void OvcMonitorDlg::serverConnected()
{
    // Ownership is given up before the signal goes out, so neither reject nor the destructor can
    // delete a client that the receiver already holds.
    disconnect(_client, nullptr, this, nullptr);
    OvCommClient* client = _client;
    _client = nullptr;
    emit connected(client);
    accept();
}

void OvcMonitorDlg::serverConnectionError(QString message)
{
    dropClient();
    setConnecting(false);
    OvcCriticalBox(tr("Error..."), message);
}
