#include "thread/OvTaskManager.h"

#include <algorithm>
#include <limits>

OvTaskManager::OvTaskManager(OvThreadManager* threadManager, const QVariant& defNumTasks,
                             const QVariant& defNodeStrategy, const QVariant& defCellStrategy)
    : _threadManager(threadManager)
{
    // A missing or non-numeric option reads as 0; an unknown strategy name
    // silently means sequential.
    const int n = defNumTasks.toInt();
    _defNumTasks = n == 0 ? -1 : n;
    const NodePartitionStrategy node = str2NodePartitionStrategy(defNodeStrategy.toString());
    _defNodeStrategy = node == DefaultNodePartition ? SequentialNodePartition : node;
    const CellPartitionStrategy cell = str2CellPartitionStrategy(defCellStrategy.toString());
    _defCellStrategy = cell == DefaultCellPartition ? SequentialCellPartition : cell;
}

OvTaskManager::CellPartitionStrategy OvTaskManager::str2CellPartitionStrategy(const QString& name)
{
    return name == QLatin1String("sequential") ? SequentialCellPartition : DefaultCellPartition;
}

OvTaskManager::NodePartitionStrategy OvTaskManager::str2NodePartitionStrategy(const QString& name)
{
    return name == QLatin1String("sequential") ? SequentialNodePartition : DefaultNodePartition;
}

void OvTaskManager::adjustExecParameters(int* numTasks, int* numThreads) const
{
    const int maxThreads = OvThreadManager::maxWorkerThreads();
    if (*numThreads < 0 || *numThreads > maxThreads)
        *numThreads = maxThreads;
    if (*numTasks == 0)
        *numTasks = _defNumTasks;
    // Past int the product asks for more tasks than any partition has items:
    // the largest count partitions alike (one item a task).
    if (*numTasks < 0)
        *numTasks = int(std::min<qint64>(-qint64(*numTasks) * (*numThreads > 0 ? *numThreads : 1),
                                         std::numeric_limits<int>::max()));
}

QVector<QPair<int, int>> OvTaskManager::sequentialBlocks(int n, int t)
{
    QVector<QPair<int, int>> blocks;
    if (n <= 0 || t <= 0)
        return blocks;
    const int k = std::min(n, t);
    const int q = n / k;
    const int r = n % k;
    int first = 0;
    for (int i = 0; i < k; ++i) {
        const int size = i < r ? q + 1 : q;
        blocks.append(qMakePair(first, first + size - 1));
        first += size;
    }
    return blocks;
}

bool OvTaskManager::affinityFits(int numBlocks, const QVector<int>& affinity, const char* what) const
{
    if (affinity.isEmpty() || affinity.size() == numBlocks)
        return true;
    OV_LOG(_threadManager->logger(), ErrorLevel,
           QStringLiteral("Error creating %1 tasks. Affinity vector size (%2) is different from the number of tasks (%3).")
               .arg(QLatin1String(what))
               .arg(affinity.size())
               .arg(numBlocks));
    return false;
}
