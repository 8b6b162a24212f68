#pragma once
// The process-wide log: message handler, level rules, log file, console,
// line collection and the monitor signal; plus memory and wrapped-text
// messages. The line format is
//   [{thread id} ][{category} ][two blanks per indentation level][prefix]text
// with the prefixes "[Warning] ", "[Error] " and "[Fatal] ".

#include "log/OvLogCategory.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class LuaTable;
class QObject;

using OvLogRuleList = QList<QPair<QString, bool>>;  // (wildcard pattern, enabled)

// Installs the handler, the default rules and the filter; does nothing once
// rules exist.
void OvLogInit();

// The defaults, then the table's two-element entries {pattern, on}, then the
// extra rules. Call it inside LuaEnv::protectedCall: the table is read here.
void OvSetLogLevels(LuaTable& table, const OvLogRuleList& extraRules, const OvLogCategory& logger);
// The given rules followed by ("qt.*", off); no defaults.
void OvSetLogLevels(const OvLogRuleList& rules);

void OvSetLogFile(const QString& path, bool flushEveryLine, const OvLogCategory& logger);
void OvCloseLogFile();
void OvFlushLogFile();

// Each stores the new value and returns the previous one.
bool OvSetConsoleLogging(bool on);
bool OvSetShowLoggerName(bool on);
bool OvSetShowThreadId(bool on);
bool OvSetHideRepeatedWarnings(bool on);
bool OvSetLoggerDecorations(bool on);
bool OvLoggerDecorations();

// Returns the emitter of logMessage(int level, QString line).
const QObject* OvSetLoggingSignal(bool on);

// Logger "orva.panic", for messages that have no logger of their own.
const OvLogCategory& OvPanicLogger();

// Collects every line into list (the log's own list when null); off empties
// the own list. Returns whether collecting was on.
bool OvSetStringListLogging(bool on, QStringList* list);
const QStringList& OvLogStringList();

void OvLogMemoryUsage(const OvLogCategory& logger, const QString& label);
QString OvLogFormatMemory(quint64 bytes);
// Logs text in pieces of at most width characters, each ending at a blank
// found among its last lookBack characters when there is one.
void OvLogWrappedMsg(const OvLogCategory& logger, OvLogLevel level, const QString& text, int width,
                     int lookBack);
