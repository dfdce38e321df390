// The sample actors of the content pack as the game loads them, through the game object
// register: each class's character and the sample monster at a level take their model
// and actor file from their table rows, every clip their actor file plays is one their
// model has, and their innate actions are ones the game can make (a character without
// them walks nowhere and picks nothing up).
#include "actions/ActionFactoryRegistry.h"
#include "actions/ActionRegistration.h"
#include "actions/NameIds.h"
#include "actions/Skill.h"
#include "data/ItemComponentTables.h"
#include "data/SkillTables.h"
#include "animation/AnimatedRegistration.h"
#include "data/MonsterVarieties.h"
#include "file/PackFile.h"
#include "objects/Actor.h"
#include "objects/ActorAnimationFile.h"
#include "objects/ActorStances.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AnimationController.h"
#include "objects/GameObject.h"
#include "objects/GameObjectRegister.h"
#include "objects/Monster.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Player.h"
#include "objects/Positioned.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Text.h"
#include "scripting/ClientObjectTypes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {

// The registries start-up fills, over the sample pack.
class SampleActors : public ::testing::Test {
protected:
    SampleActors()
        : pack_(File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false)),
          scope_(pack_.get()), aoc_(Animation::RegisterClientAnimatedObjectTypes()),
          client_(ot_.Registry()), reg_(Game::GetGameObjectRegister())
    {
    }
    ~SampleActors() override { reg_ = {}; }

    struct PackScope {
        explicit PackScope(File::PackFile* pack) { File::SetProcessPack(pack); }
        ~PackScope() { File::SetProcessPack(nullptr); }
    };

    // The type's model is `model` and its actor plays its clips for the kinds Idle, Run,
    // Melee, TakeHit and Death, and `spells` for theirs, from `actorFile`.
    struct SpellClip {
        const wchar_t* kind;
        const char* clip;
    };
    static void ExpectActor(const Game::ObjectType& type, const std::wstring& model, const std::wstring& actorFile,
                            const std::vector<SpellClip>& spells)
    {
        const auto* animated = Game::FindComponentTypeAs<Game::AnimatedType>(type, Game::AnimatedType::ComponentName);
        ASSERT_NE(animated, nullptr);
        const Game::AnimatedObjectTypeHandle shown = animated->GetAnimatedObjectType();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->Name(), model);
        const Game::AnimationControllerType* controller = Game::GetAnimationControllerType(shown->Type());
        ASSERT_NE(controller, nullptr);
        const auto* actor = Game::FindComponentTypeAs<Game::ActorType>(type, Game::ActorType::ComponentName);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->actorFile, actorFile);
        ASSERT_TRUE(actor->stances);
        std::vector<SpellClip> kinds = {
            {L"Idle", "idle"}, {L"Run", "run"}, {L"Melee", "attack"}, {L"TakeHit", "hit"}, {L"Death", "death"}};
        kinds.insert(kinds.end(), spells.begin(), spells.end());
        for (const auto& k : kinds) {
            const int32_t clip = controller->FindAnimation(k.clip);
            EXPECT_GE(clip, 0) << k.clip;
            const Game::StanceAnimation* record =
                Game::StanceKindRecord(actor->stances.get(), 0, *Game::FindAnimationKind(k.kind));
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(record->animationIndices.size(), 1u);
            EXPECT_EQ(record->animationIndices[0], clip);
        }
    }

    // The type's innate actions are exactly `names`, in order, and each is an action the
    // registry makes.
    static void ExpectInnateActions(const Game::ObjectType& type, const std::vector<const char*>& names)
    {
        const auto* actor = Game::FindComponentTypeAs<Game::ActorType>(type, Game::ActorType::ComponentName);
        ASSERT_NE(actor, nullptr);
        std::vector<uint16_t> expected;
        for (const char* name : names) {
            expected.push_back(Actions::NameId16(name));
            EXPECT_NE(Actions::ActionFactoryRegistry::Instance().Find(expected.back(), 0), nullptr) << name;
        }
        EXPECT_EQ(actor->basicActions, expected);
    }

    std::unique_ptr<File::PackFile> pack_;
    PackScope scope_;
    Game::ObjectTypeRegistration ot_;
    Game::AnimatedObjectTypeRegistration ao_;
    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> aoc_;
    Game::ClientComponentFactories client_;
    Game::ClientObjectTypeRegistration otc_;
    Game::GameObjectRegisterHandle reg_;
    std::unique_ptr<Utility::Registration> actions_ = Actions::RegisterActionTypes();
};

TEST_F(SampleActors, EachClassWalksInItsHoldModelPlayedByItsActorFile)
{
    const struct {
        const wchar_t* word;
        const wchar_t* name;
    } classes[] = {{L"Str", L"Seer"},       {L"Dex", L"Wayfarer"},     {L"Int", L"Oracle"},
                   {L"StrDex", L"Skirmisher"}, {L"StrInt", L"Vowkeeper"}, {L"DexInt", L"Whisperer"}};
    for (const auto& c : classes) {
        SCOPED_TRACE(Platform::Utf8FromWide(c.word));
        const std::wstring word = c.word;
        std::wstring file = word;
        for (wchar_t& ch : file) ch = static_cast<wchar_t>(std::towlower(ch));
        const Game::GameObjectType type(L"Metadata/Characters/" + word + L"/" + word, *reg_);
        // Fire spells leave the hands at the "contact" of the cast clip.
        ExpectActor(type, L"Art/Models/Sample/Hold/" + file + L".ao",
                    L"Metadata/Characters/" + word + L"/" + word + L".act",
                    {{L"SpellProjectile", "attack"}, {L"SpellProjectileFire", "cast"}});
        const auto* player = Game::FindComponentTypeAs<Game::PlayerComponentType>(type, "Player");
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->className, c.name);
        // It walks, strikes and picks up before the server hands it a skill.
        ExpectInnateActions(type, {"Move", "Melee", "Interaction"});
        // Drawn and targetable.
        EXPECT_GE(type.FindComponentByText("Render"), 0);
        EXPECT_GE(type.FindComponentByText("Targetable"), 0);
    }
}

TEST_F(SampleActors, TheCaveBeetleIsTheCrittersModelThreeTimesAsLargeAtEveryLevel)
{
    const auto varieties = Data::GetMonsterVarietiesTable(Resource::GetDefaultResourceManager());
    const auto row = varieties->FindById(L"Metadata/Monsters/Sample/Beetle");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Name, L"Cave Beetle");
    for (const uint32_t level : {1u, 10u}) {
        reg_->AddDerivedType(Game::DerivedTypeBaseOf(row), level);
        const Game::GameObjectType type(L"Metadata/Monsters/Sample/Beetle@" + std::to_wstring(level), *reg_);
        // Its spit leaves the mouth at the "contact" of the spit clip.
        ExpectActor(type, L"Art/Models/Sample/Critters/beetle.ao", L"Metadata/Monsters/Sample/Beetle.act",
                    {{L"SpellProjectile", "spit"}});
        EXPECT_FLOAT_EQ(type.Positioned().Scale(), 3.0f);
        const auto* monster = Game::FindComponentTypeAs<Game::MonsterComponentType>(type, "Monster");
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(monster->level, level);
        ExpectInnateActions(type, {"Move", "Melee", "RootSpiderSpit"});
        EXPECT_GE(type.FindComponentByText("Targetable"), 0);
    }
    // The critter of the dungeon's floors is the same model, at its own size.
    const Game::GameObjectType critter(L"Metadata/Critters/Sample/Beetle", *reg_);
    const auto* animated = Game::FindComponentTypeAs<Game::AnimatedType>(critter, Game::AnimatedType::ComponentName);
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(animated->GetAnimatedObjectType()->Name(), L"Art/Models/Sample/Critters/beetle.ao");
}

// The skill rows of the sample content: the first level row (the skill the loopback world
// gives every class, on the first key) is Double Strike at level 1, an attack on an enemy
// the registry can make, with its icon in the pack; every level row's skill is one the
// registry makes; the Spark and Double Strike gems name their skills.
TEST_F(SampleActors, TheStartingSkillIsAnAttackOnAnEnemyWithItsIconAndTheGemNamesItsSkill)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    const auto levels = Data::GetGrantedEffectsPerLevelTable(manager);
    ASSERT_GT(levels->Rows().size(), 0u);
    // Held as the world's character holds it: a one-handed sword (item class 10) and
    // nothing in the off hand.
    constexpr uint32_t kOneHandSword = 10;
    const Actions::Skill skill(1, levels->RowAt(0), {}, nullptr, kOneHandSword, Actions::WeaponKind::Nothing, 0, 0);
    ASSERT_TRUE(skill.levelRow);
    const auto& active = skill.levelRow->ActiveSkill;
    ASSERT_TRUE(active);
    EXPECT_EQ(active->DisplayedName, L"Double Strike");
    EXPECT_EQ(skill.levelRow->Level, 1u);
    EXPECT_EQ(skill.actionType, Actions::NameId16("DoubleStrike"));
    EXPECT_TRUE(skill.HasActiveSkillType(1));
    EXPECT_TRUE(skill.HasActiveSkillType(2));
    EXPECT_TRUE(skill.enabled);
    EXPECT_GT(skill.manaCost, 0);
    EXPECT_TRUE(pack_->IsFile(active->Text16)) << Platform::Utf8FromWide(std::wstring(active->Text16));
    for (const auto& row : levels->Rows()) {
        ASSERT_TRUE(row.ActiveSkill);
        const std::string action = Platform::Utf8FromWide(std::wstring(row.ActiveSkill->ActionName));
        EXPECT_NE(Actions::ActionFactoryRegistry::Instance().Find(Actions::NameId16(action), 0), nullptr) << action;
    }
    // Each sample skill has its gem.
    const auto gems = Data::GetSkillGemsTable(manager);
    for (const auto& pair : {std::pair{L"Metadata/Items/Gems/SkillGemSpark", L"Spark"},
                             std::pair{L"Metadata/Items/Gems/SkillGemDoubleStrike", L"DoubleStrike"}}) {
        const std::wstring item = pair.first;
        const auto gem = std::find_if(gems->Rows().begin(), gems->Rows().end(), [&](const Data::SkillGems_Row& row) {
            return row.BaseItemType && row.BaseItemType->Id == item;
        });
        ASSERT_NE(gem, gems->Rows().end()) << Platform::Utf8FromWide(item);
        ASSERT_TRUE(gem->GrantedEffect);
        EXPECT_EQ(gem->GrantedEffect->Id, pair.second);
    }
}

}  // namespace
