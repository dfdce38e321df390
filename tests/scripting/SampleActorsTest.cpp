// The sample actors of the content pack as the game loads them, through the game object
// register: each class's character and the sample monster at a level take their model
// and actor file from their table rows, every clip their actor file plays is one their
// model has, and their innate actions are ones the game can make (a character without
// them walks nowhere and picks nothing up).
#include "actions/ActionFactoryRegistry.h"
#include "actions/ActionRegistration.h"
#include "actions/NameIds.h"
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

    // The type's model is `model` and its actor plays `clips` for the kinds Idle, Run,
    // Melee, TakeHit and Death from `actorFile`.
    static void ExpectActor(const Game::ObjectType& type, const std::wstring& model, const std::wstring& actorFile)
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
        const struct {
            const wchar_t* kind;
            const char* clip;
        } kinds[] = {{L"Idle", "idle"}, {L"Run", "run"}, {L"Melee", "attack"}, {L"TakeHit", "hit"},
                     {L"Death", "death"}, {L"SpellProjectile", "attack"}};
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
        ExpectActor(type, L"Art/Models/Sample/Hold/" + file + L".ao",
                    L"Metadata/Characters/" + word + L"/" + word + L".act");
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
        ExpectActor(type, L"Art/Models/Sample/Critters/beetle.ao", L"Metadata/Monsters/Sample/Beetle.act");
        EXPECT_FLOAT_EQ(type.Positioned().Scale(), 3.0f);
        const auto* monster = Game::FindComponentTypeAs<Game::MonsterComponentType>(type, "Monster");
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(monster->level, level);
        ExpectInnateActions(type, {"Move", "Melee"});
        EXPECT_GE(type.FindComponentByText("Targetable"), 0);
    }
    // The critter of the dungeon's floors is the same model, at its own size.
    const Game::GameObjectType critter(L"Metadata/Critters/Sample/Beetle", *reg_);
    const auto* animated = Game::FindComponentTypeAs<Game::AnimatedType>(critter, Game::AnimatedType::ComponentName);
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(animated->GetAnimatedObjectType()->Name(), L"Art/Models/Sample/Critters/beetle.ao");
}

}  // namespace
