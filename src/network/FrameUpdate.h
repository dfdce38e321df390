// The per-frame update that the login and instance sessions share.
#pragma once

#include <cstdint>

namespace Network {

// The per-frame update of a session; `now` and `elapsedMs` are the frame's clock.
class FrameUpdate {
public:
    virtual ~FrameUpdate() = default;
    virtual void Tick(uint64_t now, uint32_t elapsedMs) = 0;
};

}  // namespace Network
