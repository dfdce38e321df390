// Openable containers (chests, urns, barrels): the type's behaviour flags, configured
// from an object type file or a Chests row, and the instance's open state, which only
// the server changes. A closed chest shows the first frame of its "open" clip; opening
// plays it.
#pragma once

#include "data/Tables.h"
#include "objects/Animated.h"
#include "objects/types/ObjectType.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Game {

class ChestListener {
public:
    virtual ~ChestListener() = default;
    virtual void OnOpened() {}
};

class ChestComponentType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Chest";

    explicit ChestComponentType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    bool SetBool(const std::string& key, bool value) override;
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool SetInt(const std::string& key, int32_t value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;

    ObjectType& Owner() const { return *owner_; }

    // The display name: the Chests row's Name once configured from a row.
    std::wstring_view label = L"Chest";
    bool openingDestroys = false;
    bool large = false;
    bool stompable = false;
    bool axisAligned = false;
    bool fromTable = false;
    int32_t dropSlots = 0;
    bool openOnDamage = false;
    // The item object type's path ("quest_item"); the item model loads it.
    std::wstring questItem;
    int32_t statsIndex = -1;

private:
    bool* Flag(const std::string& key);

    ObjectType* owner_;
};

// The Chests row's values pushed into the chest type and its Positioned and Animated
// component types. Returns false (nothing done) for a null row.
bool ApplyChestRow(const Data::RowRef<Data::Chests_Row>& row, ChestComponentType& type);

class Chest : public NetworkedComponent, private AnimatedListener {
public:
    Chest(ObjectInstance& owner, ChestComponentType& type);
    ~Chest() override;

    void OnCreated() override;
    void WriteFull(Network::SocketStream& stream) const override;
    void ReadFull(Network::SocketStream& stream) override;
    void WriteDelta(Network::SocketStream& stream) const override { WriteFull(stream); }
    void ReadDelta(Network::SocketStream& stream) override;
    void ClearDirty() override {}

    void Open();

    void AddListener(ChestListener* listener) { listeners_.push_back(listener); }
    void RemoveListener(ChestListener* listener);

    ChestComponentType& Type() const { return *type_; }
    bool IsOpen() const { return open_; }
    uint32_t StateValue() const { return stateValue_; }

private:
    void OnAnimatedObjectAttached(Animated& animated) override;
    AnimationController* Controller() const;
    void PlayOpenClip(AnimationController& controller);

    ChestComponentType* type_;
    std::vector<ChestListener*> listeners_;
    std::wstring questItem_;
    bool open_ = false;
    uint32_t stateValue_ = 0;
};

}  // namespace Game
