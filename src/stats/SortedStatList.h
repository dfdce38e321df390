// A flat list of {stat id, value} pairs in ascending id order, zero never stored: item
// stats, stat lists of server messages and the direct lists of a Stats type.
#pragma once

#include "stats/StatLookup.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Stats {

class SortedStatList : public StatLookup {
public:
    using Pair = std::pair<StatId, int32_t>;

    int32_t GetStat(StatId statId) const override;
    // A non-zero value replaces or inserts; 0 removes the pair.
    void Set(StatId statId, int32_t value);
    const std::vector<Pair>& Pairs() const { return pairs_; }

    // A 16-bit pair count, then per pair a 16-bit id and a signed 32-bit value, all in
    // the stream's big-endian order.
    template <class Stream> void Write(Stream& out) const;
    // Reads the count; a failed stream leaves the list unchanged. The pairs are taken
    // as sent (the sender keeps them ascending and unique). A count that the bytes left
    // cannot hold is not allocated: the list keeps the whole pairs present and the
    // stream is left failed.
    template <class Stream> void Read(Stream& in);

private:
    std::vector<Pair> pairs_;
};

template <class Stream> void SortedStatList::Write(Stream& out) const
{
    out.WriteU16(static_cast<uint16_t>(pairs_.size()));
    for (const auto& [id, value] : pairs_) {
        out.WriteU16(static_cast<uint16_t>(id));
        out.WriteI32(value);
    }
}

template <class Stream> void SortedStatList::Read(Stream& in)
{
    const uint16_t count = in.U16();
    if (in.Underflow()) return;
    constexpr uint64_t PairBytes = 6;
    const uint64_t present = std::min<uint64_t>(count, in.Remaining() / PairBytes);
    pairs_.assign(static_cast<size_t>(present), Pair{0, 0});
    for (Pair& pair : pairs_) {
        pair.first = in.U16();
        pair.second = in.I32();
    }
    // Past the end (fewer than 6 bytes are left): the stream reports the short list.
    if (present < count)
        while (!in.Underflow()) in.U8();
}

}  // namespace Stats
