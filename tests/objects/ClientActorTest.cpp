// The client actor's skill table and the server's actor state, over real world objects:
// skill records, innate and linked skills, a skill removed under its running action, the
// current action with its position check, action events, the server's flag and the
// minions; and what a root action does with its target object.
#include "ActorTestSupport.h"
#include "StatsTableFixture.h"
#include "WorldFixture.h"
#include "actions/ActionFactoryRegistry.h"
#include "data/AllTables.h"
#include "data/SkillTables.h"
#include "data/TableWriter.h"
#include "network/SocketStream.h"
#include "objects/ClientActor.h"
#include "objects/Positioned.h"
#include "AnimationFixture.h"
#include "objects/AnimatedObjectType.h"
#include "objects/Animated.h"
#include "objects/Life.h"
#include "objects/components/StatelessComponents.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/types/ComponentLookup.h"
#include "support/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace TestObjects;

constexpr uint16_t StepType = Actions::NameId16("ClientStep");
constexpr uint16_t StepSkill = StepType & 0x3FFF;

class StepAction : public Actions::Action {
public:
    using Action::Action;
};

// A step that faces away on request and is copied as every action copy is.
class CopiedStep : public StepAction {
public:
    using StepAction::StepAction;
    CopiedStep(const CopiedStep& other) : StepAction(other.actor, nullptr, other.typeId) { CopyFrom(other); }
    bool FacesAwayFromTarget() const override { return away; }
    bool away = false;
};

std::unique_ptr<Actions::Action> MakeStep(Game::Actor& actor, Actions::Skill* skill)
{
    return std::make_unique<StepAction>(&actor, skill, StepType);
}

using TestActors::PlainActorType;

// Big-endian unless told otherwise, as the actor state is.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
    Bytes& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    Bytes& U32(uint32_t v) { return U16(v >> 16).U16(v); }
    Bytes& Mask(uint32_t v) { return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24); }
    // A skill record without supports, with one own stat (1 = value).
    Bytes& Skill(uint16_t id, uint32_t linked = 0, int32_t value = 0)
    {
        return U16(id).U16(0).U32(linked).U16(0).U8(0).U16(1).U16(1).U32(static_cast<uint32_t>(value));
    }
    Bytes& Action(int32_t x, int32_t y, uint16_t skill, uint16_t sequence)
    {
        return U32(x).U32(y).U16(skill).U16(sequence).U32(0).U32(x).U32(y).U8(1);
    }
};

class ActionTableListenerCount : public Actions::ActionTableListener {
public:
    void BeforeChange(Actions::ActionTable&) override { ++before; }
    void AfterChange(Actions::ActionTable&) override { ++after; }
    int before = 0;
    int after = 0;
};

class ServerFlagListener : public Game::ActorListener {
public:
    void OnServerFlagChanged(bool set) override { changes.push_back(set); }
    std::vector<bool> changes;
};

using Entries = std::vector<std::pair<uint32_t, uint16_t>>;

// Every {object id, skill id} the actor's minion event tells.
struct MinionRecorder {
    explicit MinionRecorder(Game::Actor& actor) : actor(actor) { actor.minionEvent.Add(this, &MinionRecorder::Told); }
    ~MinionRecorder() { actor.minionEvent.Remove(this, &MinionRecorder::Told); }
    void Told(uint32_t objectId, uint16_t skillId) { entries.emplace_back(objectId, skillId); }
    Game::Actor& actor;
    Entries entries;
};

class ClientActorState : public ::testing::Test, public WorldFixture {
protected:
    ClientActorState()
    {
        RegisterStatsTable();
        static std::vector<Resource::ResourceHandle> keep;
        if (keep.empty()) {
            Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
            keep.emplace_back(Data::GetTableFromBytes<Data::GrantedEffects_Row>(manager, Data::TableWriter(29).Bytes()).Get());
            keep.emplace_back(Data::GetTableFromBytes<Data::ActiveSkills_Row>(manager, Data::TableWriter(70).Bytes()).Get());
            keep.emplace_back(
                Data::GetTableFromBytes<Data::GrantedEffectsPerLevel_Row>(manager, Data::TableWriter(124).Bytes()).Get());
            Actions::ActionFactoryRegistry::Instance().Register("ClientStep", &MakeStep, 0);
        }
        object_ = &Make(Type("Metadata/Hero", L"Positioned { }\r\nStats { }\r\n"));
        EXPECT_TRUE(Positioned(*object_).Teleport({5, 5}));
        type_ = std::make_unique<PlainActorType>(object_->Type());
        auto stances = std::make_shared<TestActors::FixedStances>();
        stances->stances.push_back({L"default", {{0, {0}}}, 30.0f});
        type_->stances = stances;
        type_->basicActions = {StepType, 0x8123};
        actor_ = std::make_unique<Game::ClientActor>(*object_, *type_);
        actor_->OnCreated();
    }
    ~ClientActorState() override
    {
        actor_.reset();
        world_.GetObjectManager().Clear();
    }

    static Game::Positioned& Positioned(Game::GameObject& object)
    {
        return static_cast<Game::Positioned&>(object.GetPositioned());
    }
    // Reads the state; the bytes left unread.
    uint32_t Read(const Bytes& bytes)
    {
        auto stream = Network::SocketStream::InMemory(bytes.b);
        actor_->ReadDelta(*stream);
        return stream->Underflow() ? 0xFFFFFFFFu : stream->Remaining();
    }
    std::vector<uint16_t> SkillIds() const
    {
        std::vector<uint16_t> ids;
        for (const auto& skill : actor_->GetActionTable().Skills()) ids.push_back(skill->id);
        return ids;
    }
    Entries MinionList() const
    {
        Entries list;
        for (const Game::Actor::MinionEntry& entry : actor_->Minions()) list.emplace_back(entry.objectId, entry.skillId);
        return list;
    }
    Actions::Action* AnyAction() const
    {
        return actor_->CurrentAction() ? actor_->CurrentAction() : actor_->QueuedAction();
    }

    Game::GameObject* object_ = nullptr;
    std::unique_ptr<PlainActorType> type_;
    std::unique_ptr<Game::ClientActor> actor_;
};

TEST_F(ClientActorState, InnateSkillsTakeTheLowFourteenBitsAsTheirId)
{
    Actions::ActionTable& table = actor_->GetActionTable();
    ASSERT_NE(table.FindById(0x0123), nullptr);
    EXPECT_EQ(table.FindById(0x0123)->actionType, 0x8123);
    EXPECT_EQ(table.FindById(0x8123), nullptr);
    EXPECT_EQ(table.FindSkillByActionType(StepType), StepSkill);
    EXPECT_EQ(table.MainHandKind(), 37u);
}

TEST_F(ClientActorState, SkillsStaySortedAndARecordReplacesItsId)
{
    const std::vector<uint16_t> innate = SkillIds();
    EXPECT_EQ(Read(Bytes().Mask(0x20).U8(3).Skill(5).Skill(2).Skill(9)), 0u);
    std::vector<uint16_t> expected = innate;
    expected.insert(expected.end(), {2, 5, 9});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SkillIds(), expected);

    EXPECT_EQ(Read(Bytes().Mask(0x20).U8(1).Skill(5, 0, 77)), 0u);
    EXPECT_EQ(SkillIds(), expected);
    EXPECT_EQ(actor_->GetActionTable().FindById(5)->stats->GetStat(1), 77);
}

TEST_F(ClientActorState, UpdatesTellListenersOnlyAroundAdditionsAndRemovals)
{
    ActionTableListenerCount listener;
    actor_->GetActionTable().AddListener(&listener);
    Read(Bytes().Mask(0x20).U8(2).Skill(5).Skill(6));

    // A = R = 0: no listener, but the stat updates are read; one for a skill the table
    // lacks skips its list.
    EXPECT_EQ(Read(Bytes().Mask(0x10).U8(0).U8(0).U8(2).U16(40).U16(1).U16(1).U32(9).U16(5).U16(1).U16(1).U32(3)), 0u);
    EXPECT_EQ(listener.before, 0);
    EXPECT_EQ(actor_->GetActionTable().FindById(5)->stats->GetStat(1), 3);

    // One added, two removed (one unknown): told once each.
    EXPECT_EQ(Read(Bytes().Mask(0x10).U8(1).U8(2).Skill(8).U16(6).U16(300).U8(0)), 0u);
    EXPECT_EQ(listener.before, 1);
    EXPECT_EQ(listener.after, 1);
    EXPECT_NE(actor_->GetActionTable().FindById(8), nullptr);
    EXPECT_EQ(actor_->GetActionTable().FindById(6), nullptr);
    actor_->GetActionTable().RemoveListener(&listener);
}

TEST_F(ClientActorState, TwoSkillsLinkedToOneObjectLeaveWithItAndCancelTheActions)
{
    Game::GameObject& totem = Make(Type("Metadata/Totem", L"Positioned { }\r\nStats { }\r\n"));
    ActionTableListenerCount listener;
    Actions::ActionTable& table = actor_->GetActionTable();
    table.AddListener(&listener);
    // An unknown linked object ends the list, its stats and skill 12 left unread.
    EXPECT_EQ(Read(Bytes().Mask(0x20).U8(4).Skill(10, totem.Id()).Skill(11, totem.Id()).Skill(14, 999).Skill(12)), 8u + 19u);
    ASSERT_NE(table.FindById(10), nullptr);
    ASSERT_NE(table.FindById(11), nullptr);
    EXPECT_EQ(table.FindById(12), nullptr);
    // The source has no actor that could lend the mirrored skill: no action.
    EXPECT_EQ(table.CreateActionForSkill(10, actor_->Components()), nullptr);

    uint16_t sequence = 0;
    ASSERT_TRUE(actor_->StartActionAtLocation(StepSkill, {5, 5}, true, sequence));
    ASSERT_NE(AnyAction(), nullptr);

    totem.RequestRemoval();
    EXPECT_EQ(listener.before, 1);  // one handler for both skills
    EXPECT_EQ(listener.after, 1);
    EXPECT_EQ(table.FindById(10), nullptr);
    EXPECT_EQ(table.FindById(11), nullptr);
    EXPECT_EQ(AnyAction(), nullptr);
    table.RemoveListener(&listener);
}

// What reads a skill's stats hears of the changes of the stats under them: the owner's for
// its own and innate skills, the linked object's for a linked skill; not of a stat the
// skill sets itself, and nothing once the linked object is gone.
TEST_F(ClientActorState, SkillStatsHearTheStatsTheyAreLayeredOver)
{
    Game::ClientComponentFactories client(ot_);
    const auto fighter = Type("Metadata/Fighter", L"Positioned { }\r\nStats { }\r\n");
    Game::GameObject& owner = Make(fighter);
    Game::GameObject& totem = Make(fighter);
    PlainActorType type(owner.Type());
    type.stances = type_->stances;
    type.basicActions = {StepType};
    auto actor = std::make_unique<Game::ClientActor>(owner, type);
    actor->OnCreated();
    auto read = [](Game::GameObject& object, std::vector<std::pair<uint16_t, uint32_t>> pairs) {
        Bytes bytes;
        bytes.U16(static_cast<uint32_t>(pairs.size()));
        for (const auto& [id, value] : pairs) bytes.U16(id).U32(value);
        Game::GetStatsComponent(object)->ReadDelta(*Network::SocketStream::InMemory(bytes.b));
    };
    {
        auto stream = Network::SocketStream::InMemory(Bytes().Mask(0x20).U8(2).Skill(5, 0, 7).Skill(6, totem.Id()).b);
        actor->ReadDelta(*stream);
    }
    struct Heard : Stats::StatChangeListener {
        void StatChanged(const Stats::StatLookup&, Stats::StatId statId) override { ids.push_back(statId); }
        std::vector<Stats::StatId> ids;
    };
    Actions::ActionTable& table = actor->GetActionTable();
    const struct {
        uint16_t skill;
        std::vector<Stats::StatId> fromOwner, fromTotem;
    } cases[] = {
        {5, {2}, {}},             // its own stat 1 hides the owner's
        {StepSkill, {1, 2}, {}},  // innate: over the owner
        {6, {}, {2}},             // linked: over the totem
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skill);
        ASSERT_NE(table.FindById(c.skill), nullptr);
        Heard heard;
        Network::LayeredStatList& list = *table.FindById(c.skill)->statList;
        list.AddListener(&heard);
        read(owner, {{1, 40}, {2, 50}});
        EXPECT_EQ(heard.ids, c.fromOwner);
        heard.ids.clear();
        read(totem, {{1, 3}, {2, 4}});
        EXPECT_EQ(heard.ids, c.fromTotem);
        list.RemoveListener(&heard);
    }
    EXPECT_EQ(table.FindById(StepSkill)->stats->GetStat(2), 50);
    // The totem's skill leaves with it; its stats are heard no more.
    totem.RequestRemoval();
    world_.GetObjectManager().FlushPending();
    EXPECT_EQ(table.FindById(6), nullptr);
    actor.reset();
    read(owner, {{2, 60}});
}

TEST_F(ClientActorState, ARunningActionKeepsTheSkillThatTheServerRemoves)
{
    uint16_t sequence = 0;
    ASSERT_TRUE(actor_->StartActionAtLocation(StepSkill, {5, 5}, true, sequence));
    Actions::Action* action = AnyAction();
    ASSERT_NE(action, nullptr);
    ASSERT_NE(action->skill, nullptr);
    const std::weak_ptr<Actions::Skill> held = action->skill;

    // No additions, one removal, no stat updates.
    EXPECT_EQ(Read(Bytes().Mask(0x10).U8(0).U8(1).U16(StepSkill).U8(0)), 0u);
    EXPECT_EQ(actor_->GetActionTable().FindById(StepSkill), nullptr);
    ASSERT_EQ(AnyAction(), action);
    // The entry lives on with the action (the sanitizer would stop on a freed one).
    EXPECT_EQ(action->skill->id, StepSkill);
    ASSERT_NE(action->skill->stats, nullptr);
    EXPECT_EQ(action->skill->stats->GetStat(1), 0);
    EXPECT_EQ(action->GetManaCost(), 0);
    actor_->ResetActions();
    EXPECT_TRUE(held.expired());
}

TEST_F(ClientActorState, ADestroyedTargetLeavesEveryActionThatWatchedIt)
{
    const auto dummy = Type("Metadata/Dummy", L"Positioned { }\r\n");
    Game::GameObject& first = Make(dummy);
    Game::GameObject& second = Make(dummy);
    const size_t firstWatchers = first.destroyedEvent.Count();
    const size_t secondWatchers = second.destroyedEvent.Count();

    auto original = std::make_unique<CopiedStep>(actor_.get(), nullptr, StepType);
    original->SetTargetObject(&first);
    original->SetTargetObject(&second);  // the listener moves along
    original->targetPoint = {9, 9};
    original->sequenceId = 0x1234;
    EXPECT_EQ(first.destroyedEvent.Count(), firstWatchers);
    const CopiedStep copy(*original);
    EXPECT_EQ(copy.target, &second);
    EXPECT_EQ(copy.sequenceId, 0x1234);
    EXPECT_EQ(second.destroyedEvent.Count(), secondWatchers + 2);
    original.reset();  // a dead action is no longer told
    EXPECT_EQ(second.destroyedEvent.Count(), secondWatchers + 1);

    second.RequestRemoval();
    EXPECT_EQ(copy.target, nullptr);
    EXPECT_EQ(copy.targetPoint, (Utility::Point{9, 9}));
    first.RequestRemoval();
}

TEST_F(ClientActorState, FacingTurnsTheOwnerTowardsItsTargetOrAway)
{
    constexpr float Pi = 3.14159265f;
    Game::GameObject& below = Make(Type("Metadata/Dummy", L"Positioned { }\r\n"));
    ASSERT_TRUE(Positioned(below).Teleport({5, 30}));
    struct Case {
        Utility::Point point;
        Game::GameObject* target;
        bool away;
        float rotation;
    } const cases[] = {
        {{5, 0}, nullptr, false, 0.0f},  // 2 pi, reduced to 0
        {{5, 0}, nullptr, true, Pi},
        {{0, 5}, nullptr, false, 1.5f * Pi},
        {{0, 5}, nullptr, true, 0.5f * Pi},
        {{0, 0}, &below, false, Pi},  // the object's place, not the point
        {{0, 0}, &below, true, 0.0f},
        {{0, 0}, object_, false, 1.0f},  // the owner itself: no turn
    };
    for (const Case& c : cases) {
        Positioned(*object_).SetRotation(1.0f);
        CopiedStep step(actor_.get(), nullptr, StepType);
        step.away = c.away;
        step.targetPoint = c.point;
        step.SetTargetObject(c.target);
        step.FaceTarget();
        EXPECT_NEAR(Positioned(*object_).Rotation(), c.rotation, 1e-5f) << c.point.x << "," << c.point.y << " " << c.away;
    }
}

TEST_F(ClientActorState, MaskZeroReadsFourBytesAndSkillListWinsOverChanges)
{
    EXPECT_EQ(Read(Bytes().Mask(0).U8(0xEE)), 1u);
    // Bits 4 and 5: only the list is read, so nothing is left and nothing runs short.
    EXPECT_EQ(Read(Bytes().Mask(0x30).U8(1).Skill(7, 0, 42)), 0u);
    EXPECT_EQ(actor_->GetActionTable().FindById(7)->stats->GetStat(1), 42);
}

TEST_F(ClientActorState, CurrentActionSnapsThePositionByAcceptance)
{
    struct Case {
        bool locallyDriven;
        uint16_t sequence;
        Utility::Point at;
        bool snaps;
        bool queued;
    } const cases[] = {
        {false, 0x0001, {45, 5}, false, true},   // accepted, 40 away
        {false, 0x0001, {51, 5}, true, true},    // accepted, 46 away
        {true, 0x8001, {51, 5}, true, true},     // the server's own action on the local player
        {true, 0x0001, {55, 5}, false, false},   // refused, 50 away
        {true, 0x0001, {71, 71}, true, false},   // refused, more than 92 away
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Positioned(*object_).Teleport({5, 5}));
        actor_->ResetActions();
        actor_->SetLocallyDriven(c.locallyDriven);
        EXPECT_EQ(Read(Bytes().Mask(0x1).Action(c.at.x, c.at.y, StepSkill, c.sequence)), 0u);
        const Utility::Point expected = c.snaps ? c.at : Utility::Point{5, 5};
        EXPECT_EQ(Positioned(*object_).Position(), expected) << c.at.x << "," << c.at.y;
        EXPECT_EQ(AnyAction() != nullptr, c.queued) << c.at.x << "," << c.at.y;
        if (c.queued && AnyAction()) EXPECT_EQ(AnyAction()->sequenceId, c.sequence);
    }
}

TEST_F(ClientActorState, ACurrentActionOfAnUnknownSkillIsPassedOver)
{
    // The 15 bytes of the action's own fields are read and dropped; the minions after
    // them still arrive. The dropped action is a refused one for the snap.
    MinionRecorder told(*actor_);
    EXPECT_EQ(Read(Bytes().Mask(0x201).Action(55, 5, 999, 0x8001).U16(1).U32(70).U16(3)), 0u);
    EXPECT_EQ(AnyAction(), nullptr);
    EXPECT_EQ(Positioned(*object_).Position(), (Utility::Point{5, 5}));
    EXPECT_EQ(told.entries, (Entries{{70, 3}}));
}

TEST_F(ClientActorState, ACutInsideTheEventsLeavesNoActionAndNoEvents)
{
    Bytes bytes;
    bytes.Mask(0x5).Action(5, 5, StepSkill, 0x8002).U16(2);
    bytes.U16(0x8002).U8(0).U8(0).U32(object_->Id()).U16(0x0401).U16(7).U32(9).U32(1).U8(0);
    bytes.U16(0x8002).U8(0).U8(1);  // cut before the second event's target
    EXPECT_EQ(Read(bytes), 0xFFFFFFFFu);
    EXPECT_EQ(AnyAction(), nullptr);
    EXPECT_TRUE(actor_->PendingHits().empty());

    // Whole, the event waits for the action's strike.
    Bytes whole;
    whole.Mask(0x5).Action(5, 5, StepSkill, 0x8002).U16(1);
    whole.U16(0x8002).U8(0).U8(0).U32(object_->Id()).U16(0x0401).U16(7).U32(9).U32(1).U8(0);
    EXPECT_EQ(Read(whole), 0u);
    ASSERT_NE(AnyAction(), nullptr);
    ASSERT_EQ(actor_->PendingHits().size(), 1u);
    const Game::HitRecord& hit = actor_->PendingHits().begin()->second;
    EXPECT_EQ(hit.target, object_->Id());
    // Mask, value 2, values 3 to 7 (only 7 present), value 8.
    const std::vector<uint8_t> details{4, 1, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1};
    EXPECT_EQ(hit.details, details);
}

TEST_F(ClientActorState, MinionsAndTheServerFlag)
{
    ServerFlagListener flags;
    actor_->AddListener(&flags);
    MinionRecorder told(*actor_);
    // Two entries for one object, a removal of an object that is not listed.
    EXPECT_EQ(Read(Bytes().Mask(0x300).U16(3).U32(1).U16(5).U32(1).U16(6).U32(2).U16(0)), 0u);
    EXPECT_EQ(MinionList(), (Entries{{1, 5}, {1, 6}}));
    EXPECT_EQ(Read(Bytes().Mask(0x300).U16(1).U32(1).U16(0)), 0u);
    EXPECT_EQ(MinionList(), (Entries{{1, 6}}));
    EXPECT_EQ(told.entries, (Entries{{1, 5}, {1, 6}, {2, 0}, {1, 0}}));
    // A list cut inside its entries changes nothing and tells no one.
    EXPECT_EQ(Read(Bytes().Mask(0x200).U16(2).U32(8).U16(4).U32(9)), 0xFFFFFFFFu);
    EXPECT_EQ(MinionList(), (Entries{{1, 6}}));
    EXPECT_EQ(told.entries.size(), 4u);
    EXPECT_EQ(Read(Bytes().Mask(0)), 0u);
    EXPECT_EQ(flags.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(actor_->Flags() & Game::ActorFlag::ServerFlag, 0u);
    actor_->RemoveListener(&flags);
}

// Hears the animation controller of its object's animated object from the object's
// construction on, before any component of it is created.
class ClipWatch : public Game::StatelessComponent {
public:
    explicit ClipWatch(Game::ObjectInstance& owner)
        : StatelessComponent(owner),
          controller_(Game::GetAnimationControllerComponent(
              *Game::GetAnimatedComponent(static_cast<Game::GameObject&>(owner))->GetAnimatedObject()))
    {
        controller_->AddListener(&recorder);
    }
    ~ClipWatch() override { controller_->RemoveListener(&recorder); }
    ControllerRecorder recorder;

private:
    Game::AnimationController* controller_;
};

struct ClipWatchType : Game::ComponentType {
    static constexpr char ComponentName[] = "ClipWatch";
    explicit ClipWatchType(Game::ObjectType&) {}
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override
    {
        return std::make_unique<ClipWatch>(owner);
    }
};

TEST_F(ClientActorState, AnObjectMadeDeadStartsItsDeathOnce)
{
    Game::ClientComponentFactories client(ot_);
    ot_.Emplace<Game::SimpleComponentFactory<ClipWatchType>>();
    // The tables a Life reads, empty.
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    const std::vector<Resource::ResourceHandle> tables = {
        Data::GetTableFromBytes<Data::MiscAnimated_Row>(manager, Data::TableWriter(8).Bytes()),
        Data::GetTableFromBytes<Data::BuffDefinitions_Row>(manager, Data::TableWriter(75).Bytes())};
    Game::AnimatedObjectTypeRegistration animated;
    Write("Mortal/Body.amd", L"version 1 2\r\n\"Idle\" loop 1000 0\r\n\"Die\" once 2000 0\r\n");
    Write("Mortal/Body.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"Mortal/Body.amd\" }");
    const Game::GameObjectTypeHandle type =
        Type("Metadata/Mortal", L"Positioned { } Pathfinding { } Stats { } Life { } "
                                L"Animated { animated_object = \"Mortal/Body.ao\" } Actor { } ClipWatch { }");
    // Two death clips, so that choosing one draws.
    auto stances = std::make_shared<TestActors::FixedStances>();
    stances->stances.push_back({L"default", {{Game::ActorKind::Idle, {0}}, {Game::ActorKind::Death, {1, 1}}}, 30.0f});
    Game::FindComponentTypeAs<Game::ActorType>(type->Type(), Game::ActorType::ComponentName)->stances = stances;
    Game::GameObject& source = Make(type);
    uint32_t id = 700;
    for (const int32_t life : {0, 50}) {
        SCOPED_TRACE(life);
        auto out = TestSupport::WriteStream();
        out->WriteU32(++id);
        out->WriteU8(0);
        for (uint32_t i = 0; i < source.Type().NetworkedComponentCount(); ++i) {
            const Game::NetworkedComponent& component = source.GetNetworkedComponent(i);
            if (dynamic_cast<const Game::Actor*>(&component) != nullptr) {
                out->WriteU32(0);  // nothing of the actor's state
            } else if (dynamic_cast<const Game::StatsComponent*>(&component) != nullptr) {
                out->WriteU16(0);  // no stat values
            } else if (dynamic_cast<const Game::Life*>(&component) != nullptr) {
                out->WriteU32(0);  // no buffs; then life, mana and shield, no flags
                for (const int32_t current : {life, 10, 0}) {
                    out->WriteI32(current);
                    out->WriteI32(0);
                    out->WriteU8(0);
                }
                out->WriteF32(0.0f);
                out->WriteU8(0);
            } else {
                component.WriteFull(*out);
            }
        }
        auto in = TestSupport::StreamOf(TestSupport::Written(*out));
        Game::GameObject& made = Game::GameObject::CreateFromStream(world_, type, *in);
        const auto& calls = Game::FindComponentAs<ClipWatch>(made, ClipWatchType::ComponentName)->recorder.calls;
        const auto deathStarts =
            std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("start 1"); });
        EXPECT_EQ(deathStarts, life <= 0 ? 1 : 0) << testing::PrintToString(calls);
        const auto* actor = Game::FindComponentAs<Game::Actor>(made, Game::ActorType::ComponentName);
        EXPECT_EQ((actor->Flags() & Game::ActorFlag::Dead) != 0, life <= 0);
    }
}

}  // namespace
