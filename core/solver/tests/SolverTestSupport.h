#pragma once
// Small pieces shared by the solver tests.

#include "log/OvLog.h"
#include "solver/OvSparseMatrixTripletData.h"

#include <QStringList>

#include <functional>

using Triplet = OvSparseMatrixTripletData<1>;

// The log lines the body writes, kept off the console.
inline QStringList collectLines(const std::function<void()>& body)
{
    OvLogInit();
    QStringList lines;
    OvSetStringListLogging(true, &lines);
    const bool console = OvSetConsoleLogging(false);
    body();
    OvSetConsoleLogging(console);
    OvSetStringListLogging(false, nullptr);
    return lines;
}
