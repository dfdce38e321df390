// The ClientNPC component.
#include "scripting/ClientNPC.h"

#include "Resource/ResourceManager.h"
#include "app/Strings.h"
#include "data/NpcTables.h"
#include "objects/Animated.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/GameObject.h"
#include "objects/NPC.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"
#include "scripting/Render.h"

namespace Game {

namespace {

// A talk with this flag number never raises the marker.
constexpr uint32_t SilentTalkFlag = 72;
// The marker's look: this row of Data/MiscAnimated.dat.
constexpr uint32_t MarkerRow = 1;

}  // namespace

// The type looks up its component indexes once, and each instance then works by events. OnCreated
// subscribes to the local player, the NPC's life and its marker switch; quest flag changes, deaths
// and switch changes all lead to UpdateMarker, which works out the answer afresh from the current
// state. The instance holds plain pointers to what it listens to, so each must be unsubscribed or
// forgotten before it dangles.
ClientNpcType::ClientNpcType(ObjectType& owner) : owner_(&owner)
{
    npcIndex = owner.FindComponentByText(NpcComponentType::ComponentName);
    animatedIndex = owner.FindComponentByText(AnimatedType::ComponentName);
}

std::unique_ptr<Component> ClientNpcType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<ClientNPC>(owner, *this);
}

void ClientNpcType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back("NPC");
    names.emplace_back("Animated");
}

ClientNPC::ClientNPC(ObjectInstance& owner, ClientNpcType& type) : WorldComponent(owner), type_(&type) {}

ClientNPC::~ClientNPC()
{
    // Each pointer is set only when its subscription was made, so these tests undo just what
    // OnCreated did.
    if (player_ != nullptr) player_->RemoveListener(this);
    if (playerObject_ != nullptr) playerObject_->destroyedEvent.Remove(this, &ClientNPC::OnPlayerDestroyed);
    if (life_ != nullptr) life_->RemoveListener(this);
    if (npcListened_ != nullptr) npcListened_->markerChanged.Remove(this, &ClientNPC::OnMarkerChanged);
}

NPC* ClientNPC::GetNpc() const
{
    // A negative index means the owner's type has no NPC component; callers must expect null.
    if (type_->npcIndex < 0) return nullptr;
    return dynamic_cast<NPC*>(&Owner().GetComponent(static_cast<uint32_t>(type_->npcIndex)));
}

void ClientNPC::OnCreated()
{
    auto& object = static_cast<GameObject&>(Owner());
    // A world without a bound local player (or one without a Player component) shows
    // no marker until the NPC's own events ask again.
    if (GameObject* player = object.GetWorld().LocalPlayer()) {
        player_ = GetPlayerComponent(*player);
        if (player_ != nullptr) {
            player_->AddListener(this);
            playerObject_ = player;
            player->destroyedEvent.Add(this, &ClientNPC::OnPlayerDestroyed);
        }
    }
    life_ = GetLifeComponent(object);
    if (life_ != nullptr) life_->AddListener(this);
    NPC* npc = GetNpc();
    if (npc != nullptr) {
        npc->markerChanged.Add(this, &ClientNPC::OnMarkerChanged);
        npcListened_ = npc;
    }
    // Without an NPC component the row is empty, and both the default animation and the label are
    // skipped. The reference keeps the temporary RowRef alive to the end of the method.
    const auto& row = npc != nullptr ? npc->Type().npcRow : Data::RowRef<Data::NPCs_Row>();
    if (row && !row->Text12.empty())
        if (AnimationController* controller = GetShownAnimationController(object))
            controller->PlayByName(Utility::NarrowString(std::wstring(row->Text12)), 1.0f);
    // The events report only later changes, so the first state has to be asked for here.
    UpdateMarker();
    if (row)
        if (Render* render = GetRenderComponent(object)) render->SetDisplayText(std::wstring(row->Name));
}

void ClientNPC::OnPlayerDestroyed(GameObject*)
{
    // Clearing both pointers keeps the destructor away from a player that is gone. A marker
    // already shown stays until the next UpdateMarker, which finds no player and takes it off.
    if (player_ != nullptr) player_->RemoveListener(this);
    player_ = nullptr;
    playerObject_ = nullptr;
}

void ClientNPC::OnMarkerChanged(NPC*)
{
    UpdateMarker();
}

void ClientNPC::OnDeath(Life&, uint32_t)
{
    // UpdateMarker does not test for death itself; the outcome rests on the NPC's switch and the
    // talk found.
    UpdateMarker();
}

void ClientNPC::UpdateMarker()
{
    const NPC* npc = GetNpc();
    bool wanted = false;
    if (npc != nullptr && npc->MarkerEnabled() && player_ != nullptr) {
        const auto& object = static_cast<const GameObject&>(Owner());
        const auto area = object.GetWorld().AreaRow();
        const auto talks = Data::GetNPCTalkTable(Resource::GetDefaultResourceManager());
        // An area without a row passes a null difficulty to the search.
        const auto talk = FindUnheardTalk(*npc, *player_, *talks, area ? area->Difficulty.Get() : nullptr);
        // Only the one talk returned is judged: if it carries the silent flag, no marker is wanted
        // and no further talk is looked for.
        wanted = talk && talk->QuestFlag != SilentTalkFlag;
    }
    AnimatedObject* shown = GetAnimatedComponent(Owner()) != nullptr ? GetAnimatedComponent(Owner())->GetAnimatedObject()
                                                                     : nullptr;
    auto* attached = shown != nullptr ? FindComponentAs<AttachedAnimatedObject>(
                                            *shown, AttachedAnimatedObjectType::ComponentName)
                                      : nullptr;
    if (wanted) {
        // Without an attachment component marker_ stays empty, so a later call tries again. An
        // existing marker is left alone, which makes repeated calls harmless.
        if (marker_ || attached == nullptr) return;
        marker_ = std::make_shared<AnimatedObject>(AsObjectType(GetMiscAnimatedObjectType(MarkerRow)));
        attached->Attach(marker_, -1, nullptr, true, 1);
        return;
    }
    if (!marker_) return;
    // The object shown now may not be the one that took the marker, so it is asked first. The
    // marker is forgotten even when there is nothing to detach it from.
    if (attached != nullptr && attached->IsAttached(marker_)) attached->Detach(marker_);
    marker_.reset();
}

}  // namespace Game
