// The socket stream: connecting, receiving into the ring, sending the buffer, the filter.
#include "network/SocketStream.h"

#include "app/Log.h"
#include "platform/Text.h"

#include <algorithm>
#include <utility>

namespace Network {

namespace {

// Moves bytes between a connection and two fixed buffers: a receive ring holding decrypted bytes
// and a linear send buffer that is encrypted when flushed. Receive fills the ring and the read
// functions drain it, joining a text that the ring's end cuts in two. Writers reserve room and
// Send empties it. The Transport functions hide whether a real socket or an in-memory peer is at
// the far end, and the readable and writable flags record which directions still work.
constexpr uint32_t kLogSelectFailedWhileSending = 0xA1021;
constexpr uint32_t kLogSelectFailedWhileReading = 0xA1022;

void LogSelectFailure(int error, uint32_t site)
{
    Utility::LogMessage(L"Select returned a fatal error. Error Code: " + std::to_wstring(error), site,
                        Utility::LogLevel::Crit);
}

}  // namespace

SocketStream::SocketStream()
    : sendBuffer_(std::make_unique<uint8_t[]>(kSendBufferSize)), ring_(std::make_unique<uint8_t[]>(kRingSize))
{
}

SocketStream::SocketStream(const std::string& host, const std::string& service, bool noDelay,
                           uint32_t connectTimeoutMs)
    : SocketStream()
{
    socket_ = Platform::ConnectTcp(host, service, noDelay, connectTimeoutMs);
    // A socket that is not open ends construction without an exception; the peer address and the
    // two flags are set only for an open one.
    if (!socket_.IsOpen()) return;
    TakePeerAddress();
}

SocketStream::SocketStream(Platform::Socket connected) : SocketStream()
{
    socket_ = std::move(connected);
    // Receive and Send count on a would-block error instead of a stall, so a socket that cannot be
    // made non-blocking is closed.
    if (!socket_.IsOpen() || !socket_.SetNonBlocking(true)) {
        socket_.Close();
        return;
    }
    TakePeerAddress();
}

std::unique_ptr<SocketStream> SocketStream::InMemory(std::span<const uint8_t> received)
{
    std::unique_ptr<SocketStream> stream(new SocketStream());
    stream->peer_ = std::make_unique<MemoryPeer>();
    stream->writable_ = true;
    stream->readable_ = true;
    if (!received.empty()) stream->Feed(received);
    return stream;
}

SocketStream::~SocketStream() = default;

void SocketStream::TakePeerAddress()
{
    // This can throw, so the flags are raised only after it succeeds.
    peerAddress_ = Network::PeerAddress(socket_);
    writable_ = true;
    readable_ = true;
}

SockAddr PeerAddress(const Platform::Socket& socket)
{
    SockAddr address;
    if (!Platform::PeerAddress(socket, address.bytes))
        throw std::runtime_error("Failed to getpeername " + std::to_string(Platform::LastSocketError()));
    return address;
}

void SocketStream::Fail()
{
    // The ring and its positions are left as they are; only the transport and the flags change.
    TransportShutdown(Platform::Socket::Direction::Both);
    writable_ = false;
    readable_ = false;
}

void SocketStream::ShutdownSending()
{
    TransportShutdown(Platform::Socket::Direction::Sending);
    writable_ = false;
}

void SocketStream::Receive()
{
    if (!readable_) return;
    const uint32_t space = ContiguousFreeSpace();
    if (space != 0) {
        int error = 0;
        const int64_t got = TransportReceive(ring_.get() + writePosition_, space, error);
        // Zero means the peer has finished sending. Only reading ends; the writable flag stays, so
        // data can still go out.
        if (got == 0) {
            readable_ = false;
            return;
        }
        if (got < 0) {
            // Would-block and interrupted are passing conditions and leave the flags alone. Any
            // other error ends both directions.
            if (error != Platform::kSocketWouldBlock && error != Platform::kSocketInterrupted) {
                writable_ = false;
                readable_ = false;
            }
            return;
        }
        const auto n = static_cast<uint32_t>(got);
        // Just the new bytes are decrypted, and before the write position moves over them, so
        // unread bytes in the ring are always already decrypted and none is decrypted twice.
        if (filter_) filter_->DecryptIncoming(ring_.get() + writePosition_, n);
        writePosition_ += n;
    }
    if (writePosition_ == kRingSize) writePosition_ = 0;
}

void SocketStream::WaitReadable()
{
    // The result is dropped: an interrupted wait returns with nothing received, so the caller must
    // test again for its data.
    WaitReadable(-1);
}

bool SocketStream::WaitReadable(int timeoutMs)
{
    // True means there is nothing more to wait for, not that bytes came: a stream that can no
    // longer be read also returns true. False means a timeout or an interruption.
    if (!readable_) return true;
    if (!peer_) {
        const int waited = socket_.WaitReadable(timeoutMs);
        if (waited == Platform::kSocketTimedOut || waited == Platform::kSocketInterrupted) return false;
        if (waited != 0) {
            LogSelectFailure(waited, kLogSelectFailedWhileReading);
            throw std::runtime_error("Select returned a fatal error.");
        }
    }
    Receive();
    return true;
}

uint8_t* SocketStream::ReserveAfterSend(uint32_t length)
{
    // Such a length would not fit even an empty buffer, so flushing cannot help and the connection
    // is failed.
    if (length > kSendBufferSize) {
        Fail();
        return nullptr;
    }
    Send(true);
    // A flush that could not make room (the connection has just failed) loses these
    // bytes: the stream is closed, and writing them would pass the buffer's end.
    if (sendLength_ + length > kSendBufferSize) return nullptr;
    uint8_t* at = sendBuffer_.get() + sendLength_;
    // The bytes count as pending at once, so the caller must fill them before the next Send, which
    // would encrypt and send whatever is there.
    sendLength_ += length;
    return at;
}

void SocketStream::Send(bool wait)
{
    for (;;) {
        // The filtered length marks the prefix that is already encrypted. With 100 bytes pending
        // and 60 sent, the 40 left move to the front and stay marked; if 10 more are added, only
        // bytes 40-49 are encrypted next time. Encrypting a byte twice would garble it and put the
        // key stream out of step.
        if (filter_ && sendLength_ > filteredLength_)
            filter_->EncryptOutgoing(sendBuffer_.get() + filteredLength_, sendLength_ - filteredLength_);
        filteredLength_ = sendLength_;
        if (sendLength_ == 0) return;

        uint32_t sent = 0;
        int error = 0;
        while (sent < sendLength_) {
            const int64_t n = TransportSend(sendBuffer_.get() + sent, sendLength_ - sent, error);
            if (n <= 0) break;
            sent += static_cast<uint32_t>(n);
        }
        if (sent == sendLength_) {
            sendLength_ = 0;
            filteredLength_ = 0;
            return;
        }
        // A lasting error drops what is pending and closes sending only. Nothing is thrown, so
        // callers learn of it from the writable flag.
        if (error != Platform::kSocketWouldBlock && error != Platform::kSocketInterrupted) {
            sendLength_ = 0;
            filteredLength_ = 0;
            writable_ = false;
            return;
        }
        // Would block: what is left moves to the front, still counted as filtered.
        std::memmove(sendBuffer_.get(), sendBuffer_.get() + sent, sendLength_ - sent);
        sendLength_ -= sent;
        filteredLength_ -= sent;
        if (!wait) return;
        // Thrown after the remainder has been moved and recounted, so a later Send can carry on
        // from it.
        if (throwOnWouldBlock_) throw OperationWouldBlock("Operation would block", *this);
        const int waited = TransportWaitWritable();
        // An interrupted wait simply goes round to try sending again.
        if (waited != 0 && waited != Platform::kSocketInterrupted) {
            LogSelectFailure(waited, kLogSelectFailedWhileSending);
            Fail();
            return;
        }
    }
}

void SocketStream::SetFilter(std::unique_ptr<SocketFilter> filter)
{
    // Moving in a pointer to the filter already held would delete the object and keep its address.
    if (filter.get() != filter_.get()) filter_ = std::move(filter);
    else (void)filter.release();  // the same object, already owned
    // Bytes already waiting to be sent were written before this filter, so they are marked as done
    // and go out without it. Unread received bytes are treated the other way: they are decrypted
    // now, in place.
    filteredLength_ = sendLength_;
    if (!filter_) return;
    if (readPosition_ <= writePosition_) {
        filter_->DecryptIncoming(ring_.get() + readPosition_, writePosition_ - readPosition_);
    } else {
        // A wrapped ring is decrypted in arrival order, tail before start, because the key stream
        // depends on position.
        filter_->DecryptIncoming(ring_.get() + readPosition_, kRingSize - readPosition_);
        filter_->DecryptIncoming(ring_.get(), writePosition_);
    }
}

std::wstring SocketStream::WideString()
{
    std::wstring text;
    ReadWideString(*this, text);
    if (underflow_) text.clear();
    return text;
}

void SocketStream::WriteWideString(std::wstring_view text)
{
    if (text.size() > 0xFFFF)
        throw std::length_error("A wide string of more than 65535 units cannot be written");
    WriteU16(static_cast<uint16_t>(text.size()));
    // The count is in units but the room is in bytes: 3 units need 6. A null result means no room
    // could be had, and the text is dropped.
    uint8_t* at = Reserve(static_cast<uint32_t>(text.size() * 2));
    if (at) Platform::NarrowUtf16Le(text, at);
}

void WriteWideString(std::wstring_view text, SocketStream& stream)
{
    stream.WriteWideString(text);
}

void SocketStream::ReadAcross(void* destination, uint32_t length)
{
    Read(destination, length);
}

void ReadWideStringAcrossTheEnd(SocketStream& stream, std::wstring& text)
{
    const uint16_t count = stream.U16();
    // The count is checked against the bytes there before anything is read by it; a
    // text that has not all come is left as that many zero units.
    if (count == 0 || stream.Underflow() || !stream.HaveUnread(uint32_t(count) * 2)) {
        text.assign(count, L'\0');
        return;
    }
    // Widened straight into the text's own room: one pass over the units.
    text.resize(count);
    stream.ReadUtf16Le(text.data(), count);
}

void SocketStream::ReadUtf16Le(wchar_t* out, uint32_t units)
{
    const uint32_t bytes = units * 2;
    if (underflow_ || bytes == 0) return;
    // Equal positions mean an empty ring, so it can never hold this many unread bytes. Waiting
    // would not help, and the connection is failed instead of reporting an underflow.
    if (bytes >= kRingSize) return Fail();
    if (bytes > Unread()) {
        underflow_ = true;
        return;
    }
    const uint8_t* ring = ring_.get();
    const uint32_t first = kRingSize - readPosition_;
    // Strictly less: a text that ends exactly at the ring's end takes the path below, which sets
    // the read position to 0 rather than to the ring size.
    if (bytes < first) {
        Platform::WidenUtf16Le({ring + readPosition_, bytes}, out);
        readPosition_ += bytes;
        return;
    }
    // The ring's end cuts the text: the whole units before it, a unit it splits, the rest.
    const uint32_t before = first / 2;
    Platform::WidenUtf16Le({ring + readPosition_, before * 2}, out);
    uint32_t at = 0;
    uint32_t done = before;
    if (first % 2 != 0) {
        // With 5 bytes before the end and 4 units to read, two units come from the tail, this one
        // joins the last byte to the first, and one more comes from bytes 1-2, leaving the read
        // position at 3.
        out[done++] = static_cast<wchar_t>(ring[kRingSize - 1] | (ring[0] << 8));
        at = 1;
    }
    Platform::WidenUtf16Le({ring + at, (units - done) * 2}, out + done);
    readPosition_ = at + (units - done) * 2;
}

uint32_t SocketStream::Feed(std::span<const uint8_t> bytes)
{
    if (!peer_) throw std::logic_error("Only a stream without a socket can be fed");
    const size_t before = peer_->Pending();
    // Behind nothing waiting, the bytes are received straight from the caller's, copied
    // once as from a socket; only what does not fit waits at the far end.
    if (before == 0) feeding_ = bytes;
    else peer_->incoming.insert(peer_->incoming.end(), bytes.begin(), bytes.end());
    // Two receives reach the ring's end and then its start.
    for (int i = 0; i < 2 && (peer_->Pending() != 0 || !feeding_.empty()); ++i) Receive();
    // What the ring did not take is copied, and the view is then cleared so that it does not
    // outlive the caller's bytes.
    peer_->incoming.insert(peer_->incoming.end(), feeding_.begin(), feeding_.end());
    feeding_ = {};
    const size_t left = peer_->Pending();
    // Counts everything that reached the ring, older waiting bytes included: 10 waiting, 5 fed and
    // 3 left gives 12.
    return static_cast<uint32_t>(before + bytes.size() - std::min(left, before + bytes.size()));
}

int64_t SocketStream::TransportReceive(uint8_t* into, uint32_t length, int& error)
{
    if (!peer_) {
        const int64_t got = socket_.Receive(into, length);
        if (got < 0) error = Platform::LastSocketError();
        return got;
    }
    MemoryPeer& peer = *peer_;
    peer.lastReceiveAsk = length;
    if (peer.receiveError != 0) {
        // A set error is reported once and then cleared, so the next receive goes on normally.
        error = std::exchange(peer.receiveError, 0);
        return -1;
    }
    if (!feeding_.empty()) {
        const size_t n = std::min<size_t>(length, feeding_.size());
        std::memcpy(into, feeding_.data(), n);
        feeding_ = feeding_.subspan(n);
        return static_cast<int64_t>(n);
    }
    const size_t n = std::min<size_t>(length, peer.Pending());
    if (n == 0) {
        // The close shows only after the waiting bytes are drained, as on a real socket.
        if (peer.closed) return 0;
        error = Platform::kSocketWouldBlock;
        return -1;
    }
    std::memcpy(into, peer.incoming.data() + peer.taken, n);
    peer.taken += n;
    // Taken bytes are skipped by an index and freed together once all are used, which avoids
    // shifting the rest on each receive.
    if (peer.taken == peer.incoming.size()) {
        peer.incoming.clear();
        peer.taken = 0;
    }
    return static_cast<int64_t>(n);
}

int64_t SocketStream::TransportSend(const uint8_t* from, uint32_t length, int& error)
{
    if (!peer_) {
        const int64_t sent = socket_.Send(from, length);
        // A send of zero bytes is reported as would-block, so Send keeps the remainder instead of
        // treating it as a lasting failure.
        if (sent < 0) error = Platform::LastSocketError();
        else if (sent == 0) error = Platform::kSocketWouldBlock;
        return sent;
    }
    MemoryPeer& peer = *peer_;
    if (peer.sendingShut) {
        error = 32;  // as a socket shut for sending reports (a broken pipe)
        return -1;
    }
    if (peer.sendError != 0) {
        error = std::exchange(peer.sendError, 0);
        return -1;
    }
    // The allowance forces partial sends: with 10 allowed, a send of 25 takes 10 and the next one
    // would block. The largest value means no limit and is not counted down.
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(length, peer.sendAllowance));
    if (n == 0) {
        error = Platform::kSocketWouldBlock;
        return -1;
    }
    std::vector<uint8_t>& to = peer.echo ? peer.incoming : peer.sent;
    to.insert(to.end(), from, from + n);
    if (!peer.echo) peer.sendEnds.push_back(to.size());
    if (peer.sendAllowance != std::numeric_limits<uint64_t>::max()) peer.sendAllowance -= n;
    return n;
}

int SocketStream::TransportWaitWritable()
{
    if (!peer_) return socket_.WaitWritable();
    ++peer_->waits;
    if (peer_->waitFails) return 9;  // as a wait on a bad descriptor fails
    // The wait lifts the limit altogether, so a blocked Send finishes on its next pass.
    peer_->sendAllowance = std::numeric_limits<uint64_t>::max();
    return 0;
}

void SocketStream::TransportShutdown(Platform::Socket::Direction direction)
{
    if (!peer_) {
        if (socket_.IsOpen()) socket_.Shutdown(direction);
        return;
    }
    // Both directions pass both tests, so each flag is set.
    if (direction != Platform::Socket::Direction::Sending) peer_->closed = true;
    if (direction != Platform::Socket::Direction::Receiving) peer_->sendingShut = true;
}

}  // namespace Network
