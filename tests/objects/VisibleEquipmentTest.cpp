/*
 * Checks how equipment messages change the visible slots and what listeners hear of it. Entry
 * builds the bytes, Read passes them to the Inventories component as a delta, and the component
 * reports each slot it sets or clears. One test records those reports as text; the other binds an
 * actor to the object and looks at the values it takes from the slots. The item visual tables are
 * registered in the fixture's constructor, before any message names an item by key.
 */
#include "support/MemoryStream.h"
#include "objects/ObjectActorBody.h"
#include "objects/components/Inventories.h"
#include "ActorTestSupport.h"
#include "ItemVisualFixture.h"
#include "StatsTableFixture.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

using namespace TestObjects;
using Lines = std::vector<std::string>;

namespace {

class EquipmentRecorder : public Game::VisibleEquipmentListener {
public:
    // The slot is turned into text during the call, so nothing of it has to outlive the call.
    void OnSlotSet(const Game::VisibleEquipmentSlot& slot) override { calls.push_back("set " + Describe(slot)); }
    void OnSlotCleared(const Game::VisibleEquipmentSlot& old) override { calls.push_back("cleared " + Describe(old)); }
    static std::string Describe(const Game::VisibleEquipmentSlot& slot)
    {
        auto name = [](const auto& ref) { return ref ? std::string(ref->Id.begin(), ref->Id.end()) : std::string("-"); };
        return std::to_string(slot.slotIndex) + " " + name(slot.identity) + " " + name(slot.secondIdentity) + " " +
               name(slot.effect) + " " + std::to_string(slot.extra);
    }
    Lines calls;
};

// One entry: slot, present, then (when present) identity, second identity, effect and
// the kind value.
void Entry(std::vector<uint8_t>& bytes, uint8_t slot, uint16_t identity, uint16_t second = 0, uint16_t effect = 0,
           uint8_t extra = 0)
{
    bytes.push_back(slot);
    bytes.push_back(identity != 0 ? 1 : 0);
    // An identity of 0 stands for an empty slot and ends the entry after two bytes; a full entry
    // takes nine. Keys go high byte first, and a second identity or effect of 0 means none, shown
    // as "-".
    if (identity == 0) return;
    for (uint16_t key : {identity, second, effect}) {
        bytes.push_back(static_cast<uint8_t>(key >> 8));
        bytes.push_back(static_cast<uint8_t>(key));
    }
    bytes.push_back(extra);
}

class VisibleEquipment : public ::testing::Test, public WorldFixture {
protected:
    VisibleEquipment() { RegisterItemVisualTables(); }
    Game::Inventories& Equipment(Game::GameObject& object)
    {
        return *dynamic_cast<Game::Inventories*>(object.GetComponent(Game::InventoriesType::ComponentName));
    }
    void Read(Game::Inventories& inventories, const std::vector<uint8_t>& bytes)
    {
        auto stream = TestSupport::StreamOf(bytes);
        inventories.ReadDelta(*stream);
    }
};

}  // namespace

TEST_F(VisibleEquipment, OldLookIsClearedBeforeTheNewOneIsSet)
{
    Game::Inventories& equipment = Equipment(Make(Type("Metadata/Wearer", L"Positioned { } Inventories { }")));
    EquipmentRecorder recorder;
    equipment.AddListener(&recorder);
    std::vector<uint8_t> bytes{5};
    Entry(bytes, 2, 11, 12, 5, 9);
    Entry(bytes, 2, 12, 0, 0, 1);
    Entry(bytes, 7, 11);  // no such slot: dropped
    Entry(bytes, 0, 12, 0, 0, 3);
    Entry(bytes, 2, 0);
    // Every shorter message changes nothing.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Read(equipment, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_TRUE(recorder.calls.empty()) << cut;
    }
    Read(equipment, bytes);
    EXPECT_EQ(recorder.calls, (Lines{"set 2 Ring Sword Glow 9", "cleared 2 Ring Sword Glow 9", "set 2 Sword - - 1",
                                     "set 0 Sword - - 3", "cleared 2 Sword - - 1"}));
    EXPECT_FALSE(equipment.Slot(2).present);
    // Slot 0 gives back the last value of its entry, 3. Slot 1 was never filled and gives -1.
    EXPECT_EQ(equipment.HeldItemClass(0), 3);
    EXPECT_EQ(equipment.HeldItemClass(1), -1);

    equipment.RemoveListener(&recorder);
    recorder.calls.clear();
    // One entry that empties slot 0. The slot changes even though no listener is left to hear of
    // it.
    Read(equipment, {1, 0, 0});
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(equipment.HeldItemClass(0), -1);
}

namespace {

class PlainActor : public Game::ObjectBoundActor {
public:
    using ObjectBoundActor::ObjectBoundActor;
    Actions::ActionTable& GetActionTable() override { return table; }
    TestActors::ScriptedTable table;
};

using TestActors::PlainActorType;

}  // namespace

TEST_F(VisibleEquipment, ActorHearsSlotIndexAsKindAndTheKindValue)
{
    RegisterStatsTable();
    Game::GameObject& object = Make(Type("Metadata/Fighter", L"Positioned { } Stats { } Inventories { }"));
    PlainActorType type(object.Type());
    // This is the value to fall back on: 7 from slot 2 replaces it while that slot is filled, and
    // 4 returns once the slot is cleared.
    type.armourSurfaceType = 4;
    auto stances = std::make_shared<TestActors::FixedStances>();
    stances->stances.push_back({L"default", {{0, {0}}}, 30.0f});
    type.stances = stances;
    // Made while the slots are still empty, so the values checked below can only have come from
    // the messages read after it.
    PlainActor actor(object, type);

    std::vector<uint8_t> bytes{2};
    Entry(bytes, 2, 11, 0, 0, 7);
    Entry(bytes, 0, 12, 0, 0, 9);
    Read(Equipment(object), bytes);
    EXPECT_EQ(actor.ArmourSurfaceType(), 7u);
    EXPECT_EQ(actor.MainHandValue(), 9u);
    Read(Equipment(object), {1, 2, 0});
    EXPECT_EQ(actor.ArmourSurfaceType(), 4u);
}
