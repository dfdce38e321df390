// The ProximityTrigger component.
#include "objects/components/ProximityTrigger.h"

#include "Resource/Exception.h"
#include "app/MathHelpers.h"
#include "app/Wrapping.h"
#include "data/QuestFlags.h"
#include "objects/Actor.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/NPC.h"
#include "objects/Player.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <stdexcept>

namespace Game {

// Watches a circle around an object and fires once a suitable actor or player is inside it. The
// type collects the settings, and each instance starts with its own copy of the condition and
// radius. Every tick searches the tile map around the object, filters candidates by distance and
// then by Suits, and stops at the first match. Listeners are told first, then the type's script
// runs with the triggering object. A radius of 0 switches the search off, which is also how a
// one-shot trigger retires.
std::unique_ptr<Component> ProximityTriggerType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<ProximityTrigger>(owner, *this);
}

bool ProximityTriggerType::SetBool(const std::string& key, bool value)
{
    if (key != "multi_trigger") return false;
    multiTrigger = value;
    return true;
}

bool ProximityTriggerType::SetInt(const std::string& key, int32_t value)
{
    if (key != "radius") return false;
    radius = value;
    return true;
}

bool ProximityTriggerType::SetString(const std::string& key, const std::wstring& value)
{
    // The three quest flag keys only choose a list here; the name lookup and its error are shared
    // below.
    std::vector<uint32_t>* flags = nullptr;
    if (key == "condition") {
        // Conditions add up: giving the key once with each value leaves 3, and either kind of
        // object can then fire the trigger.
        if (value == L"players")
            condition |= Players;
        else if (value == L"enemies")
            condition |= Enemies;
        else
            throw std::runtime_error("Invalid proximity trigger condition");
        return true;
    }
    if (key == "on_triggered") {
        ParseVorkScript(value, owner_, onTriggered);
        return true;
    }
    if (key == "required_quest_flag")
        flags = &requiredQuestFlags;
    else if (key == "alternate_quest_flag")
        flags = &alternateQuestFlags;
    else if (key == "disable_quest_flag")
        flags = &disableQuestFlags;
    else
        return false;
    const uint32_t flag = Data::QuestFlagIdFromName(value);
    if (flag == Data::NoQuestFlag) throw Resource::Exception() << L"Not a valid quest flag: " << value;
    flags->push_back(flag);
    return true;
}

namespace {

bool AllSet(const Player& player, const std::vector<uint32_t>& flags)
{
    // An empty list counts as all set, so a trigger without required flags accepts a player unless
    // a disable flag is set.
    return std::all_of(flags.begin(), flags.end(),
                       [&](uint32_t flag) { return player.HasQuestFlag(player.CurrentFlagSet(), flag); });
}

}  // namespace

bool ProximityTrigger::Suits(GameObject& self, GameObject& candidate) const
{
    // Enemies are actors whose team differs in the low seven bits: 0x81 and 0x01 count as the same
    // team. An NPC that can be talked to is passed over, and falls through to the player test if
    // that is enabled too.
    if ((condition & ProximityTriggerType::Enemies) != 0 &&
        FindComponentAs<Actor>(candidate, ActorType::ComponentName) != nullptr &&
        ((self.Team() ^ candidate.Team()) & 0x7f) != 0) {
        const auto* npc = FindComponentAs<NPC>(candidate, NpcComponentType::ComponentName);
        if (npc == nullptr || !npc->Talkable()) return true;
    }
    if ((condition & ProximityTriggerType::Players) != 0) {
        const auto* player = GetPlayerComponent(candidate);
        if (player == nullptr) return false;
        const ProximityTriggerType& type = *type_;
        // A single disable flag is enough to rule the player out, whatever the other two lists
        // say.
        if (std::any_of(type.disableQuestFlags.begin(), type.disableQuestFlags.end(),
                        [&](uint32_t flag) { return player->HasQuestFlag(player->CurrentFlagSet(), flag); }))
            return false;
        if (AllSet(*player, type.requiredQuestFlags)) return true;
        // The emptiness test matters because AllSet accepts an empty list; without it, missing
        // alternate flags would override unmet required ones.
        return !type.alternateQuestFlags.empty() && AllSet(*player, type.alternateQuestFlags);
    }
    return false;
}

void ProximityTrigger::Tick(float)
{
    const int32_t r = currentRadius;
    if (r == 0) return;
    auto& self = static_cast<GameObject&>(Owner());
    const Terrain::TileMap* map = self.GetWorld().GetTileMap();
    auto* own = dynamic_cast<Positioned*>(&self.GetPositioned());
    if (map == nullptr || own == nullptr) return;
    const Utility::Point at = own->Position();
    // Distances wrap as 32-bit integers would; the comparison is made in floats.
    using Utility::WrappingAdd, Utility::WrappingMul, Utility::WrappingSub;
    const float r2 = static_cast<float>(WrappingMul(r, r));
    GameObject* triggerer = nullptr;
    const int32_t units = Terrain::TileUnits;
    // The rectangle covers the tiles under the circle's bounding square, so objects in its corners
    // still need the distance test.
    map->ForEachTileInRect(WrappingSub(at.x, r) / units, WrappingSub(at.y, r) / units, WrappingAdd(at.x, r) / units,
                           WrappingAdd(at.y, r) / units,
                           {Terrain::BucketKind::Blocking, Terrain::BucketKind::NotBlocking, Terrain::BucketKind::Static},
                           [&](Terrain::TileObject& tileObject) {
                               auto* candidate = dynamic_cast<Positioned*>(&tileObject);
                               if (candidate == nullptr || candidate == own) return false;
                               const Utility::Point p = candidate->Position();
                               const int32_t dx = WrappingSub(p.x, at.x);
                               const int32_t dy = WrappingSub(p.y, at.y);
                               const int32_t d2 = WrappingAdd(WrappingMul(dx, dx), WrappingMul(dy, dy));
                               // The edge belongs to the circle: with radius 100, an offset of
                               // (60, 80) gives 3600 + 6400 = 10000, which is not greater than r2.
                               if (static_cast<float>(d2) > r2) return false;
                               if (!Suits(self, candidate->Object())) return false;
                               triggerer = &candidate->Object();
                               return true;
                           });
    if (triggerer == nullptr) return;
    // Clearing the radius before anything is told means that a listener or script that sets it
    // again re-arms the trigger. With multiTrigger the radius stays, so it fires on each tick in
    // which a suitable object is inside, not just on entry.
    if (!type_->multiTrigger) currentRadius = 0;
    // A listener may remove itself while being told.
    const std::vector<ProximityTriggerListener*> listeners = triggerListeners;
    for (ProximityTriggerListener* listener : listeners) listener->OnTriggered(*triggerer);
    RunVorkScriptWithTriggerer(type_->onTriggered, self, *triggerer);
}

}  // namespace Game
