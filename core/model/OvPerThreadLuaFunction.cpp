/*
 * Sizes the table once from the thread manager, then serves each thread by using its id as the
 * slot number.
 */
#include "model/OvPerThreadLuaFunction.h"

#include "thread/OvThreadManager.h"

#include "luakit/LuaFunction.h"

#include <algorithm>
#include <cassert>

OvPerThreadLuaFunction::OvPerThreadLuaFunction()
    // maxWorkerThreads is -1 until a thread manager exists.
    : _slots(std::max(OvThreadManager::maxWorkerThreads(), 0) + 1, nullptr)
{
}

OvPerThreadLuaFunction::~OvPerThreadLuaFunction()
{
    for (LuaFunction* f : _slots)
        delete f;
}

LuaFunction* OvPerThreadLuaFunction::current() const
{
    const int id = OvThreadManager::currentId();
    return id >= 0 && id < int(_slots.size()) ? _slots[id] : nullptr;
}

bool OvPerThreadLuaFunction::set(int thread, LuaFunction* f)
{
    const bool valid = thread >= 0 && thread < int(_slots.size());
    // Stops a build with asserts enabled; with NDEBUG the branch below handles the bad index.
    assert(valid && "thread outside the per-thread function table");
    if (!valid) {
        delete f;
        return false;
    }
    // Storing the function already held must not delete it, or the slot would dangle.
    if (_slots[thread] != f)
        delete _slots[thread];
    _slots[thread] = f;
    return true;
}
