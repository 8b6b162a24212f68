// The built orva program run as a user runs it: texts on the standard error
// stream, the console log and the exit codes.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString versionLine =
    "Orva - Version: 2.1.0 (Jun-10-2024).  Revision: 4121 (Jun-10-2024 19:18:11).\n\n";

struct Outcome {
    int exitCode;
    QString err;
    QString out;
    QString log() const { return err + out; }  // the console log goes to standard error
};

int argc = 1;
char arg0[] = "orva_program_tests";
char* argv[] = {arg0, nullptr};

class ProgramTest : public ::testing::Test
{
protected:
    ProgramTest() : _app(argc, argv)
    {
        QFile config(_dir.filePath("config.lua"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("logToConsole = true\npluginDir = '" ORVA_PROBE_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR
                     "'\n");
    }
    Outcome run(const QStringList& args, const QString& program = ORVA_EXE,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(_dir.path());
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(30000)) << args.join(' ').toStdString();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000,
                QString::fromLocal8Bit(process.readAllStandardError()),
                QString::fromLocal8Bit(process.readAllStandardOutput())};
    }
    QString config() const { return _dir.filePath("config.lua"); }
    static QString usage()
    {
        QFile golden(ORVA_TEST_DATA_DIR "/usage.txt");
        EXPECT_TRUE(golden.open(QIODevice::ReadOnly));
        return QString::fromUtf8(golden.readAll());
    }

    QCoreApplication _app;
    QTemporaryDir _dir;
};

TEST_F(ProgramTest, HelpVersionAndOptionErrorsGoToStandardError)
{
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{}, "No model file was given.\n\n\n" + versionLine + usage()},
        {{"-h", "model.lua"}, versionLine + usage()},
        {{"-version"}, versionLine},
        {{"-bogus", "model.lua"}, "Unknown parameter '-bogus'.\n\n" + versionLine + usage()},
        {{"-local", "70000", "model.lua"}, "Invalid port value for parameter '-local'.\n\n" + versionLine + usage()},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.exitCode, 255) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err.toStdString(), c.err.toStdString()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST_F(ProgramTest, PrintVersionsStartsWithTheVersionLineAndFails)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ORVA_EXE, {"-c", config(), "-pversion"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_EQ(process.exitCode(), 255);
    EXPECT_TRUE(output.startsWith(versionLine)) << output.toStdString();
    for (const char* name : {"OrvaLib ", "OrvaCoreLib ", "OrvaCommLib ", "Luakit ", "Qtaux ", "Unit ", "driverProbe "})
        EXPECT_TRUE(output.contains(QString("\n") + name)) << name << output.toStdString();
    EXPECT_FALSE(output.contains("Loading configuration file")) << output.toStdString();
}

TEST_F(ProgramTest, ModelLoadingFailsHonestly)
{
    const Outcome r = run({"-c", config(), "model.lua"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE(r.log().contains("Loading configuration file: " + config())) << r.log().toStdString();
    EXPECT_TRUE(r.log().contains("[Fatal] Could not load model file 'model.lua': model loading is not available"))
        << r.log().toStdString();
}

TEST_F(ProgramTest, ConfigurationErrorEndsWithFailure)
{
    QFile broken(_dir.filePath("broken.lua"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("logToConsole = \n");
    broken.close();
    const Outcome r = run({"-c", broken.fileName(), "model.lua"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE(r.log().contains("[Fatal] Could not load configuration file. Bailing out.")) << r.log().toStdString();
}

// Started through a link with another name, the program still takes only the model file.
TEST_F(ProgramTest, StartedThroughALink)
{
    const QString link = _dir.filePath("mysim");
    ASSERT_TRUE(QFile::link(ORVA_EXE, link));
    const Outcome r = run({"-c", config(), "model.lua"}, link);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_FALSE(r.err.contains("given twice")) << r.err.toStdString();
    EXPECT_TRUE(r.log().contains("model loading is not available")) << r.log().toStdString();
}

TEST_F(ProgramTest, ShippedConfigurationIsTheDefault)
{
    const QString shipped = QFileInfo(ORVA_EXE).absolutePath() + "/config/defaultConfig.lua";
    ASSERT_TRUE(QFile::exists(shipped));
    const Outcome r = run({"model.lua"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE(r.log().contains("Loading configuration file: " + shipped)) << r.log().toStdString();
}

TEST_F(ProgramTest, MimallocServesTheProgram)
{
#ifdef ORVA_SANITIZED
    GTEST_SKIP() << "sanitizer builds use the sanitizer's allocator";
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MIMALLOC_VERBOSE", "1");
    const Outcome r = run({"-version"}, ORVA_EXE, env);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE((r.err + r.out).contains("mimalloc")) << r.err.toStdString();
}

}  // namespace
