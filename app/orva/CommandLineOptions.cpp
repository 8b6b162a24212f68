/*
 * Turns the argument list of the program into a filled options record, and that record into the
 * values a simulation is started with. processCommandLine runs the scan first, the consistency
 * checks only if the scan succeeded, and then composes the text for the standard error stream. The
 * record is what the steps share: parseCommandLine writes it, and the functions for log flags,
 * server mode, Lua globals and folders read it. Those functions repeat none of the checks, so the
 * record should have passed checkOptions before they are called.
 */
#include "CommandLineOptions.h"

#include "OrvaVersion.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Looks the text up in the translation context "orva"; without an installed translation Qt returns
// the source text. Markers such as %1 are still in the result, so arg is applied after the lookup,
// not before it.
QString tr(const char* text)
{
    return QCoreApplication::translate("orva", text);
}

// A test compares this text byte for byte with usage.txt, so an edit here, even of a blank at a
// line end, needs the same edit there. The text starts right after the opening parenthesis, which
// keeps a line break from coming first.
const char* const usage = R"(Usage: orva [-h|-?] [-c configFile] [-u parameters] [-r resultFile]
            [-l logPath] [-i inputPath] [-o outputPath] [-version] [-pversion]
            [-monitor] [-nomonitor] [-local [port]] [-s connectionFile]
            [-wait timeout] [-quiet] [-verbose] [-memory] [-nomemory]
            [-time] [-notime] [-timestats] [-server] [-noserver] [-noconsole]
            [-regression] [-restore [state]] [-restoretag tag] [-restorelist]
            [-restorefile file] [-noparrestore] [-dumpabort step] [-nodump]
            inputModelFile

   inputModelFile     Required file with model definition.
   -h or -?           Shows this usage message.
   -c configFile      Optional file with global configuration options.
                      If not defined, the global config file in the executable
                      directory will be used.
   -u parameters      Optional user parameters that will be available to the
                      input model file.
   -r resultFile      The output log file, overriding log configuration.
   -l logPath         User supplied value for the $LOG path macro.
   -i inputPath       User supplied value for the $INPUT path macro.
   -o outputPath      User supplied value for the $OUTPUT path macro.
   -version           Prints the Orva version/revision information and exits.
   -pversion          Prints the Orva + plugins version/revision information and exits.
   -monitor           Starts the monitor server, overriding the configuration
                      file settings.
   -nomonitor         Prevents the monitor server from starting, overriding
                      the configuration file settings.
   -local [port]      Starts the monitor server listening for connections on
                      localhost / given port (any port if port is missing or 0).
   -s connectionFile  The file in which the server address should be exported
                      if the monitor server is started.
   -wait timeout      Model loading waits at most timeout msec for a client
                      connection before starting (0 = forever).
   -quiet             Overrides log configuration to print only warnings/errors.
   -verbose           Overrides log configuration to enable all message types.
   -memory            Overrides log configuration to enable memory messages.
   -nomemory          Overrides log configuration to disable memory messages.
   -time              Overrides log configuration to enable time messages.
   -notime            Overrides log configuration to disable time messages.
   -timestats         Overrides log configuration to enable printing time statistics. 
   -server            Overrides log configuration to enable sending log
                      messages through the monitor server.
   -noserver          Overrides log configuration to disable sending log
                      messages through the monitor server.
   -noconsole         Overrides log configuration to disable console logging.
   -regression        Adds extra tags to the log file aiding numeric results
                      comparisson during regression tests.
   -restore [state]   Requests the simulation to start by restoring a state saved by a
                      previous run through the dump script library. The state can be
                      defined by the saved state step number or by its backward
                      position on the dump series, where -1 refers to the last saved
                      state, -2 to the previous and so on. If state is missing, -1
                      will be assumed, restoring the last saved state.
   -restoretag tag    Requests the simulation to start by restoring a state saved by a
                      previous run, through the dump script library, and identified
                      by the given tag.
   -restorelist       Prints the list of available restore states and exits.
   -restorefile file  Defines the name of the dump file that should be used by the
                      restore request. The given file can be either a dump control
                      file (.ldmp) or a specific dump file (.dmp). In the later case
                      the state passed to the -restore parameter will be ignored.
                      If -restorefile is missing, the default dump control file will
                      be used (a file with the same base name of the simulation file
                      with an added '_dump_control.ldmp' suffix).
   -noparrestore      Don't restore user parameters when restoring a state. The values
                      specified by -u will be preserved. Use with care.
   -dumpabort step    Asks the dump script library to abort the execution at the given
                      step (or tag). Used to aid in restore regression tests.
   -nodump            Informs the dump script library to ignore any dump requests.
)";

// None leaves it to the caller what text that is no number means: -wait takes it as no limit,
// -local leaves it to be scanned as the next argument. TooLarge is an error for both.
enum class Number { None, Fits, TooLarge };

// Whether text reads as an unsigned decimal number and, if so, whether it fits max.
Number readUnsigned(const QString& text, quint64 max, quint64& value)
{
    bool ok = false;
    // The conversion fails both for "abc" and for digits beyond 64 bits, and gives 0 either way,
    // so callers use value only with Fits.
    value = text.toULongLong(&ok, 10);
    // With a max of 2147483647, 2500 gives Fits, and 3000000000, which 64 bits can hold, gives
    // TooLarge.
    if (ok)
        return value <= max ? Number::Fits : Number::TooLarge;
    // Tells the two failures apart: 99999999999999999999999 is all digits and so TooLarge, while
    // "abc" is None. Without this, an overlong timeout would count as no number and wait without
    // limit.
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    return digits.match(text).hasMatch() ? Number::TooLarge : Number::None;  // beyond 64 bits
}

}  // namespace

// Scans from left to right and stops at the first error or help request, so "-quiet -bogus
// -version" reports -bogus and never gets to -version. Fields are written as their options are met
// and are not reset here: the caller passes a fresh record, and after a failure it is only partly
// filled.
bool parseCommandLine(const QStringList& arguments, CommandLineOptions& o, QString& message)
{
    // Cleared first because a false result with an empty message means help or an empty list; a
    // leftover text would be shown as an error.
    message.clear();
    if (arguments.isEmpty())
        return false;

    // Options that require a value. field points to the string member that receives it; the null
    // field of -wait marks the one value that is converted to a number. In missing, %1 stands for
    // the option name.
    const struct {
        const char* name;
        QString CommandLineOptions::*field;
        const char* missing;
    } valueOptions[] = {
        {"-c", &CommandLineOptions::configFile, "Missing file name for parameter '%1'.\n"},
        {"-r", &CommandLineOptions::resultFile, "Missing file name for parameter '%1'.\n"},
        {"-s", &CommandLineOptions::connectionFile, "Missing file name for parameter '%1'.\n"},
        {"-restorefile", &CommandLineOptions::restoreFile, "Missing file name for parameter '%1'.\n"},
        {"-l", &CommandLineOptions::logPath, "Missing path for parameter '%1'.\n"},
        {"-i", &CommandLineOptions::inputPath, "Missing path for parameter '%1'.\n"},
        {"-o", &CommandLineOptions::outputPath, "Missing path for parameter '%1'.\n"},
        {"-u", &CommandLineOptions::userParams, "Missing user data for parameter '%1'.\n"},
        {"-wait", nullptr, "Missing timeout value for parameter '%1'.\n"},
        {"-restoretag", &CommandLineOptions::restoreTag, "Missing tag name for parameter '%1'.\n"},
        {"-dumpabort", &CommandLineOptions::dumpAbort, "Missing step name/number for parameter '%1'.\n"},
    };
    // Options without a value. Opposites such as -time and -notime set separate members, so that
    // checkOptions can see that both were given.
    const struct {
        const char* name;
        bool CommandLineOptions::*field;
    } flagOptions[] = {
        {"-version", &CommandLineOptions::version},       {"-pversion", &CommandLineOptions::pversion},
        {"-monitor", &CommandLineOptions::monitor},       {"-nomonitor", &CommandLineOptions::noMonitor},
        {"-quiet", &CommandLineOptions::quiet},           {"-verbose", &CommandLineOptions::verbose},
        {"-noconsole", &CommandLineOptions::noConsole},   {"-regression", &CommandLineOptions::regression},
        {"-memory", &CommandLineOptions::memory},         {"-nomemory", &CommandLineOptions::noMemory},
        {"-time", &CommandLineOptions::time},             {"-notime", &CommandLineOptions::noTime},
        {"-timestats", &CommandLineOptions::timeStats},   {"-server", &CommandLineOptions::server},
        {"-noserver", &CommandLineOptions::noServer},     {"-restorelist", &CommandLineOptions::restoreList},
        {"-noparrestore", &CommandLineOptions::noParRestore}, {"-nodump", &CommandLineOptions::noDump},
    };

    // Argument 0 is the program name, whatever the file it was started through is called.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool hasNext = i + 1 < arguments.size();
        // Only looked at here: a branch that uses next must advance i itself, otherwise the loop
        // scans it as an argument of its own.
        const QString next = hasNext ? arguments[i + 1] : QString();
        // Only an argument in option position counts as a help request; in "-c /h" the text /h is
        // the file name.
        if (arg == "-h" || arg == "-?" || arg == "/h" || arg == "/?")
            return false;

        bool matched = false;
        for (const auto& option : valueOptions) {
            if (arg != QLatin1String(option.name))
                continue;
            matched = true;
            // A value may not start with a dash, so "-c -quiet x.lua" reports a missing file name
            // instead of taking -quiet as the file. This covers negative numbers too: "-dumpabort
            // -3" and "-wait -1" fail here. An empty argument is accepted as a value.
            if (!hasNext || next.startsWith('-')) {
                message = tr(option.missing).arg(arg);
                return false;
            }
            ++i;
            if (option.field) {
                o.*option.field = next;
            } else {
                // Text that is no number waits without limit; a number must fit the signed timeout.
                quint64 value = 0;
                // 2147483647 is the largest qint32, so the cast below keeps the value.
                const Number n = readUnsigned(next, 2147483647u, value);
                if (n == Number::TooLarge) {
                    message = tr("Invalid timeout value for parameter '%1'.\n").arg(arg);
                    return false;
                }
                // 0 waits without limit, while the default of -1 stays when -wait is not given, so
                // the two can be told apart.
                o.waitTimeout = n == Number::Fits ? qint32(value) : 0;
            }
            // Since an empty value is accepted, the strings alone can't show that -u or -dumpabort
            // was given; separate flags record it. -restoretag asks for a restore but leaves
            // restoreState at 0, which is how checkOptions tells it from -restore.
            if (arg == "-u")
                o.userParamsGiven = true;
            else if (arg == "-dumpabort")
                o.dumpAbortGiven = true;
            else if (arg == "-restoretag")
                o.restoreRequested = true;
            break;
        }
        if (matched)
            continue;

        for (const auto& option : flagOptions) {
            if (arg == QLatin1String(option.name)) {
                o.*option.field = true;
                matched = true;
                break;
            }
        }
        if (matched) {
            // Listing counts as a restore request too: userGlobals passes the list flag on only
            // when restoreRequested is set, and the -restorefile rule asks for it as well.
            if (arg == "-restorelist")
                o.restoreRequested = true;
            continue;
        }

        if (arg == "-local") {
            o.local = true;
            quint64 port = 0;
            // The port is optional. Text that is no number, as in "-local m.lua", is not consumed
            // and becomes the model file on the next pass, and localPort keeps its default of 0. A
            // number is taken as the port: 7000 is accepted, 70000 is an error.
            const Number n = hasNext && !next.startsWith('-') ? readUnsigned(next, 65535u, port) : Number::None;
            if (n == Number::TooLarge) {
                message = tr("Invalid port value for parameter '%1'.\n").arg(arg);
                return false;
            }
            if (n == Number::Fits) {
                o.localPort = quint32(port);
                ++i;
            }
            continue;
        }
        if (arg == "-restore") {
            o.restoreRequested = true;
            // Stands for the last saved state unless a number follows.
            o.restoreState = -1;
            bool isNumber = false;
            // Here a leading dash must not end the lookup, because states can be negative:
            // "-restore -2" consumes -2, while in "-restore -quiet" the conversion fails and
            // -quiet is left for the next pass.
            const int state = hasNext ? next.toInt(&isNumber, 10) : 0;
            if (isNumber) {
                // 0 is refused because a restoreState of 0 means in checkOptions that -restore was
                // not given.
                if (state == 0) {
                    message = tr("Invalid state value for parameter '%1'.\n").arg(arg);
                    return false;
                }
                o.restoreState = state;
                ++i;
            }
            continue;
        }
        // Must come after all the known names. Only a dash marks an option, so an absolute path
        // such as /data/m.lua goes on to be the model file.
        if (arg.startsWith('-')) {
            message = tr("Unknown parameter '%1'.\n").arg(arg);
            return false;
        }
        // Also the outcome of "-local abc model.lua": abc is no port, so it has already become the
        // model file.
        if (!o.modelFile.isEmpty()) {
            message = tr("Model file name can not be given twice.\n");
            return false;
        }
        o.modelFile = arg;
    }
    return true;
}

// Holds the rules that need the whole command line; the scan can't judge them because options come
// in any order. Expects a record from a successful scan.
bool checkOptions(const CommandLineOptions& o, QString& message)
{
    message.clear();
    // These two need no model file. The early return skips all the rules, so even "-version -quiet
    // -verbose" passes.
    if (o.version || o.pversion)
        return true;
    // Each bool adds 1, so -monitor with -local gives 2 and breaks the rule on servers below.
    const int servers = int(o.monitor) + int(o.noMonitor) + int(o.local);
    // When several rules fail, the order of the rows decides which message is shown. restoreState
    // is nonzero only after -restore, since the scan refuses 0. So "-restorelist -noparrestore"
    // fails: it requests a restore but leaves the state at 0 and the tag empty.
    const struct {
        bool fails;
        const char* text;
    } rules[] = {
        {o.modelFile.isEmpty(), "No model file was given.\n\n"},
        {o.quiet && o.verbose, "-quiet and -verbose options can not be used together.\n\n"},
        {o.memory && o.noMemory, "-memory and -nomemory options can not be used together.\n\n"},
        {o.time && o.noTime, "-time and -notime options can not be used together.\n\n"},
        {(o.quiet || o.verbose) && (o.memory || o.noMemory || o.time || o.noTime),
         "-memory, -nomemory, -time and -notime options can not be used together with -verbose or -quiet.\n\n"},
        {o.server && o.noServer, "-server and -noserver options can not be used together.\n\n"},
        {servers > 1, "-monitor, -nomonitor and -local options can not be used together.\n\n"},
        {!o.restoreFile.isEmpty() && !o.restoreRequested,
         "-restorefile can not be used without -restore, -restoretag or -restorelist.\n\n"},
        {o.restoreState == 0 && o.noParRestore && o.restoreTag.isEmpty(),
         "-noparrestore can not be used without -restore or -restoretag.\n\n"},
        {o.restoreState != 0 && !o.restoreTag.isEmpty(), "-restore and -restoretag can not be used together.\n\n"},
        {o.restoreRequested && o.noDump, "-restore and -nodump options can not be used together.\n\n"},
        {o.dumpAbortGiven && o.noDump, "-dumpabort and -nodump options can not be used together.\n\n"},
    };
    for (const auto& rule : rules) {
        if (rule.fails) {
            message = tr(rule.text);
            return false;
        }
    }
    return true;
}

// errorOutput is replaced on each path, with an empty text for a plain run, and main prints it
// whether or not the program goes on.
bool processCommandLine(const QStringList& arguments, CommandLineOptions& options, QString& errorOutput)
{
    QString message;
    // checkOptions clears message, so running it after a failed scan would lose the reason, and
    // after a help request could put the message of a rule in its place.
    if (!parseCommandLine(arguments, options, message) || !checkOptions(options, message)) {
        // The messages end with their own line breaks; the added one puts a blank line before the
        // version line. An empty message gets none, so help starts directly with the version.
        errorOutput = message.isEmpty() ? QString() : message + '\n';
        errorOutput += versionLine() + usageText();
        return false;
    }
    // -version stops the program here, while -pversion lets it go on, and logFlags passes it to
    // the simulation as LogPrintVersions.
    errorOutput = options.version || options.pversion ? versionLine() : QString();
    return !options.version;
}

QString versionLine()
{
    const QStringList& v = OrvaVersionInfo();
    // The indexes follow the order of OrvaVersionInfo; the build revision at 4 is printed before
    // its time stamp at 3.
    return tr("Orva - Version: %1 (%2).  Revision: %3 (%4).\n\n").arg(v[0], v[1], v[4], v[3]);
}

QString usageText()
{
    return tr(usage);
}

QString defaultConfigFile(const QString& applicationDir)
{
    QString dir = applicationDir;
    // The slash makes only whole folder names match, so /opt/orva/nodebug is kept, and the
    // comparison is case-sensitive. The last letter then picks the length to cut: 6 for "/debug",
    // 8 for "/release". /opt/orva/debug becomes /opt/orva.
    if (dir.endsWith(QLatin1String("/debug")) || dir.endsWith(QLatin1String("/release")))
        dir.chop(dir.endsWith('g') ? 6 : 8);
    return dir + QStringLiteral("/config/defaultConfig.lua");
}

// The given options are joined by OR: -quiet, -noconsole and -regression give 0x1 | 0x4 | 0x8 =
// 0xd. On and off have a bit each, so that neither being set can mean that the option was not
// given.
int logFlags(const CommandLineOptions& o)
{
    const std::pair<bool, int> bits[] = {
        {o.quiet, OvSimulation::LogQuiet},          {o.verbose, OvSimulation::LogVerbose},
        {o.noConsole, OvSimulation::LogNoConsole},  {o.regression, OvSimulation::LogRegression},
        {o.memory, OvSimulation::LogMemoryOn},      {o.noMemory, OvSimulation::LogMemoryOff},
        {o.time, OvSimulation::LogTimeOn},          {o.noTime, OvSimulation::LogTimeOff},
        {o.server, OvSimulation::LogServerOn},      {o.noServer, OvSimulation::LogServerOff},
        {o.pversion, OvSimulation::LogPrintVersions}, {o.timeStats, OvSimulation::LogTimeStatistics},
    };
    int flags = 0;
    for (const auto& bit : bits)
        flags |= bit.first ? bit.second : 0;
    return flags;
}

OvSimulation::ServerMode serverMode(const CommandLineOptions& o)
{
    // checkOptions lets at most one of the three through, except with -pversion, which skips the
    // rules; the order of these tests then decides.
    if (o.monitor)
        return OvSimulation::StartServer;
    if (o.noMonitor)
        return OvSimulation::NoServer;
    return o.local ? OvSimulation::LocalServer : OvSimulation::ConfiguredServer;
}

// An entry exists only when its option was given, so a plain run gives an empty map. The values
// are Lua source, so text meant as a Lua string has to carry its own quotes.
QMap<QString, QString> userGlobals(const CommandLineOptions& o)
{
    QMap<QString, QString> globals;
    // The text goes in twice: as the expression itself, so that {a = 1} is a table, and between
    // long brackets, where Lua reads it as a string without escapes.
    if (o.userParamsGiven) {
        globals.insert(QStringLiteral("userParams"), o.userParams);
        globals.insert(QStringLiteral("userParamsStr"), QStringLiteral("[==[") + o.userParams + QStringLiteral("]==]"));
    }
    if (o.restoreRequested) {
        // One arg call with all five values replaces the markers in a single pass; in chained
        // calls a %3 inside a tag would be taken for a marker. "-restoretag t1" gives { state = 0,
        // tag = 't1', list = false, file = '', noParRestore = false }.
        globals.insert(QStringLiteral("userRestoreParameters"),
                       QStringLiteral("{ state = %1, tag = %2, list = %3, file = %4, noParRestore = %5 }")
                           .arg(QString::number(o.restoreState), LuaEnv::quote(o.restoreTag),
                                o.restoreList ? QStringLiteral("true") : QStringLiteral("false"),
                                LuaEnv::quote(o.restoreFile),
                                o.noParRestore ? QStringLiteral("true") : QStringLiteral("false")));
    }
    // Quoted even for a step number, since the value may also be a tag.
    if (o.dumpAbortGiven)
        globals.insert(QStringLiteral("userDumpAbortRequested"), LuaEnv::quote(o.dumpAbort));
    if (o.noDump)
        globals.insert(QStringLiteral("userNoDumpRequested"), QStringLiteral("true"));
    return globals;
}

// Handles -l before -o and stops at the first failure, so the -l folder may already have been made
// when -o is refused. message is written only on failure.
bool createUserFolders(const CommandLineOptions& o, QString& message)
{
    const std::pair<const QString&, const char*> folders[] = {{o.logPath, "-l"}, {o.outputPath, "-o"}};
    for (const auto& folder : folders) {
        if (folder.first.isEmpty())
            continue;
        const QFileInfo info(folder.first);
        // Tested before mkpath so that the message names the real cause, a file standing where the
        // folder should be.
        if (info.exists() && !info.isDir()) {
            message = tr("The path '%1' of parameter '%2' is not a folder.\n").arg(folder.first, folder.second);
            return false;
        }
        // mkpath also makes missing parent folders and succeeds when the folder exists.
        // Writability is asked of a new QFileInfo because info was queried before the folder was
        // made and can hold cached answers.
        if (!QDir().mkpath(folder.first) || !QFileInfo(folder.first).isWritable()) {
            message = tr("Unable to create or write to the folder '%1' of parameter '%2'.\n")
                          .arg(folder.first, folder.second);
            return false;
        }
    }
    return true;
}
