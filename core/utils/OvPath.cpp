/*
 * Holds the folders of one run and substitutes them for macros in path texts. The constructor
 * fixes the start time and the application and current folders; the others come from the setters,
 * and an unset one expands to nothing or to a fallback. printPathMacros sends each macro through
 * translatePath, so the log shows what a path would really get.
 */
#include "utils/OvPath.h"

#include <QCoreApplication>
#include <QDir>

OvPath::OvPath() : _startTime(QDateTime::currentDateTime())
{
    _appDir = QCoreApplication::applicationDirPath();
    if (_appDir.endsWith(QLatin1String("/debug"))) {
        // The chopped lengths are those of "/debug" and "/release", slash included, so $APP is the
        // parent folder. Elsewhere the build mode stays empty.
        _appDir.chop(6);
        _buildMode = QStringLiteral("debug");
    } else if (_appDir.endsWith(QLatin1String("/release"))) {
        _appDir.chop(8);
        _buildMode = QStringLiteral("release");
    }
    _currentDir = QDir::currentPath();
}

QString OvPath::translatePath(const QString& path) const
{
    const auto orElse = [](const QString& value, const QString& fallback) {
        return value.isEmpty() ? fallback : value;
    };
    QString text = path;
    // $APPCONFIG before its prefix $APP.
    text.replace(QLatin1String("$APPCONFIG"), _configDir);
    text.replace(QLatin1String("$APP"), _appDir);
    text.replace(QLatin1String("$CURRENT"), _currentDir);
    text.replace(QLatin1String("$LOG"), orElse(_logDir, _currentDir));
    text.replace(QLatin1String("$SCRIPTS"), _scriptsDir);
    text.replace(QLatin1String("$SIMULATIONDIR"), _simulationDir);
    text.replace(QLatin1String("$SIMULATIONNAME"), _simulationName);
    text.replace(QLatin1String("$BUILDMODE"), _buildMode);
    text.replace(QLatin1String("$INPUT"), orElse(_inputDir, _simulationDir));
    text.replace(QLatin1String("$OUTPUT"), orElse(_outputDir, _simulationDir));
    // Case matters here, MM being the month and mm the minute. The stored start time gives the
    // same stamp on every call during the run.
    for (const char* field : {"yy", "MM", "dd", "hh", "mm", "ss"})
        text.replace(QLatin1Char('$') + QLatin1String(field), _startTime.toString(QLatin1String(field)));
    return QDir::cleanPath(text);
}

QString OvPath::toNativeSeparators(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void OvPath::printPathMacros(const OvLogCategory& logger, OvLogLevel level, bool withSimulation) const
{
    if (!logger.isEnabled(level))
        return;
    // Only the macro is expanded; the macro name in the label is printed as it stands.
    const auto print = [&](const char* text, const char* macro) {
        logger.log(level, QCoreApplication::translate("OvPath", text)
                              .arg(toNativeSeparators(translatePath(QLatin1String(macro)))));
    };
    print(QT_TRANSLATE_NOOP("OvPath", "$APPCONFIG      = %1"), "$APPCONFIG");
    print(QT_TRANSLATE_NOOP("OvPath", "$APP            = %1"), "$APP");
    print(QT_TRANSLATE_NOOP("OvPath", "$CURRENT        = %1"), "$CURRENT");
    print(QT_TRANSLATE_NOOP("OvPath", "$BUILDMODE      = %1"), "$BUILDMODE");
    print(QT_TRANSLATE_NOOP("OvPath", "$LOG            = %1"), "$LOG");
    print(QT_TRANSLATE_NOOP("OvPath", "$SCRIPTS        = %1"), "$SCRIPTS");
    if (!withSimulation)
        return;
    print(QT_TRANSLATE_NOOP("OvPath", "$SIMULATIONDIR  = %1"), "$SIMULATIONDIR");
    print(QT_TRANSLATE_NOOP("OvPath", "$SIMULATIONNAME = %1"), "$SIMULATIONNAME");
    print(QT_TRANSLATE_NOOP("OvPath", "$INPUT          = %1"), "$INPUT");
    print(QT_TRANSLATE_NOOP("OvPath", "$OUTPUT         = %1"), "$OUTPUT");
}
