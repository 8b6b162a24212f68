#pragma once
// A thread that executes tasks of the thread manager: the main thread
// (id 0), or a worker (id 1 to n) that owns its own QThread.

#include <climits>
#include <condition_variable>

class LuaEnv;
class OvThreadManager;
class QThread;

class OvThread
{
public:
    explicit OvThread(OvThreadManager* manager);  // the calling thread, id 0
    OvThread(OvThreadManager* manager, int id);   // a worker, not yet started
    ~OvThread();
    OvThread(const OvThread&) = delete;
    OvThread& operator=(const OvThread&) = delete;

    int id() const { return _id; }
    QThread* thread() const { return _thread; }
    OvThreadManager* threadManager() const { return _manager; }
    // This thread's own Lua environment; a Lua state serves one thread only.
    LuaEnv* luaEnv() const;
    // True while the manager's cancel or abort flag is set.
    bool cancelPending() const;

private:
    friend class OvThreadManager;
    friend class OvInternalThread;

    void run();  // the worker loop
    void start();
    void wait(unsigned long ms = ULONG_MAX);

    int _id;
    QThread* _thread;
    OvThreadManager* _manager;
    std::condition_variable _wakeCondition;
};
