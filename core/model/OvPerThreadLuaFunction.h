#pragma once
// One Lua function per thread: slot 0 for the main thread, slot i for worker
// i, so that every thread calls a copy living in its own Lua state. The
// table has max(OvThreadManager::maxWorkerThreads(), 0) + 1 slots, fixed at
// construction, and owns every function stored in it.

#include <vector>

class LuaFunction;

class OvPerThreadLuaFunction
{
public:
    OvPerThreadLuaFunction();
    ~OvPerThreadLuaFunction();
    OvPerThreadLuaFunction(const OvPerThreadLuaFunction&) = delete;
    OvPerThreadLuaFunction& operator=(const OvPerThreadLuaFunction&) = delete;

    int numSlots() const { return int(_slots.size()); }
    // The calling thread's function, null when it has none.
    LuaFunction* current() const;
    LuaFunction* function(int thread) const { return _slots[thread]; }
    // Deletes the function held in the slot and stores f (now owned). A
    // thread outside the table is a caller error: f is deleted and nothing
    // changes. Returns whether f was stored.
    bool set(int thread, LuaFunction* f);

private:
    std::vector<LuaFunction*> _slots;
};
