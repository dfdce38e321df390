// Talking non-player characters: the NPC's row, whether it can be talked to and whether
// its marker shows (kept in step with the server), and which of its talks a player may
// hear.
#pragma once

#include "app/CallbackList.h"
#include "data/NpcTables.h"
#include "objects/types/ObjectType.h"

#include <string>
#include <vector>

namespace Game {

class NPC;
class Player;

class NpcComponentType : public ComponentType {
public:
    static constexpr char ComponentName[] = "NPC";

    explicit NpcComponentType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "marker_enabled".
    bool SetBool(const std::string& key, bool value) override;

    ObjectType& Owner() const { return *owner_; }

    Data::RowRef<Data::NPCs_Row> npcRow;
    bool markerEnabled = true;

private:
    ObjectType* owner_;
};

// The NPCs row's values pushed into the type: the row itself and the Animated
// component type's animated object. Returns false (nothing done) for a null row.
bool ApplyNpcRow(NpcComponentType& type, const Data::RowRef<Data::NPCs_Row>& row);

class NPC : public NetworkedComponent {
public:
    NPC(ObjectInstance& owner, NpcComponentType& type);

    void WriteFull(Network::SocketStream& stream) const override;
    void ReadFull(Network::SocketStream& stream) override;
    void WriteDelta(Network::SocketStream& stream) const override { WriteFull(stream); }
    void ReadDelta(Network::SocketStream& stream) override;
    void ClearDirty() override {}

    NpcComponentType& Type() const { return *type_; }
    bool Talkable() const { return talkable_; }
    bool MarkerEnabled() const { return markerEnabled_; }
    // The scripts' switch: a change sets the flag, tells markerChanged and marks the
    // component changed; the same value does nothing.
    void SetMarkerEnabled(bool enabled);

    // Fired when markerEnabled changes, and when talkable goes from true to false.
    Utility::CallbackList<NPC*> markerChanged;
    Utility::CallbackList<NPC*> talkEnded;

private:
    // Gives false (nothing kept) when the stream ran short.
    bool Read(Network::SocketStream& stream);

    NpcComponentType* type_;
    bool talkable_ = true;
    bool markerEnabled_;
};

// Not talkable, or dead (a Life below 1).
bool IsNpcUnavailable(const NPC& npc);
// The talks the player may hear now, in number order; none while the NPC is
// unavailable. `areaDifficulty` is the difficulty row of the world's current area.
std::vector<Data::RowRef<Data::NPCTalk_Row>> GetAvailableTalks(const NPC& npc, const Player& player,
                                                               const Data::DataTable<Data::NPCTalk_Row>& talks,
                                                               const Data::Difficulties_Row* areaDifficulty);
// The first available talk that the player has not heard (its quest flag, never 485,
// not set); null when none or unavailable.
Data::RowRef<Data::NPCTalk_Row> FindUnheardTalk(const NPC& npc, const Player& player,
                                                const Data::DataTable<Data::NPCTalk_Row>& talks,
                                                const Data::Difficulties_Row* areaDifficulty);

}  // namespace Game
