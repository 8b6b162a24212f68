/*
 * Turns a message from Qt into a log line and hands it to the file, the console, the line list and
 * the signal, in that order. File and console are written under writeMutex, the list is appended
 * to under mutex, and the signal is emitted with neither held. The rules have their own mutex,
 * since Qt calls categoryFilter for new categories at any time and from any thread.
 */
#include "log/OvLogContextData.h"

#include "thread/OvThreadManager.h"

#include <qtaux/QtHash.h>

#include <QCoreApplication>
#include <QMutexLocker>

thread_local int OvLogContextData::indentLevel = 0;

// Texts with equal hashes are still told apart, because the set also compares the bytes.
size_t OvLogContextData::TextHash::operator()(const QByteArray& text) const
{
    return QtHashDataBuffer(text.constData(), static_cast<size_t>(text.size()));
}

OvLogContextData& OvLogContextData::instance()
{
    // Never destroyed: Qt and late static destructors may still log at exit.
    static OvLogContextData* const data = new OvLogContextData;
    return *data;
}

// Compiles the patterns outside the lock and only swaps them in under it. Existing categories keep
// their state until installFilter runs.
void OvLogContextData::setRules(const QList<QPair<QString, bool>>& rules)
{
    QVector<Rule> compiled;
    compiled.reserve(rules.size());
    for (const auto& rule : rules) {
        compiled.append({QRegularExpression(QRegularExpression::wildcardToRegularExpression(rule.first),
                                            QRegularExpression::CaseInsensitiveOption),
                         rule.second});
    }
    QMutexLocker lock(&_rulesMutex);
    _rules.swap(compiled);
}

bool OvLogContextData::hasRules()
{
    QMutexLocker lock(&_rulesMutex);
    return !_rules.isEmpty();
}

void OvLogContextData::installFilter()
{
    // Qt calls the filter under its registry lock, so ours must not be held here.
    QLoggingCategory::installFilter(&OvLogContextData::categoryFilter);
}

void OvLogContextData::categoryFilter(QLoggingCategory* category)
{
    OvLogContextData& d = instance();
    const QString name = QString::fromUtf8(category->categoryName());
    QMutexLocker lock(&d._rulesMutex);
    // Walks from the last rule to the first and stops at the first match, so the last matching
    // rule decides. With "*" on followed by "*.trace" off, "orva.sim.trace" is off. A category
    // that matches no rule keeps its state.
    for (int i = d._rules.size() - 1; i >= 0; --i) {
        if (d._rules[i].pattern.match(name).hasMatch()) {
            category->setEnabled(QtDebugMsg, d._rules[i].enabled);
            return;
        }
    }
}

namespace {
// The texts are translated on the first call and then kept, so a translator installed later does
// not change them.
const QString& prefix(OvLogLevel level)
{
    static const QString warning = QCoreApplication::translate("OvLog", "[Warning] ");
    static const QString error = QCoreApplication::translate("OvLog", "[Error] ");
    static const QString fatal = QCoreApplication::translate("OvLog", "[Fatal] ");
    static const QString none;
    switch (level) {
    case WarningLevel:
        return warning;
    case ErrorLevel:
        return error;
    case FatalLevel:
        return fatal;
    default:
        return none;
    }
}
}  // namespace

void OvLogContextData::handleMessage(const char* category, const QString& text)
{
    const OvLogLevel level = OvLogCategory::str2Level(category);

    if (level == WarningLevel && hideRepeatedWarnings.load(std::memory_order_relaxed)) {
        QMutexLocker lock(&mutex);
        // The key is the bare text without the logger name, so the same warning from two loggers
        // appears once. Returning here keeps a repeat from every output.
        if (!_shownWarnings.insert(text.toLocal8Bit()).second)
            return;
    }

    QString line;
    if (showThreadId.load(std::memory_order_relaxed))
        line += QStringLiteral("{%1} ").arg(OvThreadManager::currentId());
    if (showLoggerName.load(std::memory_order_relaxed))
        line += QStringLiteral("{%1} ").arg(QString::fromUtf8(category ? category : ""));
    if (indentLevel > 0)
        line += QString(2 * indentLevel, QLatin1Char(' '));
    line += prefix(level);
    line += text;

    // Formatted before the write lock is taken.
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    {
        QMutexLocker lock(&writeMutex);
        if (logFile) {
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), logFile);
            if (flushLogFile.load(std::memory_order_relaxed))
                std::fflush(logFile);
        }
        if (consoleLogging.load(std::memory_order_relaxed)) {
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            std::fflush(stderr);
        }
    }

    const bool emitSignal = loggingSignal.load(std::memory_order_relaxed);
    if (!emitSignal && !lineList.load())
        return;
    line += QLatin1Char('\n');
    if (lineList.load()) {
        QMutexLocker lock(&mutex);
        // Read again under the mutex, because collecting may have been turned off since the check
        // above.
        if (QStringList* list = lineList.load())
            list->append(line);
    }
    // After every lock is released: a receiver connected directly may log.
    if (emitSignal)
        emit logMessage(level, line);
}
