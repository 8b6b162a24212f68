// Run options: the argument list, the refused combinations, and the form.

#include "GuiTestSupport.h"
#include "OvcOptions.h"
#include "OvcOptionsDlg.h"
#include "OvcOptionsWidget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include <gtest/gtest.h>

TEST(OvcOptions, ArgumentList)
{
    // The same options are compared in two forms: toParamList(true) gives an option and its value
    // as two entries, toParamList(false) joins them with a space into one.
    struct Case {
        std::function<void(OvcOptions&)> set;
        QStringList separate;
        QStringList joined;
    };
    // Unset numbers add nothing, but 0 counts as set: local alone gives "-local", with port 0 it
    // gives "-local 0". A wait of -2 is written as an unsigned 32-bit number, 2^32 - 2 =
    // 4294967294.
    const Case cases[] = {
        {[](OvcOptions&) {}, {}, {}},
        {[](OvcOptions& o) { o.enableAutoMonitorOptions(); },
         {"-local", "6174", "-wait", "2000", "-noserver"},
         {"-local 6174", "-wait 2000", "-noserver"}},
        {[](OvcOptions& o) {
             // Blanks at the ends are trimmed and the inner one is kept, so the name stays a
             // single argument. Parameters made of blanks alone add no entry.
             o.configFile = "  my config.lua ";
             o.userParams = "   ";
         },
         {"-c", "my config.lua"},
         {"-c my config.lua"}},
        {[](OvcOptions& o) { o.local = true; }, {"-local"}, {"-local"}},
        {[](OvcOptions& o) {
             o.local = true;
             o.localPort = 0;
         },
         {"-local", "0"},
         {"-local 0"}},
        {[](OvcOptions& o) { o.wait = 0; }, {"-wait", "0"}, {"-wait 0"}},
        {[](OvcOptions& o) { o.wait = -2; }, {"-wait", "4294967294"}, {"-wait 4294967294"}},
        {[](OvcOptions& o) {
             // The list has an order of its own, whatever the order of setting: here the options
             // with values come first, then the flags, with -regression last although it is set in
             // the first statement.
             o.regression = o.noConsole = o.quiet = true;
             o.outputPath = "out";
             o.connectionFile = "c.txt";
         },
         {"-o", "out", "-s", "c.txt", "-quiet", "-noconsole", "-regression"},
         {"-o out", "-s c.txt", "-quiet", "-noconsole", "-regression"}},
    };
    for (const Case& c : cases) {
        OvcOptions options;
        c.set(options);
        EXPECT_EQ(options.toParamList(true), c.separate);
        EXPECT_EQ(options.toParamList(false), c.joined);
    }
}

TEST(OvcOptions, AutoMonitorValuesKeepTheOtherFields)
{
    OvcOptions options;
    options.quiet = true;
    options.logFile = "run.log";
    options.monitor = options.server = true;
    options.connectionFile = "x";
    // The call has to clear monitor and server, because it sets local and noServer and check()
    // refuses those pairs. It also empties connectionFile, while quiet and logFile, which do not
    // conflict with it, pass through unchanged.
    options.enableAutoMonitorOptions();
    EXPECT_TRUE(options.autoMonitor && options.local && options.noServer && options.quiet);
    EXPECT_FALSE(options.monitor || options.server);
    // The argument list, the form and the executer's test expect this port as well, so a change of
    // the value has to reach all of them.
    EXPECT_EQ(options.localPort, 6174);
    EXPECT_EQ(options.wait, 2000);
    EXPECT_EQ(options.connectionFile, "");
    EXPECT_EQ(options.logFile, "run.log");
}

TEST(OvcOptions, CheckReportsTheFirstRule)
{
    struct Case {
        std::function<void(OvcOptions&)> set;
        const char* message;  // empty: passes
    };
    // The rows also fix the order of the rules. With quiet, verbose and time set, two rules are
    // broken and the one on quiet and verbose is reported; with quiet and time alone, the check
    // gets as far as the -memory and -time rule.
    const Case cases[] = {
        {[](OvcOptions&) {}, ""},
        {[](OvcOptions& o) { o.quiet = o.time = true; },
         "-memory, -noMemory, -time and -notime options can not be used together with -verbose or -quiet."},
        {[](OvcOptions& o) { o.quiet = o.verbose = o.time = true; },
         "-quiet and -verbose options can not be used together."},
        {[](OvcOptions& o) { o.memory = o.noMemory = true; }, "-memory and -nomemory options can not be used together."},
        {[](OvcOptions& o) { o.time = o.noTime = true; }, "-time and -notime options can not be used together."},
        {[](OvcOptions& o) { o.server = o.noServer = true; }, "-server and -noserver options can not be used together."},
        {[](OvcOptions& o) { o.local = o.monitor = true; },
         "-monitor, -nomonitor and -local options can not be used together.\n\n"},
        {[](OvcOptions& o) { o.local = true; }, ""},
    };
    for (const Case& c : cases) {
        OvcOptions options;
        c.set(options);
        // The preset text shows that err is written on refusal and left alone when the options
        // pass.
        QString err = "untouched";
        EXPECT_EQ(options.check(err), QString(c.message).isEmpty()) << c.message;
        EXPECT_EQ(err, QString(c.message).isEmpty() ? QString("untouched") : QString(c.message));
    }
}

TEST(OvcOptionsWidget, FieldsValidateAndLoad)
{
    OvcOptions options;
    // The form writes into the caller's options through the pointer, so these are declared first
    // and destroyed last.
    OvcOptionsWidget form(&options, "/models", nullptr);
    auto* port = child<QLineEdit>(&form, "localPortLed");
    auto* wait = child<QLineEdit>(&form, "waitLed");
    auto* local = child<QCheckBox>(&form, "localChk");
    QString err;

    local->setChecked(true);
    EXPECT_TRUE(form.checkAndLoad(err));
    // An empty field is loaded as -1, which no valid port can be mistaken for.
    EXPECT_EQ(options.localPort, -1) << "an empty port is valid";
    EXPECT_TRUE(options.local);

    struct Case {
        const char* port;
        const char* wait;
        const char* message;
    };
    // In each row one field is wrong and the other empty, so the message can be tied to one field.
    // 70000 lies above 65535, the highest port number.
    const Case invalid[] = {{"0", "", "Invalid local port value"},
                            {"70000", "", "Invalid local port value"},
                            {"abc", "", "Invalid local port value"},
                            {"", "-1", "Invalid wait value"},
                            {"", "2000000", "Invalid wait value"}};
    for (const Case& c : invalid) {
        port->setText(c.port);
        wait->setText(c.wait);
        // Cleared by hand while the check box stays checked: a load that copied fields before it
        // found the error would set it to true again.
        options.local = false;
        EXPECT_FALSE(form.checkAndLoad(err)) << c.port << c.wait;
        EXPECT_EQ(err, c.message);
        EXPECT_FALSE(options.local) << "the options stay as they were";
    }
    port->setText("6200");
    // Zero is refused as a port but is a valid wait, and it is loaded as 0, distinct from an empty
    // field.
    wait->setText("0");
    EXPECT_TRUE(form.checkAndLoad(err)) << err.toStdString();
    EXPECT_EQ(options.localPort, 6200);
    EXPECT_EQ(options.wait, 0);
}

TEST(OvcOptionsWidget, AutoMonitoringSwitchFillsAndLocksTheFields)
{
    OvcOptions options;
    // Set beforehand, so that the switch has a conflicting option to clear.
    options.monitor = true;
    OvcOptionsWidget form(&options, QString(), nullptr);
    auto* automatic = child<QCheckBox>(&form, "autoMonitorChk");
    auto* monitor = child<QCheckBox>(&form, "monitorChk");
    auto* port = child<QLineEdit>(&form, "localPortLed");
    // setChecked emits its signal synchronously, so the fields can be checked at once, without a
    // wait and without loading the form.
    automatic->setChecked(true);
    EXPECT_FALSE(monitor->isChecked());
    EXPECT_FALSE(monitor->isEnabled());
    EXPECT_EQ(port->text(), "6174");
    EXPECT_FALSE(port->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&form, "noserverChk")->isChecked());
    automatic->setChecked(false);
    EXPECT_TRUE(port->isEnabled());
    EXPECT_EQ(port->text(), "6174") << "unchecking keeps the values";

    // Options that are already automatic have to lock the form while it is built, since no click
    // follows that could do it. Fields outside the automatic set, such as quiet, stay open.
    OvcOptions locked;
    locked.enableAutoMonitorOptions();
    OvcOptionsWidget lockedForm(&locked, QString(), nullptr);
    EXPECT_FALSE(child<QLineEdit>(&lockedForm, "waitLed")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&lockedForm, "quietChk")->isEnabled());
}

TEST(OvcOptionsDlg, OkWithConflictingOptionsKeepsTheDialogOpen)
{
    OvcOptions options;
    OvcOptionsDlg dialog(&options, QString());
    child<QCheckBox>(&dialog, "quietChk")->setChecked(true);
    child<QCheckBox>(&dialog, "verboseChk")->setChecked(true);
    // Shown without exec(), so the test goes on, and isVisible() can later tell whether the click
    // closed the dialog.
    dialog.show();
    // The error box opens inside click(), which returns when the box is closed. The answer
    // therefore has to be arranged first, and the count can be read right after the click.
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    child<QPushButton>(&dialog, "okBtn")->click();
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_EQ(answers.titles()[0], "Error...");
    EXPECT_EQ(answers.texts()[0], "-quiet and -verbose options can not be used together.");
    EXPECT_TRUE(dialog.isVisible());
    // The conflict is found before anything is stored: quietChk is checked, yet the option is
    // still false.
    EXPECT_FALSE(options.quiet);

    // The same dialog is used again, which shows that a refusal leaves it fully working: with one
    // side of the conflict gone, Ok accepts and the options are stored.
    child<QCheckBox>(&dialog, "verboseChk")->setChecked(false);
    child<QPushButton>(&dialog, "okBtn")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(options.quiet);
}
