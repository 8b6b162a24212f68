/*
 * Checks the log through its public functions, mostly by comparing the lines that the fixture
 * collects with the exact text expected. The rule tests create loggers and then change the rules,
 * which covers both categories that exist already and ones made later. Output tests read back the
 * log file, a redirected error stream and the emitted signal. Because the log state is shared by
 * the process, tests that change flags beyond the fixture's reach put them back themselves.
 */
#include "OvLogTestFixture.h"

#include "log/OvLogIdenter.h"
#include "log/OvLogSignalEmitter.h"

#include <luakit/LuaEnv.h>
#include <qtaux/QtHash.h>

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Redirects the standard error stream into a file for the scope's lifetime.
class StderrCapture
{
public:
    explicit StderrCapture(const QString& path) : _path(path)
    {
        // Sends text that is still buffered to the old target before the descriptor changes.
        std::fflush(stderr);
        // Keeps a second descriptor on the real error stream, which restore() needs to switch
        // back.
        _saved = dup(fileno(stderr));
        FILE* f = std::fopen(QFile::encodeName(path).constData(), "w");
        dup2(fileno(f), fileno(stderr));
        // Closing is fine here, since after dup2 the descriptor of stderr refers to the open file
        // on its own.
        std::fclose(f);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture first: restore() flushes stderr into the file, so the read below sees all
    // of it.
    QString text()
    {
        restore();
        QFile f(_path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private:
    void restore()
    {
        if (_saved < 0)
            return;
        std::fflush(stderr);
        dup2(_saved, fileno(stderr));
        close(_saved);
        // Marks the stream as restored, so the destructor does nothing after text() has been
        // called.
        _saved = -1;
    }
    QString _path;
    int _saved = -1;
};

QString readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST_F(OvLogTest, DefaultRulesAndLaterRulesWin)
{
    OvLogRuleList defaults{{"*", true}, {"qt.*", false}, {"*.extinfo", false}, {"*.trace", false}};
    OvSetLogLevels(defaults);
    OvLogCategory loader("orva.pluginLoader");
    OvLogCategory sim("orva.sim");
    QLoggingCategory qtCategory("qt.orva.test");
    EXPECT_TRUE(loader.isEnabled(InfoLevel));
    EXPECT_TRUE(loader.isEnabled(WarningLevel));
    EXPECT_FALSE(loader.isEnabled(TraceLevel));
    EXPECT_FALSE(loader.isEnabled(ExtInfoLevel));
    // Off through the list's own "qt.*" rule and again through the one that OvSetLogLevels
    // appends.
    EXPECT_FALSE(qtCategory.isDebugEnabled());

    OvLogRuleList rules = defaults;
    // Stands after the "*.trace" off rule of the defaults and so overrides it for both loggers.
    rules.append({"*.trace", true});
    OvSetLogLevels(rules);
    EXPECT_TRUE(loader.isEnabled(TraceLevel));
    EXPECT_TRUE(sim.isEnabled(TraceLevel));

    // The pattern covers all eight level names of this logger, "orva.sim.trace" included, and
    // leaves "orva.pluginLoader" alone.
    rules.append({"orva.sim.*", false});
    OvSetLogLevels(rules);
    for (int level = TraceLevel; level <= MemoryLevel; ++level)
        EXPECT_FALSE(sim.isEnabled(OvLogLevel(level))) << level;
    EXPECT_TRUE(loader.isEnabled(TraceLevel));

    // Patterns ignore case, and a new category follows the rules at once.
    OvSetLogLevels({{"*", true}, {"ORVA.SIM.*", false}});
    OvLogCategory later("orva.sim.sub");
    EXPECT_FALSE(sim.isEnabled(InfoLevel));
    EXPECT_FALSE(later.isEnabled(InfoLevel));
    EXPECT_TRUE(loader.isEnabled(InfoLevel));
}

TEST_F(OvLogTest, EmptyRuleListKeepsCategoriesAsTheyWere)
{
    OvLogCategory logger("orva.keep");
    logger.setEnabled(InfoLevel, false);
    logger.setEnabled(TraceLevel, true);
    QLoggingCategory qtCategory("qt.orva.keep");
    // An empty list still becomes one rule, ("qt.*", off). It does not match "orva.keep", so the
    // two flags set by hand stay, while the qt category goes off.
    OvSetLogLevels(OvLogRuleList{});
    EXPECT_FALSE(logger.isEnabled(InfoLevel));
    EXPECT_TRUE(logger.isEnabled(TraceLevel));
    EXPECT_FALSE(qtCategory.isDebugEnabled());
}

TEST_F(OvLogTest, LevelsOutsideTheRangeAreOff)
{
    OvLogCategory logger("orva.range");
    for (int level : {-1, 8, 100}) {
        logger.setEnabled(OvLogLevel(level), true);
        EXPECT_FALSE(logger.isEnabled(OvLogLevel(level)));
    }
    // log() returns at its level test, before the level is used as an index into the names.
    logger.log(OvLogLevel(8), "dropped");
    EXPECT_TRUE(lines.isEmpty());
}

TEST(OvLogCategoryTest, Str2LevelOfTheCategoryNames)
{
    OvLogCategory sim("orva.sim");
    // Round trip: the name built for a level must lead back to that level.
    for (int level = TraceLevel; level <= MemoryLevel; ++level) {
        const char* name = sim.qtCategory(OvLogLevel(level)).categoryName();
        EXPECT_EQ(OvLogCategory::str2Level(name), level) << name;
    }
    EXPECT_STREQ(sim.qtCategory(WarningLevel).categoryName(), "orva.sim.warning");
    EXPECT_EQ(OvLogCategory::str2Level(""), InfoLevel);
    EXPECT_EQ(OvLogCategory::str2Level(nullptr), InfoLevel);
    // Ends in "t", which no case of the switch handles, so the fallback applies.
    EXPECT_EQ(OvLogCategory::str2Level("default"), InfoLevel);
    // A single "e" has no letter before it to compare with "c", so it counts as time; a single "o"
    // is too short for "extinfo" and counts as info.
    EXPECT_EQ(OvLogCategory::str2Level("e"), TimeLevel);
    EXPECT_EQ(OvLogCategory::str2Level("o"), InfoLevel);
}

TEST_F(OvLogTest, LineFormatWithThreadIdNameAndIndentation)
{
    OvLogCategory sim("orva.sim");
    OvSetShowThreadId(true);
    OvSetShowLoggerName(true);
    {
        OvLogIdenter indent;
        sim.log(WarningLevel, "x");
    }
    sim.log(ErrorLevel, "e");
    OvSetShowThreadId(false);
    OvSetShowLoggerName(false);
    sim.log(FatalLevel, "f");
    sim.log(InfoLevel, "a\nb");
    OV_LOG(sim, InfoLevel, QString("i %1").arg(1));
    // The three blanks before "[Warning]" are the one that ends the name field plus two for one
    // indentation level. The error line has no extra blanks because the indenter's scope has ended
    // by then. The text with a line break inside stays one entry.
    EXPECT_EQ(lines, QStringList({"{0} {orva.sim.warning}   [Warning] x\n", "{0} {orva.sim.error} [Error] e\n",
                                  "[Fatal] f\n", "a\nb\n", "i 1\n"}));
}

TEST_F(OvLogTest, DisabledLevelIsNotFormatted)
{
    OvLogCategory logger("orva.off");
    logger.setEnabled(InfoLevel, false);
    int formatted = 0;
    auto text = [&formatted] {
        ++formatted;
        return QString("t");
    };
    // The macro tests the level before it evaluates its text argument; a direct call to log()
    // would run text() first.
    OV_LOG(logger, InfoLevel, text());
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(OvLogTest, RepeatedWarningsAreDroppedOnEveryChannel)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath("run.log");
    OvLogCategory a("orva.a");
    OvLogCategory b("orva.b");
    OvSetLogFile(logPath, true, a);
    // Drops the "Logging messages to" line, which went to the list but not to the new file.
    lines.clear();
    QStringList signalled;
    const QObject* emitter = OvSetLoggingSignal(true);
    QObject receiver;
    QObject::connect(static_cast<const OvLogSignalEmitter*>(emitter), &OvLogSignalEmitter::logMessage, &receiver,
                     [&signalled](int level, const QString& msg) { signalled << QString("%1:%2").arg(level).arg(msg); },
                     Qt::DirectConnection);
    // Makes sure the two texts really share a hash; otherwise the check that both are shown would
    // prove nothing about collisions.
    ASSERT_EQ(QtHashDataBuffer("costarring", 10), QtHashDataBuffer("liquid", 6));
    // Turning the option off does not empty the set of texts already shown, so a warning text used
    // here would also count as a repeat in a later test that turns it on.
    OvSetHideRepeatedWarnings(true);
    QString console;
    {
        StderrCapture capture(dir.filePath("stderr"));
        OvSetConsoleLogging(true);
        a.log(WarningLevel, "same");
        b.log(WarningLevel, "same");
        a.log(ErrorLevel, "err");
        a.log(ErrorLevel, "err");
        a.log(WarningLevel, "costarring");
        a.log(WarningLevel, "liquid");
        OvSetConsoleLogging(false);
        console = capture.text();
    }
    OvSetLoggingSignal(false);
    OvCloseLogFile();
    // "same" appears once although two loggers sent it, and the repeated error stays because only
    // warnings are filtered.
    const QString expected = "[Warning] same\n[Error] err\n[Error] err\n[Warning] costarring\n[Warning] liquid\n";
    EXPECT_EQ(readFile(logPath), expected);
    EXPECT_EQ(console, expected);
    EXPECT_EQ(lines.join(QString()), expected);
    // The numbers are the levels passed with the signal, 3 for warning and 4 for error.
    EXPECT_EQ(signalled, QStringList({"3:[Warning] same\n", "4:[Error] err\n", "4:[Error] err\n",
                                      "3:[Warning] costarring\n", "3:[Warning] liquid\n"}));
}

TEST_F(OvLogTest, ReceiverThatLogsDoesNotDeadlock)
{
    OvLogCategory logger("orva.echo");
    QObject receiver;
    const auto* emitter = static_cast<const OvLogSignalEmitter*>(OvSetLoggingSignal(true));
    QObject::connect(
        emitter, &OvLogSignalEmitter::logMessage, &receiver,
        [&logger](int level, const QString& msg) {
            // Only warnings are echoed, and the echo is an info message, so it cannot set off
            // another echo.
            if (level == WarningLevel)
                logger.log(InfoLevel, "echo " + msg.trimmed());
        },
        Qt::DirectConnection);
    logger.log(WarningLevel, "w");
    OvSetLoggingSignal(false);
    // Qt hands a message logged from inside the handler to its default
    // output; what matters is that the handler is not blocked.
    EXPECT_EQ(lines, QStringList({"[Warning] w\n"}));
}

TEST_F(OvLogTest, LogFileKeepsUtf8AndReportsOpening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("°C.log");
    OvLogCategory logger("orva.file");
    OvSetLogFile(path, false, logger);
    logger.log(InfoLevel, "20 °C");
    // The file was opened without flushing after each line, so the text may still be in the stdio
    // buffer.
    OvFlushLogFile();
    // Lines are written with toLocal8Bit and read back as UTF-8, so this needs a UTF-8 locale. The
    // opening message is absent because it is logged before the new file is in place.
    EXPECT_EQ(readFile(path), "20 °C\n");
    OvCloseLogFile();
    logger.log(InfoLevel, "after close");
    EXPECT_EQ(readFile(path), "20 °C\n");
    EXPECT_EQ(lines.first(), QString("Logging messages to [%1]\n").arg(path));

    lines.clear();
    // fopen does not create directories, so the missing one makes opening fail.
    OvSetLogFile(dir.filePath("missing/x.log"), false, logger);
    EXPECT_EQ(lines, QStringList({QString("[Error] Unable to open log file [%1]\n").arg(dir.filePath("missing/x.log"))}));
}

TEST_F(OvLogTest, StringListLoggingOwnAndOutsideLists)
{
    OvLogCategory logger("orva.list");
    // Returns true because SetUp had already turned collecting on.
    EXPECT_TRUE(OvSetStringListLogging(false, nullptr));
    EXPECT_FALSE(OvSetStringListLogging(true, nullptr));
    logger.log(InfoLevel, "own");
    EXPECT_EQ(OvLogStringList(), QStringList({"own\n"}));
    // Moves straight from the own list to the outside one; the line "own" stays in the own list
    // until collecting is turned off below.
    EXPECT_TRUE(OvSetStringListLogging(true, &lines));
    logger.log(InfoLevel, "outside");
    // Compares addresses: the function must return the outside list itself, not a copy.
    EXPECT_EQ(&OvLogStringList(), &lines);
    OvSetStringListLogging(false, nullptr);
    logger.log(InfoLevel, "not collected");
    EXPECT_EQ(lines, QStringList({"outside\n"}));
    EXPECT_TRUE(OvLogStringList().isEmpty());
    OvSetStringListLogging(true, &lines);
}

TEST_F(OvLogTest, PanicLoggerAndFlagSetters)
{
    EXPECT_STREQ(OvPanicLogger().qtCategory(FatalLevel).categoryName(), "orva.panic.fatal");
    // Each setter returns the value it replaced, so the pairs below check the stored value and
    // also leave the flags off again.
    EXPECT_FALSE(OvSetLoggerDecorations(true));
    EXPECT_TRUE(OvLoggerDecorations());
    EXPECT_TRUE(OvSetLoggerDecorations(false));
    EXPECT_FALSE(OvSetShowLoggerName(true));
    EXPECT_TRUE(OvSetShowLoggerName(false));
}

TEST_F(OvLogTest, LevelsFromAConfigurationTable)
{
    AutoLuaEnv env;
    QString error;
    // The second entry is a number instead of a table and must be reported and skipped, while the
    // entries after it still count.
    ASSERT_TRUE(env.runScriptStr(QString("levels = {{'*.trace', true}, 5, {'orva.t.*', false}, {'orva.t.error', 1}}"),
                                 QString(), error))
        << error.toStdString();
    OvLogCategory logger("orva.t");
    OvLogCategory other("orva.u");
    ASSERT_TRUE(env.protectedCall(
        [&] {
            LuaStackBalancer balancer(&env);
            LuaTable table = env.getGlobal("levels", LuaEnv::KeepReferencesOnStack).value<LuaTable>();
            // The resulting order is the defaults, "*.trace" on, "orva.t.*" off, "orva.t.error" on
            // and then "orva.u.info" off.
            OvSetLogLevels(table, {{"orva.u.info", false}}, other);
        },
        error))
        << error.toStdString();
    // Checks that reading the table left nothing on the Lua stack.
    EXPECT_EQ(env.top(), 0);
    EXPECT_FALSE(logger.isEnabled(InfoLevel));
    EXPECT_TRUE(logger.isEnabled(ErrorLevel));  // a number is true in Lua
    // The default "*.extinfo" rule and "orva.t.*" both switch this off.
    EXPECT_FALSE(logger.isEnabled(ExtInfoLevel));
    EXPECT_TRUE(other.isEnabled(TraceLevel));
    EXPECT_FALSE(other.isEnabled(InfoLevel));  // the extra rules come last
    EXPECT_FALSE(other.isEnabled(ExtInfoLevel));
    // The warning gets through because the table is read while the fixture's rules still apply.
    EXPECT_EQ(lines, QStringList({"[Warning] Invalid entry at position 2 of the log levels configuration table\n"}));
}

TEST_F(OvLogTest, InitOnceRulesExist)
{
    // One rule is enough for hasRules(), which makes the OvLogInit call below return at once.
    OvSetLogLevels({{"*", false}});
    OvLogInit();  // must not bring the defaults back
    OvLogCategory later("orva.init");
    EXPECT_FALSE(later.isEnabled(InfoLevel));
    EXPECT_FALSE(later.isEnabled(ErrorLevel));
}
