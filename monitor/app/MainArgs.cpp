/*
 * Turns the command line into a MainArgs and reports problems in message boxes. parseCommandLine
 * drives the rest: it parses, then fills in default configuration files, or else shows an error,
 * if there is one, followed by the usage text. The application object must exist by then, for the
 * program's path and for the boxes.
 */
#include "MainArgs.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QObject>

// False with an empty error means that help was asked for; false with a text means a bad argument.
// Options read before that point are already stored in args.
bool parseArguments(MainArgs& args, const QStringList& arguments, QString& error)
{
    error.clear();
    // Element 0 is the program, whatever name it was started under.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == "-h" || arg == "-?" || arg == "/h" || arg == "/?")
            return false;
        if (arg == "-clearSettings") {
            args.clearSettings = true;
        } else if (arg == "-noAutoLoad") {
            args.noAutoLoad = true;
        } else if (arg == "-c" || arg == "-m") {
            // A following option does not count as a file name: "-c -noAutoLoad" is reported as a
            // missing name.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith('-')) {
                error = QString("Missing file name for parameter '%1'.\n").arg(arg);
                return false;
            }
            (arg == "-c" ? args.orvaConfigFile : args.monitorConfigFile) = arguments[++i];
        } else if (arg.startsWith('-')) {
            error = QString("Unknown parameter '%1'.\n").arg(arg);
            return false;
        } else {
            // With several model files the last one wins.
            args.inputModelFile = arg;
        }
    }
    return true;
}

QString defaultConfigDir(QString applicationDir)
{
    // Separators are unified first, since the endings are tested with forward slashes. On Windows,
    // C:\orva\release becomes C:/orva/release and, less 8 characters, C:/orva.
    QString dir = QDir::fromNativeSeparators(applicationDir);
    if (dir.endsWith("/debug"))
        dir.chop(6);
    else if (dir.endsWith("/release"))
        dir.chop(8);
    return dir;
}

bool applyDefaultConfigFiles(MainArgs& args)
{
    const QString dir = defaultConfigDir(QCoreApplication::applicationDirPath());
    // Only empty fields are filled, so a file given with -c or -m is kept. Whether the files exist
    // is not checked here.
    if (args.orvaConfigFile.isEmpty())
        args.orvaConfigFile = dir + "/config/defaultConfig.lua";
    if (args.monitorConfigFile.isEmpty())
        args.monitorConfigFile = dir + "/config/defaultMonitorConfig.lua";
    return true;
}

QString monitorUsageText()
{
    return QObject::tr(
        "Usage: orvaMonitor [-h|-?] [-c orvaConfigFile] [-m configFile] [-clearSettings]\n"
        "                   [-noAutoLoad] [inputModelFile]\n"
        "\n"
        "   -h or -?             Shows this usage message.\n"
        "   -c configFile        Optional file with global Orva configuration options.\n"
        "                        If not defined, the global config file in the\n"
        "                        executable directory will be used.\n"
        "   -m configFile        Optional file with global monitor configuration options.\n"
        "                        If not defined, the global monitor config file in the\n"
        "                        executable directory will be used.\n"
        "   -clearSettings       Resets user configuration values\n"
        "   -noAutoLoad          Disables loading of the last project\n"
        "   inputModelFile       Optional file with model definition.\n");
}

// The pre element keeps the blanks that align the columns of the usage text. The call returns once
// the box is closed.
void showMonitorMessage(const QString& text)
{
    // Rich text: the message is escaped so that it shows as written.
    QMessageBox box(QMessageBox::Information, "Orva Monitor",
                    QString("<html><head/><body><pre>%1</pre></body></html>").arg(text.toHtmlEscaped()),
                    QMessageBox::Ok);
    box.exec();
}

bool parseCommandLine(MainArgs& args, const QStringList& arguments)
{
    QString error;
    if (parseArguments(args, arguments, error))
        return applyDefaultConfigFiles(args);
    // Empty after a help request, in which case only the usage text appears.
    if (!error.isEmpty())
        showMonitorMessage(error);
    showMonitorMessage(monitorUsageText());
    return false;
}

// The order of the entries matters: the about image prints the first one as the version.
const QStringList& MonitorVersionInfo()
{
    static const QStringList info{"1.0.0", "Jun-10-2024", "4044", "Jun-10-2024 19:18:11", "4121", "orvaMonitor"};
    return info;
}
