// The skill visual fixture with art of its own for every MiscAnimated row, so that the
// row an effect object shows can be told from its art: each row's animated object plays
// every animation the spell, curse and attack presentations ask for, and "release" has a
// "contact" event.
#pragma once

#include "SkillVisualFixture.h"
#include "actions/ActionTestTables.h"
#include "actions/Action.h"
#include "animation/AnimatedRender.h"
#include "animation/ClientAnimationController.h"
#include "animation/ParticleEffects.h"
#include "animation/SkeletonWriter.h"
#include "objects/AnimationController.h"
#include "objects/Buff.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "scripting/Render.h"
#include "skillvisuals/EffectSteps.h"
#include "stats/SortedStatList.h"

#include <algorithm>
#include <string>
#include <vector>

namespace SkillVisualTests {

// What a test reads of one effect object.
struct ShownEffect {
    uint32_t row = 0;
    Utility::Point at;
    Utility::PointF drawn;
    float scale = 0;
    float factorX = 0, factorY = 0;
    float facing = 0;
    std::string animation;
};

class SpellVisualFixture : public SkillVisualFixture {
protected:
    static constexpr const char* Animations[] = {
        "curse",        "waternova",   "frostnova",         "lightning_nove",  "warcry",
        "immortalcall", "icetrap",     "raise",             "animate",         "lighting_warprune",
        "explodeup",    "explodedown", "spinsheild",        "spinner_spinsheildexplode",
        "frozen_barrier", "frozen_barrierend", "bloodfrenzy_exit", "bloodfrenzy_cast", "start",
        "end",          "convhit",     "icehammer_explode", "blinkstrike_out", "blinkstrike_in",
        "leapslamnova", "hitstart",    "hit",               "hitend",          "rainofarrows",
        "spellcast_chain_out", "spellcast_chain_in", "playerpull_end"};

    static constexpr const wchar_t* BuffIds[] = {
        L"fire_shield",       L"ice_shield",     L"righteous_fire", L"demon_righteous_fire", L"phase_run",
        L"blood_rage",        L"beartrap_debuff", L"endurance_counter", L"frenzy_counter",   L"charge_counter"};

    explicit SpellVisualFixture(uint32_t rows = 140) : SkillVisualFixture(0)
    {
        // The base's empty table goes, and a table of this fixture's rows replaces it.
        held_ = {};
        Resource::CollectGarbage(0);
        std::wstring metadata = L"version 1 " + std::to_wstring(std::size(Animations) + 1) + L"\r\n";
        for (const char* name : Animations) metadata += L"\"" + Wide(name) + L"\" once 1000 0\r\n";
        metadata += L"\"release\" once 1000 1 \"contact\" 300 0 0 0\r\n";
        Write(Narrow(Path("spells.amd")), metadata);
        Data::TableWriter misc(8);
        for (uint32_t i = 1; i <= rows; ++i) {
            const std::string name = "row" + std::to_string(i);
            Write(Narrow(Path(name + ".ao")), L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"" +
                                                  Path("spells.amd") + L"\" }\r\nAttachedAnimatedObject { }\r\n");
            WriteAoc(name, L"AnimatedRender { }");
            const uint32_t row = misc.AddRow();
            misc.String(row, 0, L"Misc" + std::to_wstring(i));
            misc.String(row, 4, Path(name + ".ao"));
        }
        held_ = Data::GetTableFromBytes<Data::MiscAnimated_Row>(Resource::GetDefaultResourceManager(), misc.Bytes());
        buffs_ = ActionTests::HoldBuffTable(BuffIds);
    }

    // A buff of the definition with that Id on the object's Life, applied by the action of
    // that sequence id.
    void AddBuff(Game::GameObject& object, uint32_t key, const wchar_t* id, uint16_t sequence = 0)
    {
        const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
        auto buff = std::make_unique<Game::Buff>();
        buff->definition = table->FindById(id);
        buff->value3 = sequence;
        Game::GetLifeComponent(object)->AddBuff(key, std::move(buff));
    }

    // A type whose body has two bones 100 units apart along its x axis ("root" and
    // "R_Weapon", no animation moving them), with the body's client components `aoc`.
    Game::GameObjectTypeHandle TwoBoneType(const std::string& name, const std::wstring& ot, const std::wstring& aoc)
    {
        TestSupport::SkeletonFile rig = TestSupport::Rig();
        rig.bones[1].x = 100.0f;
        rig.animations.clear();
        WriteSkeleton(Narrow(Path("twobones.ast")), rig);
        const std::wstring plain = body_;
        body_ = WriteAo("twobones", BodyMetadata, L"", L"AttachedAnimatedObject { }\r\n");
        WriteAoc("twobones", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("twobones.ast") +
                                 L"\" } " + aoc);
        Game::GameObjectTypeHandle type = Type(name, ot, L"Render { }\r\n");
        body_ = plain;
        return type;
    }
    // Places the object and draws its body there at once.
    static void PlaceShown(Game::GameObject& object, Utility::Point at)
    {
        Game::PlaceOf(object).PlaceAt(at, Game::CentredDrawnPosition(at));
        Game::GetRenderComponent(object)->Update(0.0f);
    }
    // The bone of the object's shown skeleton whose place in the world lies nearest to
    // the point: each bone's model-space origin through the object's world transform.
    static int32_t NearestBoneInWorld(const Game::GameObject& object, const Platform::D3DXVECTOR3& point)
    {
        const Game::AnimatedObject* shown = Game::GetAnimatedComponent(object)->GetAnimatedObject();
        const auto* skeleton = Animation::GetClientAnimationControllerComponent(shown);
        const auto& world =
            Get<Animation::AnimatedRender>(*shown, Animation::ComponentNames::AnimatedRender).GetWorldTransform();
        int32_t nearest = -1;
        float best = 0.0f;
        for (uint32_t b = 0; b < skeleton->Skeleton().Bones().size(); ++b) {
            const Platform::D3DXMATRIX bone = skeleton->GetBoneTransform(b);
            const Platform::D3DXVECTOR3 origin{bone.m[3][0], bone.m[3][1], bone.m[3][2]};
            Platform::D3DXVECTOR3 placed;
            Platform::D3DXVec3TransformCoord(&placed, &origin, &world);
            const float dx = placed.x - point.x, dy = placed.y - point.y, dz = placed.z - point.z;
            const float distance = dx * dx + dy * dy + dz * dz;
            if (nearest == -1 || distance < best) nearest = static_cast<int32_t>(b), best = distance;
        }
        return nearest;
    }
    // The bones of the particle bursts running on the object's shown body, oldest first.
    static std::vector<int32_t> BurstBones(const Game::GameObject& object)
    {
        std::vector<int32_t> bones;
        for (const auto& burst : Get<Animation::ParticleEffectsComponent>(*Game::GetAnimatedComponent(object)->GetAnimatedObject(),
                                                                         Animation::ComponentNames::ParticleEffects)
                                     .Effects()
                                     .BoneEffects())
            bones.push_back(burst.bone);
        return bones;
    }

    // The metadata lists the animations in the order above, then "release".
    static std::string AnimationName(int32_t index)
    {
        if (index < 0) return {};
        if (static_cast<size_t>(index) < std::size(Animations)) return Animations[index];
        return index == static_cast<int32_t>(std::size(Animations)) ? "release" : "?";
    }
    static ShownEffect Read(Game::GameObject& effect)
    {
        ShownEffect shown;
        shown.row = Skills::ShownMiscAnimatedRow(effect);
        const Game::Positioned& place = Game::PlaceOf(effect);
        shown.at = place.Position();
        shown.drawn = place.Drawn();
        shown.scale = place.Scale();
        shown.facing = place.Rotation();
        if (const Game::Render* render = Game::GetRenderComponent(effect)) {
            shown.factorX = render->scaleX;
            shown.factorY = render->scaleY;
        }
        if (Game::AnimationController* controller = Game::GetShownAnimationController(effect))
            shown.animation = AnimationName(controller->CurrentIndex());
        return shown;
    }
    // The effect objects made since `before`, in the order the world lists them.
    std::vector<ShownEffect> NewEffects(const std::vector<Game::GameObject*>& before)
    {
        std::vector<ShownEffect> made;
        for (Game::GameObject* effect : Effects())
            if (std::find(before.begin(), before.end(), effect) == before.end()) made.push_back(Read(*effect));
        return made;
    }

    Resource::ResourceHandle buffs_;
    Stats::SortedStatList stats_;
};

}  // namespace SkillVisualTests
