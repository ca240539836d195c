/*
 * Tests CRefPtr on objects derived from CRefThreadSafeBase whose destructors record in a Deletion
 * how often and on which thread they ran. Each test takes references by copy, move, assignment,
 * self-assignment, conversion to a base pointer or from several threads at once, then checks the
 * count: 0 while any reference is left, exactly 1 once the last one is gone.
 */
#include "thread/CRefPtr.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ThreadIds.h"
#include "thread/CRefThreadSafeBase.h"

namespace {

// Records where and when it was deleted.
struct Deletion {
    std::atomic<int> count{0};
    std::atomic<uint32_t> threadId{0};
};

// The destructor is protected and the base is a friend, so only CRefThreadSafeBase<Counted> and
// derived classes can destroy a Counted; code outside cannot delete one or keep one as a local.
class Counted : public CRefThreadSafeBase<Counted> {
public:
    explicit Counted(Deletion& deletion) : deletion_(deletion) {}

protected:
    virtual ~Counted()
    {
        ++deletion_.count;
        deletion_.threadId = platform::CurrentThreadId();
    }

private:
    friend class CRefThreadSafeBase<Counted>;
    Deletion& deletion_;
};

class DerivedCounted final : public Counted {
public:
    using Counted::Counted;

private:
    ~DerivedCounted() override = default;
};

TEST(CRefPtr, TheLastReferenceDeletesOnceWhateverTheOrder)
{
    Deletion deletion;
    {
        CRefPtr<Counted> first(new Counted(deletion));
        {
            CRefPtr<Counted> copy(first);
            CRefPtr<Counted> moved(std::move(copy));
            // A moved-from pointer must test false, so it gives back nothing when it goes out of
            // scope.
            EXPECT_FALSE(copy);
            CRefPtr<Counted> assigned;
            assigned = moved;
            EXPECT_EQ(assigned.Get(), first.Get());
            // Two references are left here, in `moved` and `assigned`, so the object stays alive
            // until this scope closes.
            first = nullptr;
            EXPECT_EQ(deletion.count, 0);
        }
        EXPECT_EQ(deletion.count, 1);
    }
    EXPECT_EQ(deletion.count, 1);
}

TEST(CRefPtr, SelfAssignmentAndAssigningTheSameObjectKeepItAlive)
{
    Deletion deletion;
    CRefPtr<Counted> ptr(new Counted(deletion));
    CRefPtr<Counted>& alias = ptr;
    ptr = alias;
    EXPECT_EQ(deletion.count, 0);
    ASSERT_TRUE(ptr);

    // Another pointer to the same object holding the only other reference:
    // the new reference is taken before the old one is given back.
    CRefPtr<Counted> other(ptr.Get());
    ptr = nullptr;
    // `other` holds the only reference, and this assigns it a new pointer to the same object; the
    // count stays 0 only if the new reference is taken before the old one is released.
    other = CRefPtr<Counted>(other.Get());
    EXPECT_EQ(deletion.count, 0);
    ptr = std::move(other);
    // Self-move-assignment must leave the last reference in place.
    ptr = std::move(ptr);
    EXPECT_EQ(deletion.count, 0);
    ptr = nullptr;
    EXPECT_EQ(deletion.count, 1);
}

// The old object's destructor runs inside the assignment and already sees
// the new value.
CRefPtr<Counted>* g_observed = nullptr;
Counted* g_seenByDestructor = nullptr;

class Observer : public CRefThreadSafeBase<Observer> {
public:
    explicit Observer(Deletion& deletion) : deletion_(deletion) {}

private:
    friend class CRefThreadSafeBase<Observer>;
    ~Observer()
    {
        // Reads the global at destruction time, so the test can see which pointer `observed` holds
        // while the Observer is being destroyed.
        g_seenByDestructor = g_observed->Get();
        ++deletion_.count;
    }
    Deletion& deletion_;
};

TEST(CRefPtr, AssignmentStoresTheNewPointerBeforeReleasingTheOld)
{
    Deletion deletion;
    Deletion unused;
    CRefPtr<Counted> observed;
    g_observed = &observed;
    CRefPtr<Observer> holder(new Observer(deletion));
    const CRefPtr<Counted> next(new Counted(unused));
    observed = next;
    holder = CRefPtr<Observer>();
    EXPECT_EQ(deletion.count, 1);
    EXPECT_EQ(g_seenByDestructor, next.Get());
    // Cleared so that no later destructor reads a pointer to a local of this test.
    g_observed = nullptr;
}

TEST(CRefPtr, DerivedConvertsToBaseAndDeletesThroughTheVirtualDestructor)
{
    Deletion deletion;
    {
        const CRefPtr<DerivedCounted> derived(new DerivedCounted(deletion));
        // The conversion is implicit; deletion through the Counted pointer must still reach
        // ~DerivedCounted through the virtual destructor.
        const CRefPtr<Counted> base = derived;
        EXPECT_EQ(base.Get(), derived.Get());
        EXPECT_TRUE(base == CRefPtr<Counted>(derived));
    }
    EXPECT_EQ(deletion.count, 1);
}

TEST(CRefPtr, CountsAreAtomicAndTheThreadThatDropsTheLastReferenceDeletes)
{
    Deletion deletion;
    CRefPtr<Counted> shared(new Counted(deletion));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread gets its own copy of `shared`, so the count moves concurrently on four
        // threads while `shared` keeps the object alive.
        threads.emplace_back([copy = shared] {
            for (int i = 0; i < 10000; ++i) {
                const CRefPtr<Counted> local(copy);
                CRefPtr<Counted> another;
                another = local;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(deletion.count, 0);

    std::atomic<uint32_t> lastThread{0};
    // The last reference is moved into the thread, so the drop inside it is the one that deletes;
    // `lastThread` is stored before the drop.
    std::thread([&lastThread, moved = std::move(shared)]() mutable {
        lastThread = platform::CurrentThreadId();
        moved = nullptr;
    }).join();
    EXPECT_EQ(deletion.count, 1);
    EXPECT_EQ(deletion.threadId.load(), lastThread.load());
    EXPECT_NE(deletion.threadId.load(), platform::CurrentThreadId());
}

}  // namespace
