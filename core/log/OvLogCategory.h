#pragma once
// Named loggers on Qt's categorized logging: a logger N owns one Qt category
// per level, named N.trace, N.extinfo, N.info, N.warning, N.error, N.fatal,
// N.time and N.memory. Which of them are on is decided by the level rules
// (OvSetLogLevels, log/OvLog.h).

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

enum OvLogLevel {
    TraceLevel = 0,
    ExtInfoLevel = 1,
    InfoLevel = 2,
    WarningLevel = 3,
    ErrorLevel = 4,
    FatalLevel = 5,
    TimeLevel = 6,
    MemoryLevel = 7
};

class OvLogCategory
{
public:
    static constexpr int NumLevels = 8;

    explicit OvLogCategory(const QString& name);
    ~OvLogCategory();
    OvLogCategory(const OvLogCategory&) = delete;
    OvLogCategory& operator=(const OvLogCategory&) = delete;

    // One atomic load: callers test it before they build a message.
    bool isEnabled(OvLogLevel level) const
    {
        return static_cast<unsigned>(level) < NumLevels && _categories[level]->isDebugEnabled();
    }
    // A level outside 0..7 asserts in debug builds and gives the info category.
    const QLoggingCategory& qtCategory(OvLogLevel level) const;
    void setEnabled(OvLogLevel level, bool on);

    // Writes the finished text as one message of that level, when it is on;
    // the text is never used as a format string.
    void log(OvLogLevel level, const QString& text) const;

    // The level of a category name, decided by its last letters.
    static OvLogLevel str2Level(const char* name);

private:
    QByteArray _names[NumLevels];  // must outlive the categories, which keep a pointer
    QLoggingCategory* _categories[NumLevels];
};

// Logs text on a level of a logger; text is not evaluated when the level is off.
#define OV_LOG(logger, level, text)                                                                \
    do {                                                                                           \
        if ((logger).isEnabled(level))                                                             \
            (logger).log(level, text);                                                             \
    } while (false)
