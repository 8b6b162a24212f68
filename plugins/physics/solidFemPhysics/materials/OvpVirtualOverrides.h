#pragma once
// Whether an object's class overrides virtual functions of a base: the
// entries of the object's table of virtual functions against the base's,
// taken in the base's constructor (where the object's table is the base's
// own). A model that forms its operations' terms inline in its returns asks
// it whether a derived class has replaced any of those operations, which
// the returns must then call. Pointers to virtual members are read as the
// Itanium C++ ABI lays them out on x86-64 (GCC, Clang); elsewhere every
// function counts as overridden, so the callers take the virtual calls,
// which are always right.

#include <atomic>
#include <cstddef>
#include <cstring>

class OvpVirtualOverrides
{
public:
    explicit OvpVirtualOverrides(const void* object) : base_(tableOf(object)) {}

    // Whether object (of the base's class, at its own address) calls a
    // function other than the base's for any of the members. Valid once the
    // object is built.
    template <class... Members>
    bool anyOverridden(const void* object, Members... members) const
    {
        const void* const* table = tableOf(object);
        return (overridden(table, members) || ...);
    }

    // find()'s answer, asked at the first call and kept: the kept answer is
    // read inline, and only a first call pays for the members' lookup.
    template <class Find>
    bool once(Find find) const
    {
        int found = found_.load(std::memory_order_relaxed);
        if (found < 0) {
            found = find() ? 1 : 0;
            found_.store(found, std::memory_order_relaxed);
        }
        return found == 1;
    }

private:
    template <class Member>
    bool overridden(const void* const* table, Member member) const
    {
#if defined(__x86_64__) && defined(__GNUC__)
        // A virtual member: 1 + its entry's byte offset, and this adjustment.
        struct Pointer {
            std::ptrdiff_t entry, adjustment;
        } p;
        static_assert(sizeof(Member) == sizeof(Pointer), "a pointer to member of two words");
        std::memcpy(&p, &member, sizeof p);
        if (!(p.entry & 1) || p.adjustment != 0)
            return true;
        const std::size_t slot = std::size_t(p.entry - 1) / sizeof(void*);
        return table[slot] != base_[slot];
#else
        (void)table;
        (void)member;
        return true;
#endif
    }
    static const void* const* tableOf(const void* object)
    {
        const void* const* table;
        std::memcpy(&table, object, sizeof table);
        return table;
    }
    const void* const* base_;
    mutable std::atomic<int> found_{-1};
};
