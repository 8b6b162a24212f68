#pragma once
// What every driver test source shares: the command line of its
// QCoreApplication and readable QStrings in failure messages.

#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// QCoreApplication keeps references to both, so they live as long as the
// program.
inline int testArgc = 1;
inline char testArg0[] = "driver_tests";
inline char* testArgv[] = {testArg0, nullptr};
