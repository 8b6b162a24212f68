#pragma once
// Identity of the calling thread, readable before any thread manager exists
// (the log handler prints it): 0 in every thread the thread manager did not
// start, 1 to n in its workers. The rest of OvThreadManager is declared with
// the thread manager; only these statics live here.

class OvThreadManager
{
public:
    static int currentId();
    static bool inMainThread();

private:
    friend class OvThread;  // a worker sets its id once, when it starts

    static thread_local int _currentId;
};
