// Render's segment choice at creation and the hide counters of item bodies, over an
// object showing a skinned body with the segments a, b and c.
#include "ClientObjectFixture.h"

#include "animation/SkinMesh.h"
#include "animation/SoundEvents.h"
#include "app/Random.h"
#include "data/DataTable.h"
#include "data/TableWriter.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/components/Inventories.h"
#include "support/MemoryStream.h"
#include "ItemVisualFixture.h"
#include "file/PackFile.h"
#include "scripting/Render.h"

#include <stdexcept>

using namespace TestSupport;

namespace {

// Drives Render on freshly created objects and reads the outcome from the shown animated object
// instead of from Render itself. The constructor writes a rig, a three-segment skin and the two
// halves of the "skinned" body, so these exist before a test defines a type. Made then creates an
// object with the given Render keys, Skin walks from Render through its owner's Animated to the
// skin, and Visible turns the first mesh state into three flags in the order a, b, c. The
// equipment and sound tests follow the same route to other components of the shown object.
class RenderSegments : public TestSupport::ClientObjectFixture {
protected:
    RenderSegments()
    {
        WriteSkeleton(Narrow(Path("rig.ast")));
        MeshTest::SkinnedRawFile raw;
        raw.triangles = 6;
        raw.segments = {{L"a", 0}, {L"b", 1}, {L"c", 3}};
        WriteFileBytes(Dir() / Narrow(Path("skin.sm.raw")), raw.Write());
        // The material count agrees with the three segments of the raw mesh; a segment added above
        // needs another MaterialFile entry here.
        Write(Narrow(Path("skin.sm")), L"version 3 SkinnedMeshData \"" + Path("skin.sm.raw") +
                                           L"\" Materials 3 MaterialFile \"plain.mat\" MaterialFile \"plain.mat\" "
                                           L"MaterialFile \"plain.mat\"");
        // AttachedAnimatedObject has to be part of the body, because the equipment tests fetch it
        // from the shown object to count what hangs on it.
        body_ = WriteAo("skinned", BodyMetadata, L"", L"AttachedAnimatedObject { }\r\n");
        WriteAoc("skinned", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("rig.ast") +
                                L"\" } SkinMesh { skin = \"" + Path("skin.sm") + L"\" }");
    }

    Game::Render& Made(const std::wstring& renderKeys)
    {
        // The counter is raised before use, giving type names thing1, thing2 and so on. A test can
        // therefore call Made repeatedly with different Render keys without two types sharing a
        // name.
        auto& object = Make(Type("thing" + std::to_string(++count_), L"", L"Render { " + renderKeys + L" }\r\n"));
        Game::Render* render = Game::GetRenderComponent(object);
        // Throws because the ASSERT macros return without a value and so cannot be used in a
        // function that returns a reference.
        if (render == nullptr) throw std::logic_error("no Render");
        return *render;
    }
    static Animation::SkinMesh& Skin(const Game::Render& render)
    {
        const Game::Animated* animated = Game::GetAnimatedComponent(render.Owner());
        if (animated == nullptr || animated->GetAnimatedObject() == nullptr) throw std::logic_error("nothing shown");
        return Get<Animation::SkinMesh>(*animated->GetAnimatedObject(), Animation::ComponentNames::SkinMesh);
    }
    static std::vector<bool> Visible(const Game::Render& render)
    {
        // Bits not yet given are visible (the runs grow them so).
        std::vector<bool> bits = Skin(render).States().front().visibleSegments;
        // Padding with true matters when the stored run is short: an empty run reads as {true,
        // true, true}, and a run holding just false reads as {false, true, true}. Only the first
        // state is read, which is the body's mesh; an item mesh added later does not affect the
        // result.
        bits.resize(3, true);
        return bits;
    }

    int count_ = 0;
};

TEST_F(RenderSegments, OneOfAOrBAndCAreShown)
{
    bool sawA = false;
    bool sawB = false;
    // One draw can only show a or b, so ten seeds are tried and both outcomes must turn up among
    // them. The seeds are fixed, which makes the run repeatable.
    for (uint32_t seed = 3; seed < 13; ++seed) {
        // The seed must be set before Made, since the choice is drawn while Render is being
        // created.
        Utility::SetRandomState(seed);
        // An exclamation mark ends a group and commas separate the choices within it. Here the
        // groups are {a, b} and {c}: blanks around names are trimmed, the empty name between the
        // commas is no candidate, and the closing mark opens no further group.
        const std::vector<bool> visible = Visible(Made(L"segments = \" a , , b ! c !\""));
        ASSERT_EQ(visible.size(), 3u);
        // Unequal flags mean exactly one of the two is shown, neither both nor none.
        EXPECT_NE(visible[0], visible[1]) << seed;
        EXPECT_TRUE(visible[2]);
        sawA = sawA || visible[0];
        sawB = sawB || visible[1];
    }
    EXPECT_TRUE(sawA && sawB);
    // Without groups every segment shows and nothing is drawn.
    const uint32_t before = Utility::GetRandomState();
    EXPECT_EQ(Visible(Made(L"")), (std::vector<bool>{true, true, true}));
    // An unchanged state proves that creation without groups consumes no random number, so it
    // cannot shift later draws.
    EXPECT_EQ(Utility::GetRandomState(), before);
}

TEST_F(RenderSegments, ItemBodiesHideUntilEveryItemIsGone)
{
    Game::Render& render = Made(L"");
    ASSERT_EQ(render.HideCounters().Size(), 3u);
    // Names are counted as often as they occur and empty ones are skipped: b goes to 2 and a to 1,
    // while c stays at 0 and visible.
    render.ApplyItemBody(L"", L"b,,a,b", true);
    EXPECT_EQ(render.HideCounters().Count(1), 2);
    EXPECT_EQ(Visible(render), (std::vector<bool>{false, false, true}));
    render.ApplyItemBody(L"", L"b", true);
    // Before this call b stands at 3 and a at 1. Taking the first item off lowers b by 2 and a by
    // 1, so a returns while b, still at 1 for the second item, stays hidden.
    render.ApplyItemBody(L"", L"b,,a,b", false);
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, false, true}));
    render.ApplyItemBody(L"", L"b", false);
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, true, true}));
    // An item naming a segment the body lacks changes nothing.
    EXPECT_THROW(render.ApplyItemBody(L"", L"c,z", true), std::runtime_error);
    // Although c comes before the unknown z in the list, its counter is still 0: a failed call
    // must leave no partial count behind, or c could never be shown again by matching removals.
    EXPECT_EQ(render.HideCounters().Count(2), 0);
    // An item mesh is added and taken away again.
    const Animation::SkinMesh::MeshState* body = &Skin(render).States().front();
    // With a mesh path the call does two things: it appends a second mesh state and hides c on the
    // body. The removal below has to pass the same path and names to undo both.
    render.ApplyItemBody(Path("skin.sm"), L"c", true);
    EXPECT_EQ(Skin(render).States().size(), 2u);
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, true, false}));
    render.ApplyItemBody(Path("skin.sm"), L"c", false);
    ASSERT_EQ(Skin(render).States().size(), 1u);
    EXPECT_EQ(&Skin(render).States().front(), body);
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, true, true}));
}

TEST_F(RenderSegments, HidingByNameShowsTheMeshesOtherSegments)
{
    Game::Render& render = Made(L"segments = \"a\"");
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(render.HideSegmentByName(L"b"));
    // Hiding b does not merely clear one flag: c, which the creation choice had left out, becomes
    // visible too.
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, false, true}));
    // Names are matched by case. The failed lookup returns false and leaves the earlier visibility
    // as it was, without showing the other segments.
    EXPECT_FALSE(render.HideSegmentByName(L"B"));
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, false, true}));
}

TEST_F(RenderSegments, TheBodysLastSegmentsHideAndTheOthersShow)
{
    Game::Render& render = Made(L"segments = \"a\"");
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, false, false}));
    struct Case {
        size_t count;
        std::vector<bool> visible;
    };
    // More than the body has hides them all; 0 shows them all again.
    for (const Case& c : {Case{1, {true, true, false}}, Case{2, {true, false, false}}, Case{9, {false, false, false}},
                          Case{0, {true, true, true}}}) {
        EXPECT_TRUE(render.HideLastSegments(c.count));
        EXPECT_EQ(Visible(render), c.visible) << c.count;
    }
}

TEST_F(RenderSegments, EquippedWeaponsAreAttachedUntilTheirSlotEmpties)
{
    TestObjects::RegisterItemVisualTables();
    WriteAo("sword", BodyMetadata, L"", L"");
    WriteAoc("sword", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + Path("body.fmt") + L"\" }");
    Resource::ResourceManager own;
    Data::TableWriter identities(84);
    // Row 0 gets an empty object path and row 1 the sword's, which gives one visual without
    // anything to attach and one with it.
    for (const wchar_t* file : {L"", L"sword.ao"}) {
        const uint32_t r = identities.AddRow();
        identities.Ref(r, 12, Data::NoRowIndex);
        identities.String(r, 24, *file == 0 ? std::wstring() : Path("sword.ao"));
    }
    const auto table = Data::GetTableFromBytes<Data::ItemVisualIdentity_Row>(own, identities.Bytes());
    const Data::RowRef<Data::ItemVisualIdentity_Row> plain(table, &table->Rows()[0]);
    const Data::RowRef<Data::ItemVisualIdentity_Row> sword(table, &table->Rows()[1]);

    Game::Render& render = Made(L"");
    const auto& attached = Get<Game::AttachedAnimatedObject>(*Game::GetAnimatedComponent(render.Owner())->GetAnimatedObject(),
                                                             Game::AttachedAnimatedObjectType::ComponentName);
    EXPECT_EQ(Game::SharedRefList::At(render.Equipment(), 0), nullptr);
    // A slot owns two neighbouring entries, the first visual at twice the slot index and the
    // second just after it. Slot 1 with only a second object fills 1 * 2 + 1 = 3, and slot 6 with
    // both fills 12 and 13.
    const struct {
        uint32_t kind;
        Data::RowRef<Data::ItemVisualIdentity_Row> first, second;
        std::vector<uint32_t> entries;
    } cases[] = {
        {0, sword, {}, {0}},            // main hand: entry 0
        {1, plain, sword, {3}},         // off hand, only the second visual has an object
        {6, sword, sword, {12, 13}},    // back: both visuals
        {2, sword, {}, {}},             // body armour attaches nothing
    };
    for (const auto& c : cases) {
        Game::VisibleEquipmentSlot slot;
        slot.slotIndex = c.kind;
        slot.present = true;
        slot.identity = c.first;
        slot.secondIdentity = c.second;
        const size_t before = attached.Attachments().size();
        render.Equip(slot);
        EXPECT_EQ(attached.Attachments().size(), before + c.entries.size()) << c.kind;
        for (const uint32_t entry : c.entries) {
            ASSERT_LT(entry, render.Equipment().entries.size());
            // The list holds weak references, so an entry has to be locked to reach the child. The
            // local strong reference ends with the loop pass and keeps nothing alive when Unequip
            // runs.
            const auto child = render.Equipment().entries[entry].lock();
            ASSERT_NE(child, nullptr) << entry;
            EXPECT_TRUE(attached.IsAttached(child));
        }
        render.Unequip(slot);
        EXPECT_EQ(attached.Attachments().size(), before) << c.kind;
        for (const uint32_t entry : c.entries) EXPECT_EQ(render.Equipment().entries[entry].lock(), nullptr) << entry;
    }
    // The hands' first visuals answer through the list.
    Game::VisibleEquipmentSlot left;
    left.slotIndex = 1;
    left.identity = sword;
    render.Equip(left);
    // The lookup takes a hand, not an entry: index 1 finds the off hand's first visual. Index 9
    // below answers null instead of reading past the list.
    EXPECT_NE(Game::SharedRefList::At(render.Equipment(), 1), nullptr);
    EXPECT_EQ(Game::SharedRefList::At(render.Equipment(), 0), nullptr);
    EXPECT_EQ(Game::SharedRefList::At(render.Equipment(), 9), nullptr);
}

TEST_F(RenderSegments, AnObjectCreatedHoldingASwordHoldsItOnceUntilTheSlotEmpties)
{
    TestObjects::RegisterItemVisualTables();
    Write("WorldItems/Sword.ao", L"version 2\r\nextends \"nothing\"\r\n");
    Write("WorldItems/Sword.aoc", L"version 2\r\nextends \"nothing\"\r\nAnimatedRender { } FixedMesh { fixed_mesh = \"" +
                                      Path("body.fmt") + L"\" }");
    const auto type = Type("armed", L"Inventories { }\r\n", L"Render { }\r\n");
    // The object's state as the server sends it, its main hand holding the sword.
    const auto slots = [](std::initializer_list<std::pair<uint8_t, uint16_t>> entries) {
        // Writes a count, then per slot its number and a presence flag, followed by the keys and a
        // last byte only if the slot is filled. {{0, 12}} takes 10 bytes; {{0, 0}} takes 3 and
        // means slot 0 is now empty.
        auto out = TestSupport::WriteStream();
        out->WriteU8(static_cast<uint8_t>(entries.size()));
        for (const auto& [slot, identity] : entries) {
            out->WriteU8(slot);
            out->WriteU8(identity != 0 ? 1 : 0);
            if (identity == 0) continue;
            for (const uint16_t key : {identity, uint16_t{0}, uint16_t{0}}) out->WriteU16(key);
            out->WriteU8(5);
        }
        return TestSupport::Written(*out);
    };
    // This object only supplies valid state for the components the test does not care about.
    Game::GameObject& source = Make(type);
    auto out = TestSupport::WriteStream();
    out->WriteU32(77);
    out->WriteU8(0);
    // Components are written in the type's own order, with just the Inventories block exchanged.
    // The stream must keep that order, because the new object is read from it under the same type.
    for (uint32_t i = 0; i < source.Type().NetworkedComponentCount(); ++i) {
        const Game::NetworkedComponent& component = source.GetNetworkedComponent(i);
        if (dynamic_cast<const Game::Inventories*>(&component) == nullptr) {
            component.WriteFull(*out);
            continue;
        }
        for (const uint8_t byte : slots({{0, 12}})) out->WriteU8(byte);
    }
    auto in = TestSupport::StreamOf(TestSupport::Written(*out));
    Game::GameObject& object = Game::GameObject::CreateFromStream(world_, type, *in);

    const auto& attached = Get<Game::AttachedAnimatedObject>(*Game::GetAnimatedComponent(object)->GetAnimatedObject(),
                                                             Game::AttachedAnimatedObjectType::ComponentName);
    EXPECT_EQ(attached.Attachments().size(), 1u);
    auto& inventories = Get<Game::Inventories>(object, Game::InventoriesType::ComponentName);
    // A sword for the sword, then nothing: the hand is empty again.
    inventories.ReadDelta(*TestSupport::StreamOf(slots({{0, 12}})));
    EXPECT_EQ(attached.Attachments().size(), 1u);
    inventories.ReadDelta(*TestSupport::StreamOf(slots({{0, 0}})));
    EXPECT_TRUE(attached.Attachments().empty());
    EXPECT_EQ(Game::SharedRefList::At(Get<Game::Render>(object, Game::RenderType::ComponentName).Equipment(), 0), nullptr);
}

TEST_F(RenderSegments, TheArmourClassReachesTheSoundClassificationAndNoArmourIsUnset)
{
    // The actor's tables come from the sample pack.
    const auto pack = File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false);
    File::SetProcessPack(pack.get());
    // Cleans up on any exit, including a failed ASSERT. It is declared after the pack and so
    // destroyed before it, which means the process pointer is reset while the pack still exists.
    struct Unset {
        Game::World& world;
        ~Unset()
        {
            // The objects go first, while the pack they were loaded from is still the process
            // pack.
            world.GetObjectManager().Clear();
            File::SetProcessPack(nullptr);
        }
    } unsetPack{world_};
    // Rewrites the body's client half with SoundEvents added; this has to happen before Make loads
    // it.
    WriteAoc("skinned", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("rig.ast") +
                            L"\" } SoundEvents { } SkinMesh { skin = \"" + Path("skin.sm") + L"\" }");
    auto& object = Make(Type("armoured", L"Pathfinding { } Stats { } Life { } Actor { }\r\n", L"Render { }\r\n"));
    auto& actor = Get<Game::Actor>(object, Game::ActorType::ComponentName);
    const auto& sounds = Get<Animation::SoundEvents>(*Game::GetAnimatedComponent(object)->GetAnimatedObject(),
                                                     Animation::SoundEventsType::ComponentName);
    const size_t armour = static_cast<size_t>(Audio::SoundCategory::TargetMaterial);
    const uint32_t unset = Audio::SoundCategoryWildcard(Audio::SoundCategory::TargetMaterial);
    // A class is stored one lower, so 3 gives 2 and 1 gives 0, while class 0 gives the wildcard.
    // Class 0 follows a set value to show that it clears the old one, and class 2 then shows that
    // the entry can be set again.
    const struct {
        uint32_t armourClass;
        uint32_t value;
    } cases[] = {{3, 2}, {1, 0}, {0, unset}, {2, 1}};
    for (const auto& c : cases) {
        actor.OnItemPlaced(2, c.armourClass);
        EXPECT_EQ(sounds.Classification()[armour], c.value) << c.armourClass;
    }
}

}  // namespace
