// The client's one kind of connection: a TCP socket, made non-blocking once connected,
// with a fixed send buffer that writers append message fields to and a fixed receive
// ring that readers take fields from; an optional filter (the session cipher)
// transforms every byte once as it leaves and once as it arrives.
//
// Fields are big-endian unless named little-endian; a wide string is a big-endian
// 16-bit count of UTF-16 units, each unit little-endian.
//
// A stream can also run without a socket, against a peer in memory (MemoryPeer): the
// same buffers, the same Receive and Send, with the far end's bytes in vectors. Tests,
// fuzz targets and tools fill its ring and read what it sends that way.
#pragma once

#include "network/Exceptions.h"
#include "network/SockAddr.h"
#include "platform/Bytes.h"
#include "platform/Socket.h"
#include "platform/Text.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Network {

class SocketStream;

// Transforms bytes in place. It is a stream transformation with its own running
// position: every byte passes through it exactly once and in order.
class SocketFilter {
public:
    virtual ~SocketFilter() = default;
    virtual void EncryptOutgoing(uint8_t* bytes, uint32_t length) = 0;
    virtual void DecryptIncoming(uint8_t* bytes, uint32_t length) = 0;
};

// A waiting Send on a stream that is told to throw rather than wait.
class OperationWouldBlock : public std::runtime_error {
public:
    OperationWouldBlock(const std::string& text, SocketStream& stream) : std::runtime_error(text), stream_(&stream) {}
    SocketStream& Stream() const { return *stream_; }

private:
    SocketStream* stream_;
};

// The far end of a stream without a socket. Receive takes from `incoming` (after the
// `taken` bytes already received) at most what it asks for; once it is used up it
// reports a clean close when `closed`, else "would block". Send appends to `sent`,
// accepting at most `sendAllowance` bytes more before it would block; a waiting Send
// that would block lifts the allowance (the far end has caught up) unless
// `waitFails`, which acts as a failed wait.
struct MemoryPeer {
    std::vector<uint8_t> incoming;
    size_t taken = 0;
    bool closed = false;
    int receiveError = 0;   // reported by the next receive, then cleared
    std::vector<uint8_t> sent;
    uint64_t sendAllowance = std::numeric_limits<uint64_t>::max();
    int sendError = 0;      // reported by the next send, then cleared
    bool waitFails = false;
    bool sendingShut = false;      // the stream shut its sending side: sends fail
    bool echo = false;             // what is sent comes back to be received, not to `sent`
    uint32_t lastReceiveAsk = 0;   // the free space the last receive offered
    uint32_t waits = 0;            // waits for writability so far
    std::vector<size_t> sendEnds;  // the size of `sent` after each send that added to it

    size_t Pending() const { return incoming.size() - taken; }
};

// The unread bytes of a stream's ring that lie whole before its end, as a pointer and an
// end: a reader of many fields in a row takes them from here, each checked against the
// bytes here, its place in a register rather than in the stream. A Take gives false and
// takes nothing when too few bytes are here (the rest lies past the ring's end or has
// not come); the reader then hands the place back (SocketStream::Resume) and reads
// through the stream itself, which finds which.
class InPlaceBytes {
public:
    InPlaceBytes(const uint8_t* at, const uint8_t* end) : at_(at), end_(end) {}
    const uint8_t* At() const { return at_; }
    bool Have(uint64_t bytes) const { return bytes <= uint64_t(end_ - at_); }

    template <class T> [[gnu::always_inline]] bool Take(T& value, Platform::ByteOrder order)
    {
        if (!Have(sizeof(T))) [[unlikely]] return false;
        value = Platform::DecodeBytes<T>(at_, order);
        at_ += sizeof(T);
        return true;
    }
    [[gnu::always_inline]] bool TakeBytes(void* destination, uint32_t length)
    {
        if (!Have(length)) [[unlikely]] return false;
        if (length != 0) std::memcpy(destination, at_, length);
        at_ += length;
        return true;
    }
    // A wide string: its count and every unit checked at once.
    [[gnu::always_inline]] bool TakeWideString(std::wstring& text)
    {
        if (!Have(2)) [[unlikely]] return false;
        const uint32_t count = uint32_t(at_[0]) << 8 | at_[1];
        if (!Have(2 + 2 * uint64_t(count))) [[unlikely]] return false;
        // A kept message's text is often as long as the last one was.
        if (text.size() != count) text.resize(count);
        Platform::WidenUtf16Le({at_ + 2, 2 * size_t(count)}, text.data());
        at_ += 2 + 2 * size_t(count);
        return true;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

class SocketStream {
public:
    static constexpr uint32_t kSendBufferSize = 0x1FFFC;   // 131,068
    static constexpr uint32_t kRingSize = 0x20000;         // 131,072

    // Connects to `host` (a name or an address) at `service` (a port in decimal, or a
    // service name), trying each address the resolver gives in order; with `noDelay`
    // TCP_NODELAY is set before connecting. The connect blocks (at most
    // `connectTimeoutMs` per address when that is not 0). Connected when Writable() or
    // Readable(); an unconnected stream is left to its owner to delete. Throws only when
    // the peer's address cannot be taken.
    SocketStream(const std::string& host, const std::string& service, bool noDelay, uint32_t connectTimeoutMs = 0);
    // Adopts a connected socket (made non-blocking here), such as one end of a pair.
    explicit SocketStream(Platform::Socket connected);
    // A stream without a socket, open both ways, whose far end is Peer(); `received`
    // is already in its ring (as much as fits).
    static std::unique_ptr<SocketStream> InMemory(std::span<const uint8_t> received = {});
    // Closes the socket; the filter goes with the stream.
    ~SocketStream();
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // ---- connection state
    bool Writable() const { return writable_; }
    bool Readable() const { return readable_; }
    bool Connected() const { return writable_ || readable_; }
    bool Underflow() const { return underflow_; }
    void ClearUnderflow() { underflow_ = false; }
    bool ThrowOnWouldBlock() const { return throwOnWouldBlock_; }
    void SetThrowOnWouldBlock(bool on) { throwOnWouldBlock_ = on; }
    const SockAddr& PeerAddress() const { return peerAddress_; }
    const Platform::Socket& Socket() const { return socket_; }
    // The owner's reaction to a peer that has closed: no more sending.
    void ShutdownSending();

    // ---- the operations
    // Takes what the socket has into the ring without blocking, never past the ring's
    // end (the next call continues at its start) and never over the message being read.
    void Receive();
    // Blocks until the socket is readable, then Receive. Throws std::runtime_error
    // "Select returned a fatal error." when the wait fails.
    void WaitReadable();
    // The same for at most `timeoutMs`: false (and nothing received) when it passed first.
    bool WaitReadable(int timeoutMs);
    // Copies `length` bytes from the ring. Too few unread bytes set the underflow flag
    // and copy nothing; while the flag stands no Read does anything. A length of a whole
    // ring or more shuts the socket down.
    void Read(void* destination, uint32_t length)
    {
        if (underflow_ || length == 0) return;
        if (length >= kRingSize) return Fail();
        if (length > Unread()) {
            underflow_ = true;
            return;
        }
        uint8_t* out = static_cast<uint8_t*>(destination);
        const uint32_t first = kRingSize - readPosition_;
        if (length < first) {
            std::memcpy(out, ring_.get() + readPosition_, length);
            readPosition_ += length;
        } else {
            std::memcpy(out, ring_.get() + readPosition_, first);
            std::memcpy(out + first, ring_.get(), length - first);
            readPosition_ = length - first;
        }
    }
    // Reads `units` UTF-16LE code units into `out`, one wide element each, widened
    // straight from the ring; the underflow rule is Read's.
    void ReadUtf16Le(wchar_t* out, uint32_t units);
    // Appends `length` bytes to the send buffer, sending (with waiting) first when they
    // would not fit. More than the whole buffer shuts the socket down; bytes that still
    // do not fit after the send (the connection has just failed) are dropped.
    void Write(const void* source, uint32_t length)
    {
        uint8_t* at = Reserve(length);
        if (at && length != 0) std::memcpy(at, source, length);
    }
    // Filters the bytes not yet filtered and sends the buffer. Without `wait` it stops
    // where the socket would block and keeps the rest at the buffer's start for a later
    // Send; with `wait` it waits for the socket (or throws OperationWouldBlock when told
    // to). A failed send drops the buffer and closes the sending side.
    void Send(bool wait);
    // Installs a filter (or none). Bytes written before leave unfiltered; unread received
    // bytes pass through the new filter now.
    void SetFilter(std::unique_ptr<SocketFilter> filter);
    SocketFilter* Filter() const { return filter_.get(); }

    // ---- field readers: after an underflow each gives 0. Forced inline: a message's
    // fields are read by the thousand a second, and each is a check and a load.
    [[gnu::always_inline]] uint8_t U8() { return Field<uint8_t>(Platform::ByteOrder::Big); }
    [[gnu::always_inline]] uint16_t U16() { return Field<uint16_t>(Platform::ByteOrder::Big); }
    [[gnu::always_inline]] uint32_t U32() { return Field<uint32_t>(Platform::ByteOrder::Big); }
    [[gnu::always_inline]] uint64_t U64() { return Field<uint64_t>(Platform::ByteOrder::Big); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    [[gnu::always_inline]] uint16_t U16LittleEndian() { return Field<uint16_t>(Platform::ByteOrder::Little); }
    [[gnu::always_inline]] uint32_t U32LittleEndian() { return Field<uint32_t>(Platform::ByteOrder::Little); }
    [[gnu::always_inline]] uint64_t U64LittleEndian() { return Field<uint64_t>(Platform::ByteOrder::Little); }
    // A wide string; under an underflow it is empty.
    std::wstring WideString();
    // Reads a wide string into `text` when its count and units lie whole before the
    // ring's end, with one check of the bytes there; false, with nothing read, otherwise
    // (ReadWideString then reads it across the end or finds it short).
    [[gnu::always_inline]] bool ReadWideStringInPlace(std::wstring& text)
    {
        InPlaceBytes bytes = InPlace();
        if (!bytes.TakeWideString(text)) return false;
        Resume(bytes);
        return true;
    }
    // The unread bytes before the ring's end, none under an underflow (so that every
    // later read goes through the stream and does nothing). The stream's position stays
    // until Resume.
    InPlaceBytes InPlace() const
    {
        const uint8_t* at = ring_.get() + readPosition_;
        return {at, at + UnreadInPlace()};
    }
    // Moves the read position to where a reader of InPlace() has come; `bytes` must come
    // from InPlace() since the position last moved.
    void Resume(const InPlaceBytes& bytes) { readPosition_ = static_cast<uint32_t>(bytes.At() - ring_.get()); }
    // Whether `bytes` more are there to read, for a count read from a message before a
    // container is sized by it: too few set the underflow flag (the message is not
    // complete yet) and nothing is read.
    bool HaveUnread(uint64_t bytes)
    {
        if (underflow_) return false;
        if (bytes <= Unread()) return true;
        underflow_ = true;
        return false;
    }

    // ---- field appenders, in place at the end of the send buffer
    void WriteU8(uint8_t v) { Append(v, Platform::ByteOrder::Big); }
    void WriteU16(uint16_t v) { Append(v, Platform::ByteOrder::Big); }
    void WriteU32(uint32_t v) { Append(v, Platform::ByteOrder::Big); }
    void WriteU64(uint64_t v) { Append(v, Platform::ByteOrder::Big); }
    void WriteI8(int8_t v) { WriteU8(static_cast<uint8_t>(v)); }
    void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteF32(float v) { WriteU32(std::bit_cast<uint32_t>(v)); }
    void WriteU16LittleEndian(uint16_t v) { Append(v, Platform::ByteOrder::Little); }
    void WriteU32LittleEndian(uint32_t v) { Append(v, Platform::ByteOrder::Little); }
    void WriteU64LittleEndian(uint64_t v) { Append(v, Platform::ByteOrder::Little); }
    // Raises std::length_error for more than 65,535 units (the count could not carry
    // them and the peer would lose its place); nothing is written then.
    void WriteWideString(std::wstring_view text);

    // ---- positions (the dispatcher moves them)
    uint32_t SendLength() const { return sendLength_; }
    uint32_t FilteredLength() const { return filteredLength_; }
    uint32_t ReadPosition() const { return readPosition_; }
    uint32_t PacketStart() const { return packetStart_; }
    uint32_t WritePosition() const { return writePosition_; }
    // Bytes received and not yet read.
    uint32_t Unread() const
    {
        return writePosition_ - readPosition_ + (readPosition_ > writePosition_ ? kRingSize : 0);
    }
    uint32_t Remaining() const { return Unread(); }
    // The room the next Receive can fill in one piece.
    uint32_t ContiguousFreeSpace() const
    {
        if (packetStart_ > writePosition_) return packetStart_ - writePosition_ - 1;
        return kRingSize - writePosition_ - (packetStart_ == 0 ? 1 : 0);
    }
    // Back to the first byte of the message being read, ready to read it again.
    void RewindToPacketStart()
    {
        readPosition_ = packetStart_;
        underflow_ = false;
    }
    // The message read so far is done: its bytes may be overwritten.
    void CommitPacket() { packetStart_ = readPosition_; }
    // The bytes waiting in the send buffer.
    std::span<const uint8_t> SendBuffer() const { return {sendBuffer_.get(), sendLength_}; }

    // ---- the far end of a stream without a socket (null for a socket stream)
    MemoryPeer* Peer() const { return peer_.get(); }
    // Hands bytes to the far end and receives until all are in the ring or it has no
    // room; returns how many went in (a stream without a socket only).
    uint32_t Feed(std::span<const uint8_t> bytes);

private:
    SocketStream();
    void Connect(const std::string& host, const std::string& service, bool noDelay, uint32_t connectTimeoutMs);
    void TakePeerAddress();
    // Both sides closed: shut the socket down in both directions.
    void Fail();
    uint8_t* Reserve(uint32_t length)
    {
        if (length <= kSendBufferSize - sendLength_) [[likely]] {
            uint8_t* at = sendBuffer_.get() + sendLength_;
            sendLength_ += length;
            return at;
        }
        return ReserveAfterSend(length);
    }
    uint8_t* ReserveAfterSend(uint32_t length);
    template <class T> void Append(T value, Platform::ByteOrder order)
    {
        if (order != Platform::ByteOrder::Little) value = ByteSwapped(value);
        uint8_t* at = Reserve(sizeof(T));
        if (at) std::memcpy(at, &value, sizeof(T));
    }
    // Unread bytes that lie whole before the ring's end, so that reading them in place
    // leaves readPosition short of the end; none under an underflow. Anything more goes
    // through Read.
    uint32_t UnreadInPlace() const
    {
        if (underflow_) return 0;
        return readPosition_ <= writePosition_ ? writePosition_ - readPosition_ : kRingSize - 1 - readPosition_;
    }
    template <class T> [[gnu::always_inline]] T Field(Platform::ByteOrder order)
    {
        // The usual case, a field whole before the ring's end, is decoded in place.
        InPlaceBytes here = InPlace();
        T value = 0;
        if (here.Take(value, order)) [[likely]] {
            Resume(here);
            return value;
        }
        uint8_t bytes[sizeof(T)];
        ReadAcross(bytes, sizeof(T));
        if (underflow_) return 0;
        return Platform::DecodeBytes<T>(bytes, order);
    }
    // Read, kept out of line for the fields' rare case: too few bytes, or the ring's end.
    void ReadAcross(void* destination, uint32_t length);
    template <class T> static T ByteSwapped(T value)
    {
        static_assert(std::endian::native == std::endian::little, "fields are laid out for a little-endian host");
        if constexpr (sizeof(T) == 1) return value;
        else if constexpr (sizeof(T) == 2) return __builtin_bswap16(value);
        else if constexpr (sizeof(T) == 4) return __builtin_bswap32(value);
        else return __builtin_bswap64(value);
    }

    // The transport: the socket, or the peer in memory.
    int64_t TransportReceive(uint8_t* into, uint32_t length, int& error);
    int64_t TransportSend(const uint8_t* from, uint32_t length, int& error);
    int TransportWaitWritable();
    void TransportShutdown(Platform::Socket::Direction direction);

    Platform::Socket socket_;
    std::unique_ptr<SocketFilter> filter_;
    SockAddr peerAddress_;
    bool writable_ = false;
    bool readable_ = false;
    bool underflow_ = false;
    bool throwOnWouldBlock_ = false;
    uint32_t sendLength_ = 0;
    uint32_t filteredLength_ = 0;
    uint32_t readPosition_ = 0;
    uint32_t packetStart_ = 0;
    uint32_t writePosition_ = 0;
    std::unique_ptr<uint8_t[]> sendBuffer_;
    std::unique_ptr<uint8_t[]> ring_;
    std::unique_ptr<MemoryPeer> peer_;
    // The bytes a Feed hands over while the far end has none waiting, received from where
    // the caller holds them (empty outside Feed).
    std::span<const uint8_t> feeding_;
};

// The peer address of a socket as a record. Throws std::runtime_error "Failed to
// getpeername " and the system's error number unless it succeeds or the socket is not
// connected (an all-zero record then).
SockAddr PeerAddress(const Platform::Socket& socket);

// A wide string: a big-endian 16-bit count of UTF-16 units, then the units.
void WriteWideString(std::wstring_view text, SocketStream& stream);
// The rare case of ReadWideString: a text across the ring's end, or one not all there.
void ReadWideStringAcrossTheEnd(SocketStream& stream, std::wstring& text);
[[gnu::always_inline]] inline void ReadWideString(SocketStream& stream, std::wstring& text)
{
    // The usual case: the count and every unit lie before the ring's end, checked once.
    if (!stream.ReadWideStringInPlace(text)) ReadWideStringAcrossTheEnd(stream, text);
}

}  // namespace Network
