/*
 * Checks how OvPath replaces macros in path texts, which folders stand in for unset ones, and how
 * it prints its macros. Most tests create an App first, because the executable's folder is known
 * only while an application object exists. The build mode depends on the folder the program runs
 * from, so that test copies its own executable into several folders and starts each copy as a
 * child process.
 */
#include "utils/OvPath.h"

#include "log/OvLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// A QCoreApplication for the scope, so that the executable's folder is known.
class App
{
public:
    // QCoreApplication keeps referring to argc and argv, so both are members and live as long as
    // it does.
    App() : _app(_argc, _argv) {}

private:
    // Members are initialised in the order of declaration, so these three have to stay above _app,
    // whose constructor reads them.
    int _argc = 1;
    char _name[8] = "tests";
    char* _argv[2] = {_name, nullptr};
    QCoreApplication _app;
};

}  // namespace

// Run in a copy of this executable: prints what $APP and $BUILDMODE became.
TEST(OvPathTest, BuildModeFromTheExecutableFolder)
{
    // The variable marks the child process. It prints its result and returns here, before the code
    // that would start further children.
    if (qEnvironmentVariableIsSet("ORVA_PATH_PROBE")) {
        App app;
        // The brackets mark both ends of the value, so an empty build mode still gives an exact
        // match such as PROBE[/x/Release|].
        std::printf("PROBE[%s]\n", qPrintable(OvPath().translatePath("$APP|$BUILDMODE")));
        return;
    }
    QTemporaryDir dir;
    // The child may see its folder with symbolic links resolved, so the expected root is resolved
    // as well.
    const QString root = QDir(dir.path()).canonicalPath();
    // A last folder named exactly release or debug is cut from $APP and becomes $BUILDMODE. With a
    // capital letter it stays in $APP and the mode is empty.
    const QList<QPair<QString, QString>> cases{
        {"release", root + "|release"},
        {"Release", root + "/Release|"},
        {"debug", root + "|debug"},
        {"Debug", root + "/Debug|"},
    };
    for (const auto& c : cases) {
        QDir(root).mkpath(c.first);
        const QString exe = root + "/" + c.first + "/probe";
        // On Linux this link leads to the running executable.
        ASSERT_TRUE(QFile::copy("/proc/self/exe", exe));
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVA_PATH_PROBE", "1");
        probe.setProcessEnvironment(env);
        // The filter makes the child run only this test, which then takes the branch at the top.
        probe.start(exe, {"--gtest_filter=OvPathTest.BuildModeFromTheExecutableFolder"});
        ASSERT_TRUE(probe.waitForFinished(20000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        EXPECT_TRUE(out.contains("PROBE[" + c.second + "]")) << c.first.toStdString() << ": " << out.toStdString();
    }
}

TEST(OvPathTest, MacrosAndFallbacks)
{
    App app;
    OvPath path;
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString current = QDir::currentPath();
    path.setConfigPath("/cfg");
    path.setScriptsPath("/scripts");
    path.setSimulationPath("/sim/dir", "model");
    EXPECT_EQ(path.scriptsPath(), "/scripts");

    // No user paths are set yet, so $LOG falls back to the current folder, and $INPUT and $OUTPUT
    // to the simulation folder. Unknown or lower-case macros stay as they are.
    const QList<QPair<QString, QString>> cases{
        {"$APPCONFIG/a.lua", "/cfg/a.lua"},
        {"$APP/a", appDir + "/a"},
        {"$CURRENT/a", current + "/a"},
        {"$LOG/run.log", current + "/run.log"},
        {"$SCRIPTS/s.lua", "/scripts/s.lua"},
        {"$SIMULATIONDIR/$SIMULATIONNAME.log", "/sim/dir/model.log"},
        {"$INPUT/m.msh", "/sim/dir/m.msh"},
        {"$OUTPUT/r.h5", "/sim/dir/r.h5"},
        {"a//b/./c/../d", "a/b/d"},
        {"$FOO/x", "$FOO/x"},
        {"$appconfig", "$appconfig"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path.translatePath(c.first), c.second) << c.first.toStdString();

    // Paths given by the user now win over those fallbacks.
    path.setUserGivenPaths("/log", "/in", "/out");
    EXPECT_EQ(path.translatePath("$LOG|$INPUT|$OUTPUT"), "/log|/in|/out");

    // Copies keep every value.
    const OvPath copy = path;
    EXPECT_EQ(copy.translatePath("$APPCONFIG|$SIMULATIONNAME|$OUTPUT"), "/cfg|model|/out");
}

TEST(OvPathTest, DateMacrosUseTheStartTime)
{
    App app;
    // The constructor runs between these two clock readings, so the test also passes when a second
    // or a day ends in between.
    const QDateTime before = QDateTime::currentDateTime();
    OvPath path;
    const QDateTime after = QDateTime::currentDateTime();
    path.setSimulationPath("/sim", "model");
    const QString name = path.translatePath("$SIMULATIONNAME_$yy$MM$dd.txt");
    // The single quotes keep QDateTime from reading letters of the name, such as the d in model,
    // as date fields.
    EXPECT_TRUE(name == before.toString("'model_'yyMMdd'.txt'") || name == after.toString("'model_'yyMMdd'.txt'"))
        << name.toStdString();
    const QString stamp = path.translatePath("$yy-$MM-$dd $hh:$mm:$ss");
    EXPECT_TRUE(stamp == before.toString("yy-MM-dd hh:mm:ss") || stamp == after.toString("yy-MM-dd hh:mm:ss"))
        << stamp.toStdString();
    // Longer than one second, so $ss would change if the clock were read again.
    QThread::msleep(1100);
    EXPECT_EQ(path.translatePath("$yy-$MM-$dd $hh:$mm:$ss"), stamp);
}

TEST(OvPathTest, PrintedMacros)
{
    OvLogInit();
    OvSetConsoleLogging(false);
    QStringList lines;
    // The log writes into this local list through a pointer, so it has to be detached before the
    // list goes out of scope.
    OvSetStringListLogging(true, &lines);
    OvLogCategory logger("orva.paths");
    App app;
    OvPath path;
    path.setConfigPath("/cfg");
    path.setSimulationPath("/sim", "model");
    path.printPathMacros(logger, InfoLevel, false);
    // The short form prints 6 lines and the long form 10, which gives the 16 checked below.
    EXPECT_EQ(lines.size(), 6);
    path.printPathMacros(logger, InfoLevel, true);
    OvSetStringListLogging(false, nullptr);
    OvSetConsoleLogging(true);
    // Stops the test on a wrong count, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], "$APPCONFIG      = /cfg\n");
    EXPECT_TRUE(lines[1].startsWith("$APP            = "));
    // The second print starts at index 6, so this is its seventh line.
    EXPECT_EQ(lines[12], "$SIMULATIONDIR  = /sim\n");
    EXPECT_EQ(lines[13], "$SIMULATIONNAME = model\n");
    EXPECT_EQ(lines[15], "$OUTPUT         = /sim\n");
}
