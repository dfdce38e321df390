// A blockage that an object (a portcullis, a collapsing wall) lays on the passability
// layers while it is blocked: the hull of its shown animated object, placed like the
// object. The layers underneath are saved first and written back when the blockage
// opens or goes. The server sends the state as one byte; scripts switch it too.
#pragma once

#include "objects/Animated.h"
#include "objects/types/ObjectType.h"
#include "objects/components/StatelessComponents.h"
#include "terrain/TileMap.h"

#include <vector>

namespace Game {

class GameObject;
class HullType;
class Positioned;

class TriggerableBlockageType : public ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::TriggerableBlockage;

    explicit TriggerableBlockageType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "start_blocked".
    bool SetBool(const std::string& key, bool value) override;

    ObjectType& Owner() const { return *owner_; }
    bool StartBlocked() const { return startBlocked_; }

private:
    ObjectType* owner_;
    bool startBlocked_ = false;
};

// The rectangle a hull covers once turned like its object, relative to the object's
// position: it always holds the origin; right and bottom are exclusive.
Utility::IntRect HullBounds(const Terrain::HullStamp& hull);

class TriggerableBlockage : public NetworkedComponent, private AnimatedListener {
public:
    TriggerableBlockage(ObjectInstance& owner, TriggerableBlockageType& type);
    ~TriggerableBlockage() override;

    // Stamps the shown animated object's hull; nothing when already blocked, without
    // an animated object or hull, or without a tile map.
    void Block();
    // Writes the saved layers back; nothing unless blocked.
    void Unblock();

    // One byte: blocked (0 or 1).
    // The world object is whole now: its end is heard from here on.
    void OnCreated() override;
    void WriteFull(Network::SocketStream& stream) const override;
    void ReadFull(Network::SocketStream& stream) override;
    void WriteDelta(Network::SocketStream& stream) const override { WriteFull(stream); }
    void ReadDelta(Network::SocketStream& stream) override { ReadFull(stream); }
    void ClearDirty() override {}

    bool Blocked() const { return blocked_; }
    uint32_t Dirty() const { return dirty_; }
    const Utility::IntRect& BlockedRect() const { return blockedRect_; }

private:
    void OnAnimatedObjectAttached(Animated& animated) override;
    // The world object's end, while it is still whole: the passage is given back.
    void OnObjectDestroyed(GameObject* object);
    void Restore();

    GameObject& Object() const;

    TriggerableBlockageType* type_;
    Animated* animated_ = nullptr;
    uint32_t dirty_ = 0;
    bool blocked_ = false;
    bool attachedOnce_ = false;
    std::vector<uint8_t> savedPassability_;
    Utility::IntRect blockedRect_;
    // The map the hull was stamped into: restoring writes back only into that one.
    Terrain::TileMap* stampedMap_ = nullptr;
};

}  // namespace Game
