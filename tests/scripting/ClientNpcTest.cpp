// Non-player characters on the client: the default animation, the name label and the
// marker that shows while the NPC's switch is on and it has an unheard talk for the
// local player whose flag is not 72.
#include "ClientObjectFixture.h"

#include "support/MemoryStream.h"
#include "BarePlayer.h"
#include "data/NpcTables.h"
#include "data/TableWriter.h"
#include "file/PackFile.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/NPC.h"
#include "scripting/ClientNPC.h"
#include "scripting/Render.h"

using namespace TestSupport;

namespace {

// One NPC to be written as a row of the NPC table plus one talk row that points at it. The name is
// also the file name of the NPC's type, so it links the row to the object made later.
struct NpcRow {
    std::string name;
    const wchar_t* label;
    const wchar_t* animation;
    uint32_t talkFlag;
};

// The sample content's tables for what the test does not write (its pack as the
// process's pack); NPCs, their talks and the marker's row are the test's own.
class ClientNpcs : public ClientObjectFixture {
protected:
    ClientNpcs() : pack_(File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false))
    {
        // The process gets only a raw pointer, so pack_ has to stay open until the destructor
        // withdraws it.
        File::SetProcessPack(pack_.get());
        // The bare player factory has to be registered before the "player" type below is read,
        // because that type's file names a Player component.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        const std::wstring marker = WriteTypes("marker", L"AnimatedRender { }");
        Data::TableWriter misc(8);
        for (const wchar_t* id : {L"Marker", L"Other"}) {
            const uint32_t row = misc.AddRow();
            misc.String(row, 0, id);
            misc.String(row, 4, marker);
        }
        held_.push_back(Data::GetTableFromBytes<Data::MiscAnimated_Row>(Resource::GetDefaultResourceManager(), misc.Bytes()));
        Data::TableWriter npcs(72);
        Data::TableWriter talks(80);
        for (const NpcRow& npc : Rows) {
            const uint32_t row = npcs.AddRow();
            // Each listed string column gets an empty string first, and the four lines below
            // overwrite the first four. Offsets 24, 52 and 68 stay empty.
            for (uint32_t offset : {0u, 4u, 8u, 12u, 24u, 52u, 68u}) npcs.String(row, offset, L"");
            npcs.String(row, 0, Path(npc.name));
            npcs.String(row, 4, npc.label);
            npcs.String(row, 8, body_);
            npcs.String(row, 12, npc.animation);
            const uint32_t talk = talks.AddRow();
            // The talk refers to its NPC by row index, so the NPC row has to be added first.
            talks.Ref(talk, 0, row);
            talks.U32(talk, 8, 0);
            for (uint32_t offset : {12u, 36u, 40u}) talks.String(talk, offset, L"");
            talks.U32(talk, 44, npc.talkFlag);
            talks.Ref(talk, 52, Data::NoRowIndex);
        }
        held_.push_back(Data::GetTableFromBytes<Data::NPCs_Row>(Resource::GetDefaultResourceManager(), npcs.Bytes()));
        held_.push_back(Data::GetTableFromBytes<Data::NPCTalk_Row>(Resource::GetDefaultResourceManager(), talks.Bytes()));
        // The tables are in place before the first object is made, and the player is local before
        // any test makes an NPC, since the marker is expected straight after creation.
        auto& player = Make(Type("player", L"Player { }\r\n", L""));
        world_.SetLocalPlayer(&player);
    }
    // Objects go first, while their tables and the pack still stand, and the tables go before the
    // pack is withdrawn. The base destructor clears the world again, but only after this class's
    // members are gone.
    ~ClientNpcs() override
    {
        world_.GetObjectManager().Clear();
        held_.clear();
        File::SetProcessPack(nullptr);
    }

    // Writes and makes an NPC whose type path is Path(name), the same text as column 0 of its row.
    // A name outside Rows would therefore find none of the rows written here.
    Game::GameObject& MakeNpc(const std::string& name, const std::wstring& npcSettings = L"")
    {
        auto& object = Make(Type(name, L"NPC { " + npcSettings + L" }\r\n", L"Render { }\r\nClientNPC { }\r\n"));
        return object;
    }
    // Precondition: the object's type lists the named component and T is its class, as neither the
    // index nor the cast is checked.
    template <class T> static T& Of(const Game::GameObject& object, const char* name)
    {
        return *dynamic_cast<T*>(&object.GetComponent(static_cast<uint32_t>(object.Type().FindComponentByText(name))));
    }
    // Counts what hangs on the shown animated object, which shows whether a marker is really
    // attached and not just remembered by the NPC component.
    static size_t Attachments(const Game::GameObject& object)
    {
        return Get<Game::AttachedAnimatedObject>(*Game::GetAnimatedComponent(object)->GetAnimatedObject(),
                                                 Game::AttachedAnimatedObjectType::ComponentName)
            .Attachments()
            .size();
    }
    // Drives the switch through the NPC's delta reading instead of a setter. The state is two
    // bytes, a 1 followed by 1 for on or 0 for off.
    static void SetMarkerSwitch(Game::NPC& npc, bool on)
    {
        const std::vector<uint8_t> state{1, uint8_t(on ? 1 : 0)};
        npc.ReadDelta(*TestSupport::StreamOf(state));
    }

    // The two rows differ in both respects under test: flag 5 with a default animation, and flag
    // 72 with none.
    static inline const NpcRow Rows[] = {
        {"talker", L"Talker", L"open", 5},
        {"hush", L"Hush", L"", 72},
    };
    std::unique_ptr<File::PackFile> pack_;
    std::vector<Resource::ResourceHandle> held_;
};

TEST_F(ClientNpcs, ATalkWithAFlagOtherThan72ShowsOneMarkerAndTheNameLabelsTheNpc)
{
    auto& talker = MakeNpc("talker");
    auto& npc = Of<Game::ClientNPC>(talker, "ClientNPC");
    ASSERT_TRUE(npc.Marker());
    EXPECT_EQ(Attachments(talker), 1u);
    EXPECT_EQ(Of<Game::Render>(talker, "Render").DisplayText(), L"Talker");
    auto* controller = Game::GetShownAnimationController(talker);
    EXPECT_EQ(controller->CurrentIndex(), controller->FindAnimation("open"));
    // The same outcome again keeps the same marker.
    const auto marker = npc.Marker();
    // Calling this twice must not attach a second marker, so both the handle and the count are
    // compared.
    npc.UpdateMarker();
    EXPECT_EQ(npc.Marker(), marker);
    EXPECT_EQ(Attachments(talker), 1u);

    auto& hush = MakeNpc("hush");
    EXPECT_FALSE(Of<Game::ClientNPC>(hush, "ClientNPC").Marker());
    EXPECT_EQ(Attachments(hush), 0u);
    EXPECT_EQ(Of<Game::Render>(hush, "Render").DisplayText(), L"Hush");
    // An empty default animation plays nothing.
    EXPECT_EQ(Game::GetShownAnimationController(hush)->CurrentIndex(), -1);
}

TEST_F(ClientNpcs, TheMarkerSwitchHidesAndShowsTheMarker)
{
    // The talker's flag of 5 would give it a marker, so its absence here comes from the setting
    // alone.
    auto& off = MakeNpc("talker", L"marker_enabled = false");
    auto& client = Of<Game::ClientNPC>(off, "ClientNPC");
    EXPECT_FALSE(client.Marker());
    auto& npc = Of<Game::NPC>(off, "NPC");
    // The marker follows the delta at once, with no call to UpdateMarker in between.
    SetMarkerSwitch(npc, true);
    EXPECT_TRUE(client.Marker());
    EXPECT_EQ(Attachments(off), 1u);
    SetMarkerSwitch(npc, false);
    EXPECT_FALSE(client.Marker());
    EXPECT_EQ(Attachments(off), 0u);
    // A direct update has to respect the switch too, even though the talk itself still qualifies.
    client.UpdateMarker();
    EXPECT_FALSE(client.Marker());
}

TEST_F(ClientNpcs, WithoutALocalPlayerNoMarkerShows)
{
    // The player is taken away before the NPC is made, so creation itself runs without one. The
    // label comes from the NPC's row and still has to appear.
    world_.SetLocalPlayer(nullptr);
    auto& talker = MakeNpc("talker");
    EXPECT_FALSE(Of<Game::ClientNPC>(talker, "ClientNPC").Marker());
    EXPECT_EQ(Of<Game::Render>(talker, "Render").DisplayText(), L"Talker");
}

}  // namespace
