/*
 * Stresses the logger from several threads at once. One test writes lines while the main thread
 * flushes and replaces the log file, then counts what reached the files. The other runs timers
 * while their level is switched on and off, then checks that the nesting count is back at its
 * start.
 */
#include "OvLogTestFixture.h"

#include "log/OvTimeMsg.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

TEST_F(OvLogTest, ConcurrentLinesStayWholeWhileTheFileChanges)
{
    // Lines go to the file here, so the fixture's list is detached before the threads start.
    OvSetStringListLogging(false, nullptr);
    QTemporaryDir dir;
    OvLogCategory logger("orva.threads");
    constexpr int numThreads = 8, numLines = 10000;
    const QString payload(60, 'p');
    OvSetLogFile(dir.filePath("0.log"), false, logger);

    std::atomic<int> running{numThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < numLines; ++i)
                logger.log(InfoLevel, QString("t%1 %2 %3").arg(t).arg(i).arg(payload));
            --running;
        });
    }
    // Replacing, flushing and closing the file while others write to it.
    int files = 1;
    // Each writer lowers running after its last line, so files keep changing until all are done.
    while (running > 0) {
        OvFlushLogFile();
        OvSetLogFile(dir.filePath(QString("%1.log").arg(files++)), false, logger);
    }
    for (auto& thread : threads)
        thread.join();
    OvCloseLogFile();

    // One digit is enough for thread ids 0 to 7. The anchors reject a line that was cut or mixed
    // with another.
    const QRegularExpression whole(QString("^t(\\d) (\\d+) %1$").arg(payload));
    std::vector<int> counts(numThreads, 0);
    int malformed = 0;
    for (int f = 0; f < files; ++f) {
        QFile file(dir.filePath(QString("%1.log").arg(f)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            // The split leaves an empty piece after the last newline, and the logger's own
            // announcement is no test line.
            if (line.isEmpty() || line.startsWith("Logging messages to"))
                continue;
            const auto match = whole.match(line);
            if (match.hasMatch())
                ++counts[match.captured(1).toInt()];
            else
                ++malformed;
        }
    }
    EXPECT_EQ(malformed, 0);
    for (int t = 0; t < numThreads; ++t)
        EXPECT_EQ(counts[t], numLines) << t;
}

TEST_F(OvLogTest, TimersWhileTheTimeLevelToggles)
{
    OvSetStringListLogging(false, nullptr);
    OvLogCategory logger("orva.timeToggle");
    const bool previous = OvSetCollectTimeStatistics(true);
    std::atomic<bool> stop{false};
    std::thread toggler([&] {
        bool on = false;
        while (!stop) {
            logger.setEnabled(TimeLevel, on);
            on = !on;
        }
    });
    std::vector<std::thread> timers;
    for (int t = 0; t < 4; ++t) {
        timers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                OvTimeMsg timer(logger, "toggled");
        });
    }
    for (auto& thread : timers)
        thread.join();
    // The toggler is stopped after the timers are joined, so toggling spans their whole run.
    stop = true;
    toggler.join();
    OvSetCollectTimeStatistics(previous);

    // Every started timer came down again: a lone timer is the outermost.
    logger.setEnabled(TimeLevel, true);
    // The list is attached again once the other threads have ended.
    OvSetStringListLogging(true, &lines);
    { OvTimeMsg alone(logger, "alone"); }
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("alone [1] finished in ")) << lines[0].toStdString();
}
