/*
 * Measures the lifetime of a scope and logs it from the destructor, optionally adding it to totals
 * per message text. The nesting count is shared by all threads, while the totals live in
 * OvLogContextData under its mutex. Whether a timer runs is settled at construction, so the count
 * is raised and lowered in pairs.
 */
#include "log/OvTimeMsg.h"

#include "log/OvLogCategory.h"
#include "log/OvLogContextData.h"
#include "log/OvLogIdenter.h"

#include <QCoreApplication>
#include <QMutexLocker>

std::atomic<bool> OvTimeMsg::_collectTimeStatistics{false};
std::atomic<int> OvTimeMsg::_nestLevel{0};

namespace {
// Six significant digits: 1500 gives "1.5" and 1234567 gives "1234.57".
QString seconds(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0, 'g', 6);
}
}  // namespace

OvTimeMsg::OvTimeMsg(const OvLogCategory& logger, const QString& message)
    : _logger(&logger), _message(message), _started(logger.isEnabled(TimeLevel))
{
    if (_started) {
        _timer.start();
        ++_nestLevel;
    }
}

// The copy keeps the original start time, and both objects report when they are destroyed.
OvTimeMsg::OvTimeMsg(const OvTimeMsg& other)
    : _timer(other._timer), _logger(other._logger), _message(other._message), _started(other._started)
{
    if (_started)  // the copy's destructor lowers the count too
        ++_nestLevel;
}

OvTimeMsg::~OvTimeMsg()
{
    if (!_started)
        return;
    const qint64 elapsed = _timer.elapsed();
    // Lowered before the level is tested again, or switching the level off midway would leave the
    // count too high. fetch_sub returns the old value, so a lone timer reports 1 and one nested in
    // it reports 2.
    const int level = _nestLevel.fetch_sub(1);
    if (!_logger->isEnabled(TimeLevel))
        return;
    _logger->log(TimeLevel, QCoreApplication::translate("OvLog", "%1 [%2] finished in %3 s")
                                .arg(_message, QString::number(level), seconds(elapsed)));
    if (_collectTimeStatistics)
        OvAddToTimeStatistics(_message, elapsed);
}

bool OvSetCollectTimeStatistics(bool on)
{
    return OvTimeMsg::_collectTimeStatistics.exchange(on);
}

void OvAddToTimeStatistics(const QString& name, qint64 milliseconds)
{
    OvLogContextData& d = OvLogContextData::instance();
    QMutexLocker lock(&d.mutex);
    auto& entry = d.timeStatistics[name];  // created as (0, 0)
    entry.first += milliseconds;
    entry.second += 1;
}

void OvLogTimeStatistics(const OvLogCategory& logger)
{
    if (!logger.isEnabled(TimeLevel) || !OvTimeMsg::_collectTimeStatistics)
        return;
    logger.log(TimeLevel, QCoreApplication::translate("OvLog", "Total time statistics:\n----------------------"));
    OvLogIdenter indent;
    // Holding the mutex across the loop would block, since handleMessage locks it when lines are
    // collected.
    const auto& statistics = OvLogContextData::instance().timeStatistics;
    for (auto it = statistics.cbegin(); it != statistics.cend(); ++it) {
        logger.log(TimeLevel, QCoreApplication::translate("OvLog", "[%1] - %2 s in %3 measures")
                                  .arg(it.key(), seconds(it.value().first), QString::number(it.value().second)));
    }
}
