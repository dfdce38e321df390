// The client object types: the "otc" registry and the client factories it puts into
// "ot", Render's eased facing, selection box and scene membership, Targetable's
// outline, the portal's label and the sound emitter's timing.
#include "ClientObjectFixture.h"

#include "audio/AudioTesting.h"
#include "objects/Chest.h"

#include "Resource/ResourceManager.h"
#include "app/Random.h"
#include "data/TableWriter.h"
#include "file/PackFile.h"
#include "data/WorldAreas.h"
#include "objects/ClientActor.h"
#include "objects/Positioned.h"
#include "objects/Life.h"
#include "objects/components/AreaTransition.h"
#include "objects/components/ObjectMagicProperties.h"
#include "network/SocketStream.h"
#include "support/MemoryStream.h"
#include "renderer/CullingQuadtree.h"
#include "renderer/Scene.h"
#include "scripting/ClientPortal.h"
#include "scripting/Render.h"
#include "scripting/SoundEmitter.h"
#include "scripting/Targetable.h"

#include <numbers>

using namespace TestSupport;

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Finds a component by its text name and throws when the name is absent or the class differs, so a
// wrong lookup ends the test with a message instead of a bad reference.
template <class T> T& Component(const Game::GameObject& object, const char* name)
{
    const int32_t index = object.Type().FindComponentByText(name);
    if (index < 0) throw std::logic_error("no component");
    auto* component = dynamic_cast<T*>(&object.GetComponent(static_cast<uint32_t>(index)));
    if (component == nullptr) throw std::logic_error("not of that class");
    return *component;
}

// The cast is unchecked and relies on the object's positioned component being a Game::Positioned.
Game::Positioned& PositionedOf(const Game::GameObject& object)
{
    return static_cast<Game::Positioned&>(object.GetPositioned());
}

using ClientTypes = ClientObjectFixture;

// Checks both directions: the eight names are found, and near misses are not. "render" and "Render
// " with a trailing space show that lookup respects case and does not trim.
TEST_F(ClientTypes, OtcAnswersExactlyEightNamesAndPortalAndActorGoToOt)
{
    const Game::ComponentRegistry* otc = reg_.SecondaryRegistry();
    ASSERT_NE(otc, nullptr);
    EXPECT_EQ(reg_.SecondaryExtension(), L"otc");
    for (const char* name : {"Targetable", "Render", "ClientNPC", "ClientWorldItem", "ProximityTrigger", "BaseEvents",
                             "ObjectSpawner", "SoundEmitter"})
        EXPECT_NE(otc->Find(name), nullptr) << name;
    for (const char* name : {"Portal", "Actor", "render", "Render ", "AnimatedRender", "Stats"})
        EXPECT_EQ(otc->Find(name), nullptr) << name;
    // The very name strings of the factories they replace: lookups key on them.
    EXPECT_EQ(reg_.PrimaryRegistry()->Find("Portal")->Name(), Game::ComponentNames::Portal);
    EXPECT_EQ(reg_.PrimaryRegistry()->Find("Actor")->Name(), Game::ActorType::ComponentName);

    // The portal is declared in the .ot part, yet the object must receive the client class, which
    // shows that the replaced factory is the one used.
    auto& object = Make(Type("portal", L"Portal { }\r\n", L"Render { }\r\nTargetable { }\r\n"));
    EXPECT_NE(dynamic_cast<Game::ClientPortal*>(object.GetComponent(Game::ComponentNames::Portal)), nullptr);
}

// The nested scopes end the registrations in the reverse order of their making. Portal and Actor
// must be gone from the primary registry as soon as the otc registration ends, while the client
// factories object still exists; Stats has to survive.
TEST(ClientTypeRegistration, UnregisteringLeavesNoSecondaryAndNoPortalOrActorInOt)
{
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration ot(reg);
    {
        const Game::ClientComponentFactories client(ot.Registry());
        {
            const Game::ClientObjectTypeRegistration otc(reg);
            EXPECT_NE(reg.SecondaryRegistry(), nullptr);
        }
        EXPECT_EQ(reg.SecondaryRegistry(), nullptr);
        EXPECT_EQ(reg.SecondaryExtension(), L"");
        EXPECT_EQ(reg.PrimaryRegistry()->Find("Portal"), nullptr);
        EXPECT_EQ(reg.PrimaryRegistry()->Find("Actor"), nullptr);
        EXPECT_NE(reg.PrimaryRegistry()->Find("Stats"), nullptr);
    }
}

// Follows one object through snapping, a half turn and a moving target. Each part starts from the
// facing the previous part left, so the steps can't be reordered without new expected values.
TEST_F(ClientTypes, FacingEasesAtFiveTimesTheNewDifferenceAndAHalfTurnGoesPositive)
{
    auto& object = Make(Type("turner", L"", L"Render { }\r\n"));
    auto& render = Component<Game::Render>(object, "Render");
    auto& positioned = PositionedOf(object);
    // A placement snaps the facing to the object's rotation.
    positioned.SetRotation(-0.5f);
    // The rotation of -0.5 comes out as 2 pi - 0.5, about 5.783, because the facing is kept in [0,
    // 2 pi).
    ASSERT_TRUE(positioned.PlaceAt({10, 10}, {100.0f, 100.0f}));
    EXPECT_NEAR(render.Facing(), 2.0f * Pi - 0.5f, 1e-5f);
    positioned.SetRotation(0.0f);
    ASSERT_TRUE(positioned.PlaceAt({11, 10}, {110.0f, 100.0f}));
    EXPECT_EQ(render.Facing(), 0.0f);

    // Exactly pi: the positive way, a tenth of a second at 5 pi per second.
    positioned.SetRotation(Pi);
    // The facing is 0 and the target pi, so the speed is 5 pi and 0.1 s covers pi / 2, half the
    // way.
    render.Update(0.1f);
    EXPECT_NEAR(render.TurnSpeed(), 5.0f * Pi, 1e-4f);
    EXPECT_NEAR(render.Facing(), Pi / 2.0f, 1e-4f);

    // A target that moves every frame resets the speed to 5 x the new difference.
    struct Step {
        float target;
        float elapsed;
    };
    // The targets are chosen to turn both ways. From pi / 2 the first step goes up by 0.02 to
    // about 1.591, the second down to about 1.462, and the third, towards 6.0, also goes down
    // because the way through zero is shorter.
    for (const Step step : {Step{Pi / 2.0f + 0.4f, 0.01f}, Step{0.3f, 0.02f}, Step{6.0f, 0.05f}}) {
        const float before = render.Facing();
        // Adding a full turn makes the value positive, and the loop then brings it into (-pi, pi].
        // For the last step 6.0 - 1.462 + 6.283 is about 10.82, which drops to 4.54 and then to
        // -1.74. Exactly pi is kept, matching the positive half turn.
        float diff = step.target - before + 2.0f * Pi;
        while (diff > Pi) diff -= 2.0f * Pi;
        positioned.SetRotation(step.target);
        render.Update(step.elapsed);
        EXPECT_NEAR(render.TurnSpeed(), std::fabs(diff) * 5.0f, 1e-4f) << step.target;
        // The step is capped at the whole difference so it can't pass the target. At 5 times the
        // difference, an elapsed time of 0.05 s covers a quarter of it.
        float expected = before + (diff >= 0 ? 1.0f : -1.0f) * std::fmin(std::fabs(diff) * 5.0f * step.elapsed, std::fabs(diff));
        if (expected >= 2.0f * Pi) expected -= 2.0f * Pi;
        if (expected < 0.0f) expected += 2.0f * Pi;
        EXPECT_NEAR(render.Facing(), expected, 1e-4f) << step.target;
    }
    // Reached and held: the facing stays in [0, 2 pi).
    for (int frame = 0; frame < 30; ++frame) render.Update(0.05f);
    EXPECT_NEAR(render.Facing(), 6.0f, 1e-4f);
}

// Half of the model's z span times the scale: 6 at 100 percent gives 3, and at 200 percent gives
// 6. An override is taken as it is, without the scale, and 0.0 counts as a real override, not as
// unset.
TEST_F(ClientTypes, SelectionHeightIsHalfTheScaledModelUnlessOverridden)
{
    struct Case {
        const wchar_t* settings;
        int scalePercent;
        float height;
    };
    // The body spans 6 in z.
    const Case cases[] = {{L"", 100, 3.0f}, {L"", 200, 6.0f}, {L"selection_height_override = 0.0", 200, 0.0f},
                          {L"selection_height_override = 42.5", 100, 42.5f}};
    int made = 0;
    for (const Case& c : cases) {
        // The settings live in the type's files, so each case needs a type name of its own.
        auto& object = Make(Type("sel" + std::to_string(made++), L"Positioned { scale = " + std::to_wstring(c.scalePercent) + L" }\r\n",
                                 std::wstring(L"Render { ") + c.settings + L" }\r\n"));
        auto& positioned = PositionedOf(object);
        ASSERT_TRUE(positioned.PlaceAt({46, 23}, {500.0f, 250.0f}));
        auto& render = Component<Game::Render>(object, "Render");
        EXPECT_FLOAT_EQ(render.SelectionHeight(), c.height) << c.settings << c.scalePercent;
        // Half the edge of one grid cell, since cell 23 lies at 250 and cell 46 at 500. It doesn't
        // change with the scale or the height override.
        EXPECT_FLOAT_EQ(render.SelectionHalfX(), 0.5f * 250.0f / 23.0f);
        // An update of zero length refreshes the selection centre without letting time pass. The
        // height is subtracted, so the centre moves towards smaller z.
        render.Update(0.0f);
        EXPECT_FLOAT_EQ(render.SelectionCentre().z, render.CurrentHeight() - c.height);
    }
}

TEST_F(ClientTypes, TheSceneGetsTheShownObjectAtTheDrawnPlace)
{
    // With damping off, one zero-length update already gives the final height, so the test can
    // compare exact values.
    auto& object = Make(Type("shown", L"", L"Render { height_offset = 5 dampen_height = false }\r\n"));
    auto& positioned = PositionedOf(object);
    ASSERT_TRUE(positioned.PlaceAt({20, 30}, {217.0f, 331.0f}));
    positioned.SetHeight(3, -40.0f);
    auto& render = Component<Game::Render>(object, "Render");
    render.Update(0.0f);
    Renderer::Scene scene;
    Renderer::CullingQuadtree tree{100, -1000, -1000, 2000, 2000};
    render.AddToScene(tree, scene, nullptr);
    auto* animated = Game::GetAnimatedComponent(object)->GetAnimatedObject();
    // Render and the animated object's own render component each keep a scene state. The test
    // reads both, as adding or removing through Render has to carry over to the shown object.
    auto& shown = Get<Animation::AnimatedRender>(*animated, Animation::ComponentNames::AnimatedRender);
    EXPECT_TRUE(render.InScene());
    EXPECT_TRUE(shown.InScene());
    EXPECT_FALSE(shown.FirstPassDrawCalls().empty());
    // Height: the explicit z less the offset; translation at the drawn position.
    EXPECT_FLOAT_EQ(render.CurrentHeight(), -45.0f);
    EXPECT_FLOAT_EQ(shown.GetWorldTransform().m[3][0], 217.0f);
    EXPECT_FLOAT_EQ(shown.GetWorldTransform().m[3][1], 331.0f);
    EXPECT_FLOAT_EQ(shown.GetWorldTransform().m[3][2], -45.0f);
    // A mirrored object negates the first scale element.
    positioned.SetFlags(positioned.Flags() | Game::Positioned::Flipped);
    render.Update(0.0f);
    EXPECT_FLOAT_EQ(shown.GetWorldTransform().m[0][0], -1.0f);
    render.RemoveFromScene();
    EXPECT_FALSE(shown.InScene());
    EXPECT_FALSE(render.InScene());
}

// The percentage is a whole number from 0 to 100, then divided by 90 with 0.1 added. So 1 of 3
// counts as 33 and 150 of 100 as 100, while a maximum of 0 gives 100 if any life is left and 0 if
// not. The two-billion case would overflow if multiplied by 100 in 32 bits; it has to give 95.
TEST(HighlightAlpha, LifePercentOverNinetyPlusATenth)
{
    struct Case {
        int32_t current;
        int32_t maximum;
        float alpha;
    };
    const Case cases[] = {{100, 100, 100.0f / 90.0f + 0.1f}, {0, 100, 0.1f},  {150, 100, 100.0f / 90.0f + 0.1f},
                          {5, 0, 100.0f / 90.0f + 0.1f},     {0, 0, 0.1f},     {2000000000, 2100000000, 95.0f / 90.0f + 0.1f},
                          {1, 3, 33.0f / 90.0f + 0.1f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Game::HighlightAlpha(c.current, c.maximum), c.alpha) << c.current << "/" << c.maximum;
}

TEST_F(ClientTypes, HoveredObjectsAreOutlinedByFactionUnlessHighlightIsOff)
{
    struct Case {
        const wchar_t* settings;
        bool sameFaction;
        bool outlined;
        Platform::D3DXVECTOR4 colour;
    };
    // Faction colours apply to attackable objects, red for another faction and green for the same
    // one. An object that isn't attackable gets grey, and no_highlight wins over the rest.
    const Case cases[] = {
        {L"", false, true, {0.8f, 0.8f, 0.8f, 1.0f}},
        {L"attackable = true", false, true, {0.6f, 0.0f, 0.0f, 1.0f}},
        {L"attackable = true", true, true, {0.0f, 0.5f, 0.0f, 1.0f}},
        {L"attackable = true no_highlight = true", false, false, {}},
    };
    int made = 0;
    for (const Case& c : cases) {
        auto& object = Make(Type("hover" + std::to_string(made++), L"",
                                 std::wstring(L"Render { }\r\nTargetable { ") + c.settings + L" }\r\n"));
        auto& target = Component<Game::Targetable>(object, "Targetable");
        auto& shown = Get<Animation::AnimatedRender>(*Game::GetAnimatedComponent(object)->GetAnimatedObject(),
                                                     Animation::ComponentNames::AnimatedRender);
        // Run once before hovering, so that the outline seen later is known to come from the
        // hover.
        target.UpdateHighlightColour();
        EXPECT_FALSE(shown.Outlined()) << "not hovered";
        // Both fields are plain inputs; they take effect only when UpdateHighlightColour reads
        // them.
        target.hovered = true;
        target.sameFaction = c.sameFaction;
        target.UpdateHighlightColour();
        EXPECT_EQ(shown.Outlined(), c.outlined) << c.settings;
        // Without an outline there is no colour to compare, so the case ends here.
        if (!c.outlined) continue;
        const Platform::D3DXVECTOR4& colour = shown.OutlineColourEffect().value.value.value;
        EXPECT_FLOAT_EQ(colour.x, c.colour.x) << c.settings;
        EXPECT_FLOAT_EQ(colour.y, c.colour.y);
        EXPECT_FLOAT_EQ(colour.z, c.colour.z);
        EXPECT_FLOAT_EQ(colour.w, c.colour.w);
        // Render can drop the outline by itself, even while the target still counts as hovered.
        Component<Game::Render>(object, "Render").ClearHighlight();
        EXPECT_FALSE(shown.Outlined());
    }
}

TEST_F(ClientTypes, AnOpenedChestNoLongerAnswersAsTargetable)
{
    // The chest type reads its table when it loads; no row configures this one.
    const auto chests = Data::GetTableFromBytes<Data::Chests_Row>(Resource::GetDefaultResourceManager(),
                                                                  Data::TableWriter(29).Bytes());
    auto& object = Make(Type("chest", L"Chest { }\r\n", L"Render { }\r\nTargetable { }\r\n"));
    auto& target = Component<Game::Targetable>(object, "Targetable");
    EXPECT_TRUE(target.targetable);
    // Targetable isn't told directly. Opening the chest has to reach the object's other
    // components.
    Component<Game::Chest>(object, "Chest").Open();
    EXPECT_FALSE(target.targetable);
}

// A name ending in a small "s" takes only the apostrophe; the check respects case, so "BOSS" gets
// "'s". An empty owner leaves the area name alone, without the word Portal.
TEST(PortalLabel, OwnersGetTheirPossessive)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Ross", L"Ross' Portal - Area"}, {L"Max", L"Max's Portal - Area"},
        {L"BOSS", L"BOSS's Portal - Area"}, {L"", L"Area"}, {L"s", L"s' Portal - Area"}};
    for (const auto& [owner, label] : cases) EXPECT_EQ(Game::PortalLabel(owner, L"Area"), label) << owner.size();
}

// The sample content's tables (its pack as the process's pack); the test's own files
// are read from the disk.
class SampleTables : public ClientObjectFixture {
protected:
    SampleTables() : pack_(File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false))
    {
        File::SetProcessPack(pack_.get());
    }
    // Objects are cleared while the pack still serves their tables, and the process's pointer is
    // withdrawn before pack_ closes the file.
    ~SampleTables() override
    {
        world_.GetObjectManager().Clear();
        File::SetProcessPack(nullptr);
    }

    // Returns its own copy of the name, so the result doesn't depend on the table handle, which is
    // a temporary here.
    static std::wstring AreaName(uint32_t index)
    {
        return std::wstring(Data::GetWorldAreasTable(Resource::GetDefaultResourceManager())->RowAt(index)->Name);
    }

    std::unique_ptr<File::PackFile> pack_;
};

// Walks one portal through closed, open, relabelled and closed again. The animation time tells the
// two closed states apart: a new portal appears already shut, while one that was open plays its
// closing from the start.
TEST_F(SampleTables, OpeningAPortalLabelsItAndClosingKeepsTheLabel)
{
    auto& object = Make(Type("tp", L"Portal { }\r\n", L"Render { }\r\nTargetable { }\r\n"));
    auto& portal = Component<Game::ClientPortal>(object, "Portal");
    auto& target = Component<Game::Targetable>(object, "Targetable");
    auto& render = Component<Game::Render>(object, "Render");
    EXPECT_FALSE(portal.Destination());
    EXPECT_FALSE(target.targetable);
    auto* controller = Game::GetShownAnimationController(object);
    // Shown closed at once: the closing animation at its end.
    EXPECT_EQ(controller->CurrentIndex(), controller->FindAnimation("townportalclose"));
    // The closing animation lasts 2000 ms in the fixture's body metadata, so 2.0 is its end.
    EXPECT_EQ(controller->Time(), 2.0f);
    portal.SetDestination(1, L"Ross");
    EXPECT_TRUE(target.targetable);
    EXPECT_EQ(controller->CurrentIndex(), controller->FindAnimation("townportalopen"));
    EXPECT_EQ(render.DisplayText(), L"Ross' Portal - " + AreaName(1));
    // A second destination can be set without closing first. Index 0 is a valid area, and the
    // empty owner reduces the label to the area's name.
    portal.SetDestination(0, L"");
    EXPECT_EQ(render.DisplayText(), AreaName(0));
    portal.ClearDestination();
    EXPECT_FALSE(portal.Destination());
    EXPECT_FALSE(target.targetable);
    EXPECT_EQ(controller->CurrentIndex(), controller->FindAnimation("townportalclose"));
    // Time 0 means the closing has just begun, unlike the jump to the end at creation.
    EXPECT_EQ(controller->Time(), 0.0f);
    EXPECT_EQ(render.DisplayText(), AreaName(0));
}

// A world whose current area is a row of the sample areas.
class AreaWorld : public Game::World {
public:
    Data::RowRef<Data::WorldAreas_Row> AreaRow() const override { return area; }
    // Left empty, this stands for a world without a current area.
    Data::RowRef<Data::WorldAreas_Row> area;
};

TEST_F(SampleTables, AreaTransitionsNameTheirAreaAndRawIdsStay)
{
    const auto areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
    // The cases use row 0, so an empty table has to stop the test before RowAt.
    ASSERT_GT(areas->RowCount(), 0u);
    const auto target = areas->RowAt(0);
    AreaWorld world;
    world.SetTileMap(&map_);
    // One type serves all the cases, because they differ only in the state read and in the world's
    // area.
    const auto type = Type("transition", L"AreaTransition { }\r\n", L"Render { }\r\n");
    struct Case {
        std::wstring id;
        bool currentArea;
        std::wstring label;
    };
    // An area of the current difficulty (the area itself) or no current area: its name
    // alone; an id that names no area stays as it is.
    const Case cases[] = {{std::wstring(target->Id), true, std::wstring(target->Name)},
                          {std::wstring(target->Id), false, std::wstring(target->Name)},
                          {L"NoSuchArea", true, L"NoSuchArea"}};
    for (const Case& c : cases) {
        // Set before OnCreated runs, since the label is worked out there and depends on the
        // current area.
        world.area = c.currentArea ? target : Data::RowRef<Data::WorldAreas_Row>();
        auto& object = Game::GameObject::CreateLocal(world, type);
        // The id reaches the component the way network state does: written to a stream as a wide
        // string and read back through ReadFull.
        auto out = TestSupport::WriteStream();
        out->WriteWideString(c.id);
        Component<Game::AreaTransition>(object, "AreaTransition").ReadFull(*TestSupport::StreamOf(TestSupport::Written(*out)));
        // As creation from the server runs it, after the state was read.
        auto& render = Component<Game::Render>(object, "Render");
        render.OnCreated();
        EXPECT_EQ(render.DisplayText(), c.label) << c.currentArea;
    }
    // This world is the test's own, so the fixture's destructor doesn't empty it.
    world.GetObjectManager().Clear();
}

// The light needs both has_light and a rarity of 2 or 3. The last case has the rarity without the
// setting and must stay dark.
TEST_F(SampleTables, OnlyLivingRareMonstersCarryALightAndLoseItWhenTheyDie)
{
    struct Case {
        const wchar_t* render;
        uint8_t rarity;
        bool light;
    };
    const Case cases[] = {{L"has_light = true", 0, false}, {L"has_light = true", 1, false},
                          {L"has_light = true", 2, true},  {L"has_light = true", 3, true},
                          {L"", 2, false}};
    int made = 0;
    for (const Case& c : cases) {
        auto& object = Make(Type("monster" + std::to_string(made++), L"Stats { }\r\nLife { }\r\nObjectMagicProperties { }\r\n",
                                 std::wstring(L"Render { ") + c.render + L" }\r\n"));
        auto& life = Component<Game::Life>(object, "Life");
        // Life is filled before OnCreated, because the light is only for monsters that live.
        life.LifeOf().SetFromServer(40, 0, 0);
        // Rarity, then a short stream: the rest of the mods stay as they are.
        const std::vector<uint8_t> mods{c.rarity, 0, 0, 0, 0};
        Component<Game::ObjectMagicProperties>(object, "ObjectMagicProperties").ReadFull(*TestSupport::StreamOf(mods));
        auto& render = Component<Game::Render>(object, "Render");
        // The rarity arrives after the object was made, so creation is run here by hand to decide
        // on the light with the state in place.
        render.OnCreated();
        EXPECT_EQ(render.Light() != nullptr, c.light) << int(c.rarity);
        if (!c.light) continue;
        Renderer::Scene scene;
        Renderer::CullingQuadtree tree{100, -1000, -1000, 4000, 4000};
        render.AddToScene(tree, scene, nullptr);
        // The monster dies while it is in the scene. The light has to go at once, without an
        // Update, and the removal that follows must cope with its absence.
        life.Kill(0);
        EXPECT_EQ(render.Light(), nullptr);
        render.RemoveFromScene();
    }
}

class Emitters : public ClientObjectFixture {
protected:
    Emitters()
    {
        // Two numbered files give the pattern hum_$(#).ogg something to match, so the group holds
        // real sounds.
        for (const char* name : {"hum_01.ogg", "hum_02.ogg"})
            WriteFileBytes(Dir() / "Audio" / name, Tools::EncodeToneOgg({440, 22050, 1, 0.1, 0.5}));
    }
    // The emitters keep the device until their objects go.
    ~Emitters() override { world_.GetObjectManager().Clear(); }

    Game::SoundEmitter& MakeEmitter(const std::wstring& settings)
    {
        auto& object = Make(Type("emitter" + std::to_string(made_++), L"", L"SoundEmitter { " + settings + L" }\r\n"));
        auto& emitter = Component<Game::SoundEmitter>(object, "SoundEmitter");
        // The callback records each play in the fixture. It captures this, which holds because the
        // destructor clears the objects before plays_ goes.
        emitter.onPlay = [this](const Game::SoundEmitter::Play& play) { plays_.push_back(play); };
        return emitter;
    }
    // Ticks of `dt` until `count` plays, giving the frame (from 1) of each.
    std::vector<int> FramesOfPlays(Game::SoundEmitter& emitter, float dt, size_t count)
    {
        std::vector<int> frames;
        // The frame limit ends the loop when an emitter stays silent. The list is then too short
        // and the comparison fails instead of the test hanging.
        for (int frame = 1; frames.size() < count && frame < 100000; ++frame) {
            const size_t before = plays_.size();
            emitter.Tick(dt);
            // Notes a frame once, even if several plays fell into it.
            if (plays_.size() != before) frames.push_back(frame);
        }
        return frames;
    }

    // Hides the base fixture's device_, which is the graphics device. The order matters as well:
    // use_ refers to this device and, being declared after it, is destroyed first.
    Audio::AudioDevice device_{Audio::AudioDeviceOptions{.noSound = true}};
    Audio::ScopedAudioDevice use_{device_};
    std::vector<Game::SoundEmitter::Play> plays_;
    int made_ = 0;
};

TEST_F(Emitters, AFixedDelayPlaysEveryFiveSecondsAtGainAndPitchOne)
{
    auto& emitter = MakeEmitter(L"delay = 5.0 sound_group = \"Audio/hum_$(#).oggSG\"");
    ASSERT_TRUE(emitter.Group());
    EXPECT_EQ(emitter.Countdown(), 5.0f);
    // 5.0 / 0.25 is 20 ticks for each wait. Both numbers are exact in binary, so the countdown
    // gathers no rounding error and the frames can be compared exactly.
    EXPECT_EQ(FramesOfPlays(emitter, 0.25f, 3), (std::vector<int>{20, 40, 60}));
    for (const auto& play : plays_) {
        EXPECT_EQ(play.gain, 1.0f);
        EXPECT_EQ(play.pitch, 1.0f);
        ASSERT_TRUE(play.sound);
    }
}

TEST_F(Emitters, WaitsGainsAndPitchesStayInTheirRanges)
{
    // A fixed random state makes the drawn waits, gains and pitches the same in each run.
    Utility::SetRandomState(4242);
    auto& emitter = MakeEmitter(L"min_delay = 2.0 max_delay = 4.0 volume_variance = 0.2 min_pitch = -0.5 "
                                L"max_pitch = 0.5 sound_group = \"Audio/hum_$(#).oggSG\"");
    std::vector<float> waits;
    // Replaces the recorder MakeEmitter installed, so it has to fill plays_ itself. The next wait
    // is already drawn when the callback runs, so Countdown gives that wait in full.
    emitter.onPlay = [&](const Game::SoundEmitter::Play& play) {
        plays_.push_back(play);
        waits.push_back(emitter.Countdown());
    };
    // The first wait was drawn before any tick and no callback reports it, so it is noted here.
    waits.push_back(emitter.Countdown());
    // 4000 ticks of 0.05 s make 200 seconds. With waits under 4 seconds that is enough for the
    // more than 40 plays asked for below.
    for (int frame = 0; frame < 4000; ++frame) emitter.Tick(0.05f);
    ASSERT_GT(plays_.size(), 40u);
    bool distinctGains = false;
    for (const auto& play : plays_) {
        // A variance of 0.2 spreads the gain around 1, and the pitch settings are added to 1,
        // giving 0.5 to 1.5. The lower bounds allow for float rounding; the upper ones are
        // exclusive.
        EXPECT_GE(play.gain, 0.8f - 1e-6f);
        EXPECT_LT(play.gain, 1.2f);
        EXPECT_GE(play.pitch, 0.5f - 1e-6f);
        EXPECT_LT(play.pitch, 1.5f);
        distinctGains = distinctGains || play.gain != plays_.front().gain;
    }
    EXPECT_TRUE(distinctGains);
    // The wait drawn when the last play was made is still running down.
    waits.pop_back();
    for (const float wait : waits) {
        EXPECT_GE(wait, 2.0f);
        EXPECT_LT(wait, 4.0f);
        // Waits lie on a grid of 1/512 s, which is 1024 steps over the two-second range. A wait of
        // 2.501953125, for example, gives exactly 257.
        const float steps = (wait - 2.0f) * 512.0f;
        EXPECT_FLOAT_EQ(steps, std::round(steps)) << wait;
    }
}

// Starts from an emitter with no group and no settings, so the group, the wait and the gain seen
// afterwards all come from Configure.
TEST_F(Emitters, ConfigureTakesTheTerrainsSettingsAndDrawsANewWait)
{
    auto& emitter = MakeEmitter(L"");
    EXPECT_FALSE(emitter.Group());
    Game::SoundEmitterSettings settings;
    settings.soundGroup = L"Audio/hum_$(#).oggSG";
    // Equal bounds leave nothing to chance: the new wait is exactly 1.0, and ticks of 0.5 s play
    // on frames 2 and 4.
    settings.minDelay = 1.0f;
    settings.maxDelay = 1.0f;
    settings.volume = 0.5f;
    emitter.Configure(settings);
    EXPECT_TRUE(emitter.Group());
    EXPECT_EQ(emitter.Countdown(), 1.0f);
    EXPECT_EQ(FramesOfPlays(emitter, 0.5f, 2), (std::vector<int>{2, 4}));
    EXPECT_EQ(plays_[0].gain, 0.5f);
}

// Sets keys on the type directly, without a file. A key is refused when its case or spelling
// differs, and also when the value is of the wrong kind, as with a number for sound_group or a
// string for delay.
TEST_F(Emitters, KeysAreExactAndDelayOverridesBoth)
{
    Game::ObjectType owner(L"Metadata/Emitter");
    Game::SoundEmitterType type(owner);
    EXPECT_FALSE(type.SetFloat("Delay", 3.0f));
    EXPECT_FALSE(type.SetFloat("delays", 3.0f));
    EXPECT_FALSE(type.SetFloat("sound_group", 3.0f));
    EXPECT_FALSE(type.SetString("delay", L"3"));
    EXPECT_TRUE(type.SetFloat("min_delay", 2.0f));
    EXPECT_TRUE(type.SetFloat("max_delay", 4.0f));
    // Set after both bounds, delay replaces the 2.0 and the 4.0 with 7.0, which makes the wait
    // fixed.
    EXPECT_TRUE(type.SetFloat("delay", 7.0f));
    EXPECT_EQ(type.settings.minDelay, 7.0f);
    EXPECT_EQ(type.settings.maxDelay, 7.0f);
}

TEST_F(Emitters, WithoutAGroupNothingPlaysAndNothingIsDrawn)
{
    auto& emitter = MakeEmitter(L"delay = 1.0");
    // Taken after the emitter is made, so a draw during creation doesn't count.
    const uint32_t state = Utility::GetRandomState();
    // These are 5 seconds against a delay of 1, long enough for several plays if there were a
    // group.
    for (int frame = 0; frame < 50; ++frame) emitter.Tick(0.1f);
    EXPECT_EQ(Utility::GetRandomState(), state);
    EXPECT_TRUE(plays_.empty());
}

}  // namespace

namespace {

// A map that notes where the ground was disturbed.
class DisturbedMap : public Terrain::TileMap {
public:
    DisturbedMap() : Terrain::TileMap(4, 4) {}
    // Records the point in place of the base class's own handling, so the test sees each call with
    // its position.
    void DisturbGround(float x, float y) override { points.push_back({x, y}); }
    std::vector<std::pair<float, float>> points;
};

TEST_F(ClientTypes, SoundEventsOfTheShownObjectDisturbTheGroundAtTheObject)
{
    // A body whose idle animation sounds at 0.1 s (a group that finds no file: the event
    // still happens) and names "step" at 0.3 s.
    const std::wstring stepper = WriteAo("stepper", L"version 1 1\r\n\"Idle\" loop 1000 1 \"step\" 300 0 0 0\r\n", L"");
    WriteAoc("stepper", L"AnimatedRender { } SoundEvents { animation = \"Idle\" 0.1 = \"" + Path("none.ogg") + L"\" }");
    // The type is written by hand because the fixture's Type always shows body_, and this object
    // needs the stepper body.
    const std::string path = Narrow(Path("walker"));
    Write(path + ".ot", L"version 2\r\nextends \"nothing\"\r\nAnimated { animated_object = \"" + stepper + L"\" }\r\n");
    Write(path + ".otc", L"version 2\r\nextends \"nothing\"\r\nRender { }\r\n");
    DisturbedMap map;
    // Has to happen before the object is made and placed, so that the object works with the
    // recording map from the start.
    world_.SetTileMap(&map);
    auto& object = Make(Game::GetGameObjectType(Path("walker"), resources_, reg_));
    ASSERT_TRUE(PositionedOf(object).PlaceAt({20, 30}, {217.0f, 331.0f}));
    auto* controller = Game::GetShownAnimationController(object);
    controller->Play(1.0f, false, controller->FindAnimation("Idle"));
    // Moves from 0 to 0.2 s, past the sound at 0.1 but short of "step" at 0.3, so exactly one
    // disturbance is due, at the object's place.
    controller->Advance(0.2f);
    EXPECT_EQ(map.points, (std::vector<std::pair<float, float>>{{217.0f, 331.0f}}));
    // The named event is no sound.
    controller->Advance(0.2f);
    EXPECT_EQ(map.points.size(), 1u);
    // The recording map is a local that goes before the fixture's world does. The object is
    // therefore cleared while the map still exists, and the fixture's own map is put back
    // afterwards.
    world_.GetObjectManager().Clear();
    world_.SetTileMap(&map_);
}

}  // namespace
