/*
 * Reads the sparse matrix options of a Lua solver definition and maps layout modes and sort
 * strategies to their names and back. loadUserDefinitions looks names up through strToMatrixMode
 * and strToSortStrategy, whose -1 marks an unknown name, and stores the results for the getters to
 * hand out later. A bad value doesn't stop the reading: its field keeps what it had, a message is
 * added, and the next field is still read.
 */
#include "solver/OvSparseMatrixOptions.h"

#include <QCoreApplication>
#include <QVariant>
#include <cmath>

#include "luakit/LuaTable.h"
#include "solver/OvSparseMatrixTripletBuffer.h"
#include "thread/OvThreadManager.h"

namespace {

// Indexed by the enum value, so the order has to follow OvSparseMatrixLayoutMode: hashLayout = 1
// gives the second name.
const char* const modeNames[] = {"tripletList", "hashLayout", "vectorLayout", "armadilloMatrix"};
const char* const strategyNames[] = {"concat_pCopySort", "inplaceSort_merge"};

QString tr(const char* text)
{
    return QCoreApplication::translate("OvSparseMatrixOptions", text);
}

} // namespace

OvSparseMatrixOptions::OvSparseMatrixOptions(OvSparseMatrixLayoutMode mode) : _mode(mode) {}

const char* OvSparseMatrixOptions::matrixModeToStr(OvSparseMatrixLayoutMode mode)
{
    return (mode >= tripletList && mode <= armadilloMatrix) ? modeNames[mode] : nullptr;
}

int OvSparseMatrixOptions::strToMatrixMode(const QString& name)
{
    for (int mode : {armadilloMatrix, tripletList, hashLayout, vectorLayout})
        if (name.compare(QLatin1String(modeNames[mode]), Qt::CaseInsensitive) == 0)
            return mode;
    return -1;
}

void OvSparseMatrixOptions::setNumThreads(int n)
{
    // Without a thread manager (-1) a count asked for stands.
    const int maxThreads = OvThreadManager::maxWorkerThreads();
    // With a maximum of 8, a request for 12 or -1 stores 8, while 3 stays 3.
    _numThreads = (n == -1 || (maxThreads >= 0 && n > maxThreads)) ? maxThreads : n;
}

OvSparseMatrixTripletBufferSortStrategy OvSparseMatrixOptions::tripletSortStrategy() const
{
    // A strategy set explicitly wins over the memory flag; automaticSortStrategy is -1 and falls
    // through to it.
    if (_sortStrategy >= 0)
        return _sortStrategy;
    return _lowMemory ? inplaceSort_merge : concat_pCopySort;
}

bool OvSparseMatrixOptions::loadUserDefinitions(LuaTable& table, QString& errorMsg)
{
    errorMsg.clear();
    bool ok = true;

    const QString modeName = table.getField("matrixBuildMode").toString();
    if (!modeName.isEmpty()) {
        const int mode = strToMatrixMode(modeName);
        if (mode < 0) {
            ok = false;
            errorMsg += tr("Unknown value for the 'matrixBuildMode' field. The default matrix type will be used.\n");
        } else {
            _mode = OvSparseMatrixLayoutMode(mode);
        }
    }

    // Negative or NaN sizes have no count; refused like a bad factor.
    const double reserve = table.getField("matrixReserveSize").toDouble();
    // The upper bound is 2^64, the first double too large for a quint64; without this test the
    // casts below would be undefined.
    if (std::isnan(reserve) || reserve < 0.0 || reserve >= 18446744073709551616.0) {
        ok = false;
        errorMsg += tr("Invalid value for the 'matrixReserveSize' field. The default reserve size will be used.\n");
    } else if (quint64(reserve) != 0) {
        // The fraction is cut, so 1000.7 stores 1000, while 0.4 counts as zero and leaves the
        // earlier value.
        _reserve = quint64(reserve);
    }

    const double factor = table.getField("matrixResizeFactor").toDouble();
    // A factor of 1.0 is refused, and so is NaN, which fails this test yet differs from 0.0. Zero,
    // which a failed conversion also gives, keeps the earlier factor without a message.
    if (factor > 1.0) {
        _resizeFactor = factor;
    } else if (factor != 0.0) {
        ok = false;
        errorMsg += tr("Invalid value for the 'matrixResizeFactor' field. The default factor will be used.\n");
    }

    const QVariant lowMemory = table.getField("matrixLowMemory");
    if (lowMemory.isValid())
        _lowMemory = lowMemory.toBool();

    const QString strategyName = table.getField("matrixSortStrategy").toString();
    if (!strategyName.isEmpty()) {
        const int strategy = OvSparseMatrixTripletBuffer<1>::strToSortStrategy(strategyName);
        if (strategy < 0) {
            ok = false;
            errorMsg +=
                tr("Unknown value for the 'matrixSortStrategy' field. The default sort strategy will be used.\n");
        } else {
            _sortStrategy = OvSparseMatrixTripletBufferSortStrategy(strategy);
        }
    }

    // Each message ends in a line break, and the last one is cut off here.
    if (!ok)
        errorMsg.chop(1);
    return ok;
}

template <int B>
const char* OvSparseMatrixTripletBuffer<B>::sortStrategyToStr(OvSparseMatrixTripletBufferSortStrategy strategy)
{
    return (strategy == concat_pCopySort || strategy == inplaceSort_merge) ? strategyNames[strategy] : nullptr;
}

template <int B>
int OvSparseMatrixTripletBuffer<B>::strToSortStrategy(const QString& name)
{
    for (int s : {concat_pCopySort, inplaceSort_merge})
        if (name.compare(QLatin1String(strategyNames[s]), Qt::CaseInsensitive) == 0)
            return s;
    return -1;
}

// The member definitions sit in this source file, so both values of B are instantiated here for
// other units to link against.
template class OvSparseMatrixTripletBuffer<0>;
template class OvSparseMatrixTripletBuffer<1>;
