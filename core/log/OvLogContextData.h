#pragma once
// The log state shared by the handler and the log functions; internal to the
// log area.

#include "log/OvLogCategory.h"
#include "log/OvLogSignalEmitter.h"

#include <qtaux/QtMemoryUsage.h>

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <cstdio>
#include <unordered_set>

class OvLogContextData : public OvLogSignalEmitter
{
public:
    struct Rule {
        QRegularExpression pattern;
        bool enabled;
    };
    struct TextHash {
        size_t operator()(const QByteArray& text) const;
    };

    static OvLogContextData& instance();

    void handleMessage(const char* category, const QString& text);

    // Level rules; never held while Qt's category registry is locked by us.
    void setRules(const QList<QPair<QString, bool>>& rules);
    bool hasRules();
    void installFilter();

    std::atomic<bool> consoleLogging{true};
    std::atomic<bool> loggingSignal{false};
    std::atomic<bool> flushLogFile{false};
    std::atomic<bool> showLoggerName{false};
    std::atomic<bool> showThreadId{false};
    std::atomic<bool> hideRepeatedWarnings{false};
    std::atomic<bool> loggerDecorations{false};

    // Guards the file pointer and every write to the file and the console.
    QMutex writeMutex;
    std::FILE* logFile = nullptr;

    // Guards the warning texts, the line lists, the memory record and the
    // time statistics.
    QMutex mutex;
    QStringList internalLines;
    std::atomic<QStringList*> lineList{nullptr};  // set and appended to under the mutex
    QtMemUsage memoryRecord;
    QMap<QString, QPair<qint64, int>> timeStatistics;

    OvLogCategory panicLogger{QStringLiteral("orva.panic")};

    static thread_local int indentLevel;

private:
    OvLogContextData() = default;
    static void categoryFilter(QLoggingCategory* category);

    QMutex _rulesMutex;
    QVector<Rule> _rules;
    std::unordered_set<QByteArray, TextHash> _shownWarnings;
};
