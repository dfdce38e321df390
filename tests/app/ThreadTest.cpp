/*
 * Exercises Thread, which runs a body returning bool and keeps its result. Start gives the record
 * a handle, Join waits and gives the handle up, and destruction waits too; a record without a
 * handle counts as finished. Result stays false until a body has returned true. The bodies reach
 * shared atomics through references, so those must outlive the bodies.
 */
#include "app/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/HttpTestServer.h"

using TestSupport::WaitUntil;
using Utility::Thread;

TEST(Thread, RunsTheBodyAndKeepsItsResult)
{
    for (const bool wanted : {true, false}) {
        Thread thread;
        std::atomic<int> runs{0};
        thread.Start([&] {
            ++runs;
            return wanted;
        });
        EXPECT_TRUE(thread.HasHandle());
        thread.Join();
        EXPECT_FALSE(thread.HasHandle());
        EXPECT_TRUE(thread.IsFinished());
        EXPECT_EQ(runs.load(), 1);
        EXPECT_EQ(thread.Result(), wanted);
    }
}

TEST(Thread, IsFinishedOnlyOnceTheBodyHasReturned)
{
    Thread never;
    EXPECT_TRUE(never.IsFinished());  // no handle: finished
    EXPECT_FALSE(never.Result());

    // Declared before the thread and so destroyed after it: the body can still read the flag while
    // the destructor waits.
    std::atomic<bool> go{false};
    Thread thread;
    thread.Start([&] {
        while (!go) std::this_thread::yield();
        return true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_FALSE(thread.Result());
    go = true;
    EXPECT_TRUE(WaitUntil([&] { return thread.IsFinished(); }));
    EXPECT_TRUE(thread.HasHandle());  // finished, but not yet joined
    EXPECT_TRUE(thread.Result());
    thread.Join();
    EXPECT_TRUE(thread.IsFinished());
}

TEST(Thread, DestructionWaitsForTheBody)
{
    std::atomic<bool> done{false};
    {
        Thread thread;
        thread.Start([&] {
            // The pause gives the check below its force: without a wait in the destructor, done
            // would still be false there.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
            return true;
        });
    }
    EXPECT_TRUE(done.load());
}

TEST(Thread, ABodyThatThrowsEndsWithAFalseResult)
{
    Thread thread;
    // The return type is spelled out because a lambda that only throws would return void. The
    // exception has to stay inside the worker, as one that leaves a thread's function ends the
    // process.
    thread.Start([]() -> bool { throw std::runtime_error("worker failure"); });
    thread.Join();
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_FALSE(thread.Result());
}

TEST(Thread, StartingARecordThatHoldsAThreadIsRefused)
{
    Thread thread;
    std::atomic<bool> go{false};
    thread.Start([&] {
        while (!go) std::this_thread::yield();
        return true;
    });
    try {
        thread.Start([] { return true; });
        ADD_FAILURE() << "a second start was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Can not create thread");
    }
    // Until this is set the first body keeps looping, and Join would not return.
    go = true;
    thread.Join();
    EXPECT_TRUE(thread.Result());
}

namespace {

// An owner that its own worker deletes as its last act.
struct SelfDeletingOwner {
    explicit SelfDeletingOwner(std::atomic<int>& finished) : finished_(finished)
    {
        thread.Start([this] {
            // The reference is copied out while the owner exists; reading finished_ after the
            // delete would go through freed memory.
            std::atomic<int>& finished = finished_;
            std::unique_ptr<SelfDeletingOwner> self(this);
            self.reset();
            ++finished;  // only what the body owns itself is touched after the delete
            return true;
        });
    }
    std::atomic<int>& finished_;
    std::string payload = std::string(64, 'p');
    // Its destructor runs on the worker itself here, so it cannot wait for the body to end as it
    // does elsewhere: the body would be waiting for itself.
    Thread thread;
};

}  // namespace

TEST(Thread, AnOwnerDeletedByItsOwnWorkerIsNeverTouchedAfterwards)
{
    // Under AddressSanitizer any write into the deleted owner (the finished flag, the
    // handle) would stop the test.
    std::atomic<int> finished{0};
    for (int i = 0; i < 20; ++i) new SelfDeletingOwner(finished);
    EXPECT_TRUE(WaitUntil([&] { return finished.load() == 20; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the threads run out
}
