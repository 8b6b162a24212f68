#pragma once
// OvLuaNodeTask and OvLuaCellTask: the functors of nodeParallelCall and
// cellParallelCall. For each node or cell share of the partition they call
// a global function of the running thread's Lua state with an iterator
// factory over the share, then the extra parameters. All references are the
// caller's and must outlive the run.

#include <QList>
#include <QString>
#include <QVariant>

#include "thread/OvThreadTask.h"

class OvCellTaskDataSet;
class OvLogCategory;
class OvMesh;
class OvNodeTaskDataSet;
class OvThread;

class __attribute__((visibility("default"))) OvLuaNodeTask
{
public:
    // kind: 0 geometry nodes, 1 ghost nodes, 2 both (ghost nodes after the
    // geometry nodes), as the task manager numbers them for mesh.
    OvLuaNodeTask(const QString& fname, const QList<QVariant>& args, const OvLogCategory& logger, const OvMesh* mesh,
                  int kind);
    OvThreadTaskResult operator()(OvNodeTaskDataSet* data, const OvThread* thread);

private:
    const QString& _fname;
    const QList<QVariant>& _args;
    const OvLogCategory& _logger;
    int _numNodes;
    int _kind;
};

class __attribute__((visibility("default"))) OvLuaCellTask
{
public:
    OvLuaCellTask(const QString& fname, const QList<QVariant>& args, const OvLogCategory& logger);
    OvThreadTaskResult operator()(OvCellTaskDataSet* data, const OvThread* thread);

private:
    const QString& _fname;
    const QList<QVariant>& _args;
    const OvLogCategory& _logger;
};
