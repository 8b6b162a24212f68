#pragma once
// One unit of work that the thread manager runs on a worker or on the
// calling thread.

class OvThread;

enum OvThreadTaskResult {
    OvTaskSuccess = 1,
    OvTaskCanceled = 2,
    OvTaskAborted = 3
};

class OvThreadTask
{
public:
    OvThreadTask() = default;
    OvThreadTask(const OvThreadTask&) = default;
    OvThreadTask& operator=(const OvThreadTask&) = default;
    virtual ~OvThreadTask() = default;

    // Runs on the thread described by thread. Long tasks poll
    // thread->cancelPending() and return OvTaskCanceled when it is set.
    virtual OvThreadTaskResult run(const OvThread* thread) = 0;

    int taskIndex() const { return _taskIndex; }
    void setTaskIndex(int index) { _taskIndex = index; }

private:
    int _taskIndex = -1;  // position in the current batch, set by addTask
};
