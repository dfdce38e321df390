// CallbackList: the program's multicast event. Subscribers add a member function of
// theirs (a MemberCallback) and remove it before they die; the owner invokes the list.
// Entries are type-erased objects stored back to back, first in a 120-byte area inside
// the list itself and, once that is full, in a heap block of 256 bytes that doubles
// whenever it fills. The list never owns a callback's target.
//
// CompactCallbackList is the same event for owners of many events that mostly stay
// empty (a UI control has fifteen, and a long list's controls are walked by the
// thousand): it is one pointer, and its entries (with the link to a running
// invocation) live in a heap block made at the first Add, 128 bytes of entries, then
// doubling.
//
// An invocation stays valid whatever its callbacks do to the list: they may add
// entries (called in the same pass, even when the storage has to move), remove any
// entry (removed entries that were not yet called are skipped, none is called twice),
// invoke the same list again, or destroy it (the invocation then returns as soon as
// the running callback does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Utility {

// A subscriber's member function bound to the subscriber. Either part may be null:
// such an entry is skipped when the list is invoked but keeps its place.
template <class T, class Fn>
struct MemberCallback {
    static_assert(std::is_member_function_pointer_v<Fn>, "MemberCallback needs a member function pointer");
    T* target = nullptr;
    Fn function = nullptr;

    MemberCallback(T* target_, Fn function_) : target(target_), function(function_) {}
};

// InlineBytes: the entry storage kept inside the list (0: none, see above).
template <uint32_t InlineBytes, class... Args>
class BasicCallbackList {
public:
    static constexpr uint32_t kInlineBytes = InlineBytes;
    static constexpr bool kCompact = InlineBytes == 0;
    static constexpr uint32_t kFirstHeapBytes = kCompact ? 128 : 256;
    // Largest entry (header included); growing once always makes room for one.
    static constexpr uint32_t kMaxEntryBytes = 64;
    static_assert(kCompact || InlineBytes >= 2 * sizeof(void*), "an inline area holds at least the capacity word");
    static_assert(kFirstHeapBytes >= kInlineBytes + kMaxEntryBytes + sizeof(void*),
                  "the first growth makes room for any entry and the terminator");

    BasicCallbackList()
    {
        if constexpr (!kCompact) WriteOps(inlineArea_.bytes, nullptr);
    }
    ~BasicCallbackList()
    {
        if (!HasStorage()) return;
        for (Invocation* running = Invocations(); running; running = running->outer) running->stopped = true;
        std::byte* base = Storage();
        for (size_t at = 0; const Ops* ops = OpsAt(base + at); at += ops->size) ops->destroy(base + at + kHeader);
    }
    // Subscribers know a list by its address: copying or moving one would leave them
    // subscribed to the wrong object.
    BasicCallbackList(const BasicCallbackList&) = delete;
    BasicCallbackList& operator=(const BasicCallbackList&) = delete;

    // Appends a member callback; the same one added twice is called twice.
    template <class T, class Fn>
    void Add(const MemberCallback<T, Fn>& callback)
    {
        Append<MemberPayload<T, Fn>>(callback);
    }
    template <class T, class Fn>
    void Add(T* target, Fn function)
    {
        Add(MemberCallback<T, Fn>(target, function));
    }

    // Appends a fixed callback: any small copyable callable taking the event's
    // arguments (typically one that forwards the event into another object's list).
    // Fixed callbacks are never removed.
    template <class F>
    void AddFixed(F&& callable)
    {
        Append<FixedPayload<std::decay_t<F>>>(std::forward<F>(callable));
    }

    // Removes the first member callback with this target and member function (a null
    // member function matches an entry whose member function is null); nothing
    // happens when there is none.
    template <class T, class Fn>
    void Remove(const MemberCallback<T, Fn>& callback)
    {
        using Payload = MemberPayload<T, Fn>;
        if (!HasStorage()) return;
        std::byte* base = Storage();
        for (size_t at = 0; const Ops* ops = OpsAt(base + at); at += ops->size) {
            if (ops != &kOpsFor<Payload>) continue;
            const auto& entry = *std::launder(reinterpret_cast<const Payload*>(base + at + kHeader));
            if (entry.callback.target == callback.target && entry.callback.function == callback.function) {
                Erase(at);
                return;
            }
        }
    }
    template <class T, class Fn>
    void Remove(T* target, Fn function)
    {
        Remove(MemberCallback<T, Fn>(target, function));
    }

    // Calls every entry in storage order; each call gets its own copy of the arguments.
    void Invoke(const Args&... args)
    {
        if (!HasStorage()) return;   // no entry was ever added
        Invocation self{0, Invocations(), false};
        Invocations() = &self;
        // Unlinks this invocation also when a callback throws, unless the list is gone.
        struct Unlink {
            BasicCallbackList* list;
            Invocation* self;
            ~Unlink()
            {
                if (!self->stopped) list->Invocations() = self->outer;
            }
        } unlink{this, &self};

        for (;;) {
            std::byte* entry = Storage() + self.next;
            const Ops* ops = OpsAt(entry);
            if (!ops) break;
            self.next += ops->size;
            ops->invoke(entry + kHeader, args...);
            if (self.stopped) return;   // the list was destroyed: touch nothing of it
        }
    }

    size_t Count() const
    {
        size_t count = 0;
        if (!HasStorage()) return count;
        const std::byte* base = Storage();
        for (size_t at = 0; const Ops* ops = OpsAt(base + at); at += ops->size) ++count;
        return count;
    }
    bool Empty() const { return !HasStorage() || OpsAt(Storage()) == nullptr; }
    // Bytes of entry storage: 120 inline, then 256, 512, 1024, ... (compact: 0, then
    // 128, 256, ...).
    uint32_t Capacity() const
    {
        if (!heap_) return kInlineBytes;
        uint32_t capacity;
        if constexpr (kCompact)
            std::memcpy(&capacity, heap_.get() + offsetof(HeapHeader, capacity), sizeof capacity);
        else
            std::memcpy(&capacity, inlineArea_.bytes, sizeof capacity);
        return capacity;
    }
    bool UsesInlineStorage() const { return !heap_; }

    // Bytes that one entry of each kind takes, header included.
    template <class T, class Fn>
    static constexpr uint32_t MemberEntryBytes()
    {
        return EntryBytes<MemberPayload<T, Fn>>();
    }
    static constexpr uint32_t kTerminatorBytes = sizeof(void*);

private:
    // Every entry starts with a pointer to the operations of its kind; a null pointer
    // where the next entry would start ends the sequence.
    struct Ops {
        uint32_t size;   // the whole entry, header included
        bool fixed;
        void (*invoke)(std::byte* payload, const Args&... args);
        void (*relocate)(std::byte* from, std::byte* to) noexcept;   // move-construct, then destroy the source
        void (*destroy)(std::byte* payload) noexcept;
    };
    static constexpr size_t kHeader = sizeof(const Ops*);

    template <class Payload>
    static constexpr uint32_t EntryBytes()
    {
        return static_cast<uint32_t>(kHeader + (sizeof(Payload) + kHeader - 1) / kHeader * kHeader);
    }

    template <class Payload>
    static Payload& PayloadOf(std::byte* payload)
    {
        return *std::launder(reinterpret_cast<Payload*>(payload));
    }

    // The operations every payload kind shares: moving and destroying.
    template <class Payload>
    struct Lifetime {
        static void Relocate(std::byte* from, std::byte* to) noexcept
        {
            Payload& source = PayloadOf<Payload>(from);
            ::new (static_cast<void*>(to)) Payload(std::move(source));
            source.~Payload();
        }
        static void Destroy(std::byte* payload) noexcept { PayloadOf<Payload>(payload).~Payload(); }
    };

    // Calls `call` with a private copy of the arguments.
    template <class Call>
    static void WithOwnArguments(Call&& call, const Args&... args)
    {
        std::tuple<Args...> own(args...);
        std::apply([&](auto&... values) { call(values...); }, own);
    }

    template <class T, class Fn>
    struct MemberPayload {
        MemberCallback<T, Fn> callback;
        explicit MemberPayload(const MemberCallback<T, Fn>& callback_) : callback(callback_) {}

        static void Invoke(std::byte* payload, const Args&... args)
        {
            // Copied out first: the entry may move or vanish while the callback runs.
            const MemberCallback<T, Fn> callback = PayloadOf<MemberPayload>(payload).callback;
            if (!callback.target || !callback.function) return;
            WithOwnArguments([&](auto&... values) { std::invoke(callback.function, callback.target, values...); },
                             args...);
        }
        static constexpr bool kFixed = false;
    };

    template <class F>
    struct FixedPayload {
        F callable;
        template <class G>
            requires(!std::is_same_v<std::decay_t<G>, FixedPayload>)
        explicit FixedPayload(G&& callable_) : callable(std::forward<G>(callable_))
        {
        }

        static void Invoke(std::byte* payload, const Args&... args)
        {
            // Called through a copy for the same reason as member callbacks.
            F callable = PayloadOf<FixedPayload>(payload).callable;
            WithOwnArguments([&](auto&... values) { std::invoke(callable, values...); }, args...);
        }
        static constexpr bool kFixed = true;
    };

    // One operations table per payload kind (and so per event signature).
    template <class Payload>
    static constexpr Ops kOpsFor{EntryBytes<Payload>(), Payload::kFixed, &Payload::Invoke,
                                 &Lifetime<Payload>::Relocate, &Lifetime<Payload>::Destroy};

    // One running invocation; nested invocations of the same list form a chain.
    struct Invocation {
        size_t next;   // offset of the next entry to call
        Invocation* outer;
        bool stopped;
    };
    // What a compact list's heap block holds before its entries.
    struct HeapHeader {
        Invocation* invocations;
        uint32_t capacity;   // bytes of entries behind the header
    };
    static constexpr size_t kHeapHeader = kCompact ? (sizeof(HeapHeader) + kHeader - 1) / kHeader * kHeader : 0;

    // A compact list has no storage until its first entry; nothing reads it before.
    bool HasStorage() const { return !kCompact || heap_; }
    std::byte* Storage()
    {
        if constexpr (kCompact) return heap_.get() + kHeapHeader;
        else return heap_ ? heap_.get() : inlineArea_.bytes;
    }
    const std::byte* Storage() const { return const_cast<BasicCallbackList*>(this)->Storage(); }
    // The chain of running invocations (a compact list needs its storage for it).
    Invocation*& Invocations()
    {
        if constexpr (kCompact) return std::launder(reinterpret_cast<HeapHeader*>(heap_.get()))->invocations;
        else return invocations_;
    }

    static const Ops* OpsAt(const std::byte* entry)
    {
        const Ops* ops;
        std::memcpy(&ops, entry, sizeof ops);
        return ops;
    }
    static void WriteOps(std::byte* entry, const Ops* ops) { std::memcpy(entry, &ops, sizeof ops); }

    size_t TerminatorOffset() const
    {
        if (!HasStorage()) return 0;
        const std::byte* base = Storage();
        size_t at = 0;
        while (const Ops* ops = OpsAt(base + at)) at += ops->size;
        return at;
    }

    template <class Payload, class... CtorArgs>
    void Append(CtorArgs&&... values)
    {
        static_assert(alignof(Payload) <= kHeader, "callback objects must not need more than pointer alignment");
        static_assert(EntryBytes<Payload>() <= kMaxEntryBytes, "callback object too large for a callback list");
        static_assert(std::is_nothrow_move_constructible_v<Payload>, "callbacks must move without throwing");
        static_assert(std::is_copy_constructible_v<Payload>, "callbacks must be copyable");

        const size_t end = TerminatorOffset();
        if (end + EntryBytes<Payload>() + kTerminatorBytes > Capacity()) Grow();
        std::byte* entry = Storage() + end;
        // Built behind the terminator first, so a throwing constructor leaves the list as it was.
        ::new (static_cast<void*>(entry + kHeader)) Payload(std::forward<CtorArgs>(values)...);
        WriteOps(entry + EntryBytes<Payload>(), nullptr);
        WriteOps(entry, &kOpsFor<Payload>);
    }

    // Moves the entries into a larger block at the same offsets, so running
    // invocations (which hold offsets) go on where they were.
    void Grow()
    {
        const uint32_t capacity = Capacity();
        if (heap_ && capacity > (1u << 30)) throw std::length_error("CallbackList too large");
        const uint32_t grown = heap_ ? capacity * 2 : kFirstHeapBytes;
        auto block = std::make_unique<std::byte[]>(kHeapHeader + grown);
        std::byte* to = block.get() + kHeapHeader;
        size_t at = 0;
        if (HasStorage()) {
            std::byte* from = Storage();
            for (; const Ops* ops = OpsAt(from + at); at += ops->size) {
                WriteOps(to + at, ops);
                ops->relocate(from + at + kHeader, to + at + kHeader);
            }
        }
        WriteOps(to + at, nullptr);
        if constexpr (kCompact) {
            ::new (static_cast<void*>(block.get())) HeapHeader{heap_ ? Invocations() : nullptr, grown};
            heap_ = std::move(block);
        } else {
            heap_ = std::move(block);
            std::memcpy(inlineArea_.bytes, &grown, sizeof grown);
        }
    }

    // Destroys the entry at `at` and slides every later entry down over it.
    void Erase(size_t at)
    {
        std::byte* base = Storage();
        const Ops* removed = OpsAt(base + at);
        const size_t gap = removed->size;
        removed->destroy(base + at + kHeader);
        for (Invocation* running = Invocations(); running; running = running->outer)
            if (at < running->next) running->next -= gap;

        size_t from = at + gap;
        for (; const Ops* ops = OpsAt(base + from); from += ops->size) {
            std::byte* source = base + from;
            std::byte* target = source - gap;
            if (ops->size <= gap) {
                WriteOps(target, ops);
                ops->relocate(source + kHeader, target + kHeader);
            } else {
                // Source and target overlap: go through a spare slot so that no object
                // is ever constructed over its own bytes.
                alignas(kHeader) std::byte spare[kMaxEntryBytes];
                ops->relocate(source + kHeader, spare);
                WriteOps(target, ops);
                ops->relocate(spare, target + kHeader);
            }
        }
        WriteOps(base + from - gap, nullptr);
    }

    // A compact list keeps neither of these: the empty types take no room.
    struct NoInvocationLink {};
    struct NoInlineArea {};
    struct InlineArea {
        alignas(kHeader) std::byte bytes[kCompact ? 1 : kInlineBytes];
    };

    [[no_unique_address]] std::conditional_t<kCompact, NoInvocationLink, Invocation*> invocations_{};
    std::unique_ptr<std::byte[]> heap_;
    // Entry storage while the list is small; once on the heap its first word holds
    // the heap block's capacity.
    [[no_unique_address]] std::conditional_t<kCompact, NoInlineArea, InlineArea> inlineArea_{};
};

template <class... Args>
using CallbackList = BasicCallbackList<120, Args...>;
template <class... Args>
using CompactCallbackList = BasicCallbackList<0, Args...>;

}  // namespace Utility
