// The thread identity of OvThreadManager: 0 in every thread the manager did
// not start, 1 to n in its workers, each of which sets its own id once when
// it starts. Read without a lock by the log handler and the per-thread tables.

#include "thread/OvThreadManager.h"

thread_local int OvThreadManager::_currentId = 0;

int OvThreadManager::currentId()
{
    return _currentId;
}

bool OvThreadManager::inMainThread()
{
    return _currentId == 0;
}
