// Layered stat lists.
#include "network/LayeredStatList.h"

#include "app/Wrapping.h"
#include "network/SocketStream.h"

#include <algorithm>

namespace Network {

namespace {

// Keeps stat values in a vector sorted by id, so every lookup and insertion goes through this
// binary search. A read falls back to the parent when the list has no entry of its own, and so
// climbs a chain of lists. Changes travel the other way: Set stores a value and tells the
// listeners, and a list layered over this one passes the news on to its own listeners.
auto Bound(auto& entries, Stats::StatId statId)
{
    return std::lower_bound(entries.begin(), entries.end(), statId,
                            [](const auto& e, Stats::StatId id) { return e.first < id; });
}

}  // namespace

LayeredStatList::LayeredStatList(LayeredStatList* parent) : parent_(parent), listenedParent_(parent)
{
    if (listenedParent_ != nullptr) listenedParent_->AddListener(this);
}

// listenedParent_ stays null here, so the destructor has nothing to unregister from.
LayeredStatList::LayeredStatList(const Stats::StatLookup* parent, Detached) : parent_(parent) {}

LayeredStatList::~LayeredStatList()
{
    // The listened parent must still exist at this point, so it has to outlive this list.
    if (listenedParent_ != nullptr) listenedParent_->RemoveListener(this);
}

const std::pair<Stats::StatId, int32_t>* LayeredStatList::Find(Stats::StatId statId) const
{
    const auto it = Bound(entries_, statId);
    return it != entries_.end() && it->first == statId ? &*it : nullptr;
}

int32_t LayeredStatList::GetStat(Stats::StatId statId) const
{
    if (const auto* own = Find(statId)) return own->second;
    return parent_ != nullptr ? parent_->GetStat(statId) : 0;
}

void LayeredStatList::Set(Stats::StatId statId, int32_t value)
{
    const auto it = Bound(entries_, statId);
    if (it != entries_.end() && it->first == statId)
        it->second = value;
    else
        entries_.insert(it, {statId, value});
    // By position, re-checking the size: a listener that changes the list cannot make
    // the walk read past it.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->StatChanged(*this, statId);
}

int32_t LayeredStatList::OwnDelta(Stats::StatId statId) const
{
    const auto* own = Find(statId);
    if (own == nullptr) return 0;
    if (parent_ == nullptr) return own->second;
    // An own 30 over a parent's 50 gives -20.
    return Utility::WrappingSub(own->second, parent_->GetStat(statId));
}

void LayeredStatList::Read(SocketStream& stream)
{
    const uint16_t count = stream.U16();
    for (uint32_t i = 0; i < count && !stream.Underflow(); ++i) {
        const uint16_t id = stream.U16();
        const int32_t value = stream.I32();
        // Tested before Set, so a pair cut off by the end of the stream is not stored.
        if (stream.Underflow()) return;
        Set(id, value);
    }
}

void LayeredStatList::AddListener(Stats::StatChangeListener* listener)
{
    listeners_.push_back(listener);
}

void LayeredStatList::RemoveListener(Stats::StatChangeListener* listener)
{
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

void LayeredStatList::StatChanged(const Stats::StatLookup&, Stats::StatId statId)
{
    // An own value hides the parent's, so GetStat still gives the same result here.
    if (Find(statId) != nullptr) return;
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->StatChanged(*this, statId);
}

}  // namespace Network
