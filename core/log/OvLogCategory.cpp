/*
 * Gives a logger one Qt category per level and sends its text to Qt as a debug message whose
 * category name carries the level. The message handler recovers the level with str2Level, so the
 * suffixes, the enum order and the switch must change together.
 */
#include "log/OvLogCategory.h"

#include <cstring>

namespace {
const char* const levelSuffixes[OvLogCategory::NumLevels] = {
    ".trace", ".extinfo", ".info", ".warning", ".error", ".fatal", ".time", ".memory"};
}

OvLogCategory::OvLogCategory(const QString& name)
{
    const QByteArray base = name.toUtf8();
    for (int i = 0; i < NumLevels; ++i)
        _names[i] = base + levelSuffixes[i];
    for (int i = 0; i < NumLevels; ++i)
        _categories[i] = new QLoggingCategory(_names[i].constData());
}

OvLogCategory::~OvLogCategory()
{
    for (QLoggingCategory* category : _categories)
        delete category;
}

const QLoggingCategory& OvLogCategory::qtCategory(OvLogLevel level) const
{
    // The cast turns -1 into a very large number, so one comparison checks both ends of the range.
    const bool valid = static_cast<unsigned>(level) < NumLevels;
    Q_ASSERT_X(valid, "OvLogCategory::qtCategory", "log level outside 0 to 7");
    return *_categories[valid ? level : InfoLevel];
}

void OvLogCategory::setEnabled(OvLogLevel level, bool on)
{
    if (static_cast<unsigned>(level) < NumLevels)
        _categories[level]->setEnabled(QtDebugMsg, on);
}

void OvLogCategory::log(OvLogLevel level, const QString& text) const
{
    if (!isEnabled(level))
        return;
    const QMessageLogContext context(nullptr, 0, nullptr, _names[level].constData());
    qt_message_output(QtDebugMsg, context, text);
}

OvLogLevel OvLogCategory::str2Level(const char* name)
{
    const size_t n = name ? std::strlen(name) : 0;
    if (n == 0)
        return InfoLevel;
    switch (name[n - 1]) {
    case 'e':
        // Tells ".trace", ending in "ce", from ".time", ending in "me".
        return n >= 2 && name[n - 2] == 'c' ? TraceLevel : TimeLevel;
    case 'g':
        return WarningLevel;
    case 'l':
        return FatalLevel;
    case 'r':
        return ErrorLevel;
    case 'y':
        return MemoryLevel;
    case 'o':
        // In "extinfo" the fifth letter from the end is "t"; in ".info" that place holds the dot.
        return n >= 7 && name[n - 5] == 't' ? ExtInfoLevel : InfoLevel;
    default:
        return InfoLevel;
    }
}
