// Item art, the RenderItem component and the item types' client file kind, read from
// files in a folder that is the current one for the test.
#include "ingameui/ClientItemRegistration.h"

#include "Resource/Exception.h"
#include "TableFixtures.h"
#include "app/MovedFiles.h"
#include "audio/AudioDevice.h"
#include "file/Exceptions.h"
#include "items/Item.h"
#include "items/ItemComponentRegistry.h"
#include "items/ItemRegistration.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Text.h"
#include "support/ReportedErrors.h"
#include "support/TestSupport.h"
#include "app/Strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace UI {
namespace {

using Data::NoRowIndex;
using Data::TableWriter;

// Paths without an extension: the same text is the key of the row in the base item types and, with
// .ot or .otc added, the name of a file on disk.
const std::wstring SwordPath = L"Metadata/Items/Sword";
const std::wstring QuietPath = L"Metadata/Items/Quiet";

// Sounds: 0 sword, 1 ring, 2 drop. Identities: 0 "Sword" (its art, sound 0), 1 "Ring"
// (its art, sound 1), 2 "Bare" (the ring's art, no sound), 3 "Plain" (no art, no
// sound). Base item types: the sword (identity 0, sound 2) and a quiet item (identity
// 3, no sound).
class ClientItems : public ::testing::Test {
protected:
    // The old folder is remembered before the change, in the initialiser. From here on every
    // relative path in the tests, those of art, sounds and types alike, leads into the temporary
    // folder.
    ClientItems() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir_.Path());
        const auto sample = TestSupport::SourceDir() / "content" / "files" / "Audio" / "Sound Effects" / "UI";
        std::filesystem::create_directories("Audio");
        // One sample serves under three names, since the tests tell sounds apart by path and never
        // by content.
        for (const char* name : {"sword.ogg", "ring.ogg", "drop.ogg"})
            std::filesystem::copy_file(sample / "click_05_up.ogg", std::filesystem::path("Audio") / name);
        WriteArt("Art/Items/Sword.txt", L"Art/Items/Sword.dds");
        WriteArt("Art/Items/Ring.txt", L"Art/Items/Ring.dds");
    }
    // Takes things down against the order they were made: items before their types, types before
    // the client file kind, and that before the item registration it was added to. The old folder
    // comes back before dir_ is destroyed, as Windows does not remove a folder that is still the
    // current one.
    ~ClientItems() override
    {
        items_.clear();
        types_.clear();
        client_.reset();
        registration_.reset();
        // The index belongs to the process and not to the fixture; left on, it would redirect
        // missing files in later tests.
        Utility::SetMovedFileIndexEnabled(false);
        Utility::ClearMovedFileIndex();
        std::filesystem::current_path(previous_);
    }

    static void WriteUtf16(const std::filesystem::path& file, const std::wstring& text)
    {
        std::filesystem::create_directories(file.parent_path());
        // The byte order mark of little-endian UTF-16, which the text after it is written in.
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, text);
        TestSupport::WriteFileBytes(file, bytes);
    }
    // The file holds an image path, a count of 1 and one point row. In that row the 1 is the
    // number the point is asked for by and 2 3 is its place, so Points(1) gives {2, 3}.
    static void WriteArt(const std::string& file, const std::wstring& image)
    {
        WriteUtf16(file, L"version 1\nimage \"" + image + L"\"\n1\nBlade 1 2 3\n");
    }
    // Extension ot holds the item's own components and otc those of the client, so a full type
    // takes two calls with the same path.
    static void WriteType(const std::wstring& path, const std::wstring& extension, const std::wstring& blocks)
    {
        WriteUtf16(std::filesystem::path(path + L"." + extension), L"version 2\r\nextends \"nothing\"\r\n" + blocks);
    }

    // Fills the tables from the sounds up, because identities name sounds by row number and base
    // types name both. The numbers given to the writer are byte offsets in rows of 8, 84 and 128
    // bytes.
    void PutTables()
    {
        TableWriter sounds(8);
        for (const wchar_t* name : {L"sword", L"ring", L"drop"}) {
            const uint32_t r = sounds.AddRow();
            sounds.String(r, 0, name);
            sounds.String(r, 4, std::wstring(L"Audio/") + name + L".ogg");
        }
        tables_.Put<Data::SoundEffects_Row>(sounds);
        TableWriter identities(84);
        const struct {
            const wchar_t* id;
            const wchar_t* art;
            uint32_t sound;
        } looks[] = {{L"Sword", L"Art/Items/Sword.txt", 0},
                     {L"Ring", L"Art/Items/Ring.txt", 1},
                     {L"Bare", L"Art/Items/Ring.txt", NoRowIndex},
                     {L"Plain", L"", NoRowIndex}};
        for (const auto& look : looks) {
            const uint32_t r = identities.AddRow();
            identities.String(r, 0, look.id);
            identities.String(r, 4, look.art);
            identities.Ref(r, 12, look.sound);
            identities.U32(r, 20, r);
        }
        identities_ = tables_.Put<Data::ItemVisualIdentity_Row>(identities);
        TableWriter types(128);
        const struct {
            const std::wstring& path;
            uint32_t identity;
            uint32_t sound;
        } bases[] = {{SwordPath, 0, 2}, {QuietPath, 3, NoRowIndex}};
        for (const auto& base : bases) {
            const uint32_t r = types.AddRow();
            types.String(r, 0, base.path);
            types.U32(r, 4, 38);
            for (uint32_t at : {16u, 20u}) types.String(r, at, L"");
            // No reference has to be said outright with NoRowIndex, as 0 would name the first row.
            for (uint32_t at : {28u, 64u}) types.Ref(r, at, NoRowIndex);
            types.Ref(r, 56, base.sound);
            types.Ref(r, 116, base.identity);
            for (uint32_t at : {36u, 72u, 80u, 88u, 96u, 104u}) types.RefList(r, at, {});
            types.U32(r, 124, r + 1);
        }
        baseTypes_ = tables_.Put<Data::BaseItemTypes_Row>(types);
        // No rows are put into these; they are asked for here so that they come before the item
        // registration in Register.
        tables_.Get<Data::ComponentArmour_Row>();
        tables_.Get<Data::ComponentAttributeRequirements_Row>();
        tables_.Get<Data::ComponentCharges_Row>();
        tables_.Get<Data::SkillGems_Row>();
        tables_.Get<Data::CurrencyItems_Row>();
        tables_.Get<Data::WeaponTypes_Row>();
        tables_.Get<Data::Flasks_Row>();
        tables_.Get<Data::ShieldTypes_Row>();
        tables_.Get<Data::Maps_Row>();
    }

    // The tables, the item types and their client file kind.
    void Register()
    {
        // The order is fixed: the registration follows the tables, and the client file kind can
        // only be added to an existing registration, otherwise it throws.
        PutTables();
        registration_.emplace();
        client_ = RegisterClientItemObjectTypes();
    }

    // Loads the type and keeps a handle in types_, so the type lives until the destructor lets it
    // go even if the caller drops the result. A load that throws adds nothing to the list.
    Items::ItemObjectTypeHandle Type(const std::wstring& path)
    {
        return types_.emplace_back(Items::GetItemObjectType(path, Resource::GetDefaultResourceManager()));
    }
    // Items sit behind their own pointers, so a reference returned earlier stays good when more
    // items are made.
    Items::Item& NewItem(const Items::ItemObjectTypeHandle& type)
    {
        return *items_.emplace_back(std::make_unique<Items::Item>(type));
    }
    // Works only after PutTables, which sets identities_.
    Data::RowRef<Data::ItemVisualIdentity_Row> Identity(uint32_t row) const { return identities_->RowAt(row); }

    // Gives an empty handle a readable name, so that no sound and no art can stand in the expected
    // values like any path.
    static std::wstring NameOf(const Resource::ResourceHandle& handle)
    {
        return handle ? handle.Get()->Name() : L"(none)";
    }

    // Sounds are decoded for a device: a loopback one of the test's own.
    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    // Declared after audio_, so it goes first and the device is no longer the one in use when it
    // is destroyed.
    Audio::ScopedAudioDevice useAudio_{audio_};
    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
    Data::Testing::Tables tables_;
    Data::TableHandle<Data::ItemVisualIdentity_Row> identities_;
    Data::TableHandle<Data::BaseItemTypes_Row> baseTypes_;
    // Empty until a test asks for it, which lets one test try the client registration without it.
    std::optional<Items::ItemObjectTypes> registration_;
    std::unique_ptr<Utility::Registration> client_;
    std::vector<Items::ItemObjectTypeHandle> types_;
    std::vector<std::unique_ptr<Items::Item>> items_;
};

// The second load finds the first one's resource in the manager, so both handles share one object
// and the count is the number of handles.
TEST_F(ClientItems, OneArtFileLoadedTwiceIsOneResourceCountedTwice)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    auto first = LoadItemVisualResource(L"Art/Items/Sword.txt", manager);
    auto second = LoadItemVisualResource(L"Art/Items/Sword.txt", manager);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->References(), 2);
    EXPECT_EQ(first->Name(), L"Art/Items/Sword.txt");
    EXPECT_EQ(first->Details().ImagePath(), L"Art/Items/Sword.dds");
    EXPECT_EQ(first->Details().Points(1), (std::vector<Resource::ImagePoint>{{2, 3}}));
    ASSERT_TRUE(first->Image());
    EXPECT_EQ(first->Image()->Path(), L"Art/Items/Sword.dds");
    // Gives back one of the two counts; the resource stays, as first still holds it.
    second.Release();
    EXPECT_EQ(first->References(), 1);
}

TEST_F(ClientItems, AMissingArtFileIsReportedThenMovedOrPassedOn)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    {
        // The block ends this collector, so the count further down starts again from nothing.
        TestSupport::ReportedErrors reported;
        EXPECT_THROW(LoadItemVisualResource(L"Art/Old/Sword.txt", manager), File::FileNotFound);
        EXPECT_EQ(reported.texts().size(), 1u);
        // The failed load must leave no entry under the old name, or the later load would find
        // that instead of trying the index.
        EXPECT_EQ(manager.Find(L"Art/Old/Sword.txt"), nullptr);
    }
    // The old path and the indexed one share the file name Sword.txt and differ in folder, and
    // that is enough to find the moved file.
    Utility::AddToMovedFileIndex(L"Art/Items/Sword.txt");
    Utility::SetMovedFileIndexEnabled(true);
    TestSupport::ReportedErrors reported;
    auto moved = LoadItemVisualResource(L"Art/Old/Sword.txt", manager);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->Name(), L"Art/Items/Sword.txt");
    // The missing file is reported even though the load then succeeds under the new name.
    EXPECT_EQ(reported.texts().size(), 1u);
    // The moved file is the one resource of its own name.
    EXPECT_EQ(LoadItemVisualResource(L"Art/Items/Sword.txt", manager).Get(), moved.Get());
    // A file that is not there under any name passes on even with the index on.
    EXPECT_THROW(LoadItemVisualResource(L"Art/Old/Nowhere.txt", manager), File::FileNotFound);
    // A malformed file is not a missing one.
    WriteUtf16("Art/Items/Bad.txt", L"version 3");
    EXPECT_THROW(LoadItemVisualResource(L"Art/Items/Bad.txt", manager), Resource::Exception);
}

// Covers two small helpers without any type files: one finds the Base data of a built type, the
// other copies the identity reference out of a base row.
TEST_F(ClientItems, BaseDataAndTheBaseRowsIdentityReference)
{
    PutTables();
    const auto withBase = Items::BuildItemObjectType(SwordPath, std::vector{Items::ItemComponentKind::Base});
    const auto without = Items::BuildItemObjectType(QuietPath, std::vector{Items::ItemComponentKind::Stack});
    EXPECT_EQ(GetBaseComponentData(*without), nullptr);
    ASSERT_NE(GetBaseComponentData(*withBase), nullptr);
    // Base is the only component of this type, so it has index 0.
    EXPECT_EQ(GetBaseComponentData(*withBase), &withBase->GetComponentType(0));

    const Data::BaseItemTypes_Row& sword = *baseTypes_->RowAt(0);
    // Taken just before the copy, so the difference is the one reference the copy holds on the
    // identity table.
    const int32_t before = identities_->References();
    const auto copy = CopyBaseItemTypeRow(sword);
    EXPECT_EQ(copy, Identity(0));
    EXPECT_EQ(identities_->References(), before + 1);

    // A row that names no identity gives an empty reference.
    TableWriter bare(128);
    const uint32_t r = bare.AddRow();
    for (uint32_t at : {0u, 16u, 20u}) bare.String(r, at, L"");
    for (uint32_t at : {28u, 56u, 64u, 116u}) bare.Ref(r, at, NoRowIndex);
    for (uint32_t at : {36u, 72u, 80u, 88u, 96u, 104u}) bare.RefList(r, at, {});
    // The default manager already holds a table of this kind from PutTables; a manager of its own
    // keeps the bare one apart.
    Resource::ResourceManager separate;
    const auto table = Data::GetTableFromBytes<Data::BaseItemTypes_Row>(separate, bare.Bytes());
    EXPECT_FALSE(CopyBaseItemTypeRow(*table->RowAt(0)));
}

// Follows the client file kind from refusal to removal. It is added to the register of the item
// registration and is there just as long as the returned holder.
TEST_F(ClientItems, TheClientFileKindLivesWithItsHolder)
{
    PutTables();
    // No item registration exists yet, so there is nothing to add the kind to.
    EXPECT_THROW(RegisterClientItemObjectTypes(), std::logic_error);
    registration_.emplace();
    const Game::TypeRegister& reg = registration_->Register();
    client_ = RegisterClientItemObjectTypes();
    EXPECT_EQ(reg.SecondaryExtension(), L"otc");
    ASSERT_NE(reg.SecondaryRegistry(), nullptr);
    const Game::ComponentFactory* factory = reg.SecondaryRegistry()->Find("RenderItem");
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->Name(), RenderItemType::ComponentName);
    // The client registry is separate: components of the ot file are not found in it.
    EXPECT_EQ(reg.SecondaryRegistry()->Find("Base"), nullptr);
    client_.reset();
    EXPECT_EQ(reg.SecondaryExtension(), L"");
    EXPECT_EQ(reg.SecondaryRegistry(), nullptr);
}

// Sounds reach an item in two ways: the type resolves them from its base row at load, and each
// SetVisualIdentity on the Base component then replaces the item's own art and sound.
TEST_F(ClientItems, TypesTakeTheirSoundsAndItemsFollowTheirIdentity)
{
    Register();
    WriteType(SwordPath, L"ot", L"Base\r\n{\r\n}\r\n");
    WriteType(SwordPath, L"otc", L"RenderItem\r\n{\r\n}\r\n");
    WriteType(QuietPath, L"ot", L"Base\r\n{\r\n}\r\n");
    WriteType(QuietPath, L"otc", L"RenderItem\r\n{\r\n}\r\n");

    const auto sword = Type(SwordPath);
    ASSERT_EQ(sword->Type().ComponentCount(), 2u);
    // Components of the ot file come first, so Base has index 0 and RenderItem from the otc file
    // index 1.
    const auto* type = dynamic_cast<const RenderItemType*>(&sword->Type().GetComponentType(1));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(&type->Owner(), &sword->Type());
    // The sword's row names identity 0, whose sound is row 0, sword.ogg. Its own sound is row 2,
    // which gives drop.ogg below.
    EXPECT_EQ(NameOf(type->VisualIdentitySound()), L"Audio/sword.ogg");
    EXPECT_EQ(NameOf(type->BaseItemSound()), L"Audio/drop.ogg");
    EXPECT_FALSE(type->Art());
    // Rows without sound references leave both empty.
    const auto quiet = Type(QuietPath);
    const auto& quietType = dynamic_cast<const RenderItemType&>(quiet->Type().GetComponentType(1));
    EXPECT_FALSE(quietType.VisualIdentitySound());
    EXPECT_FALSE(quietType.BaseItemSound());

    // Until its identity is set an item has no art and its type's identity sound.
    Items::Item& item = NewItem(sword);
    auto* render = item.Get<RenderItem>();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->Kind(), Items::ItemComponentKind::RenderItem);
    EXPECT_EQ(&render->Type(), type);
    EXPECT_FALSE(render->GetArtHandle());
    EXPECT_EQ(NameOf(render->Sound()), L"Audio/sword.ogg");
    // A ground item finds the same sound by the component's name, for its landing.
    const auto* held = Game::FindComponentAs<const Game::ItemHeldSound>(item, Game::ItemHeldSound::ComponentName);
    // The lookup by name must end at the very same component, not at a copy.
    ASSERT_EQ(held, render);
    EXPECT_EQ(NameOf(held->Sound()), L"Audio/sword.ogg");

    struct Step {
        uint32_t identity;
        const wchar_t* art;
        const wchar_t* sound;
    };
    // The steps run on one item and build on each other: identity 2 has to clear the sword sound
    // left by the step before, and identity 3 the ring art.
    const Step steps[] = {
        {1, L"Art/Items/Ring.txt", L"Audio/ring.ogg"},
        {0, L"Art/Items/Sword.txt", L"Audio/sword.ogg"},
        {2, L"Art/Items/Ring.txt", L"(none)"},  // no sound row clears the sound
        {3, L"(none)", L"(none)"},              // no art file, no art
    };
    auto* base = item.Get<Items::Base>();
    for (const Step& step : steps) {
        // Set on Base but read from RenderItem, which follows the change.
        base->SetVisualIdentity(Identity(step.identity));
        EXPECT_EQ(NameOf(render->GetArtHandle()), step.art) << "identity " << step.identity;
        EXPECT_EQ(NameOf(render->Sound()), step.sound) << "identity " << step.identity;
    }
    // The art is the manager's one resource of its file.
    base->SetVisualIdentity(Identity(1));
    const auto art = render->GetArtHandle();
    EXPECT_EQ(art.Get(), LoadItemVisualResource(L"Art/Items/Ring.txt", Resource::GetDefaultResourceManager()).Get());

    // A second item is told of its own identity only; a gone item is told nothing.
    Items::Item& other = NewItem(sword);
    other.Get<Items::Base>()->SetVisualIdentity(Identity(0));
    EXPECT_EQ(NameOf(render->GetArtHandle()), L"Art/Items/Ring.txt");
    // Destroys other, the last item made; item and its components stay where they are, so base and
    // render remain usable.
    items_.pop_back();
    base->SetVisualIdentity(Identity(0));
    EXPECT_EQ(NameOf(render->GetArtHandle()), L"Art/Items/Sword.txt");
}

TEST_F(ClientItems, AMissingArtFilePassesOnFromTheIdentity)
{
    Register();
    WriteType(SwordPath, L"ot", L"Base\r\n{\r\n}\r\n");
    WriteType(SwordPath, L"otc", L"RenderItem\r\n{\r\n}\r\n");
    Items::Item& item = NewItem(Type(SwordPath));
    // Removed after the type is loaded and before any identity asks for this art, so the fault
    // appears in SetVisualIdentity.
    std::filesystem::remove("Art/Items/Ring.txt");
    TestSupport::ReportedErrors reported;
    // The setter does not swallow the error: it is reported once and still reaches the caller.
    EXPECT_THROW(item.Get<Items::Base>()->SetVisualIdentity(Identity(1)), File::FileNotFound);
    EXPECT_EQ(reported.texts().size(), 1u);
}

TEST_F(ClientItems, ClientFileErrorsNameTheFault)
{
    Register();
    struct Case {
        const wchar_t* primary;
        const wchar_t* client;
        const wchar_t* error;
    };
    // The first type has Stack but no Base, which RenderItem needs. The second gives RenderItem a
    // variable it does not know. The third names a component that is not there; its Base block in
    // the client file raises no error of its own.
    const Case cases[] = {
        {L"Stack\r\n{\r\n}\r\n", L"RenderItem\r\n{\r\n}\r\n", L"Error: Dependency Base of RenderItem not satisfied"},
        {L"Base\r\n{\r\n}\r\n", L"RenderItem\r\n{\r\n\tsound = 1\r\n}\r\n",
         L"Error: Variable sound does not exist or is not of type int"},
        {L"Base\r\n{\r\n}\r\n", L"Base\r\n{\r\n}\r\nRender\r\n{\r\n}\r\n", L"Error: Component Render does not exist"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A new path for each case, Faulty0 to Faulty2, so no case meets the files or the type of
        // another.
        const std::wstring path = L"Metadata/Items/Faulty" + std::to_wstring(index++);
        WriteType(path, L"ot", c.primary);
        WriteType(path, L"otc", c.client);
        TestSupport::ReportedErrors reported;
        // Caught by hand because the text is checked too; an exception of another kind is not
        // caught here and fails the test.
        try {
            Type(path);
            ADD_FAILURE() << "no error for " << index;
        } catch (const Resource::Exception& error) {
            // Searches within the details, as the message may have more text around it.
            EXPECT_NE(error.Details().find(c.error), std::wstring::npos) << Utility::NarrowString(error.Details());
        }
    }
}

}  // namespace
}  // namespace UI
