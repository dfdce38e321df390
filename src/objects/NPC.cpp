// NPC types and components: the row set-up, the two-flag wire form with its change
// events, and the talks a player may hear.
#include "objects/NPC.h"

#include "network/SocketStream.h"
#include "objects/Animated.h"
#include "objects/types/ComponentLookup.h"
#include "objects/Life.h"
#include "objects/Player.h"

namespace Game {

std::unique_ptr<Component> NpcComponentType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<NPC>(owner, *this);
}

bool NpcComponentType::SetBool(const std::string& key, bool value)
{
    // False tells the caller that the key is not known here, not that the value was unchanged.
    if (key != "marker_enabled") return false;
    // Reaches only instances made afterwards, since the NPC constructor copies the flag.
    markerEnabled = value;
    return true;
}

bool ApplyNpcRow(NpcComponentType& type, const Data::RowRef<Data::NPCs_Row>& row)
{
    if (!row) return false;
    // The talk searches below pass this row on to pick out the NPC's own talks.
    type.npcRow = row;
    if (auto* animated = FindComponentTypeAs<AnimatedType>(type.Owner(), AnimatedType::ComponentName))
        animated->SetString("animated_object", std::wstring(row->AnimatedObjectFile));
    return true;
}

// The marker starts from the type's setting but is then the instance's own, so switching one NPC's
// marker leaves the type and its other instances alone.
NPC::NPC(ObjectInstance& owner, NpcComponentType& type)
    : NetworkedComponent(owner), type_(&type), markerEnabled_(type.markerEnabled)
{
}

void NPC::WriteFull(Network::SocketStream& stream) const
{
    // Two bytes, talkable first; Read takes them in the same order. WriteDelta sends this form
    // too, so a change to it affects both messages.
    stream.WriteU8(talkable_ ? 1 : 0);
    stream.WriteU8(markerEnabled_ ? 1 : 0);
}

bool NPC::Read(Network::SocketStream& stream)
{
    const uint8_t talkable = stream.U8();
    const uint8_t marker = stream.U8();
    // One test after both reads covers either byte missing. The members are assigned only past it,
    // so a short stream leaves both old flags in place.
    if (stream.Underflow()) return false;
    talkable_ = talkable != 0;
    markerEnabled_ = marker != 0;
    return true;
}

void NPC::ReadFull(Network::SocketStream& stream)
{
    // The initial state is taken silently: unlike ReadDelta, no callback fires here.
    Read(stream);
}

void NPC::SetMarkerEnabled(bool enabled)
{
    if (markerEnabled_ == enabled) return;
    // Set before the callbacks run, so a listener that asks MarkerEnabled sees the new value.
    markerEnabled_ = enabled;
    markerChanged.Invoke(this);
    SetChanged(true);
}

void NPC::ReadDelta(Network::SocketStream& stream)
{
    // Read overwrites both flags, so the old ones are kept to tell what changed.
    const bool wasTalkable = talkable_;
    const bool hadMarker = markerEnabled_;
    if (!Read(stream)) return;
    // Both flags are already updated when either callback runs. Going from 1, 1 to 0, 0 fires
    // markerChanged, then talkEnded; a return to talkable fires neither for that flag.
    if (markerEnabled_ != hadMarker) markerChanged.Invoke(this);
    if (wasTalkable && !talkable_) talkEnded.Invoke(this);
}

bool IsNpcUnavailable(const NPC& npc)
{
    if (!npc.Talkable()) return true;
    const Life* life = GetLifeComponent(npc.Owner());
    // An NPC without a Life component cannot count as dead and stays available.
    return life && !life->IsAlive();
}

std::vector<Data::RowRef<Data::NPCTalk_Row>> GetAvailableTalks(const NPC& npc, const Player& player,
                                                               const Data::DataTable<Data::NPCTalk_Row>& talks,
                                                               const Data::Difficulties_Row* areaDifficulty)
{
    std::vector<Data::RowRef<Data::NPCTalk_Row>> available;
    if (IsNpcUnavailable(npc)) return available;
    for (auto& talk : Data::TalksOf(talks, npc.Type().npcRow))
        if (Data::IsTalkOffered(*talk, player.CurrentFlags(), areaDifficulty)) available.push_back(std::move(talk));
    return available;
}

Data::RowRef<Data::NPCTalk_Row> FindUnheardTalk(const NPC& npc, const Player& player,
                                                const Data::DataTable<Data::NPCTalk_Row>& talks,
                                                const Data::Difficulties_Row* areaDifficulty)
{
    // An empty reference, without searching the table.
    if (IsNpcUnavailable(npc)) return {};
    return Data::FirstTalkNotYetHad(talks, npc.Type().npcRow, player.CurrentFlags(), areaDifficulty);
}

}  // namespace Game
