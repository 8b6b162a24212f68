/*
 * Points the log at a list owned by the test and silences the console, so that tests can compare
 * exact lines. The log state outlives each test, which is why SetUp sets the rules and flags
 * again.
 */
#pragma once
// Collects the log's lines and restores its flags around each test.

#include "log/OvLog.h"
#include "log/tests/OvQStringPrint.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>


class OvLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OvLogInit();
        OvSetLogLevels({{"*", true}, {"*.extinfo", false}, {"*.trace", false}});
        OvSetConsoleLogging(false);
        OvSetShowLoggerName(false);
        OvSetShowThreadId(false);
        OvSetHideRepeatedWarnings(false);
        OvSetStringListLogging(true, &lines);
    }
    void TearDown() override
    {
        // The log holds a bare pointer to lines, so it must let go before the fixture is
        // destroyed.
        OvSetStringListLogging(false, nullptr);
        OvCloseLogFile();
        OvSetHideRepeatedWarnings(false);
        OvSetConsoleLogging(true);
    }
    // Some line holds the text.
    bool logged(const QString& text) const
    {
        for (const QString& line : lines)
            if (line.contains(text))
                return true;
        return false;
    }

    QStringList lines;
};
