// The base of every message, incoming and outgoing: one id byte followed by the
// message's fields, with no length prefix, written straight into a stream's send buffer.
#pragma once

#include "network/SocketStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Network {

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

// The memory of the small messages of a fixed size (an id and a few numbers): a message
// that goes leaves its block to the next one of its size on the same thread (a few dozen
// kept of each size) instead of to the heap, so that decoding and dispatching them, by
// the thousand a second, allocates nothing once the first have come and gone.
struct RecycledMessageMemory {
    static constexpr size_t kStep = 16;
    static constexpr size_t kSizes = 6;  // 16 to 96 bytes
    static constexpr size_t kKeptPerSize = 64;
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;
    // Blocks kept on this thread now (all sizes).
    static size_t KeptBlocks();
};

// The most one message can hold: the receive ring less the byte that tells a full ring
// from an empty one.
constexpr uint32_t kMaxMessageBytes = SocketStream::kRingSize - 1;

// Reads a list count of `width` bytes (1, 2 or 4, big-endian), before anything is sized
// by it: 0 once the stream is in underflow (the message is not complete yet). A count
// whose elements, each at least `minElementBytes` long, could not fit in one message
// raises DeserialisationFailure "Received a packet that is too large to deserialise".
uint32_t ReadCount(SocketStream& stream, uint32_t width, uint32_t minElementBytes);

}  // namespace Network
