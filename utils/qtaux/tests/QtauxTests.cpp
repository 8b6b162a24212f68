#include "qtaux/QtFileCopy.h"
#include "qtaux/QtHardwareInfo.h"
#include "qtaux/QtHash.h"
#include "qtaux/QtMemoryUsage.h"
#include "qtaux/QtauxVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(QtauxMemory, ProcessAndMachineFiguresArePlausible)
{
    QtMemUsage process;
    ASSERT_TRUE(QtGetCurrentMemoryUsage(process));
    EXPECT_GT(process.physicalMemory, 0u);
    EXPECT_GE(process.peakPhysicalMemory, process.physicalMemory);
    EXPECT_GE(process.virtualMemory, process.physicalMemory);
    EXPECT_GE(process.peakVirtualMemory, process.virtualMemory);

    QtGlobalMemUsage machine;
    ASSERT_TRUE(QtGetGlobalMemoryUsage(machine));
    EXPECT_GT(machine.totalPhysicalMemory, process.physicalMemory);
    EXPECT_LE(machine.availablePhysicalMemory, machine.totalPhysicalMemory);
    EXPECT_GE(machine.totalVirtualMemory, machine.totalPhysicalMemory);
}

TEST(QtauxHardware, CoreCountsAndCacheLine)
{
    QtHardwareInfo info;
    ASSERT_TRUE(QtGetHardwareInfo(info));
    EXPECT_FALSE(info.systemType.isEmpty());
    EXPECT_FALSE(info.processorType.isEmpty());
    EXPECT_GE(info.numPhysicalProcessors, 1);
    EXPECT_GE(info.numLogicalProcessors, info.numPhysicalProcessors);
    EXPECT_GT(info.cacheLineSize, 0u);
}

// Published FNV-1a 32-bit test vectors.
TEST(QtauxHash, Fnv1aVectors)
{
    struct Case { const char* text; quint32 hash; };
    const Case cases[] = {{"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}};
    for (const Case& c : cases)
        EXPECT_EQ(QtHashDataBuffer(c.text, strlen(c.text)), c.hash) << c.text;
}

TEST(QtauxHash, ChainingEqualsHashOfConcatenation)
{
    const quint32 first = QtHashDataBuffer("foo", 3);
    EXPECT_EQ(QtHashDataBufferAdd("bar", 3, first), 0xbf9cf968u);
}

namespace {

FILE* fileWith(const std::string& text)
{
    FILE* f = tmpfile();
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
    return f;
}

std::string contents(FILE* f)
{
    rewind(f);
    std::string s;
    char buf[256];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        s.append(buf, n);
    return s;
}

}  // namespace

TEST(QtauxFileCopy, FromMiddleWithSizeZeroCopiesTheRest)
{
    FILE* src = fileWith("0123456789");
    FILE* dst = fileWith("ab");
    fseek(src, 4, SEEK_SET);
    fseek(dst, 0, SEEK_END);
    QString error;
    ASSERT_TRUE(QtFileCopy(src, dst, 0, error)) << error.toStdString();
    EXPECT_EQ(contents(dst), "ab456789");
    fclose(src);
    fclose(dst);
}

TEST(QtauxFileCopy, ExactCountAndShortSource)
{
    FILE* src = fileWith("0123456789");
    FILE* dst = tmpfile();
    QString error;
    fseek(src, 2, SEEK_SET);
    ASSERT_TRUE(QtFileCopy(src, dst, 3, error));
    EXPECT_EQ(contents(dst), "234");

    fseek(src, 8, SEEK_SET);
    EXPECT_FALSE(QtFileCopy(src, dst, 5, error));
    EXPECT_TRUE(error.contains("short"));
    fclose(src);
    fclose(dst);
}

TEST(QtauxVersion, ExactList)
{
    const QStringList expected{"2.1.0", "Jun-10-2024", "3995", "Jun-10-2024 19:18:11", "4121",
                               "utils/qtaux"};
    EXPECT_EQ(QtauxVersionInfo(), expected);
    EXPECT_EQ(&QtauxVersionInfo(), &QtauxVersionInfo());
}
