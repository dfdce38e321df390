// A stat list layered over a parent lookup: its own values where it has them, the
// parent's otherwise. The server's per-object stats and a skill's own stat values are
// held in such lists, read from the counted pair lists of the stream.
#pragma once

#include "stats/StatLookup.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Network {

class SocketStream;

class LayeredStatList : public Stats::StatLookup, public Stats::StatChangeListener {
public:
    // Over another layered list: listens to it until destroyed.
    explicit LayeredStatList(LayeredStatList* parent);
    // Over any lookup (or none), without listening to it: the parent's changes reach
    // this list's listeners only as its owner passes them on (StatChangeListener).
    struct Detached {};
    LayeredStatList(const Stats::StatLookup* parent, Detached);
    ~LayeredStatList() override;
    LayeredStatList(const LayeredStatList&) = delete;
    LayeredStatList& operator=(const LayeredStatList&) = delete;

    // The own value, else the parent's, else 0.
    int32_t GetStat(Stats::StatId statId) const override;
    // Inserts or overwrites (0 is stored like any value), then tells every listener,
    // also when the value did not change.
    void Set(Stats::StatId statId, int32_t value);
    // The own value minus the parent's (wrapping); the own value without a parent; 0
    // without an own value.
    int32_t OwnDelta(Stats::StatId statId) const;
    // A big-endian 16-bit count, then {16-bit id, 32-bit value} pairs, each set as it is
    // read; a pair the stream cannot supply ends the read, keeping those already set.
    void Read(SocketStream& stream);

    // Appends, also when already present; removal takes the first registration.
    void AddListener(Stats::StatChangeListener* listener);
    void RemoveListener(Stats::StatChangeListener* listener);

    const std::vector<std::pair<Stats::StatId, int32_t>>& Entries() const { return entries_; }
    const Stats::StatLookup* Parent() const { return parent_; }

private:
    // The parent changed a stat: passed on unless this list overrides it.
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;
    const std::pair<Stats::StatId, int32_t>* Find(Stats::StatId statId) const;

    const Stats::StatLookup* parent_;
    LayeredStatList* listenedParent_ = nullptr;
    std::vector<std::pair<Stats::StatId, int32_t>> entries_;
    std::vector<Stats::StatChangeListener*> listeners_;
};

}  // namespace Network
