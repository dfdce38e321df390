// What plays along with a client actor's animations: the item animation of the kind's
// slot, an effect attached to the shown object, and detached effect objects that the
// current action's end lets go and its cut-off removes.
#include "ClientObjectFixture.h"

#include "ItemVisualFixture.h"
#include "actions/Action.h"
#include "data/TableWriter.h"
#include "file/PackFile.h"
#include "objects/Actor.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/ClientActor.h"
#include "objects/Positioned.h"
#include "scripting/Render.h"

#include <functional>

using namespace TestSupport;

namespace {

// The kind number PlayAnimation takes for the Melee line of walker.act. The first test below uses
// 0 for Idle and 3 for Run in the same way.
constexpr uint32_t Melee = 1;

// A walker whose three animation lines each show a different companion: Idle an attached effect
// and a main-hand item animation, Melee a detached effect, Run an off-hand item animation. Tests
// drive it through PlayAnimation and then read the shown object's attachments, the actor's list of
// effect ids and the world's objects.
class ActorEffects : public ClientObjectFixture {
protected:
    ActorEffects()
    {
        // The actor's tables come from the sample pack.
        pack_ = File::PackFile::Open((BuildDir() / "Content.dskp").wstring(), false);
        // The process pack is handed over as a raw pointer, so pack_ has to stay alive for as long
        // as it is set; the destructor resets it before the member goes.
        File::SetProcessPack(pack_.get());
        // Detached effects are objects of the sample's effect type, found by name in the
        // default manager.
        effectType_ = Game::GetGameObjectType(L"Metadata/Effects/Effect", Resource::GetDefaultResourceManager(), reg_);
        // "burst" comes first and so is clip 0, the index the detached effect is later expected to
        // play; it runs once, while "glow" loops.
        fx_ = WriteAo("fx", L"version 1 2\r\n\"burst\" once 500 0\r\n\"glow\" loop 1000 0\r\n", L"");
        WriteAoc("fx", L"AnimatedRender { }");
        // Comma-separated names are picked by PlayAnimation's position argument: for Idle,
        // position 0 plays "Idle" (clip 0) and position 1 plays "drop" (clip 4). Run also plays
        // "drop", so clip 4 alone does not tell the two lines apart; the item animation and the
        // attachments do.
        Write(Narrow(Path("walker.act")),
              L"{ Idle = \"Idle,drop\" item_animation MainHand effect \"" + fx_ + L"\" \"glow,glow\" ;\r\n"
              L"  Melee = \"open\" effect_detached \"" + fx_ + L"\" \"burst\" ;\r\n"
              L"  Run = \"drop\" item_animation OffHand ; }\r\n"
              L"action_set character animated_object \"" + body_ + L"\"\r\n");
        walker_ = Type("walker", L"Pathfinding { } Stats { } Life { } Actor { actor = \"" + Path("walker.act") + L"\" }\r\n",
                       L"Render { }\r\n");
        Spawn();
    }
    // A new walker at (30, 40).
    void Spawn()
    {
        // Calling this again points all three members at the new walker. An earlier walker is not
        // removed here and stays in the world until something else clears it.
        object_ = &Make(walker_);
        actor_ = &Get<Game::ClientActor>(*object_, Game::ActorType::ComponentName);
        positioned_ = dynamic_cast<Game::Positioned*>(&object_->GetPositioned());
        positioned_->PlaceAt({30, 40}, Game::CentredDrawnPosition({30, 40}));
        // Its life is empty without stat tables that give it any.
        static_cast<Game::Actor*>(actor_)->OnRevive();
    }
    ~ActorEffects() override
    {
        // The objects go while the pack is still set, and pack_ itself is destroyed only after
        // this body has run. Another order would leave live objects, or the process pointer, with
        // a pack that is gone.
        world_.GetObjectManager().Clear();
        File::SetProcessPack(nullptr);
    }

    Game::AnimatedObject& Shown() const { return *Game::GetAnimatedComponent(*object_)->GetAnimatedObject(); }
    const Game::AttachedAnimatedObject& Attached() const
    {
        return Get<Game::AttachedAnimatedObject>(Shown(), Game::AttachedAnimatedObjectType::ComponentName);
    }
    Game::AnimationController& BodyController() const
    {
        return Get<Game::AnimationController>(Shown(), Game::AnimationControllerType::ComponentName);
    }
    // An action that stands where it is, as the actor's current one.
    struct Standing : Actions::Action {
        using Action::Action;
        // Never refuses, so a queued action of this type is not held back by conditions of its
        // own.
        bool CanStart() override { return true; }
    };
    // Makes a Standing action current within this one call. Tests need that before PlayAnimation,
    // because a detached effect is listed on the actor only while an action is under way.
    void StartAction()
    {
        // Without a start delay QueueAction starts the action at once; the assertion below relies
        // on that, since no update runs in between.
        actor_->SetStartDelay(0.0f);
        auto action = std::make_unique<Standing>(actor_, nullptr, uint16_t{1});
        // The target is the walker's own position and the action stands still, so the walker
        // remains at (30, 40), where the effect is later looked for.
        action->targetPoint = positioned_->Position();
        action->flags |= Actions::ActionFlag::StandStill;
        actor_->QueueAction(std::move(action));
        ASSERT_NE(actor_->CurrentAction(), nullptr);
    }
    // Counts from the world's side by trying client ids 1 to 63, so it also finds effects the
    // actor no longer lists or never listed. Objects with higher ids would be missed, which is
    // enough for the few a test makes.
    size_t EffectObjectCount() const
    {
        size_t count = 0;
        for (uint32_t id = 1; id < 64; ++id) {
            const Game::GameObject* found = world_.GetObjectManager().Find(Game::ClientObjectManager::ClientIdBit | id);
            if (found != nullptr && found->TypeHandle().Get() == effectType_.Get()) ++count;
        }
        return count;
    }

    std::unique_ptr<File::PackFile> pack_;
    Game::GameObjectTypeHandle effectType_;
    Game::GameObjectTypeHandle walker_;
    std::wstring fx_;
    Game::GameObject* object_ = nullptr;
    Game::ClientActor* actor_ = nullptr;
    Game::Positioned* positioned_ = nullptr;
};

// Equips a sword in slot 0 and then plays four animations in a row on the same walker, so each row
// of the table depends on the state the rows before it left behind.
TEST_F(ActorEffects, AnIdleAlreadyPlayingStartsNeitherItemAnimationNorEffect)
{
    TestObjects::RegisterItemVisualTables();
    WriteAo("sword", BodyMetadata, L"");
    WriteAoc("sword", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + Path("body.fmt") + L"\" }");
    // One identity row of 84 bytes: the reference at offset 12 points at no row and the string at
    // 24 names the sword's animated object.
    Data::TableWriter identities(84);
    const uint32_t r = identities.AddRow();
    identities.Ref(r, 12, Data::NoRowIndex);
    identities.String(r, 24, Path("sword.ao"));
    Resource::ResourceManager own;
    const auto table = Data::GetTableFromBytes<Data::ItemVisualIdentity_Row>(own, identities.Bytes());
    Game::VisibleEquipmentSlot slot;
    slot.slotIndex = 0;
    slot.present = true;
    slot.identity = Data::RowRef<Data::ItemVisualIdentity_Row>(table, &table->Rows()[0]);
    Game::GetRenderComponent(*object_)->Equip(slot);
    Game::AnimationController& sword = Get<Game::AnimationController>(
        *Game::SharedRefList::At(Game::GetRenderComponent(*object_)->Equipment(), 0),
        Game::AnimationControllerType::ComponentName);

    // The attachments add up over the steps: sword and first glow make 2, the idle that is already
    // playing adds nothing, the idle after something else adds a second glow for 3, and Run has no
    // effect line, so it stays 3.
    const struct {
        const char* step;
        uint32_t kind;
        uint32_t position;
        bool forgetBody;    // the body plays nothing before the call
        int32_t bodyClip;   // what the body plays after it
        int32_t swordClip;  // -1: the item animation did not start
        size_t attachments; // the sword, and each effect attached so far
    } steps[] = {
        {"idle starts", 0, 0, true, 0, 0, 2},
        {"idle again while idle plays", 0, 1, false, 0, -1, 2},
        {"idle after something else", 0, 1, true, 4, 0, 3},
        {"an off-hand item animation with the off hand empty", 3, 0, true, 4, -1, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        if (s.forgetBody) BodyController().ForgetCurrent();
        // The sword's clip is forgotten before every step, so a leftover index from the step
        // before cannot pass for a newly started item animation.
        sword.ForgetCurrent();
        actor_->PlayAnimation(s.kind, 1.0f, s.position);
        EXPECT_EQ(BodyController().CurrentIndex(), s.bodyClip);
        EXPECT_EQ(sword.CurrentIndex(), s.swordClip);
        EXPECT_EQ(Attached().Attachments().size(), s.attachments);
    }
    // Attached effects are never objects of their own.
    EXPECT_EQ(EffectObjectCount(), 0u);
}

TEST_F(ActorEffects, DetachedEffectsStandWhereTheActorStoodAndFaceItsWay)
{
    positioned_->SetRotation(7.0f);
    StartAction();
    actor_->PlayAnimation(Melee, 2.0f, 0);
    ASSERT_EQ(actor_->EffectObjects().size(), 1u);
    Game::GameObject* effect = world_.GetObjectManager().Find(actor_->EffectObjects()[0]);
    ASSERT_NE(effect, nullptr);
    const auto& placed = dynamic_cast<const Game::Positioned&>(effect->GetPositioned());
    EXPECT_EQ(placed.Position(), (Utility::Point{30, 40}));
    // The effect's rotation is brought back into one turn: 7.0 less a full circle is about 0.717.
    EXPECT_FLOAT_EQ(placed.Rotation(), 7.0f - 6.2831855f);
    const Game::AnimatedObject* shown = Game::GetAnimatedComponent(*effect)->GetAnimatedObject();
    ASSERT_NE(shown, nullptr);
    const auto& controller = Get<Game::AnimationController>(*shown, Game::AnimationControllerType::ComponentName);
    EXPECT_EQ(controller.CurrentIndex(), 0);
    // The speed given to PlayAnimation carries over to the effect's own animation.
    EXPECT_EQ(controller.State().speed, 2.0f);
    // Effects started with no action under way are never listed, so never removed.
    actor_->CompleteAction();
    ASSERT_EQ(actor_->CurrentAction(), nullptr);
    actor_->PlayAnimation(Melee, 1.0f, 0);
    EXPECT_TRUE(actor_->EffectObjects().empty());
    // Both are still in the world: the one the completed action let go and the one that was never
    // listed.
    EXPECT_EQ(EffectObjectCount(), 2u);
}

TEST_F(ActorEffects, ACutOffActionRemovesItsEffectsAndACompletedOneLetsThemPlay)
{
    const struct {
        const char* end;
        std::function<void(Game::Actor&)> run;
        bool effectStays;
    } cases[] = {
        {"interrupted", [](Game::Actor& a) { EXPECT_TRUE(a.Interrupt(0.5f, 4)); }, false},
        {"the actor died", [](Game::Actor& a) { a.OnDeath(); }, false},
        {"completed", [](Game::Actor& a) { a.CompleteAction(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        // Every case gets its own walker, since the one before may have died or been interrupted.
        Spawn();
        StartAction();
        actor_->PlayAnimation(Melee, 1.0f, 0);
        ASSERT_EQ(actor_->EffectObjects().size(), 1u);
        // The id is copied now because the list is empty once the action has ended, whichever way
        // it ended.
        const uint32_t id = actor_->EffectObjects()[0];
        c.run(*actor_);
        EXPECT_TRUE(actor_->EffectObjects().empty());
        EXPECT_EQ(world_.GetObjectManager().Find(id) != nullptr, c.effectStays);
    }
}

TEST_F(ActorEffects, AnEffectDestroyedElsewhereLeavesTheList)
{
    StartAction();
    actor_->PlayAnimation(Melee, 1.0f, 0);
    actor_->PlayAnimation(Melee, 1.0f, 0);
    ASSERT_EQ(actor_->EffectObjects().size(), 2u);
    const uint32_t first = actor_->EffectObjects()[0];
    const uint32_t second = actor_->EffectObjects()[1];
    // Removal reaches the actor's list at once; no update runs before the next check.
    world_.GetObjectManager().Find(first)->RequestRemoval();
    EXPECT_EQ(actor_->EffectObjects(), std::vector<uint32_t>{second});
    EXPECT_TRUE(actor_->Interrupt(0.5f, 4));
    EXPECT_TRUE(actor_->EffectObjects().empty());
    EXPECT_EQ(world_.GetObjectManager().Find(second), nullptr);
    EXPECT_EQ(EffectObjectCount(), 0u);
}

// Removing the actor is not a cut-off: the effect its running action listed stays in the world.
TEST_F(ActorEffects, AnActorGoingFirstLeavesItsEffectsPlaying)
{
    StartAction();
    actor_->PlayAnimation(Melee, 1.0f, 0);
    const uint32_t id = actor_->EffectObjects().at(0);
    // From here on object_, actor_ and positioned_ point at a walker that is gone, so the id had
    // to be read first and only the object manager is used below.
    object_->RequestRemoval();
    Game::GameObject* effect = world_.GetObjectManager().Find(id);
    ASSERT_NE(effect, nullptr);
    // Its destroyed event no longer reaches the actor that is gone.
    effect->RequestRemoval();
    EXPECT_EQ(world_.GetObjectManager().Find(id), nullptr);
}

}  // namespace
