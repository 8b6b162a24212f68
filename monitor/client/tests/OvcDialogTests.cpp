// The connection dialog, the server information dialog, the Lua file view,
// the version lists and screenshots of the dialogs.

#include "OvcClientLibVersion.h"
#include "OvcLuaFileWidget.h"
#include "OvcMonitorDlg.h"
#include "OvcOptions.h"
#include "OvcOptionsDlg.h"
#include "OvcServerInfoDlg.h"
#include "StandInServer.h"

#include "OvCommClientData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <QToolButton>
#include "OrvaTestPaths.h"

namespace {

// Operates the client's dialogs and its Lua file view as a user would, finding controls by object
// name, and compares widgets, QSettings and message boxes with expected values. A modal window
// blocks its caller, so a ModalAnswerer with handlers in the expected order is set up beforehand;
// chooseFile and answerText build such handlers. MonitorDlgTest empties the settings before each
// test, because the connection dialog keeps its server list there. Tests that call exec() let
// timers act from inside its event loop.
QStringList items(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

ModalAnswerer::Handler chooseFile(const QString& file)
{
    // The name is captured by value, because the handler runs later, when the caller's string may
    // be gone.
    return [file](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // Qt's own dialog lists the folder asynchronously: the name goes into its line edit.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(file);
        // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
        // legal, and as the function is virtual, the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    };
}

ModalAnswerer::Handler answerText(const QString& text)
{
    // Sets the value directly instead of typing it, then accepts, so the code that opened the
    // input dialog receives exactly this text.
    return [text](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(text);
        dialog->accept();
    };
}

void saveImage(QWidget* widget, const char* name, const QSize& size)
{
    widget->resize(size);
    widget->show();
    // Gives the event loop time to show the widget and lay it out before the picture is taken.
    QTest::qWait(50);
    // grab() renders at the screen's device pixel ratio, so the comparison with the widget's size
    // holds for a ratio of 1.
    const QImage image = widget->grab().toImage();
    // A layout may need more than the form's size with the fonts at hand.
    EXPECT_EQ(image.size(), widget->size()) << name;
    EXPECT_GE(image.width(), size.width()) << name;
    // A picture of one colour would mean that nothing was drawn. Every third pixel in each
    // direction is enough: a 400 x 524 image gives 134 x 175 samples.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 1) << name;
    // save() does not create folders, so the path is made first; mkpath also succeeds if it
    // already exists.
    QDir().mkpath(ORVA_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QString(ORVA_SCREENSHOT_DIR) + "/" + name + ".png"));
}

class MonitorDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().clear(); }
    // The address list is flat, host then port for each server, so it needs twice as many entries
    // as there are names: names[1] belongs to addresses[2] and addresses[3].
    static void store(const QStringList& names, const QStringList& addresses)
    {
        QSettings().setValue("server_list/server_names", names);
        QSettings().setValue("server_list/server_addresses", addresses);
    }
    // Returns the full path of a file in the test's own folder. The QFile closes and writes out
    // its buffer when the function returns, so the caller can open the file at once. An existing
    // file of that name is replaced.
    QString writeFile(const QString& name, const QByteArray& text)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return file.fileName();
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(MonitorDlgTest, SavedServerLists)
{
    struct Case {
        QStringList names;
        QStringList addresses;
        int warnings;
        QStringList listed;
    };
    // Three names need six address entries, so five reject the whole list. A port that is no
    // number stops the reading there: "a" stays, while "b" and also the valid "c" are dropped. The
    // blank first entry is present in each case.
    const Case cases[] = {
        {{}, {}, 0, {""}},
        {{"a", "b", "c"}, {"h1", "1", "h2", "2", "h3"}, 1, {""}},
        {{"a", "b", "c"}, {"h1", "1", "h2", "x", "h3", "3"}, 1, {"", "a"}},
        {{"a", "b"}, {"h1", "1", "h2", "2"}, 0, {"", "a", "b"}},
    };
    for (const Case& c : cases) {
        QSettings().clear();
        // The first case leaves the keys missing altogether, as on a first start, instead of
        // storing empty lists.
        if (!c.names.isEmpty())
            store(c.names, c.addresses);
        // Needed before the dialog is built, since the warning about a bad list opens in its
        // constructor.
        ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
        OvcMonitorDlg dialog("server_list", QString(), 5);
        EXPECT_EQ(answers.answered(), c.warnings);
        EXPECT_EQ(items(child<QComboBox>(&dialog, "serversCmb")), c.listed);
    }

    // After the bad list, adding a server rewrites both keys from the combo box.
    QSettings().clear();
    store({"a", "b", "c"}, {"h1", "1"});
    // The first handler closes the warning about the bad list, the second gives the name for the
    // server being added.
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok), answerText("mine")});
    OvcMonitorDlg dialog("server_list", QString(), 5);
    child<QComboBox>(&dialog, "addressCmb")->setEditText("10.0.0.7");
    child<QLineEdit>(&dialog, "portLed")->setText("6200");
    child<QToolButton>(&dialog, "addServerBtn")->click();
    // None of the three stored names survives, as the rejected list never reached the combo box
    // that is written back.
    EXPECT_EQ(QSettings().value("server_list/server_names").toStringList(), QStringList{"mine"});
    EXPECT_EQ(QSettings().value("server_list/server_addresses").toStringList(), (QStringList{"10.0.0.7", "6200"}));
}

TEST_F(MonitorDlgTest, ChoosingTypingAddingAndRemovingServers)
{
    store({"lab", "home"}, {"10.1.1.1", "6174", "192.168.0.2", "7000"});
    OvcMonitorDlg dialog("server_list", QString(), 5);
    auto* servers = child<QComboBox>(&dialog, "serversCmb");
    auto* address = child<QComboBox>(&dialog, "addressCmb");
    auto* port = child<QLineEdit>(&dialog, "portLed");
    EXPECT_EQ(address->itemText(0), "localhost");
    EXPECT_EQ(child<QLineEdit>(&dialog, "timeoutLed")->text(), "5");

    // Entry 0 is the blank one, so index 2 is the second stored server, "home".
    servers->setCurrentIndex(2);
    EXPECT_EQ(address->currentText(), "192.168.0.2");
    EXPECT_EQ(port->text(), "7000");
    // Filling in the address and port from the list must not count as an edit, which would switch
    // the choice back to the blank entry.
    EXPECT_EQ(servers->currentIndex(), 2);
    address->lineEdit()->setFocus();
    // A real key press is sent because an edit by the user has to undo the choice: the address no
    // longer matches the saved server.
    QTest::keyClick(address->lineEdit(), Qt::Key_0);
    EXPECT_EQ(servers->currentIndex(), 0);

    const QVariant before = QSettings().value("server_list/server_names");
    // The blank entry is selected now, and removing it must change neither the list nor the
    // settings.
    child<QToolButton>(&dialog, "removeServerBtn")->click();
    EXPECT_EQ(servers->count(), 3);
    EXPECT_EQ(QSettings().value("server_list/server_names"), before);

    // Two ways of giving no name: spaces only, which are accepted in the input dialog, and a null
    // string, which stands here for rejecting it. Neither may add an entry.
    const QString names[] = {"   ", QString()};
    for (const QString& name : names) {
        ModalAnswerer answers({!name.isNull() ? answerText(name) : [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
        child<QToolButton>(&dialog, "addServerBtn")->click();
        EXPECT_EQ(answers.answered(), 1);
        EXPECT_EQ(servers->count(), 3);
    }

    // Removing "lab" must also take its host and port out of the flat address list, leaving the
    // pair that belongs to "home".
    servers->setCurrentIndex(1);
    child<QToolButton>(&dialog, "removeServerBtn")->click();
    EXPECT_EQ(items(servers), (QStringList{"", "home"}));
    EXPECT_EQ(QSettings().value("server_list/server_addresses").toStringList(), (QStringList{"192.168.0.2", "7000"}));

    // An empty port makes both buttons refuse, each with its own message; only the one for
    // connecting mentions the timeout.
    port->setText("");
    ModalAnswerer invalid({ModalAnswerer::press(QMessageBox::Ok), ModalAnswerer::press(QMessageBox::Ok)});
    child<QToolButton>(&dialog, "addServerBtn")->click();
    child<QPushButton>(&dialog, "connectBtn")->click();
    EXPECT_EQ(invalid.texts(), (QStringList{"Invalid connection parameters!", "Invalid connection or timeout parameters!"}));
}

TEST_F(MonitorDlgTest, ConnectionFiles)
{
    // A null error marks a file that must load; listed and port are compared only then.
    struct Case {
        const char* text;
        QStringList listed;
        const char* port;
        const char* error;
    };
    // An empty address table falls back to ip, a filled one replaces it, and a missing port shows
    // as 0. The last file has valid syntax but makes reading a missing global raise an error,
    // which must end in the same message as the syntax error before it.
    const Case cases[] = {
        {"-- server\nip = '10.0.0.5'\nport = 6200\naddresses = {}\n", {"10.0.0.5"}, "6200", nullptr},
        {"-- server\nip = '10.0.0.5'\nport = 6200\naddresses = {'a1', 'a2', 'a3'}\n", {"a1", "a2", "a3"}, "6200",
         nullptr},
        {"ip = 'x'\n", {"x"}, "0", nullptr},
        {"ip = = 1\n", {}, "", "Error parsing connection file: "},
        {"setmetatable(_G, {__index = function(t, k) error('no ' .. k) end})\n", {}, "",
         "Error parsing connection file: "},
    };
    for (const Case& c : cases) {
        const QString file = writeFile("server.txt", c.text);
        // A new dialog for each case, so that no addresses from the file before are left in the
        // box.
        OvcMonitorDlg dialog("server_list", dir.path(), 5);
        auto* address = child<QComboBox>(&dialog, "addressCmb");
        const QStringList before = items(address);
        // The second handler is for the error box. A good file uses only the first, hence the
        // expected counts of 2 and 1.
        ModalAnswerer answers({chooseFile(file), ModalAnswerer::press(QMessageBox::Ok)});
        child<QToolButton>(&dialog, "openLed")->click();
        if (c.error) {
            ASSERT_EQ(answers.answered(), 2) << c.text;
            EXPECT_TRUE(answers.texts()[1].startsWith(c.error)) << answers.texts()[1].toStdString();
            // A file that fails must leave the address box as it was, not half filled.
            EXPECT_EQ(items(address), before);
        } else {
            EXPECT_EQ(answers.answered(), 1) << c.text;
            EXPECT_EQ(items(address), c.listed);
            EXPECT_EQ(child<QLineEdit>(&dialog, "portLed")->text(), c.port);
        }
    }
}

TEST_F(MonitorDlgTest, CancelDropsAnAttemptTheServerNeverGreets)
{
    // Accepts TCP connections but never sends a greeting, so the attempt remains pending. Port 0
    // lets the system choose a free one.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    OvcMonitorDlg dialog("server_list", QString(), 0);
    child<QComboBox>(&dialog, "addressCmb")->setEditText("127.0.0.1");
    child<QLineEdit>(&dialog, "portLed")->setText(QString::number(silent.serverPort()));
    int connectedCount = 0;
    // The receiver of the signal owns the client, so even an unexpected one is deleted here.
    QObject::connect(&dialog, &OvcMonitorDlg::connected, [&](OvCommClient* c) {
        ++connectedCount;
        delete c;
    });
    // Queued before exec(), so the click happens once the dialog's event loop runs. The second
    // timer then waits for the connection inside that same loop.
    QTimer::singleShot(0, &dialog, [&] { child<QPushButton>(&dialog, "connectBtn")->click(); });
    QTcpSocket* peer = nullptr;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(waitFor([&] { return silent.hasPendingConnections(); }));
        // The socket is a child of the server object and is deleted with it, so the test does not
        // delete it.
        peer = silent.nextPendingConnection();
        EXPECT_TRUE(child<QLabel>(&dialog, "connectingLbl")->isVisible());
        EXPECT_TRUE(child<QPushButton>(&dialog, "cancelBtn")->isEnabled());
        // Cancel while connecting: the dialog closes.
        child<QPushButton>(&dialog, "cancelBtn")->click();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // Cancelling must end the dialog promptly and not wait for the silent server.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(connectedCount, 0);
    ASSERT_NE(peer, nullptr);
    // The server sees the connection closed.
    EXPECT_TRUE(waitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 1000));
}

TEST_F(MonitorDlgTest, ConnectsAndHandsOverTheClient)
{
    StandInServer server;
    OvcMonitorDlg dialog("server_list", QString(), 5);
    child<QComboBox>(&dialog, "addressCmb")->setEditText("127.0.0.1");
    child<QLineEdit>(&dialog, "portLed")->setText(QString::number(server.port()));
    child<QCheckBox>(&dialog, "showInfoChk")->setChecked(true);
    OvCommClient* received = nullptr;
    QObject::connect(&dialog, &OvcMonitorDlg::connected, [&](OvCommClient* c) { received = c; });
    // Runs inside exec(): the server has to accept and greet there, because exec() returns
    // Accepted only after the client has been handed over.
    QTimer::singleShot(0, &dialog, [&] {
        child<QPushButton>(&dialog, "connectBtn")->click();
        ASSERT_TRUE(server.accept());
        server.hello(ControlLogForwarding);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_NE(received, nullptr);
    // Follows from the ControlLogForwarding option in the greeting.
    EXPECT_TRUE(received->logEnabled());
    EXPECT_TRUE(dialog.showServerInfo());
    // The client outlives the dialog's exec() and belongs to whoever received it.
    delete received;

    // A refused port: the error box, then the dialog is usable again.
    QTcpServer closed;
    // Listening and closing again yields a port number on which nothing listens, so the connection
    // is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 refused = closed.serverPort();
    closed.close();
    OvcMonitorDlg again("server_list", QString(), 5);
    child<QComboBox>(&again, "addressCmb")->setEditText("127.0.0.1");
    child<QLineEdit>(&again, "portLed")->setText(QString::number(refused));
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    child<QPushButton>(&again, "connectBtn")->click();
    ASSERT_TRUE(waitFor([&] { return answers.answered() == 1; }));
    EXPECT_TRUE(waitFor([&] { return child<QPushButton>(&again, "connectBtn")->isEnabled(); }));
    EXPECT_FALSE(child<QLabel>(&again, "connectingLbl")->isVisible());
    // The client of the failed attempt must not stay behind as a child of the dialog.
    EXPECT_EQ(again.findChildren<OvCommClient*>().size(), 0);
}

TEST(OvcServerInfoDlg, ShowsGreetingOptionsAndSimulationInfo)
{
    GreetedClient link(ControlCancel | ControlTerminate);
    ASSERT_TRUE(link.greeted);
    {
        // Opened before any simulation info has arrived: the version is already known from the
        // greeting, while the name must be empty.
        OvcServerInfoDlg before(&link.client);
        EXPECT_TRUE(child<QLineEdit>(&before, "nameLed")->text().isEmpty());
        EXPECT_EQ(child<QLabel>(&before, "versionLbl")->text(), "2.1.0 (Jun-10-2024)");
    }
    // The markup in the name must come out literally and not be rendered as bold text.
    link.send(OvCommSimInfoMessage("cube <b>x</b>", "a block", {"models/cube.lua", "models/mesh.lua"},
                                   QDateTime::currentDateTime(), QDateTime(), 0, 0));
    link.sync();
    OvcServerInfoDlg dialog(&link.client);
    EXPECT_EQ(child<QLabel>(&dialog, "revisionLbl")->text(), "4121 (stamp)");
    EXPECT_TRUE(child<QCheckBox>(&dialog, "serverCancelChk")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "serverTerminateChk")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dialog, "serverLogChk")->isChecked());
    // The boxes only display what the server allows, so the user must not be able to change them.
    EXPECT_FALSE(child<QCheckBox>(&dialog, "serverCancelChk")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&dialog, "nameLed")->text(), "cube <b>x</b>");
    EXPECT_EQ(child<QPlainTextEdit>(&dialog, "descriptionTed")->toPlainText(), "a block");
    auto* files = child<QListWidget>(&dialog, "filesLst");
    ASSERT_EQ(files->count(), 2);
    // The message carries forward slashes; the list shows the platform's own separators.
    EXPECT_EQ(files->item(0)->text(), QDir::toNativeSeparators("models/cube.lua"));
    saveImage(&dialog, "OvcServerInfoDlg", QSize(400, 524));
}

TEST(OvcClientLibVersion, ExactLists)
{
    EXPECT_EQ(OvcClientLibVersionInfo(), (QStringList{"2.1.0", "Jun-10-2024", "3736", "Jun-10-2024 19:18:11", "4121",
                                                      "orvaClientLib"}));
    // Equal addresses show that the function returns a reference to one lasting list and does not
    // build a new one for each call.
    EXPECT_EQ(&OvcClientLibVersionInfo(), &OvcClientLibVersionInfo());
    // A flat list of pairs, each a library name followed by its revision.
    EXPECT_EQ(OvcClientLibRevisionDependencies(),
              (QStringList{"utils/luakit", "3871", "utils/guikit", "3700", "orvaCommLib", "3736"}));
}

TEST(OvcLuaFileWidget, SelectsInLineAndReportsMissingFiles)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("model.lua"));
    file.open(QIODevice::WriteOnly);
    file.write("-- model\nSimulation{}\nmesh = Mesh{...}\nSaveRule{} PluginData{}\n");
    file.close();
    OvcLuaFileWidget view(file.fileName(), nullptr);
    EXPECT_EQ(view.fileName(), file.fileName());
    EXPECT_TRUE(view.isReadOnly());
    // Section names of the model language are marked; others are not.
    auto colourAt = [&](int line, int column) {
        // Highlighting is kept as extra formats in the block's layout and not in the text's own
        // character formats, so the colour is looked up there by column.
        const QTextBlock block = view.document()->findBlockByNumber(line);
        for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
            if (column >= r.start && column < r.start + r.length)
                return r.format.foreground().color();
        }
        // An invalid colour means that no format range covers the column.
        return QColor();
    };
    EXPECT_EQ(colourAt(1, 0), QColor(Qt::darkRed));
    EXPECT_EQ(colourAt(3, 0), QColor(Qt::darkRed));
    // "SaveRule{}" takes columns 0 to 9 and a space column 10, so the second word starts at 11.
    EXPECT_EQ(colourAt(3, 11), QColor()) << "PluginData";
    view.selectInLine(3, "Mesh");
    EXPECT_EQ(view.textCursor().selectedText(), "Mesh");
    EXPECT_EQ(view.textCursor().selectionStart() - view.document()->findBlockByNumber(2).position(), 7);
    view.selectInLine(3, "absent");
    EXPECT_FALSE(view.textCursor().hasSelection());
    // If the text is not in the line, the cursor still goes to the line's start, without a
    // selection.
    EXPECT_EQ(view.textCursor().position(), view.document()->findBlockByNumber(2).position());
    const int before = view.textCursor().position();
    // The file has far fewer than 40 lines; such a number must leave both cursor and scroll
    // position alone.
    view.selectInLine(40, "Mesh");
    EXPECT_EQ(view.textCursor().position(), before);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->minimum());

    // The error box opens in the constructor of the view, which still results in a usable, empty
    // widget.
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    OvcLuaFileWidget missing("models/missing.lua", nullptr);
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_EQ(answers.texts()[0], QString("Error opening file [%1].").arg(QDir::toNativeSeparators("models/missing.lua")));
    EXPECT_TRUE(missing.toPlainText().isEmpty());
}

// The checks are those of saveImage: at least the requested width, more than one colour, and a
// picture file written.
TEST(DialogScreenshots, OptionsAndMonitorDialogs)
{
    OvcOptions options;
    // Switched on before the dialog is built from these options, so that the picture is taken with
    // them enabled.
    options.enableAutoMonitorOptions();
    OvcOptionsDlg optionsDlg(&options, QString());
    saveImage(&optionsDlg, "OvcOptionsDlg", QSize(369, 513));
    OvcMonitorDlg monitorDlg("server_list", QString(), 5);
    saveImage(&monitorDlg, "OvcMonitorDlg", QSize(324, 292));
}
