// The latency history the in-game state keeps for its network graph: 80 samples of the
// session's last round trip, oldest first, one taken every 250 ms however long the
// frames are.
#pragma once

#include <array>
#include <cstdint>

namespace InGame {

class NetworkSamples {
public:
    static constexpr uint32_t kCount = 80;
    static constexpr uint64_t kIntervalMs = 250;

    // Takes a sample when `now` is at least 250 ms after the last one: every sample moves
    // one place towards the front, the oldest is dropped and the round trip is the newest.
    // Answers whether it sampled.
    bool Sample(uint64_t now, uint32_t roundTripMs);

    const std::array<float, kCount>& Samples() const { return samples_; }
    uint64_t LastSampleTime() const { return last_; }

private:
    std::array<float, kCount> samples_{};
    uint64_t last_ = 0;
};

}  // namespace InGame
