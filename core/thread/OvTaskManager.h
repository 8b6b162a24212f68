#pragma once
// Splits the cells of a cell mesh or cell group set, or the nodes of a mesh,
// into contiguous blocks and queues one task per block on the thread
// manager; the caller then runs them with runTasks or execTasks.

#include "model/OvValueInfo.h"
#include "thread/OvCellTaskDataSet.h"
#include "thread/OvNodeTaskDataSet.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class OvSimulationData;
class OvThread;

class OvTaskManager
{
public:
    // -1 stands for the task manager's default strategy.
    enum CellPartitionStrategy { DefaultCellPartition = -1, SequentialCellPartition = 0 };
    enum NodePartitionStrategy { DefaultNodePartition = -1, SequentialNodePartition = 0 };

    // The defaults come from the option values defNumTasks,
    // defNodePartitionStrategy and defCellPartitionStrategy (invalid when
    // not defined).
    OvTaskManager(OvThreadManager* threadManager, const QVariant& defNumTasks, const QVariant& defNodeStrategy,
                  const QVariant& defCellStrategy);
    // The defaults from the simulation options.
    OvTaskManager(const OvSimulationData* simulationData, OvThreadManager* threadManager);

    OvThreadManager* threadManager() const { return _threadManager; }
    int numTasks() const { return _threadManager->numTasks(); }

    int defaultNumTasks() const { return _defNumTasks; }
    NodePartitionStrategy defaultNodePartitionStrategy() const { return _defNodeStrategy; }
    CellPartitionStrategy defaultCellPartitionStrategy() const { return _defCellStrategy; }

    // 0 for exactly "sequential", -1 for anything else.
    static CellPartitionStrategy str2CellPartitionStrategy(const QString& name);
    static NodePartitionStrategy str2NodePartitionStrategy(const QString& name);

    // threads below 0 or above the maximum become the maximum; tasks 0 the
    // default; -n tasks become n per thread (n when threads is 0).
    void adjustExecParameters(int* numTasks, int* numThreads) const;

    // The contiguous blocks [first, last] of n items in t tasks: min(n, t)
    // blocks, the first n mod k of them one item longer.
    static QVector<QPair<int, int>> sequentialBlocks(int n, int t);

    // Queues one task per block of the container's cells; each calls
    // f(OvCellTaskDataSet*, const OvThread*) -> OvThreadTaskResult, from
    // several threads at once. False when nothing was queued: *ok stays true
    // for an empty partition and becomes false for an affinity vector that
    // does not have one entry per block.
    template <class T, class F>
    bool addCellTasks(T* container, bool activeOnly, F& f, int numTasks, CellPartitionStrategy strategy,
                      int numThreads, const QVector<int>& affinity, bool* ok);

    // The same for the nodes of a mesh (OvMesh or a derived mesh): its
    // geometry nodes, its ghost nodes or both, numbered from 0 within the
    // kind; f(OvNodeTaskDataSet*, const OvThread*) -> OvThreadTaskResult.
    template <class M, class F>
    bool addNodeTasks(const M* mesh, OvAffectedNodes nodes, F& f, int numTasks, NodePartitionStrategy strategy,
                      int numThreads, const QVector<int>& affinity, bool* ok);

private:
    template <class F, class DataSet>
    class BlockTask : public OvThreadTask
    {
    public:
        BlockTask(F* f, DataSet* data) : _f(f), _data(data) {}
        ~BlockTask() override { delete _data; }
        OvThreadTaskResult run(const OvThread* thread) override { return (*_f)(_data, thread); }

    private:
        F* _f;
        DataSet* _data;
    };

    template <class T>
    QVector<OvCellTaskDataSet*> buildCellPartition(T* container, int numTasks, bool activeOnly,
                                                   CellPartitionStrategy strategy) const;
    template <class M>
    QVector<OvNodeTaskDataSet*> buildNodePartition(const M* mesh, int numTasks, OvAffectedNodes nodes,
                                                   NodePartitionStrategy strategy) const;

    // Queues the blocks with their affinities, or deletes them and logs when
    // the affinity vector does not fit; what names the loop in the message.
    template <class F, class DataSet>
    bool queueBlocks(const QVector<DataSet*>& blocks, F& f, const QVector<int>& affinity, bool* ok,
                     const char* what);
    bool affinityFits(int numBlocks, const QVector<int>& affinity, const char* what) const;

    OvThreadManager* _threadManager;
    int _defNumTasks;
    NodePartitionStrategy _defNodeStrategy;
    CellPartitionStrategy _defCellStrategy;
};

template <class T, class F>
bool OvTaskManager::addCellTasks(T* container, bool activeOnly, F& f, int numTasks, CellPartitionStrategy strategy,
                                 int numThreads, const QVector<int>& affinity, bool* ok)
{
    *ok = true;
    adjustExecParameters(&numTasks, &numThreads);
    if (strategy == DefaultCellPartition)
        strategy = _defCellStrategy;
    return queueBlocks(buildCellPartition(container, numTasks, activeOnly, strategy), f, affinity, ok, "cell");
}

template <class T>
QVector<OvCellTaskDataSet*> OvTaskManager::buildCellPartition(T* container, int numTasks, bool activeOnly,
                                                              CellPartitionStrategy) const
{
    // Sequential blocks are the only strategy.
    QVector<OvCellTaskDataSet*> sets;
    for (const QPair<int, int>& b : sequentialBlocks(container->numCells(), numTasks))
        sets.append(new OvSeqBlockCellTaskDataSet<T>(container, b.first, b.second, activeOnly));
    return sets;
}

template <class M, class F>
bool OvTaskManager::addNodeTasks(const M* mesh, OvAffectedNodes nodes, F& f, int numTasks,
                                 NodePartitionStrategy strategy, int numThreads, const QVector<int>& affinity,
                                 bool* ok)
{
    *ok = true;
    adjustExecParameters(&numTasks, &numThreads);
    if (strategy == DefaultNodePartition)
        strategy = _defNodeStrategy;
    return queueBlocks(buildNodePartition(mesh, numTasks, nodes, strategy), f, affinity, ok, "node");
}

template <class M>
QVector<OvNodeTaskDataSet*> OvTaskManager::buildNodePartition(const M* mesh, int numTasks, OvAffectedNodes nodes,
                                                              NodePartitionStrategy) const
{
    const int n = nodes == OV_AFFECTED_GEOMETRY ? mesh->numNodes()
                  : nodes == OV_AFFECTED_GHOST  ? mesh->numGhostNodes()
                                                : mesh->numNodes() + mesh->numGhostNodes();
    QVector<OvNodeTaskDataSet*> sets;
    for (const QPair<int, int>& b : sequentialBlocks(n, numTasks))
        sets.append(new OvSeqBlockNodeTaskDataSet(b.first, b.second));
    return sets;
}

template <class F, class DataSet>
bool OvTaskManager::queueBlocks(const QVector<DataSet*>& blocks, F& f, const QVector<int>& affinity, bool* ok,
                                const char* what)
{
    if (blocks.isEmpty())
        return false;
    if (!affinityFits(blocks.size(), affinity, what)) {
        qDeleteAll(blocks);
        *ok = false;
        return false;
    }
    for (int i = 0; i < blocks.size(); ++i)
        _threadManager->addTask(new BlockTask<F, DataSet>(&f, blocks[i]), affinity.isEmpty() ? 0 : affinity[i]);
    return true;
}
