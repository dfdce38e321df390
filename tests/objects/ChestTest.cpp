/*
 * Drives chests through the state a server would send and checks the effects on the animation, the
 * listeners and the blocking flag. The fixture writes an animated object and a chest type over it,
 * then places the chest in the world; a test feeds it a state of one open byte and a 32-bit value.
 * Two further tests work on the component type alone: one fills it from a table row, the other
 * sets its keys directly.
 */
#include "data/TableWriter.h"
#include "support/MemoryStream.h"
#include "objects/RowConfiguredFactories.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AnimationController.h"
#include "objects/Chest.h"
#include "objects/Positioned.h"
#include "AnimationFixture.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

using namespace TestObjects;

namespace {

class OpenCounter : public Game::ChestListener {
public:
    void OnOpened() override { ++opened; }
    int opened = 0;
};

// Chest objects over an animated object whose "open" clip lasts 0.8 s. Paths are
// unique per test: animated types stay cached by name in the default manager.
class Chests : public ::testing::Test, public WorldFixture {
protected:
    Chests() : prefix_("Chest" + std::to_string(Counter()++) + "/")
    {
        // The chest factory has to be registered before a type with a Chest block is read, as
        // MakeChest does.
        ot_.Emplace<Game::SimpleComponentFactory<Game::ChestComponentType>>();
        // The order matters to the tests: idle is animation 0 and open is 1, the index expected in
        // the recorded calls and from the controller.
        Write(prefix_ + "box.amd", L"version 1 2\r\n\"idle\" loop 1000 0\r\n\"open\" once 800 0\r\n");
        Write(prefix_ + "box.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"" +
                                      Wide(prefix_) + L"box.amd\" default_animation = \"idle\" }\r\n");
    }

    // The settings go inside the Chest block. The object is made blocking, so that a test can see
    // whether opening clears the flag, and each call gets its own type name, so one test can make
    // chests with different settings.
    Game::GameObject& MakeChest(const std::wstring& chestSettings)
    {
        const auto type = Type(prefix_ + "chest" + std::to_string(made_++),
                               L"Positioned { blocking = true }\r\nAnimated { animated_object = \"" + Wide(prefix_) +
                                   L"box.ao\" }\r\nChest { " + chestSettings + L" }\r\n");
        Game::GameObject& object = Make(type);
        EXPECT_TRUE(static_cast<Game::Positioned&>(object.GetPositioned()).Teleport({20, 20}));
        return object;
    }
    static Game::Chest& ChestOf(Game::GameObject& object)
    {
        const int32_t index = object.Type().FindComponentByText("Chest");
        return static_cast<Game::Chest&>(object.GetComponent(static_cast<uint32_t>(index)));
    }
    // The controller belongs to the animated object that is current at the time of the call, so it
    // has to be asked for again after another one is set.
    static Game::AnimationController& ControllerOf(Game::GameObject& object)
    {
        return *Game::GetAnimationControllerComponent(*Game::GetAnimatedComponent(object)->GetAnimatedObject());
    }
    static bool Blocks(Game::GameObject& object)
    {
        return static_cast<Game::Positioned&>(object.GetPositioned()).Flags() & Game::Positioned::BlockingFlag;
    }
    // The wire form of a chest, 5 bytes in all: the open byte, then the value.
    static std::vector<uint8_t> State(uint8_t open, uint32_t value)
    {
        auto out = TestSupport::WriteStream();
        out->WriteU8(open);
        out->WriteU32(value);
        return TestSupport::Written(*out);
    }
    // Widens character by character, which is enough for the plain ASCII paths used here.
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
    // A static, because the test framework builds a new fixture for each test and a member would
    // start at 0 every time.
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }

    Game::AnimatedObjectTypeRegistration registration_;
    std::string prefix_;
    int made_ = 0;
};

TEST_F(Chests, ClosedChestHoldsTheFirstFrameOfItsOpenClip)
{
    Game::GameObject& object = MakeChest(L"");
    Game::AnimationController& controller = ControllerOf(object);
    EXPECT_FALSE(ChestOf(object).IsOpen());
    // Paused at the start: the controller itself runs nothing until opened.
    EXPECT_EQ(controller.CurrentIndex(), -1);
    EXPECT_FLOAT_EQ(controller.Speed(), 0.0f);
    // The normal speed is kept aside while the clip is held, ready for the opening.
    EXPECT_FLOAT_EQ(controller.State().storedSpeed, 1.0f);
    ControllerRecorder recorder;
    controller.AddListener(&recorder);
    // Five seconds would run past either clip, yet at speed 0 nothing starts or ends.
    controller.Advance(5.0f);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(Blocks(object));
}

TEST_F(Chests, OpeningPlaysTheClipTellsListenersAndStopsBlockingWhenItDestroys)
{
    for (const bool destroys : {true, false}) {
        SCOPED_TRACE(destroys);
        Game::GameObject& object = MakeChest(destroys ? L"opening_destroys = true" : L"");
        Game::Chest& chest = ChestOf(object);
        OpenCounter counter;
        chest.AddListener(&counter);
        ControllerRecorder recorder;
        ControllerOf(object).AddListener(&recorder);

        const auto opened = State(1, 0xA1B2C3D4u);
        auto open = TestSupport::StreamOf(opened);
        chest.ReadDelta(*open);
        EXPECT_TRUE(chest.IsOpen());
        EXPECT_EQ(chest.StateValue(), 0xA1B2C3D4u);
        EXPECT_EQ(counter.opened, 1);
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start 1"}));  // not blended
        // Opening clears the blocking flag only for a chest whose opening destroys it; the other
        // one still stands in the way.
        EXPECT_EQ(Blocks(object), !destroys);

        // The server's zero never closes it, and nothing plays again.
        const auto zero = State(0, 5);
        auto closed = TestSupport::StreamOf(zero);
        chest.ReadDelta(*closed);
        EXPECT_TRUE(chest.IsOpen());
        EXPECT_EQ(counter.opened, 1);
        EXPECT_EQ(recorder.calls.size(), 1u);
        chest.RemoveListener(&counter);
    }
}

TEST_F(Chests, ChestArrivingOpenShowsTheEndOfTheClip)
{
    // Quoted, so the setting arrives as a string and not as a boolean; the spelling True is the
    // one that counts as set.
    Game::GameObject& object = MakeChest(L"opening_destroys = \"True\"");
    Game::Chest& chest = ChestOf(object);
    const auto opened = State(1, 0);
    auto in = TestSupport::StreamOf(opened);
    chest.ReadFull(*in);
    EXPECT_TRUE(chest.IsOpen());
    Game::Animated& animated = *Game::GetAnimatedComponent(object);
    // Sets the animated object anew after the state has been read, so the chest meets it already
    // open and goes straight to the end of the clip without playing it.
    animated.SetAnimatedObject(animated.Type().GetAnimatedObjectType(), false);
    Game::AnimationController& controller = ControllerOf(object);
    EXPECT_EQ(controller.CurrentIndex(), 1);
    // The length of the open clip, 800 ms.
    EXPECT_FLOAT_EQ(controller.Time(), 0.8f);
    EXPECT_FALSE(Blocks(object));
}

TEST_F(Chests, ShortStateChangesNothingAndTheWireFormRoundTrips)
{
    Game::GameObject& object = MakeChest(L"");
    Game::Chest& chest = ChestOf(object);
    const auto full = State(1, 77);
    // Cuts of 0 to 4 bytes. From 1 on the open byte has arrived, so the chest must wait for the
    // whole state before it acts on any of it.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        auto in = TestSupport::StreamOf(std::span<const uint8_t>(full.data(), cut));
        chest.ReadDelta(*in);
        EXPECT_FALSE(chest.IsOpen()) << cut;
    }
    auto in = TestSupport::StreamOf(full);
    chest.ReadDelta(*in);
    auto out = TestSupport::WriteStream();
    chest.WriteFull(*out);
    // A state read as a delta is written in full as the same 5 bytes.
    EXPECT_EQ(TestSupport::Written(*out), full);
}

TEST_F(Chests, TypeNamedByAChestsRowTakesTheRowsValues)
{
    // Chests rows: Id, OpeningDestroys, ObjectSize, Name, AnimatedObjectFile, Stompable,
    // Large, DropSlots, AxisAligned, OpenOnDamage, Scale.
    static std::vector<Resource::ResourceHandle> keep;
    if (keep.empty()) {
        // A row is 29 bytes without padding: the six strings and integers at 0, 5, 9, 13, 19 and
        // 25 take 4 bytes each, the five flags one byte each.
        Data::TableWriter chests(29);
        const uint32_t row = chests.AddRow();
        chests.String(row, 0, L"Metadata/Chests/Urn");
        chests.U8(row, 4, 1);
        chests.I32(row, 5, 3);
        chests.String(row, 9, L"Urn");
        chests.String(row, 13, Wide(prefix_) + L"box.ao");
        chests.U8(row, 17, 1);
        chests.U8(row, 18, 0);
        chests.I32(row, 19, 2);
        chests.U8(row, 23, 1);
        chests.U8(row, 24, 0);
        chests.I32(row, 25, 120);
        keep.push_back(Data::GetTableFromBytes<Data::Chests_Row>(Resource::GetDefaultResourceManager(), chests.Bytes()));
    }
    Game::ComponentRegistry registry;
    registry.Emplace<Game::ChestComponentFactory>();
    Game::ObjectType type(L"Metadata/Chests/Urn");
    Game::PositionedType* positioned = nullptr;
    {
        auto owned = std::make_unique<Game::PositionedType>(type);
        // The type takes ownership two lines on; the plain pointer is kept to read the scale and
        // size that the row sets on this other component.
        positioned = owned.get();
        type.AddComponent(std::move(owned), Game::PositionedType::ComponentName);
    }
    type.AddComponent(std::make_unique<Game::AnimatedType>(type), Game::AnimatedType::ComponentName);
    const uint32_t index = Game::CreateComponentType(type, *registry.Find("Chest"));
    auto& chest = static_cast<Game::ChestComponentType&>(type.GetComponentType(index));
    // The name passed in picks the row, not the name of the type, which would have matched.
    type.ConfigureComponent(registry, index, L"Metadata/Chests/Other");  // no such row
    EXPECT_FALSE(chest.fromTable);
    type.ConfigureComponent(registry, index, L"Metadata/Chests/Urn");
    EXPECT_TRUE(chest.fromTable);
    EXPECT_TRUE(chest.openingDestroys);
    EXPECT_TRUE(chest.stompable);
    EXPECT_FALSE(chest.large);
    EXPECT_TRUE(chest.axisAligned);
    EXPECT_EQ(chest.dropSlots, 2);
    EXPECT_EQ(chest.label, L"Urn");
    // The row holds the scale in percent, so 120 gives 1.2.
    EXPECT_FLOAT_EQ(positioned->Scale(), 1.2f);
    // The row's object size of 3, less one.
    EXPECT_EQ(positioned->SizeLessOne(), 2);
    EXPECT_FALSE(positioned->Static());
}

TEST(ChestType, FlagKeysTakeBooleansOrExactlyTrue)
{
    Game::ObjectType owner(L"Metadata/Chest");
    Game::ChestComponentType type(owner);
    struct Case {
        const char* key;
        bool asString;
        const wchar_t* text;
        bool value;
        bool expected;
    };
    // As a string only the exact spelling True sets a flag; true and TRUE clear it.
    const Case cases[] = {
        {"axis_aligned", false, L"", false, false}, {"axis_aligned", true, L"true", false, false},
        {"axis_aligned", true, L"True", false, true}, {"large", false, L"", true, true},
        {"stompable", true, L"TRUE", false, false}, {"open_on_damage", true, L"True", false, true},
    };
    for (const Case& c : cases) {
        // Every flag starts at the opposite of the expected value, so a setter that did nothing
        // would fail the case.
        type.axisAligned = type.large = type.stompable = type.openOnDamage = !c.expected;
        // The setter reports whether it knows the key, so it returns true even for a text that
        // reads as false.
        EXPECT_TRUE(c.asString ? type.SetString(c.key, c.text) : type.SetBool(c.key, c.value));
        const bool got = std::string(c.key) == "axis_aligned" ? type.axisAligned
                         : std::string(c.key) == "large"      ? type.large
                         : std::string(c.key) == "stompable"  ? type.stompable
                                                              : type.openOnDamage;
        EXPECT_EQ(got, c.expected) << c.key;
    }
    EXPECT_TRUE(type.SetInt("drop_slots", 4));
    EXPECT_EQ(type.dropSlots, 4);
    EXPECT_TRUE(type.SetString("quest_item", L"Metadata/Items/Quest/Key"));
    EXPECT_EQ(type.questItem, L"Metadata/Items/Quest/Key");
    // A flag key takes no numbers: the call is refused, even for 1.
    EXPECT_FALSE(type.SetFloat("large", 1.0f));
    EXPECT_FALSE(type.SetInt("large", 1));
    EXPECT_FALSE(type.SetString("label", L"x"));
    // Not a key, so the default label stays; a label can still come from a table row.
    EXPECT_EQ(type.label, L"Chest");
}

}  // namespace
