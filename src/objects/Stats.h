// The Stats component of world objects: the object's stat set, whose parent is the
// base stat set shared by every object of the type.
//
// Only the stat values and their listeners so far: the server's stat messages, the
// fixed value lists of character classes and the stat sources come with the stats
// subsystem.
#pragma once

#include "objects/ObjectType.h"
#include "stats/StatSet.h"

namespace Game {

class StatsType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Stats";

    explicit StatsType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // Integer keys are stat ids (decimal); the value goes into the base stat set.
    bool SetInt(const std::string& key, int32_t value) override;
    Stats::StatSet& Base() { return base_; }

private:
    [[maybe_unused]] ObjectType* owner_;
    Stats::StatSet base_;
};

class StatsComponent : public NetworkedComponent {
public:
    StatsComponent(ObjectInstance& owner, StatsType& type) : NetworkedComponent(owner), set_(&type.Base()) {}

    // The server's stat state is not read yet: it sends none for this component.
    void WriteFull(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream&) override {}
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream&) override {}
    void ClearDirty() override { SetChanged(false); }

    Stats::StatSet& GetStatSet() { return set_; }
    const Stats::StatSet& GetStatSet() const { return set_; }
    void AddListener(Stats::StatListener* listener) { set_.AddListener(listener); }
    void RemoveListener(Stats::StatListener* listener) { set_.RemoveListener(listener); }

private:
    Stats::StatSet set_;
};

}  // namespace Game
