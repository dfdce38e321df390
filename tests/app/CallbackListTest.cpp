/*
 * Runs one set of typed tests against both callback list forms, so the two have to behave alike
 * apart from their storage sizes. Recorder subscribers append their calls to a shared log, and the
 * hook they run afterwards lets a callback add, remove, nest, destroy or throw while Invoke is
 * still on the stack. The tests then compare the log with the exact calls expected in that pass
 * and often in the next one. The lists are given raw pointers, so the recorders have to stay at
 * fixed addresses for as long as a list may call them.
 */
#include "app/CallbackList.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Utility::MemberCallback;

namespace {

using Calls = std::vector<std::string>;

// A subscriber that records every call as "<name>:<argument>".
struct Recorder {
    std::string name;
    Calls* calls;
    std::function<void()> then;   // run after recording, to act on the list mid-invoke

    void OnEvent(int value)
    {
        calls->push_back(name + ":" + std::to_string(value));
        // The call is logged before the hook runs, so it is on record even if the hook removes
        // this entry, destroys the list or throws.
        if (then) then();
    }
    // Same signature as OnEvent but a different mark in the log, so tests can tell which member
    // function an entry was matched or called by.
    void OnOther(int value) { calls->push_back(name + "/other:" + std::to_string(value)); }
};

// Every behaviour holds for both storage forms: entries inline first, or all on the heap.
struct InlineForm {
    template <class... Args>
    using List = Utility::CallbackList<Args...>;
};
// The alias template sits inside a plain struct because a typed test takes types as parameters,
// not templates.
struct CompactForm {
    template <class... Args>
    using List = Utility::CompactCallbackList<Args...>;
};

template <class Form>
class CallbackList : public testing::Test {
protected:
    using IntEvent = typename Form::template List<int>;
};
using Forms = testing::Types<InlineForm, CompactForm>;
class FormNames {
public:
    // The test framework passes the position in the type list, which is not needed here; the
    // returned text becomes part of the test's name.
    template <class Form>
    static std::string GetName(int)
    {
        return std::is_same_v<Form, CompactForm> ? "Compact" : "Inline";
    }
};
TYPED_TEST_SUITE(CallbackList, Forms, FormNames);

// The recorders are allocated one by one, so the pointers given to a list stay good when the
// returned vector is moved or grows.
std::vector<std::unique_ptr<Recorder>> MakeRecorders(Calls& calls, std::initializer_list<const char*> names)
{
    std::vector<std::unique_ptr<Recorder>> out;
    for (const char* name : names) out.push_back(std::make_unique<Recorder>(Recorder{name, &calls, {}}));
    return out;
}

}  // namespace

TYPED_TEST(CallbackList, EmptyListCallsNothingAndStaysIdle)
{
    typename TestFixture::IntEvent list;
    list.Invoke(1);
    list.Invoke(2);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Count(), 0u);
    // This holds for the compact form too: without a heap block its capacity is 0, which equals
    // its inline size.
    EXPECT_TRUE(list.UsesInlineStorage());
    // An invocation that finished leaves nothing behind: removing afterwards is harmless.
    Calls calls;
    Recorder r{"a", &calls, {}};
    list.Remove(&r, &Recorder::OnEvent);
    EXPECT_TRUE(calls.empty());
}

TYPED_TEST(CallbackList, CallsEntriesInOrderWithTheArguments)
{
    Calls calls;
    auto r = MakeRecorders(calls, {"a", "b", "c"});
    typename TestFixture::IntEvent list;
    list.Add(r[0].get(), &Recorder::OnEvent);
    list.Add(MemberCallback(r[1].get(), &Recorder::OnOther));
    list.Add(r[2].get(), &Recorder::OnEvent);
    list.Invoke(7);
    EXPECT_EQ(calls, (Calls{"a:7", "b/other:7", "c:7"}));
}

TYPED_TEST(CallbackList, StorageStartsInlineThenMovesToTheHeapAndDoubles)
{
    using IntEvent = typename TestFixture::IntEvent;
    // A member entry is the operations pointer plus target and member function.
    constexpr uint32_t entry = IntEvent::template MemberEntryBytes<Recorder, void (Recorder::*)(int)>();
    // Eight bytes for the operations pointer, eight for the target and sixteen for the member
    // function pointer. The capacities expected below depend on this size, so a mismatch ends the
    // test here.
    ASSERT_EQ(entry, 32u);
    ASSERT_EQ(IntEvent::kTerminatorBytes, 8u);

    // count of entries -> capacity after adding them; only the first step differs: the
    // inline area holds three entries, a compact list's first block four.
    struct Case {
        int entries;
        uint32_t capacity;
    };
    const bool compact = IntEvent::kCompact;
    EXPECT_EQ(sizeof(IntEvent), compact ? sizeof(void*) : 136u);
    // The storage must hold 32 bytes per entry plus the 8-byte terminator. Three entries need 104
    // and fit in 120 or 128; four need 136 and move to 256. Likewise 7 need 232, 8 need 264, 15
    // need 488 and 16 need 520, so each step falls where one more entry no longer fits.
    const std::vector<Case> cases = {{0, compact ? 0u : 120u}, {1, compact ? 128u : 120u}, {3, compact ? 128u : 120u},
                                     {4, 256}, {7, 256}, {8, 512}, {15, 512}, {16, 1024}, {31, 1024}, {32, 2048}};

    Calls calls;
    std::vector<std::unique_ptr<Recorder>> recorders;
    IntEvent list;
    int added = 0;
    for (const Case& c : cases) {
        // The list is kept from case to case and topped up to the next count, so it passes through
        // every growth step on the way to 32 entries.
        while (added < c.entries) {
            recorders.push_back(std::make_unique<Recorder>(Recorder{std::to_string(added), &calls, {}}));
            list.Add(recorders.back().get(), &Recorder::OnEvent);
            ++added;
        }
        EXPECT_EQ(list.Capacity(), c.capacity) << "after " << c.entries << " entries";
        EXPECT_EQ(list.UsesInlineStorage(), c.capacity == IntEvent::kInlineBytes);
        EXPECT_EQ(list.Count(), size_t(c.entries));
    }

    // After all the moves the entries must still be callable and in the order they were added.
    list.Invoke(1);
    ASSERT_EQ(calls.size(), size_t(added));
    for (int i = 0; i < added; ++i) EXPECT_EQ(calls[size_t(i)], std::to_string(i) + ":1");
}

TYPED_TEST(CallbackList, RemovalDuringInvokeCallsEveryRemainingEntryExactlyOnce)
{
    // Four subscribers a b c d; while the list runs, `actor` removes `victim`.
    struct Case {
        int actor;
        int victim;
        Calls thisPass;
        Calls nextPass;
    };
    // Removal closes the gap by sliding later entries down, so a running pass has to adjust its
    // position. If "b" removes itself, "c" moves into its place and would be skipped by simply
    // stepping on. If "c" removes "a", the entries from "b" on move back, and an unadjusted pass
    // would miss "d".
    const Case cases[] = {
        {1, 1, {"a:1", "b:1", "c:1", "d:1"}, {"a:2", "c:2", "d:2"}},   // itself
        {1, 2, {"a:1", "b:1", "d:1"}, {"a:2", "b:2", "d:2"}},          // the one right behind
        {1, 3, {"a:1", "b:1", "c:1"}, {"a:2", "b:2", "c:2"}},          // a later one
        {2, 0, {"a:1", "b:1", "c:1", "d:1"}, {"b:2", "c:2", "d:2"}},   // an earlier one
        {3, 3, {"a:1", "b:1", "c:1", "d:1"}, {"a:2", "b:2", "c:2"}},   // the last removes itself
        {0, 0, {"a:1", "b:1", "c:1", "d:1"}, {"b:2", "c:2", "d:2"}},   // the first removes itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "actor " << c.actor << " victim " << c.victim);
        Calls calls;
        auto r = MakeRecorders(calls, {"a", "b", "c", "d"});
        typename TestFixture::IntEvent list;
        for (auto& recorder : r) list.Add(recorder.get(), &Recorder::OnEvent);
        Recorder* victim = r[size_t(c.victim)].get();
        bool done = false;
        r[size_t(c.actor)]->then = [&] {
            // The hook is still set in the second pass; the flag limits it to one removal.
            if (!done) list.Remove(victim, &Recorder::OnEvent);
            done = true;
        };
        list.Invoke(1);
        EXPECT_EQ(calls, c.thisPass);
        calls.clear();
        list.Invoke(2);
        EXPECT_EQ(calls, c.nextPass);
        EXPECT_EQ(list.Count(), 3u);
    }
}

TYPED_TEST(CallbackList, RemovalDuringInvokeOnTheHeap)
{
    // Same rules once the entries live in a heap block.
    Calls calls;
    std::vector<std::unique_ptr<Recorder>> r;
    typename TestFixture::IntEvent list;
    for (int i = 0; i < 10; ++i) {
        r.push_back(std::make_unique<Recorder>(Recorder{std::to_string(i), &calls, {}}));
        list.Add(r.back().get(), &Recorder::OnEvent);
    }
    ASSERT_FALSE(list.UsesInlineStorage());
    // Ten entries need 328 bytes, so they are on the heap. The callback removes itself, an earlier
    // entry and the next one in a single call, and the pass must then go on with 7, neither
    // repeating 5 nor skipping ahead.
    r[5]->then = [&] {
        list.Remove(r[5].get(), &Recorder::OnEvent);
        list.Remove(r[2].get(), &Recorder::OnEvent);
        list.Remove(r[6].get(), &Recorder::OnEvent);
    };
    list.Invoke(0);
    EXPECT_EQ(calls, (Calls{"0:0", "1:0", "2:0", "3:0", "4:0", "5:0", "7:0", "8:0", "9:0"}));
}

TYPED_TEST(CallbackList, EntriesAddedDuringInvokeAreCalledInTheSamePassEvenWhenTheStorageMoves)
{
    Calls calls;
    auto r = MakeRecorders(calls, {"a", "b"});
    std::vector<std::unique_ptr<Recorder>> added;
    typename TestFixture::IntEvent list;
    list.Add(r[0].get(), &Recorder::OnEvent);
    list.Add(r[1].get(), &Recorder::OnEvent);
    // "a" adds twenty subscribers: the storage moves inline -> 256 -> 512 -> 1024
    // while "a" itself is running.
    r[0]->then = [&] {
        // "a" adds subscribers the first time it runs and never again, since the vector is no
        // longer empty after that.
        if (!added.empty()) return;
        for (int i = 0; i < 20; ++i) {
            added.push_back(std::make_unique<Recorder>(Recorder{"n" + std::to_string(i), &calls, {}}));
            list.Add(added.back().get(), &Recorder::OnEvent);
        }
    };
    list.Invoke(3);
    EXPECT_EQ(list.Capacity(), 1024u);
    // Two original calls and twenty new ones. 22 entries take 712 bytes, which is why the capacity
    // ends at 1024.
    ASSERT_EQ(calls.size(), 22u);
    EXPECT_EQ(calls[0], "a:3");
    EXPECT_EQ(calls[1], "b:3");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(calls[size_t(2 + i)], "n" + std::to_string(i) + ":3");
}

TYPED_TEST(CallbackList, DestroyingTheListInACallbackEndsTheInvocation)
{
    Calls calls;
    auto r = MakeRecorders(calls, {"a", "b", "c"});
    // Three entries fit inline in the inline form, and six more push it onto the heap. The compact
    // form is on the heap in both rounds.
    for (bool onHeap : {false, true}) {
        calls.clear();
        auto list = std::make_unique<typename TestFixture::IntEvent>();
        for (auto& recorder : r) list->Add(recorder.get(), &Recorder::OnEvent);
        std::vector<std::unique_ptr<Recorder>> extra;
        if (onHeap) {
            for (int i = 0; i < 6; ++i) {
                extra.push_back(std::make_unique<Recorder>(Recorder{"x", &calls, {}}));
                list->Add(extra.back().get(), &Recorder::OnEvent);
            }
        }
        // The hook refers to this round's list, so it has to be set again in each round before
        // Invoke. Once it has run, the pass may not touch the list's memory, and neither "c" nor
        // the extra entries are called.
        r[1]->then = [&] { list.reset(); };
        typename TestFixture::IntEvent* raw = list.get();
        raw->Invoke(9);
        EXPECT_EQ(calls, (Calls{"a:9", "b:9"})) << (onHeap ? "heap" : "inline");
        EXPECT_EQ(list, nullptr);
    }
}

TYPED_TEST(CallbackList, DuplicatesAreCalledTwiceAndRemovedOneAtATime)
{
    Calls calls;
    Recorder a{"a", &calls, {}};
    typename TestFixture::IntEvent list;
    list.Add(&a, &Recorder::OnEvent);
    list.Add(&a, &Recorder::OnEvent);
    list.Invoke(1);
    EXPECT_EQ(calls, (Calls{"a:1", "a:1"}));
    // One removal takes out one matching entry and leaves the other in place.
    list.Remove(&a, &Recorder::OnEvent);
    calls.clear();
    list.Invoke(2);
    EXPECT_EQ(calls, (Calls{"a:2"}));
    // A different member function of the same target does not match.
    list.Remove(&a, &Recorder::OnOther);
    // Matching needs both the target and the member function, so the entry for OnEvent is still
    // there.
    EXPECT_EQ(list.Count(), 1u);
    list.Remove(&a, &Recorder::OnEvent);
    list.Remove(&a, &Recorder::OnEvent);   // no longer present: nothing happens
    EXPECT_TRUE(list.Empty());
}

TYPED_TEST(CallbackList, NullTargetsAndFunctionsAreSkippedButKeepTheirPlace)
{
    Calls calls;
    auto r = MakeRecorders(calls, {"a", "b"});
    typename TestFixture::IntEvent list;
    // A typed null is needed, because a bare nullptr would not tell the template which member
    // function type is meant.
    void (Recorder::*none)(int) = nullptr;
    list.Add(r[0].get(), none);
    list.Add(static_cast<Recorder*>(nullptr), &Recorder::OnEvent);
    list.Add(r[1].get(), &Recorder::OnEvent);
    list.Invoke(4);
    EXPECT_EQ(calls, (Calls{"b:4"}));
    // Skipped entries still count and still take up space; they go away only through Remove.
    EXPECT_EQ(list.Count(), 3u);
    // A removal with a null member function finds the entry whose function is null.
    list.Remove(r[0].get(), none);
    EXPECT_EQ(list.Count(), 2u);
    // The entry with the null target is matched in the same way as any other, by comparing target
    // and function.
    list.Remove(static_cast<Recorder*>(nullptr), &Recorder::OnEvent);
    EXPECT_EQ(list.Count(), 1u);
}

TYPED_TEST(CallbackList, FixedCallbacksForwardAndAreNeverRemoved)
{
    Calls calls;
    Recorder a{"a", &calls, {}};
    typename TestFixture::IntEvent inner;
    inner.Add(&a, &Recorder::OnEvent);

    struct Owner {
        typename TestFixture::IntEvent* event;
    } owner{&inner};
    typename TestFixture::IntEvent outer;
    // The fixed callback passes the value on to the inner list times ten, so 2 arrives there as
    // 20. It keeps a plain pointer to the owner, which therefore has to outlive the outer list.
    outer.AddFixed([target = &owner](int value) { target->event->Invoke(value * 10); });
    outer.Add(&a, &Recorder::OnOther);
    outer.Invoke(2);
    EXPECT_EQ(calls, (Calls{"a:20", "a/other:2"}));

    outer.Remove(&a, &Recorder::OnOther);
    // This pair is registered in the inner list, not the outer one. The outer list must find no
    // match and must not take its fixed callback for one.
    outer.Remove(&a, &Recorder::OnEvent);
    EXPECT_EQ(outer.Count(), 1u);
    calls.clear();
    outer.Invoke(3);
    EXPECT_EQ(calls, (Calls{"a:30"}));
}

TYPED_TEST(CallbackList, CallablesThatOwnMemorySurviveGrowthAndSliding)
{
    // Short strings live inside the string object (their pointer points into the entry
    // itself), long ones on the heap: both break if entries are copied as raw bytes.
    Calls calls;
    std::vector<std::unique_ptr<Recorder>> members;
    typename TestFixture::IntEvent list;
    for (int i = 0; i < 12; ++i) {
        // Members, short strings and long strings take turns, so entries of different sizes lie
        // side by side when the list grows and when gaps are closed.
        if (i % 3 == 0) {
            members.push_back(std::make_unique<Recorder>(Recorder{"m" + std::to_string(i), &calls, {}}));
            list.Add(members.back().get(), &Recorder::OnEvent);
        } else {
            std::string text = (i % 3 == 1) ? "s" + std::to_string(i)
                                             : "a long text that is kept on the heap " + std::to_string(i);
            list.AddFixed([text, &calls](int value) { calls.push_back(text + ":" + std::to_string(value)); });
        }
    }
    // Removing members slides the larger string entries down over smaller gaps.
    for (auto& member : members) list.Remove(member.get(), &Recorder::OnEvent);
    list.Invoke(5);
    Calls expected;
    for (int i = 0; i < 12; ++i) {
        if (i % 3 == 1) expected.push_back("s" + std::to_string(i) + ":5");
        if (i % 3 == 2) expected.push_back("a long text that is kept on the heap " + std::to_string(i) + ":5");
    }
    EXPECT_EQ(calls, expected);
}

TYPED_TEST(CallbackList, EveryCallbackGetsItsOwnCopyOfTheArguments)
{
    struct Editor {
        std::vector<std::wstring>* seen;
        // The parameter is a non-const reference, so the change would reach the next callback if
        // both were handed the same string. The second would then see "patch!".
        void Take(std::wstring& text)
        {
            seen->push_back(text);
            text += L"!";   // changes only this callback's copy
        }
    };
    std::vector<std::wstring> seen;
    Editor e1{&seen}, e2{&seen};
    // The list is built from TypeParam because the fixture's own alias is fixed to an int
    // argument.
    typename TypeParam::template List<std::wstring> list;
    list.Add(&e1, &Editor::Take);
    list.Add(&e2, &Editor::Take);
    const std::wstring text = L"patch";
    list.Invoke(text);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"patch", L"patch"}));
    EXPECT_EQ(text, L"patch");
}

TYPED_TEST(CallbackList, SignaturesOfNoneAndSeveralArguments)
{
    struct Sink {
        std::string log;
        void None() { log += "none;"; }
        void Many(int a, const std::wstring& b, double c, const std::shared_ptr<int>& d)
        {
            // The double is cut to an integer, so 2.5 is logged as 2; the string is logged by its
            // length, 3.
            log += std::to_string(a) + "," + std::to_string(b.size()) + "," + std::to_string(int(c)) + "," +
                   std::to_string(*d) + ";";
        }
    } sink;
    typename TypeParam::template List<> none;
    none.Add(&sink, &Sink::None);
    none.Invoke();
    typename TypeParam::template List<int, std::wstring, double, std::shared_ptr<int>> many;
    many.Add(&sink, &Sink::Many);
    auto counted = std::make_shared<int>(42);
    many.Invoke(1, L"abc", 2.5, counted);
    EXPECT_EQ(sink.log, "none;1,3,2,42;");
    // Invoke made copies of the pointer for the call. A count of 1 shows that none of them
    // outlived it.
    EXPECT_EQ(counted.use_count(), 1);   // the per-call copy was released
}

TYPED_TEST(CallbackList, NestedInvocationsOfTheSameListKeepTheirPlace)
{
    Calls calls;
    auto r = MakeRecorders(calls, {"a", "b", "c"});
    typename TestFixture::IntEvent list;
    for (auto& recorder : r) list.Add(recorder.get(), &Recorder::OnEvent);
    int depth = 0;
    bool removed = false;
    r[1]->then = [&] {
        // Only the first call of "b" starts an inner pass; without the depth check it would
        // recurse without end.
        if (depth++ == 0) list.Invoke(2);
    };
    // In the inner pass "c" removes "a": the outer pass must still call "c" once.
    r[2]->then = [&] {
        // The condition picks out the inner pass, where "c" has just logged 2. Two passes are
        // running at that moment, and removing "a" shifts the entries under both, so both
        // positions have to be corrected.
        if (calls.back() == "c:2" && !removed) {
            list.Remove(r[0].get(), &Recorder::OnEvent);
            removed = true;
        }
    };
    list.Invoke(1);
    // The outer pass stops inside "b", the inner one runs from "a" to "c", and then the outer one
    // resumes with "c".
    EXPECT_EQ(calls, (Calls{"a:1", "b:1", "a:2", "b:2", "c:2", "c:1"}));
    calls.clear();
    list.Invoke(3);
    EXPECT_EQ(calls, (Calls{"b:3", "c:3"}));
}

TYPED_TEST(CallbackList, AThrowingCallbackLeavesTheListUsable)
{
    Calls calls;
    auto r = MakeRecorders(calls, {"a", "b", "c"});
    typename TestFixture::IntEvent list;
    for (auto& recorder : r) list.Add(recorder.get(), &Recorder::OnEvent);
    r[1]->then = [] { throw std::runtime_error("boom"); };
    EXPECT_THROW(list.Invoke(1), std::runtime_error);
    // The exception leaves Invoke at once, so "c" is not called in this pass.
    EXPECT_EQ(calls, (Calls{"a:1", "b:1"}));
    // The hook has to be cleared, or the second pass would throw again.
    r[1]->then = nullptr;
    // Removing after the aborted pass must not reach back into it.
    list.Remove(r[0].get(), &Recorder::OnEvent);
    calls.clear();
    list.Invoke(2);
    EXPECT_EQ(calls, (Calls{"b:2", "c:2"}));
}
