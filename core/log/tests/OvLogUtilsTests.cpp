/*
 * Checks the logging helpers by the exact text they produce: memory sizes, wrapped messages,
 * indentation, timers with their statistics, and memory reports. The fixture collects the output
 * in lines, each entry ending in a newline, and the tests compare sizes, prefixes or patterns.
 * Settings changed for all loggers, such as the collecting of time statistics, are put back before
 * a test ends.
 */
#include "OvLogTestFixture.h"

#include "log/OvLogIdenter.h"
#include "log/OvTimeMsg.h"

#include <QRegularExpression>

#include <sys/mman.h>

#include <cstring>

TEST(OvLogFormatMemoryTest, UnitsAndBoundaries)
{
    // The unit changes just above a power of 1024: 1024 still prints in bytes, while 1025 prints
    // as 1.00 kb. Gb is the largest unit, so 5 << 40 gives 5120 Gb.
    const QList<QPair<quint64, QString>> cases{
        {0, "0 b"},
        {1024, "1024 b"},
        {1025, "1.00 kb"},
        {1ull << 20, "1024.00 kb"},
        {(1ull << 20) + 1, "1.00 Mb"},
        {1ull << 30, "1024.00 Mb"},
        {(1ull << 30) + 1, "1.00 Gb"},
        {5ull << 40, "5120.00 Gb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OvLogFormatMemory(c.first), c.second) << c.first;
}

TEST_F(OvLogTest, WrappedMessagePieces)
{
    OvLogCategory logger("orva.wrap");
    const auto pieceSizes = [this] {
        QList<int> sizes;
        // The trailing newline is not counted, so 250 characters give pieces of 120, 120 and 10.
        for (const QString& line : lines)
            sizes << line.size() - 1;
        return sizes;
    };
    const QString solid(250, 'a');
    OvLogWrappedMsg(logger, InfoLevel, solid, 120, 30);
    EXPECT_EQ(pieceSizes(), QList<int>({120, 120, 10}));
    EXPECT_EQ(lines.join(QString()).remove('\n'), solid);

    lines.clear();
    QString blankAt120 = solid;
    // Index 120 is the first character after the first piece, so the blank does not move the break
    // and begins the second piece.
    blankAt120[120] = ' ';
    OvLogWrappedMsg(logger, InfoLevel, blankAt120, 120, 30);
    ASSERT_EQ(pieceSizes(), QList<int>({120, 120, 10}));
    EXPECT_TRUE(lines[1].startsWith(' '));

    // A blank among the last 30 characters ends the piece just after it.
    lines.clear();
    QString blankAt100 = solid;
    // The last 30 characters of the piece are indices 90 to 119. A blank at 100 ends it after 101
    // characters, and the other 149 split into 120 and 29.
    blankAt100[100] = ' ';
    OvLogWrappedMsg(logger, InfoLevel, blankAt100, 120, 30);
    EXPECT_EQ(pieceSizes(), QList<int>({101, 120, 29}));

    lines.clear();
    OvLogWrappedMsg(logger, InfoLevel, "short", 120, 30);
    // A width of 0 turns wrapping off.
    OvLogWrappedMsg(logger, InfoLevel, "no width", 0, 30);
    EXPECT_EQ(lines, QStringList({"short\n", "no width\n"}));
}

TEST_F(OvLogTest, IndentationGuardsNestAndClear)
{
    OvLogCategory logger("orva.indent");
    {
        // Each guard adds two blanks, so two of them indent by four.
        OvLogIdenter outer;
        OvLogIdenter inner;
        logger.log(InfoLevel, "four");
        {
            OvLogIdentClearer clearer;
            logger.log(InfoLevel, "zero");
        }
        logger.log(InfoLevel, "back");
    }
    // A negative level prints without indentation but is still counted: -1 and +1 meet at 0, where
    // a level held at zero would end at 1.
    OvLogIdent(-1);
    logger.log(InfoLevel, "negative");
    OvLogIdent(1);
    EXPECT_EQ(OvLogIdentClear(), 0);
    EXPECT_EQ(lines, QStringList({"    four\n", "zero\n", "    back\n", "negative\n"}));
}

TEST_F(OvLogTest, TimersAndStatistics)
{
    OvLogCategory logger("orva.timer");
    const bool previous = OvSetCollectTimeStatistics(true);
    {
        // The inner timer ends first, so nesting depth 2 is logged before depth 1.
        OvTimeMsg outer(logger, "step");
        { OvTimeMsg inner(logger, "step"); }
    }
    logger.setEnabled(TimeLevel, false);
    { OvTimeMsg off(logger, "off"); }
    logger.setEnabled(TimeLevel, true);
    OvLogTimeStatistics(logger);
    OvSetCollectTimeStatistics(previous);

    const QRegularExpression finished("^step \\[(\\d)\\] finished in [0-9.e+-]+ s\n$");
    // Guards the indexing of lines below.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(finished.match(lines[0]).captured(1), "2");
    EXPECT_EQ(finished.match(lines[1]).captured(1), "1");
    EXPECT_EQ(lines[2], "Total time statistics:\n----------------------\n");
    // Timers of the same name are summed in one row, even when nested.
    EXPECT_TRUE(lines.filter(QRegularExpression("^  \\[step\\] - [0-9.e+-]+ s in 2 measures\n$")).size() == 1)
        << lines.join("|").toStdString();
    EXPECT_TRUE(lines.filter("[off]").isEmpty());
}

TEST_F(OvLogTest, TimerFollowsTheLevelItStartedWith)
{
    OvLogCategory logger("orva.toggle");
    const bool previous = OvSetCollectTimeStatistics(true);
    logger.setEnabled(TimeLevel, false);
    {
        // Enabling the level during a timer's life does not start it, and disabling it keeps a
        // started timer silent.
        OvTimeMsg neverStarted(logger, "never started");
        logger.setEnabled(TimeLevel, true);
    }
    {
        OvTimeMsg switchedOff(logger, "switched off");
        logger.setEnabled(TimeLevel, false);
    }
    logger.setEnabled(TimeLevel, true);
    {
        OvTimeMsg copied(logger, "copied");
        // The copy is destroyed first and reports depth 2; the timer it came from then reports
        // depth 1.
        OvTimeMsg copy(copied);
    }
    { OvTimeMsg alone(logger, "alone"); }
    OvLogTimeStatistics(logger);
    OvSetCollectTimeStatistics(previous);
    const QString all = lines.join(QString());
    EXPECT_FALSE(all.contains("never started"));
    EXPECT_FALSE(all.contains("switched off"));
    // Neither timer left the nesting count raised, and the copy counted once.
    EXPECT_TRUE(lines.filter(QRegularExpression("^copied \\[2\\] finished")).size() == 1) << all.toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression("^copied \\[1\\] finished")).size() == 1) << all.toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression("^alone \\[1\\] finished")).size() == 1) << all.toStdString();
}

TEST_F(OvLogTest, MemoryReportLines)
{
    OvLogCategory logger("orva.mem");
    logger.setEnabled(MemoryLevel, false);
    OvLogMemoryUsage(logger, "off");
    EXPECT_TRUE(lines.isEmpty());
    logger.setEnabled(MemoryLevel, true);
    OvLogMemoryUsage(logger, "first");
    // Mapped and unmapped directly: an allocator (or a sanitizer's
    // quarantine) could keep freed memory resident.
    const size_t size = 64 << 20;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 1, size);  // touched, so it is resident
    OvLogMemoryUsage(logger, "grown");
    munmap(block, size);
    OvLogMemoryUsage(logger, "freed");
    // Three reports of two lines each: even indices hold the absolute values, odd ones the
    // percentages.
    ASSERT_EQ(lines.size(), 6);
    const QRegularExpression usage(
        "^Memory usage (\\w+) in Mb \\[phys, virtual\\]: Delta\\[(\\+?-?\\d+\\.\\d\\d), [+-]?\\d+\\.\\d\\d\\] "
        "Current\\[\\d+\\.\\d, \\d+\\.\\d\\] Max\\[\\d+\\.\\d, \\d+\\.\\d\\]\n$");
    const QRegularExpression share("^Memory usage (\\w+) in %  \\[phys, virtual\\]: \\[\\d+\\.\\d, \\d+\\.\\d\\]\n$");
    for (int i = 0; i < 6; i += 2) {
        EXPECT_TRUE(usage.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_TRUE(share.match(lines[i + 1]).hasMatch()) << lines[i + 1].toStdString();
    }
    // The block has 64 Mb; asking for more than 50 leaves room for other changes in resident
    // memory.
    EXPECT_GT(usage.match(lines[2]).captured(2).toDouble(), 50.0) << lines[2].toStdString();
    EXPECT_TRUE(usage.match(lines[2]).captured(2).startsWith('+'));
    EXPECT_TRUE(usage.match(lines[4]).captured(2).startsWith('-')) << lines[4].toStdString();
}
