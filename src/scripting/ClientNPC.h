// The ClientNPC component: an NPC plays its default animation, carries its name on its
// label and shows a marker above it while its marker is switched on and it has a talk
// the local player may start and has not heard.
#pragma once

#include "objects/Life.h"
#include "objects/Player.h"
#include "objects/types/ObjectInstance.h"
#include "objects/types/ObjectType.h"

#include <memory>
#include <string>
#include <vector>

namespace Game {

class GameObject;
class NPC;

class ClientNpcType : public ComponentType {
public:
    static constexpr char ComponentName[] = "ClientNPC";

    explicit ClientNpcType(ObjectType& owner);
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;

    int32_t npcIndex = -1;
    int32_t animatedIndex = -1;

private:
    ObjectType* owner_;
};

class ClientNPC : public WorldComponent, private PlayerListener, private LifeListener {
public:
    ClientNPC(ObjectInstance& owner, ClientNpcType& type);
    ~ClientNPC() override;

    // Listens to the local player, the NPC's life and its marker switch; plays the
    // default animation; shows the marker if wanted; labels the NPC.
    void OnCreated() override;
    // Shows or removes the marker; a marker already shown stays the same object.
    void UpdateMarker();

    const std::shared_ptr<AnimatedObject>& Marker() const { return marker_; }

private:
    void OnQuestFlagsChanged() override { UpdateMarker(); }
    void OnDeath(Life& life, uint32_t killer) override;
    void OnPlayerDestroyed(GameObject* player);
    void OnMarkerChanged(NPC* npc);
    NPC* GetNpc() const;

    ClientNpcType* type_;
    Player* player_ = nullptr;
    GameObject* playerObject_ = nullptr;
    Life* life_ = nullptr;
    NPC* npcListened_ = nullptr;
    std::shared_ptr<AnimatedObject> marker_;
};

}  // namespace Game
