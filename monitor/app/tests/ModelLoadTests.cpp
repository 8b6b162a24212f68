// The model loading dialog and its worker: cancel, errors, macros.

#include "ModelLoadDlg.h"
#include "MonitorTestSupport.h"
#include "ProjectModelData.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include "OrvaTestPaths.h"

namespace {

class ModelLoadTest : public ::testing::Test
{
protected:
    QPushButton* button(ModelLoadDlg& dlg, const char* name) { return child<QPushButton>(&dlg, name); }
    // Uses open(), which returns at once, where exec() would block until the dialog closes. The
    // click must already have put the dialog into its loading state when it returns.
    void startLoad(ModelLoadDlg& dlg)
    {
        dlg.open();
        button(dlg, "loadBtn")->click();
        ASSERT_TRUE(dlg.loading());
    }
    // gtest builds a new fixture for each test, so no test sees the model files of another.
    QTemporaryDir _dir;
};

}  // namespace

TEST_F(ModelLoadTest, CancelEndsALoopingModel)
{
    // The second model swallows errors: an interruption raised as a Lua error would end only the
    // inner loop, and the outer one would start it again. Cancel has to end that one as well.
    const char* models[] = {"while true do end", "while true do pcall(function() while true do end end) end"};
    for (const char* text : models) {
        Project project(writeFile(_dir.path(), "loop.lua", text));
        ModelLoadDlg dlg(&project);
        startLoad(dlg);
        // The buttons stay usable while the parse runs.
        EXPECT_TRUE(button(dlg, "cancelBtn")->isEnabled());
        EXPECT_FALSE(button(dlg, "loadBtn")->isEnabled());
        QElapsedTimer timer;
        timer.start();
        button(dlg, "cancelBtn")->click();
        // Closing is awaited rather than expected right after the click, since the worker may
        // still be inside the script at that moment.
        EXPECT_TRUE(waitFor([&] { return !dlg.isVisible(); }, 2000)) << text;
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(project.modelData(), nullptr);
        EXPECT_FALSE(dlg.loading());
    }
}

TEST_F(ModelLoadTest, EscapeAlsoCancels)
{
    Project project(writeFile(_dir.path(), "loop.lua", "while true do end"));
    ModelLoadDlg dlg(&project);
    startLoad(dlg);
    // QDialog turns the Escape key into reject(), so the direct call takes the same path.
    dlg.reject();
    EXPECT_TRUE(waitFor([&] { return !dlg.isVisible(); }, 2000));
    EXPECT_EQ(project.modelData(), nullptr);
}

TEST_F(ModelLoadTest, ParseErrorKeepsTheDialogOpenForASecondAttempt)
{
    Project project(writeFile(_dir.path(), "m.lua", "Simulation{ name = userParams.name }"));
    ModelLoadDlg dlg(&project);
    // The unclosed table makes the parameters fail to parse, and the trailing space lets the check
    // of userParams() below show the trimming.
    child<QLineEdit>(&dlg, "userParamsLed")->setText("{name = ");
    // The dialog is modal itself: only the error box is to be answered.
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)}, {&dlg});
    startLoad(dlg);
    // Both conditions are awaited: an answered box alone does not say that loading has ended, and
    // the load button is checked right after.
    ASSERT_TRUE(waitFor([&] { return answers.answered() == 1 && !dlg.loading(); }));
    EXPECT_EQ(answers.titles()[0], "Error...");
    EXPECT_TRUE(answers.texts()[0].startsWith("Error parsing the given user parameters.")) << answers.texts()[0].toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(button(dlg, "loadBtn")->isEnabled());
    EXPECT_EQ(project.userParams(), "{name =");  // trimmed

    // The model takes its name from userParams.name, so the name 'ok' at the end proves that the
    // corrected text reached the second parse.
    child<QLineEdit>(&dlg, "userParamsLed")->setText("  {name = 'ok'}  ");
    button(dlg, "loadBtn")->click();
    ASSERT_TRUE(waitFor([&] { return !dlg.isVisible(); }));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_NE(project.modelData(), nullptr);
    EXPECT_EQ(project.modelData()->simData->simName, "ok");
}

TEST_F(ModelLoadTest, ResetMacrosBringsBackTheDefaults)
{
    // The path need not exist: no load is started here, and the macros are derived from the names
    // alone.
    Project project("/data/m/case.lua");
    project.setLocalOrvaInfo("/opt/sim/bin/release/orva", "/opt/sim/config/defaultConfig.lua");
    ModelLoadDlg dlg(&project);
    auto* app = child<QLineEdit>(&dlg, "appLed");
    auto* params = child<QLineEdit>(&dlg, "userParamsLed");
    // The program name and the build folder are dropped: /opt/sim/bin/release/orva gives
    // /opt/sim/bin.
    EXPECT_EQ(app->text(), "/opt/sim/bin");
    EXPECT_TRUE(child<QPushButton>(&dlg, "resetMacrosBtn")->isHidden());
    app->setText("/elsewhere");
    params->setText("{a = 1}");
    button(dlg, "resetMacrosBtn")->click();
    EXPECT_EQ(app->text(), "/opt/sim/bin");
    // The reset touches the macros only; the user parameters keep what was typed.
    EXPECT_EQ(params->text(), "{a = 1}");
    MacroMap macros;
    QString userParams;
    dlg.getValues(macros, userParams);
    // The macro box unfolded, as a picture.
    dlg.show();
    child<QGroupBox>(&dlg, "macroValuesBox")->setChecked(true);
    EXPECT_FALSE(child<QPushButton>(&dlg, "resetMacrosBtn")->isHidden());
    dlg.adjustSize();
    QDir().mkpath(ORVA_SCREENSHOT_DIR);
    const QPixmap shot = dlg.grab();
    EXPECT_EQ(shot.size(), dlg.size());
    EXPECT_TRUE(shot.save(ORVA_SCREENSHOT_DIR "/monitor_model_load_dialog.png"));
    EXPECT_EQ(macros.size(), 8);
    // The file name of the model without its suffix: /data/m/case.lua gives case.
    EXPECT_EQ(macros["SIMULATIONNAME"], "case");
}

TEST_F(ModelLoadTest, TheParseUsesTheMacrosOfItsStart)
{
    // Slow enough that the GUI thread changes the project's macros meanwhile, as a probe ending would.
    Project project(writeFile(_dir.path(), "slow.lua",
                              "local t = os.clock() while os.clock() - t < 0.3 do end\n"
                              "Simulation{ name = _translateDofilePath_('$APP') }"));
    // This is the value the parse must see: /first/bin/orva makes $APP become /first/bin.
    project.setLocalOrvaInfo("/first/bin/orva", "");
    ModelLoadDlg dlg(&project);
    startLoad(dlg);
    // Changes the path up to 20 times, with a wait of 10 ms after each. The condition that is
    // never true turns waitFor into a plain pause. The script spins before it translates $APP, so
    // the changes come ahead of that use.
    for (int i = 0; i < 20 && dlg.loading(); ++i) {
        project.setLocalOrvaInfo(QString("/later%1/bin/orva").arg(i), "");
        waitFor([] { return false; }, 10);
    }
    ASSERT_TRUE(waitFor([&] { return !dlg.isVisible(); }));
    ASSERT_NE(project.modelData(), nullptr);
    EXPECT_EQ(project.modelData()->simData->simName, "/first/bin");
}
