/*
 * Checks how the object manager files objects as asleep or awake, when it deletes them, which ids
 * it gives out and in what order it tells everyone concerned. Recording components, a listener and
 * each object's asleepEvent all write into one shared journal. A test empties it with TakeJournal,
 * acts, and compares the lines, so their order is the thing tested. Outside a walk a change
 * happens at once. During a tick, sleeping and deleting wait until the walk is over.
 */
#include "app/Random.h"
#include "objects/BaseEvents.h"
#include "objects/World.h"
#include "objects/WorldObjectManager.h"
#include "TestComponents.h"

#include <gtest/gtest.h>

using namespace TestObjects;

namespace {

// Records what the manager tells its listeners, into the shared journal.
class JournalListener : public Game::WorldObjectListener {
public:
    // Objects are named 1, 2, ... from this id on.
    uint32_t first = 0x80000001u;

    void OnObjectAdded(Game::GameObject& o) override { Note("Added", o); }
    void OnObjectRemoved(Game::GameObject& o) override { Note("Removed", o); }
    void OnObjectWake(Game::GameObject& o) override { Note("Wake", o); }
    void OnObjectSleep(Game::GameObject& o) override { Note("Sleep", o); }

private:
    // Turns an id into a small number counted from first: with first at 0x80000003, id 0x80000004
    // is noted as 2. Expected lines can then stay the same however many objects were made before.
    void Note(const char* what, Game::GameObject& o) const
    {
        Journal().push_back(std::string("Listener:") + what + ":" + std::to_string(o.Id() - first + 1));
    }
};

// A world with objects of one type: Positioned, Alpha (both networked) and Client.
class Manager : public ::testing::Test, public ObjectFilesFixture {
protected:
    Manager()
    {
        // The factories must be registered before the type is loaded at the end of this
        // constructor, because the blocks in the two files are resolved through these registries.
        ot_.Emplace<RecordingFactory>(Alpha);
        ot_.Emplace<Game::SimpleComponentFactory<Game::BaseEventsType>>();
        otc_.Emplace<RecordingFactory>(Client);
        reg_.SetPrimary(L"ot", &ot_);
        reg_.SetSecondary(L"otc", &otc_);
        Write("Metadata/Thing.ot", L"version 2 extends \"nothing\" Alpha { } BaseEvents { no_serialise = false }");
        Write("Metadata/Thing.otc", L"version 2 extends \"nothing\" Client { }");
        type_ = Game::GetGameObjectType(L"Metadata/Thing", resources_, reg_);
        manager().AddListener(&listener_);
    }
    ~Manager() override
    {
        // Clearing still reports sleeps and removals, so the listener is taken off only
        // afterwards.
        manager().Clear();
        manager().RemoveListener(&listener_);
    }

    Game::WorldObjectManager& manager() { return world_.GetObjectManager(); }

    // Every object also notes its own falling asleep. The mask drops bit 31, so 0x80000001 is
    // written as 1. Unlike the listener's numbers, this one is not counted from first.
    Game::GameObject& Make()
    {
        Game::GameObject& object = Game::GameObject::CreateLocal(world_, type_);
        object.asleepEvent.AddFixed([](Game::GameObject* o) {
            Journal().push_back("AsleepEvent:" + std::to_string(o->Id() & 0xFFFF));
        });
        return object;
    }
    // The cast is unchecked and relies on Alpha being registered with RecordingFactory.
    RecordingComponent& AlphaOf(Game::GameObject& object)
    {
        return static_cast<RecordingComponent&>(*object.GetComponent(Alpha));
    }
    // Returns the lines and leaves the journal empty, so a call whose result is ignored discards
    // what the setup wrote.
    std::vector<std::string> TakeJournal() { return std::exchange(Journal(), {}); }

    Resource::ResourceManager resources_;
    Game::ComponentRegistry ot_;
    Game::ComponentRegistry otc_;
    Game::TypeRegister reg_;
    Game::GameObjectTypeHandle type_;
    JournalListener listener_;
    // Declared last and so destroyed first, while the listener, the type and the registries it
    // refers to still exist.
    Game::World world_;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(Manager, CreationFilesAsleepThenTellsComponents)
{
    Game::GameObject& object = Make();
    EXPECT_TRUE(manager().IsAsleep(object.Id()));
    // The object is filed and announced between the two component steps: all components exist
    // before Added, and OnCreated comes when the manager can already find the object.
    EXPECT_EQ(TakeJournal(), (Lines{"Alpha:Create", "Client:Create", "Listener:Added:1", "Alpha:OnCreated",
                                    "Client:OnCreated"}));
    EXPECT_EQ(manager().Find(object.Id()), &object);
    EXPECT_EQ(manager().Find(12345), nullptr);
}

TEST_F(Manager, WakeAndSleepOutsideAWalk)
{
    Game::GameObject& object = Make();
    TakeJournal();
    manager().Wake(object.Id());
    EXPECT_TRUE(manager().IsAwake(object.Id()));
    // On waking the components hear first and the listener last. On sleeping it is the other way
    // round, so the listener is told while the components are awake both times.
    EXPECT_EQ(TakeJournal(), (Lines{"Alpha:OnWake", "Client:OnWake", "Listener:Wake:1"}));
    // Set so that the sleep has a change to forget. Without it the check on Changed() below would
    // prove nothing.
    AlphaOf(object).SetChanged(true);
    manager().Sleep(object.Id());
    EXPECT_TRUE(manager().IsAsleep(object.Id()));
    EXPECT_FALSE(AlphaOf(object).Changed());
    // Only the networked components (Positioned and Alpha) forget their changes.
    EXPECT_EQ(TakeJournal(), (Lines{"Listener:Sleep:1", "Alpha:ClearDirty", "Alpha:OnSleep", "Client:OnSleep",
                                    "AsleepEvent:1"}));
}

TEST_F(Manager, WrongTransitionsRaiseAndChangeNothing)
{
    Game::GameObject& object = Make();
    const uint32_t id = object.Id();
    struct Case {
        std::function<void()> act;
        const char* message;
    };
    // The cases share one object and depend on their order: the first two need it asleep, and the
    // last wakes it before its second Wake fails. The object therefore ends awake.
    const Case cases[] = {
        {[&] { manager().Sleep(id); }, "Trying to sleep an object that isn't awake"},
        {[&] { manager().Wake(id + 1); }, "Tried to wake an object that wasn't asleep"},
        {[&] {
             manager().Wake(id);
             manager().Wake(id);
         },
         "Tried to wake an object that wasn't asleep"},
    };
    for (const auto& c : cases) {
        try {
            c.act();
            // Reached only when the call did not throw.
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_TRUE(manager().IsAwake(id));
}

TEST_F(Manager, ChangesDuringATickWaitForTheFlush)
{
    struct Case {
        const char* name;
        // What object 1's Alpha does in its tick, to object 1 (a) and object 2 (b).
        std::function<void(Game::WorldObjectManager&, Game::GameObject& a, Game::GameObject& b)> tick;
        bool aAwake;
        bool aExists;
        Lines journal;   // after the tick, Alpha entries and listener lines only
    };
    const Case cases[] = {
        {"own sleep is deferred",
         [](auto& m, auto& a, auto&) { m.Sleep(a.Id()); },
         false, true,
         {"Alpha:Tick", "Alpha:Tick", "Listener:Sleep:1", "Alpha:ClearDirty", "Alpha:OnSleep"}},
        {"two sleeps make one",
         [](auto& m, auto& a, auto&) {
             m.Sleep(a.Id());
             m.Sleep(a.Id());
             // A pending sleep does not move the object yet: it counts as awake until the flush.
             EXPECT_EQ(m.IsAwake(a.Id()), true);
         },
         false, true,
         {"Alpha:Tick", "Alpha:Tick", "Listener:Sleep:1", "Alpha:ClearDirty", "Alpha:OnSleep"}},
        {"wake cancels a pending sleep",
         [](auto& m, auto& a, auto&) {
             m.Sleep(a.Id());
             m.Wake(a.Id());
         },
         true, true,
         {"Alpha:Tick", "Alpha:Tick"}},
        {"removal with a pending sleep deletes after the flush",
         [](auto& m, auto& a, auto&) {
             // The flush puts the object to sleep first and then deletes it, because it was
             // flagged by then. Without the pending sleep, as in the next case, the tick leaves
             // the flagged object in place.
             m.Sleep(a.Id());
             a.RequestRemoval();
         },
         false, false,
         {"Alpha:Tick", "Alpha:Tick", "Listener:Sleep:1", "Alpha:ClearDirty", "Alpha:OnSleep", "Listener:Removed:1",
          "Alpha:Destroy"}},
        {"removal alone only flags",
         [](auto&, auto& a, auto&) { a.RequestRemoval(); },
         true, true,
         {"Alpha:Tick", "Alpha:Tick"}},
        {"sleeping the next object skips nothing and defers it",
         [](auto& m, auto&, auto& b) {
             // Object 2 has not ticked yet when object 1 does this. The second Alpha:Tick in the
             // expected lines shows that it still gets its turn.
             if (m.IsAwake(b.Id()) && !m.HasPendingSleep(b.Id())) m.Sleep(b.Id());
         },
         true, true,
         {"Alpha:Tick", "Alpha:Tick", "Listener:Sleep:2", "Alpha:ClearDirty", "Alpha:OnSleep"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter keeps rising from case to case, so the base moves with it: after two objects
        // first becomes 0x80000003, and the new pair is again noted as 1 and 2.
        listener_.first = 0x80000001u + static_cast<uint32_t>(manager().Counter());
        Game::GameObject& a = Make();
        Game::GameObject& b = Make();
        const uint32_t aId = a.Id();
        manager().Wake(a.Id());
        manager().Wake(b.Id());
        // The case's function is copied into the hook, while b is held by reference and has to
        // stay alive during the tick.
        AlphaOf(a).onTick = [&, tick = c.tick](RecordingComponent& self) { tick(manager(), self.Object(), b); };
        TakeJournal();
        manager().Tick(0.25f);
        Lines journal;
        for (const auto& line : TakeJournal())
            if (line.rfind("Alpha:", 0) == 0 || line.rfind("Listener:", 0) == 0) journal.push_back(line);
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(manager().IsAwake(aId), c.aAwake);
        EXPECT_EQ(manager().Find(aId) != nullptr, c.aExists);
        // The walk count must be back at zero, or later changes would go on being deferred.
        EXPECT_EQ(manager().Depth(), 0);
        // A flagged object is not ticked again.
        if (c.aExists && manager().Find(aId)->PendingRemoval()) {
            TakeJournal();
            manager().Tick(0.25f);
            // One pair of ticks remains, from object 2.
            EXPECT_EQ(TakeJournal(), (Lines{"Alpha:Tick", "Client:Tick"}));
        }
        // Each case has to start from an empty manager, since leftover awake objects would add
        // ticks to the next journal.
        manager().Clear();
        EXPECT_EQ(manager().AwakeCount() + manager().AsleepCount(), 0u);
    }
}

TEST_F(Manager, RemovalOutsideAWalkSleepsAnAwakeObjectFirst)
{
    Game::GameObject& object = Make();
    manager().Wake(object.Id());
    TakeJournal();
    object.RequestRemoval();
    EXPECT_EQ(manager().AwakeCount() + manager().AsleepCount(), 0u);
    const Lines journal = TakeJournal();
    // No walk is running, so everything happens inside RequestRemoval: the full sleep sequence
    // first, then the removal. Components are destroyed in the reverse of their creation order,
    // Client before Alpha.
    const Lines expected{"Listener:Sleep:1", "Alpha:ClearDirty", "Alpha:OnSleep", "Client:OnSleep", "AsleepEvent:1",
                         "Listener:Removed:1", "Client:Destroy", "Alpha:Destroy"};
    EXPECT_EQ(journal, expected);
}

TEST_F(Manager, AnObjectThatItsOwnSleepMarksForRemovalGoesWithTheSleep)
{
    // As a projectile's object does when it falls asleep outside a walk: nothing else
    // would delete it, asleep.
    Game::GameObject& object = Make();
    object.asleepEvent.AddFixed([](Game::GameObject* o) { o->RequestRemoval(); });
    manager().Wake(object.Id());
    TakeJournal();
    // The object is deleted inside this call, so the reference must not be used after it. The
    // checks below look only at the counts and the journal.
    manager().Sleep(object.Id());
    EXPECT_EQ(manager().AwakeCount() + manager().AsleepCount(), 0u);
    const Lines journal = TakeJournal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "Listener:Removed:1"), journal.end());
}

TEST_F(Manager, ClearSleepsAwakeObjectsBeforeDeletingThem)
{
    Game::GameObject& awake = Make();
    // Stays asleep, which is why the expected lines hold a single Sleep but two Removed entries.
    Make();
    manager().Wake(awake.Id());
    TakeJournal();
    manager().Clear();
    Lines listener;
    for (const auto& line : TakeJournal())
        if (line.rfind("Listener:", 0) == 0) listener.push_back(line);
    EXPECT_EQ(listener, (Lines{"Listener:Sleep:1", "Listener:Removed:1", "Listener:Removed:2"}));
    EXPECT_EQ(manager().AwakeCount() + manager().AsleepCount(), 0u);
}

TEST_F(Manager, ListenerRemovedWhileBeingToldIsNotCalledAgain)
{
    // Takes itself off the list from inside its own callback, while the manager is still going
    // through its listeners.
    struct SelfRemoving : Game::WorldObjectListener {
        Game::WorldObjectManager* manager;
        int calls = 0;
        void OnObjectAdded(Game::GameObject&) override
        {
            ++calls;
            manager->RemoveListener(this);
        }
        void OnObjectRemoved(Game::GameObject&) override {}
        void OnObjectWake(Game::GameObject&) override {}
        void OnObjectSleep(Game::GameObject&) override {}
    } self;
    self.manager = &manager();
    manager().AddListener(&self);
    Make();
    Make();
    // The second Make must not reach it: one call in all.
    EXPECT_EQ(self.calls, 1);
}

TEST_F(Manager, SerialisedIdsDrawFromTheProgramGeneratorAndSkipUsedOnes)
{
    // Builds a creation message by hand: the id 16838, a zero byte and then the full Positioned
    // state.
    auto message = TestSupport::WriteStream();
    message->WriteU32(16838);
    message->WriteU8(0);
    for (uint8_t byte : PositionedFullState(world_, type_)) message->WriteU8(byte);
    const auto bytes = TestSupport::Written(*message);
    Utility::SetRandomState(1);
    // The qualified name calls the base class's version. The manager of this world overrides it
    // and ignores the flag, as ClientIdsIgnoreTheRandomIdFlag shows.
    EXPECT_EQ(manager().WorldObjectManager::AllocateId(true), 16838u);
    // An object already holding the first draw's id: the next draw is taken.
    auto stream = TestSupport::StreamOf(bytes);
    EXPECT_EQ(Game::GameObject::CreateFromStream(world_, type_, *stream).Id(), 16838u);
    // The same seed gives 16838 first again, but that id now belongs to the object made above, so
    // 5758 is returned.
    Utility::SetRandomState(1);
    EXPECT_EQ(manager().WorldObjectManager::AllocateId(true), 5758u);
    // Exactly two draws were made. The first takes the state from 1 to 1103515245 + 12345 =
    // 1103527590, and the second multiplies and adds once more, wrapping at 32 bits.
    EXPECT_EQ(Utility::GetRandomState(), 1103515245u * 1103527590u + 12345u);
}

TEST(WorldObjectIds, LocalIdsCountWithBit31)
{
    Game::WorldObjectManager manager;
    // A local id is the raised counter with bit 31 set, so the first is 1 with that bit. Read as a
    // signed number it is negative, which the next check spells out.
    EXPECT_EQ(manager.AllocateId(false), 0x80000001u);
    EXPECT_EQ(static_cast<int32_t>(0x80000001u), -2147483647);
    EXPECT_EQ(manager.AllocateId(false), 0x80000002u);
    EXPECT_EQ(manager.Counter(), 2);
}

TEST_F(Manager, ClientIdsIgnoreTheRandomIdFlag)
{
    Utility::SetRandomState(1);
    EXPECT_EQ(manager().AllocateId(true), 0x80000001u);
    EXPECT_EQ(manager().AllocateId(false), 0x80000002u);
    EXPECT_EQ(Utility::GetRandomState(), 1u);  // nothing drawn
}

TEST_F(Manager, TheSweepDestroysFlaggedClientObjectsInIdOrderAtTheEndOfTheUpdate)
{
    Game::GameObject& kept = Make();
    // A braced list is evaluated from left to right, so these objects get the ids ending in 2, 3
    // and 4.
    std::vector<Game::GameObject*> doomed{&Make(), &Make(), &Make()};
    // Relies on a fresh manager, whose first four ids are known in advance.
    for (uint32_t id = 1; id <= 4; ++id) manager().Wake(0x80000000u + id);
    {
        // Stands in for a running walk as long as it lives, so the removals inside this block only
        // set flags.
        Game::WorldObjectManager::Iteration walking(manager());
        // Asked in reverse order while the manager walks: all three stay, flagged.
        for (auto at = doomed.rbegin(); at != doomed.rend(); ++at) (*at)->RequestRemoval();
    }
    // Ending the walk does not delete them either: all four are still awake until the world's
    // update.
    EXPECT_EQ(manager().AwakeCount(), 4u);
    TakeJournal();
    world_.Update(0.016f);
    const Lines journal = TakeJournal();
    Lines removed;
    for (const auto& line : journal)
        if (line.starts_with("Listener:Removed")) removed.push_back(line);
    // The requests came in the order 4, 3, 2, but the sweep goes by id.
    EXPECT_EQ(removed, (Lines{"Listener:Removed:2", "Listener:Removed:3", "Listener:Removed:4"}));
    EXPECT_EQ(manager().AwakeCount(), 1u);
    EXPECT_EQ(manager().Find(kept.Id()), &kept);
}
