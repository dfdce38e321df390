// Feeding fuzz input to a dispatcher the way a socket delivers it: in pieces.
#pragma once

#include "network/MessageDispatcher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace FuzzSupport {

// Feeds `bytes` to a stream without a socket in the pieces `cut` gives (at least one
// byte each) and dispatches every complete message after each piece, calling
// `afterEach` with the stream; stops early when the ring has no room left. Errors of the
// dispatch pass through. The stream is returned for what follows.
template <class Cut, class AfterEach>
std::unique_ptr<Network::SocketStream> FeedInPieces(std::span<const uint8_t> bytes, Network::MessageDispatcher& dispatcher,
                                                    Cut cut, AfterEach afterEach)
{
    auto stream = Network::SocketStream::InMemory();
    size_t at = 0;
    while (at < bytes.size() || stream->Peer()->Pending() != 0) {
        const size_t n = std::min(std::max<size_t>(cut(), 1), bytes.size() - at);
        const uint32_t before = stream->Unread();
        stream->Feed(bytes.subspan(at, n));
        at += n;
        Network::DispatchAll(*stream, dispatcher);
        afterEach(*stream);
        if (n == 0 && stream->Unread() == before && stream->Peer()->Pending() != 0) break;  // no room: stuck
    }
    return stream;
}

}  // namespace FuzzSupport
