/*
 * Configures and feeds one log state shared by the whole process, the object that state() returns.
 * A message sent to a logger passes through Qt to messageHandler and on to handleMessage, which
 * writes it to the outputs chosen here. Rules take effect in two steps: setRules stores them, then
 * installFilter applies them to the existing categories. The file pointer is guarded by
 * writeMutex, the line list and the memory record by mutex, and the on/off flags are atomics.
 */
#include "log/OvLog.h"

#include "log/OvLogContextData.h"

#include <luakit/LuaTable.h>
#include <qtaux/QtMemoryUsage.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>

namespace {
OvLogContextData& state()
{
    return OvLogContextData::instance();
}

QString tr(const char* text)
{
    return QCoreApplication::translate("OvLog", text);
}

// The Qt message type is dropped: the level is read from the end of the category name, so a
// qWarning() in category "default" is handled at info level.
void messageHandler(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    state().handleMessage(context.category, text);
}

// Later rules win, so the broad "*" must stay first: "orva.sim.trace" matches both "*" and
// "*.trace" and ends up off.
const OvLogRuleList& defaultRules()
{
    static const OvLogRuleList rules{{QStringLiteral("*"), true},
                                     {QStringLiteral("qt.*"), false},
                                     {QStringLiteral("*.extinfo"), false},
                                     {QStringLiteral("*.trace"), false}};
    return rules;
}

// Lua's truth: only nil and false are false.
bool luaTruth(const QVariant& value)
{
    if (!value.isValid())
        return false;
    return value.userType() == QMetaType::Bool ? value.toBool() : true;
}

bool exchange(std::atomic<bool>& flag, bool on)
{
    return flag.exchange(on);
}
}  // namespace

void OvLogInit()
{
    OvLogContextData& d = state();
    if (d.hasRules())
        return;
    qInstallMessageHandler(messageHandler);
    d.setRules(defaultRules());
    // Qt runs the filter over the categories that already exist, so the rules have to be stored
    // first.
    d.installFilter();
    QtMemUsage usage;
    QtGetCurrentMemoryUsage(usage);
    QMutexLocker lock(&d.mutex);
    d.memoryRecord = usage;
}

void OvSetLogLevels(LuaTable& table, const OvLogRuleList& extraRules, const OvLogCategory& logger)
{
    OvLogRuleList rules = defaultRules();
    const int n = table.size();
    for (int i = 1; i <= n; ++i) {
        // Puts the Lua stack back after each entry, also on continue, since getIndex is told to
        // keep references on it.
        LuaStackBalancer balancer(table.env());
        const QVariant entry = table.getIndex(i, LuaEnv::KeepReferencesOnStack);
        if (entry.userType() != qMetaTypeId<LuaTable>()) {
            OV_LOG(logger, WarningLevel,
                   tr("Invalid entry at position %1 of the log levels configuration table").arg(i));
            continue;
        }
        LuaTable rule = entry.value<LuaTable>();
        const QString pattern = rule.getIndex(1).toString();
        rules.append({pattern, luaTruth(rule.getIndex(2))});
    }
    rules.append(extraRules);
    state().setRules(rules);
    state().installFilter();
}

void OvSetLogLevels(const OvLogRuleList& rules)
{
    OvLogRuleList all = rules;
    // Placed last so that it beats the given patterns: qt.* categories stay off even after
    // {"qt.*", true}.
    all.append({QStringLiteral("qt.*"), false});
    state().setRules(all);
    state().installFilter();
}

void OvSetLogFile(const QString& path, bool flushEveryLine, const OvLogCategory& logger)
{
    // Opened before the old file is touched, so a failure leaves logging to that file as it was.
    // Mode "w" empties an existing file.
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file) {
        OV_LOG(logger, ErrorLevel, tr("Unable to open log file [%1]").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Logged before the lock is taken, because handleMessage locks writeMutex itself and a QMutex
    // is not recursive. The line therefore lands in the previous file, if one is open, and not in
    // the new one.
    OV_LOG(logger, InfoLevel, tr("Logging messages to [%1]").arg(QDir::toNativeSeparators(path)));
    OvLogContextData& d = state();
    QMutexLocker lock(&d.writeMutex);
    if (d.logFile)
        std::fclose(d.logFile);
    d.flushLogFile = flushEveryLine;
    d.logFile = file;
}

void OvCloseLogFile()
{
    OvLogContextData& d = state();
    QMutexLocker lock(&d.writeMutex);
    if (d.logFile) {
        std::fclose(d.logFile);
        d.logFile = nullptr;
    }
}

void OvFlushLogFile()
{
    OvLogContextData& d = state();
    QMutexLocker lock(&d.writeMutex);
    if (d.logFile)
        std::fflush(d.logFile);
}

bool OvSetConsoleLogging(bool on)
{
    return exchange(state().consoleLogging, on);
}

bool OvSetShowLoggerName(bool on)
{
    return exchange(state().showLoggerName, on);
}

bool OvSetShowThreadId(bool on)
{
    return exchange(state().showThreadId, on);
}

bool OvSetHideRepeatedWarnings(bool on)
{
    return exchange(state().hideRepeatedWarnings, on);
}

bool OvSetLoggerDecorations(bool on)
{
    return exchange(state().loggerDecorations, on);
}

bool OvLoggerDecorations()
{
    return state().loggerDecorations;
}

const QObject* OvSetLoggingSignal(bool on)
{
    state().loggingSignal = on;
    // The state object is itself the emitter; it is returned for off as well, and the caller does
    // not own it.
    return &state();
}

const OvLogCategory& OvPanicLogger()
{
    return state().panicLogger;
}

// The log keeps only the pointer, so an outside list must live until collecting is turned off or
// moved to another list. Lines are appended under the same mutex, so once this returns no thread
// is still appending to the old list.
bool OvSetStringListLogging(bool on, QStringList* list)
{
    OvLogContextData& d = state();
    QMutexLocker lock(&d.mutex);
    const bool wasOn = d.lineList.load() != nullptr;
    if (on) {
        d.lineList = list ? list : &d.internalLines;
    } else {
        d.lineList = nullptr;
        d.internalLines.clear();
    }
    return wasOn;
}

const QStringList& OvLogStringList()
{
    OvLogContextData& d = state();
    QStringList* list = d.lineList.load();
    return list ? *list : d.internalLines;
}

void OvLogMemoryUsage(const OvLogCategory& logger, const QString& label)
{
    if (!logger.isEnabled(MemoryLevel))
        return;
    constexpr double mb = 1048576.0;
    OvLogContextData& d = state();
    QtMemUsage current;
    QtGlobalMemUsage machine;
    double deltaPhys, deltaVirt;
    {
        // Released before the logging below, because handleMessage locks the same mutex when lines
        // are collected.
        QMutexLocker lock(&d.mutex);
        QtGetCurrentMemoryUsage(current);
        deltaPhys = (double(current.physicalMemory) - double(d.memoryRecord.physicalMemory)) / mb;
        deltaVirt = (double(current.virtualMemory) - double(d.memoryRecord.virtualMemory)) / mb;
        d.memoryRecord = current;
        QtGetGlobalMemoryUsage(machine);
    }
    const auto sign = [](double v) { return v > 0 ? QStringLiteral("+") : QString(); };
    const auto fixed = [](double v, int decimals) { return QString::number(v, 'f', decimals); };
    logger.log(MemoryLevel,
               tr("Memory usage %1 in Mb [phys, virtual]: Delta[%2%3, %4%5] Current[%6, %7] Max[%8, %9]")
                   .arg(label, sign(deltaPhys), fixed(deltaPhys, 2), sign(deltaVirt), fixed(deltaVirt, 2),
                        fixed(current.physicalMemory / mb, 1), fixed(current.virtualMemory / mb, 1),
                        fixed(current.peakPhysicalMemory / mb, 1), fixed(current.peakVirtualMemory / mb, 1)));
    // A machine figure that could not be read (total 0) shows as 0 %.
    const auto usedShare = [](quint64 total, quint64 available) {
        return total ? (double(total) - double(available)) * 100.0 / double(total) : 0.0;
    };
    QString text = tr("Memory usage %1 in %%  [phys, virtual]: [%2, %3]");
    // QString::arg has no escape for a percent sign, so "%%" is reduced by hand, before the label
    // goes in and could be changed too.
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    logger.log(MemoryLevel,
               text.arg(label,
                        fixed(usedShare(machine.totalPhysicalMemory, machine.availablePhysicalMemory), 1),
                        fixed(usedShare(machine.totalVirtualMemory, machine.availableVirtualMemory), 1)));
}

QString OvLogFormatMemory(quint64 bytes)
{
    constexpr quint64 kb = 1024, mb = kb * 1024, gb = mb * 1024;
    // The limits belong to the smaller unit: 1024 gives "1024 b", 1025 gives "1.00 kb" and 1048576
    // gives "1024.00 kb".
    if (bytes <= kb)
        return QStringLiteral("%1 b").arg(bytes);
    if (bytes <= mb)
        return QStringLiteral("%1 kb").arg(double(bytes) / kb, 0, 'f', 2);
    if (bytes <= gb)
        return QStringLiteral("%1 Mb").arg(double(bytes) / mb, 0, 'f', 2);
    return QStringLiteral("%1 Gb").arg(double(bytes) / gb, 0, 'f', 2);
}

void OvLogWrappedMsg(const OvLogCategory& logger, OvLogLevel level, const QString& text, int width,
                     int lookBack)
{
    if (!logger.isEnabled(level))
        return;
    // A width below 1 would never advance: the text is then one message.
    if (width < 1 || text.size() <= width) {
        logger.log(level, text);
        return;
    }
    const QChar blank(QLatin1Char(' '));
    int s = 0;
    while (text.size() - s > width) {
        int length = width;
        // Only a cut inside a word needs a search for a blank; without one in reach the word is
        // split at the width. "hello brave world" with width 8 and lookBack 5 would be cut between
        // "r" and "a"; the blank at 5 gives length 6, so the pieces are "hello ", "brave " and
        // "world". No character is dropped.
        if (text[s + width] != blank && text[s + width - 1] != blank) {
            for (int p = s + width - 2; p >= s + width - 1 - lookBack && p >= s; --p) {
                if (text[p] == blank) {
                    length = p - s + 1;
                    break;
                }
            }
        }
        logger.log(level, text.mid(s, length));
        s += length;
    }
    logger.log(level, text.mid(s));
}
