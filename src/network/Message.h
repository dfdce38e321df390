// The base of every message, incoming and outgoing: one id byte followed by the
// message's fields, with no length prefix, written straight into a stream's send buffer.
#pragma once

#include "network/SocketStream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace Network {

// Marks a kept message's first word (its table of virtual functions) out of bounds to
// AddressSanitizer and back (nothing without it): a stale pointer's call or delete is
// caught. The rest stays readable, since the leak checker looks for the kept texts'
// and lists' memory only in memory it may read.
#if defined(__SANITIZE_ADDRESS__)
#define DKR_POISON_KEPT_MESSAGES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DKR_POISON_KEPT_MESSAGES 1
#endif
#endif
#ifdef DKR_POISON_KEPT_MESSAGES
void PoisonKeptMessage(const void* message);
void UnpoisonKeptMessage(const void* message);
#else
inline void PoisonKeptMessage(const void*) {}
inline void UnpoisonKeptMessage(const void*) {}
#endif

class Message {
public:
    explicit Message(uint8_t id) : id(id) {}
    virtual ~Message() = default;
    // Appends the message: the base writes the id byte; a message with fields writes
    // the id and then every field in order.
    virtual void Write(SocketStream& stream) const { stream.WriteU8(id); }
    // A new message with the same id and field values.
    virtual std::unique_ptr<Message> Clone() const = 0;

    // 1 to 255; 0 is the dispatcher's notice that the connection has closed.
    uint8_t id;

protected:
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;
};

// Messages of one kind kept whole when they go, a few on each thread, for the next one
// of their kind to be read into. A reader writes every field over, and a kept message's
// texts and lists keep the room the last one gave them: decoding the server's messages,
// by the thousand a second, allocates nothing once the first of each kind have come and
// gone. A kind takes part by deriving from RecycledMessage of itself and being read
// through ReadMessage. What a message shares (items, inventories) is let go as it is
// kept, so a kept message holds nothing else alive; under AddressSanitizer a kept
// message cannot be called through until it is handed out again. A thread's kept
// messages are destroyed when it ends.
template <class M> class RecycledMessage {
public:
    static constexpr size_t kKeptPerKind = 16;

    // A kept message of this kind given the id, its fields as the last one left them, or
    // a new one.
    static std::unique_ptr<M> Reuse(uint8_t id)
    {
        if (!ShelfGone()) {
            Shelf& shelf = ThisThreadsShelf();
            if (shelf.count != 0) {
                M* message = shelf.messages[--shelf.count];
                UnpoisonKeptMessage(message);
                message->id = id;
                return std::unique_ptr<M>(message);
            }
        }
        if constexpr (std::is_constructible_v<M, uint8_t>) return std::make_unique<M>(id);
        else {
            auto message = std::make_unique<M>();
            message->id = id;
            return message;
        }
    }
    // Messages of this kind kept on this thread now.
    static size_t Kept() { return ShelfGone() ? 0 : ThisThreadsShelf().count; }

    // Every delete of such a message keeps it while its thread's shelf has room.
    static void operator delete(RecycledMessage* going, std::destroying_delete_t) noexcept
    {
        M* message = static_cast<M*>(going);
        if (!ShelfGone()) {
            Shelf& shelf = ThisThreadsShelf();
            if (shelf.count < kKeptPerKind) {
                message->Vacate();
                shelf.messages[shelf.count++] = message;
                PoisonKeptMessage(message);
                return;
            }
        }
        message->~M();
        ::operator delete(static_cast<void*>(message));
    }

private:
    struct Shelf {
        std::array<M*, kKeptPerKind> messages{};
        size_t count = 0;
        ~Shelf()
        {
            ShelfGone() = true;
            while (count != 0) {
                M* message = messages[--count];
                UnpoisonKeptMessage(message);
                message->~M();
                ::operator delete(static_cast<void*>(message));
            }
        }
    };
    static Shelf& ThisThreadsShelf()
    {
        static thread_local Shelf shelf;
        return shelf;
    }
    // Set once the thread's shelf has gone: later messages of the thread are destroyed.
    static bool& ShelfGone()
    {
        static thread_local bool gone = false;
        return gone;
    }
};

// The most one message can hold: the receive ring less the byte that tells a full ring
// from an empty one.
constexpr uint32_t kMaxMessageBytes = SocketStream::kRingSize - 1;

// Raises DeserialisationFailure "Received a packet that is too large to deserialise".
[[noreturn]] void ThrowTooLargeToDeserialise(SocketStream& stream);

// A list count read from a message, checked before anything is sized by it: a count
// whose elements, each at least `minElementBytes` long, could not fit in one message
// raises DeserialisationFailure "Received a packet that is too large to deserialise".
inline uint32_t CheckedCount(uint32_t count, uint32_t minElementBytes, SocketStream& stream)
{
    if (uint64_t(count) * minElementBytes > kMaxMessageBytes) ThrowTooLargeToDeserialise(stream);
    return count;
}

// Reads a list count of `width` bytes (1, 2 or 4, big-endian) and checks it
// (CheckedCount): 0 once the stream is in underflow (the message is not complete yet).
[[gnu::always_inline]] inline uint32_t ReadCount(SocketStream& stream, uint32_t width, uint32_t minElementBytes)
{
    // A field read under an underflow gives 0, which passes the check.
    return CheckedCount(width == 1 ? stream.U8() : width == 2 ? stream.U16() : stream.U32(), minElementBytes, stream);
}

}  // namespace Network
