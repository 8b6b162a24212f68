// The process's tally of kept bytes and its releasable shares: the oldest
// kept share is asked back first, until the caller's test holds; a holder
// that is busy, the one excepted and the shares that are not releasable
// stay; a holder may go while it gives its share back.

#include "solver/OvKeptMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A releasable share that notes the order in which it was asked back.
struct Holder {
    Holder(int id, std::vector<int>& asked) : id(id), asked(asked) {}
    int id;
    std::vector<int>& asked;
    bool busy = false;
    OvKeptMemory share{[this] {
        asked.push_back(id);
        if (busy)
            return false;
        share.set(0);
        return true;
    }};
};

}  // namespace

TEST(OvKeptMemory, TheOldestReleasableShareGoesFirstUntilEnoughIsFree)
{
    const quint64 before = OvKeptMemory::total(), releasableBefore = OvKeptMemory::releasable();
    std::vector<int> asked;
    Holder a(1, asked), b(2, asked), c(3, asked), d(4, asked);
    OvKeptMemory fixed;
    fixed.set(1000);
    // Kept in the order c, a, b; d keeps nothing.
    c.share.set(100);
    a.share.set(200);
    b.share.set(400);
    EXPECT_EQ(OvKeptMemory::total(), before + 1700);
    EXPECT_EQ(OvKeptMemory::releasable() - releasableBefore, 700u);
    EXPECT_EQ(OvKeptMemory::releasable(&a.share) - releasableBefore, 500u);

    // Enough at 250 bytes: c, then a (a busy holder is passed over).
    a.busy = true;
    EXPECT_EQ(OvKeptMemory::releaseOldest([](quint64 released) { return released >= 250; }), 500u);
    EXPECT_EQ(asked, std::vector<int>({3, 1, 2}));
    EXPECT_EQ(a.share.bytes(), 200u);
    EXPECT_EQ(b.share.bytes(), 0u);

    // A share kept again is the newest; the one excepted stays.
    asked.clear();
    a.busy = false;
    c.share.set(50);
    EXPECT_EQ(OvKeptMemory::releaseOldest([](quint64) { return false; }, &c.share), 200u);
    EXPECT_EQ(asked, std::vector<int>({1}));
    EXPECT_EQ(c.share.bytes(), 50u);
    EXPECT_EQ(fixed.bytes(), 1000u);
    EXPECT_EQ(OvKeptMemory::total(), before + 1050);

    // Nothing is asked where the test holds at once.
    asked.clear();
    EXPECT_EQ(OvKeptMemory::releaseOldest([](quint64) { return true; }), 0u);
    EXPECT_TRUE(asked.empty());
}

TEST(OvKeptMemory, AHolderMayGoWhileItGivesItsShareBack)
{
    const quint64 before = OvKeptMemory::total();
    std::unique_ptr<OvKeptMemory> share;
    share = std::make_unique<OvKeptMemory>([&share] {
        share.reset();
        return true;
    });
    share->set(300);
    EXPECT_EQ(OvKeptMemory::releaseOldest([](quint64) { return false; }), 300u);
    EXPECT_EQ(share, nullptr);
    EXPECT_EQ(OvKeptMemory::total(), before);
}
