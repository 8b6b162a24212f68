#pragma once
// Scoped timers on a logger's time level, and the run's time statistics.

#include <QElapsedTimer>
#include <QString>

#include <atomic>

class OvLogCategory;

class OvTimeMsg
{
public:
    // Starts only when the logger's time level is on.
    OvTimeMsg(const OvLogCategory& logger, const QString& message);
    OvTimeMsg(const OvTimeMsg& other);
    OvTimeMsg& operator=(const OvTimeMsg&) = delete;
    // Logs "<message> [<nesting>] finished in <s> s" when it started and the
    // time level is still on.
    ~OvTimeMsg();

private:
    friend bool OvSetCollectTimeStatistics(bool on);
    friend void OvLogTimeStatistics(const OvLogCategory& logger);

    QElapsedTimer _timer;
    const OvLogCategory* _logger;
    QString _message;
    bool _started;  // the time level was on at construction

    static std::atomic<bool> _collectTimeStatistics;
    static std::atomic<int> _nestLevel;  // timers running now, over all threads
};

bool OvSetCollectTimeStatistics(bool on);
void OvAddToTimeStatistics(const QString& name, qint64 milliseconds);
// Meant for the end of a run: reads the statistics without the lock.
void OvLogTimeStatistics(const OvLogCategory& logger);
