/*
 * Reports the sparse storage's errors as translated messages through one shared logger; the
 * functions only log and return nothing, so stopping the failed operation stays with the caller.
 */
#include "solver/OvSparseMatrixLayout.h"

#include <QCoreApplication>

#include "log/OvLogCategory.h"

const OvLogCategory& OvSparseLogger()
{
    // Built on the first call, which C++ makes thread-safe, so use does not depend on static
    // initialization order.
    static const OvLogCategory logger(QStringLiteral("orva.sparse"));
    return logger;
}

void OvSparseReportOutOfMemory(const char* operation)
{
    OV_LOG(OvSparseLogger(), ErrorLevel,
           QCoreApplication::translate("OvSparseMatrix", "Out of memory in sparse matrix operation '%1'.")
               .arg(QLatin1String(operation)));
}

void OvSparseReportTooLarge()
{
    // The limit is the largest 32-bit int, the type in which index() returns positions.
    OV_LOG(OvSparseLogger(), ErrorLevel,
           QCoreApplication::translate("OvSparseMatrix", "Sparse matrix too large: more than 2147483647 entries."));
}

void OvSparseReportBadPosition(int row, int column, int numLines)
{
    // Each arg() fills the lowest marker left, so the order must stay row, column, numLines.
    OV_LOG(OvSparseLogger(), ErrorLevel,
           QCoreApplication::translate("OvSparseMatrix", "Position (%1, %2) outside the sparse matrix of %3 lines.")
               .arg(row)
               .arg(column)
               .arg(numLines));
}
