#pragma once
// For the thread tests of the physics plugins: a model run with the fem
// solvers' line on the threads that filled each traversal's elements (an
// extinfo line of "plugin.FemRun"), and the most threads it names, so that
// a test that asks for workers sees whether they ran. Which of the workers
// take a traversal's tasks is the scheduler's choice (on a busy machine one
// may take them all), so a test of a real physics asks for workers, not for
// a count of them.

#include "log/OvLog.h"
#include "testsupport/OvModelHarness.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <string>

// Loads the model, turns the line on (loading sets the log levels) and runs it.
inline bool ovpFemRunNotingElementThreads(OvModelHarness& model, const QByteArray& text)
{
    if (!model.loadModel(text))
        return false;
    OvSetLogLevels({{QStringLiteral("*"), true},
                    {QStringLiteral("*.extinfo"), false},
                    {QStringLiteral("*.trace"), false},
                    {QStringLiteral("plugin.FemRun.extinfo"), true}});
    return model.run();
}

// The largest number that pattern's first group captures in log; 0 where
// it matches nothing.
inline int ovpFemLargestCaptured(const std::string& log, const QRegularExpression& pattern)
{
    int most = 0;
    auto it = pattern.globalMatch(QString::fromStdString(log));
    while (it.hasNext())
        most = std::max(most, it.next().captured(1).toInt());
    return most;
}

// The most threads that filled one traversal's elements in log; 0 without
// a coloured traversal.
inline int ovpFemMostElementThreads(const std::string& log)
{
    static const QRegularExpression line(QStringLiteral("Elements of physics '[^']*' filled on (\\d+) threads"));
    return ovpFemLargestCaptured(log, line);
}

// The most worker threads (threads other than the calling one) that filled
// one traversal's elements in log.
inline int ovpFemMostElementWorkers(const std::string& log)
{
    static const QRegularExpression line(QStringLiteral("filled on \\d+ threads, (\\d+) of them workers"));
    return ovpFemLargestCaptured(log, line);
}
