#include "thread/OvThreadId.h"

thread_local int OvThreadManager::_currentId = 0;

int OvThreadManager::currentId()
{
    return _currentId;
}

bool OvThreadManager::inMainThread()
{
    return _currentId == 0;
}
