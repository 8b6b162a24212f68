#pragma once
// A shared flag that tells holders of plain pointers into an object (Lua
// accessor objects into a value set) whether the object still exists. The
// owner makes it with create() and clears it in its destructor; holders
// copy the token and test alive(). A default token never dies: accessors
// over data that lives for the run hand that out.

#include <atomic>
#include <memory>

class OvLivenessToken
{
public:
    OvLivenessToken() = default;

    static OvLivenessToken create()
    {
        OvLivenessToken t;
        t._flag = std::make_shared<std::atomic<bool>>(true);
        return t;
    }

    bool alive() const { return !_flag || _flag->load(std::memory_order_acquire); }
    // Owner side: called once, when the object goes.
    void clear() const
    {
        if (_flag)
            _flag->store(false, std::memory_order_release);
    }

private:
    std::shared_ptr<std::atomic<bool>> _flag;
};
