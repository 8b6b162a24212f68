#include "thread/OvThread.h"

#include "thread/OvThreadManager.h"

#include <QThread>

#include <exception>

// The QThread a worker owns; its entry point is the worker loop.
class OvInternalThread : public QThread
{
public:
    explicit OvInternalThread(OvThread* owner) : _owner(owner) {}

protected:
    void run() override { _owner->run(); }

private:
    OvThread* _owner;
};

OvThread::OvThread(OvThreadManager* manager)
    : _id(0), _thread(QThread::currentThread()), _manager(manager)
{
}

OvThread::OvThread(OvThreadManager* manager, int id)
    : _id(id), _thread(new OvInternalThread(this)), _manager(manager)
{
    _thread->setObjectName(QStringLiteral("Worker %1").arg(id));
}

OvThread::~OvThread()
{
    if (_id > 0)
        delete _thread;
}

LuaEnv* OvThread::luaEnv() const
{
    return _manager->threadLuaEnv(_id);
}

bool OvThread::cancelPending() const
{
    return _manager->cancelPending();
}

void OvThread::start()
{
    _thread->start(QThread::InheritPriority);
}

void OvThread::wait(unsigned long ms)
{
    _thread->wait(ms);
}

void OvThread::run()
{
    OvThreadManager& m = *_manager;
    const OvLogCategory& log = m._logger;
    OvThreadManager::_currentId = _id;

    std::unique_lock<std::mutex> lock(m._mutex);
    OV_LOG(log, ExtInfoLevel, QStringLiteral("Thread %1 created").arg(_id));
    for (;;) {
        QList<OvThreadTask*>& own = m._taskQueues[_id];
        QList<OvThreadTask*>& shared = m._taskQueues[0];
        const bool hasWork = _id <= m._activeThreads && (!own.isEmpty() || !shared.isEmpty());
        if (m._cancel.load()) {
            m._runCondition.notify_all();
            OV_LOG(log, ExtInfoLevel, QStringLiteral("Thread %1 canceled").arg(_id));
            return;
        }
        if (!hasWork) {
            _wakeCondition.wait(lock);
            continue;
        }

        OvThreadTask* task = own.isEmpty() ? shared.takeFirst() : own.takeFirst();
        m._taskAffinity[task->taskIndex()] = _id;
        lock.unlock();

        OV_LOG(log, ExtInfoLevel, QStringLiteral("Thread %1 started to execute task").arg(_id));
        OvThreadTaskResult result;
        try {
            result = task->run(this);
        } catch (const std::exception& e) {
            result = OvTaskAborted;
            OV_LOG(log, ErrorLevel,
                   QStringLiteral("Thread %1 aborted due to exception: %2").arg(_id).arg(QString::fromUtf8(e.what())));
        }
        OV_LOG(log, ExtInfoLevel,
               QStringLiteral("Thread %1 finished to execute task with result %2").arg(_id).arg(int(result)));
        delete task;

        lock.lock();
        if (result == OvTaskAborted) {
            m._abort.store(true);
            m._pendingTasks -= m.deleteQueuedTasks();
        } else if (result == OvTaskCanceled && !m.cancelPending()) {
            OV_LOG(log, WarningLevel,
                   QStringLiteral("Thread %1 returned CANCELED but there is no active cancelation/abort request. "
                                  "The returned value will be IGNORED.")
                       .arg(_id));
        }
        if (--m._pendingTasks <= 0)
            m._runCondition.notify_all();
    }
}
