// Feeds arbitrary bytes to the state readers of the inventory and item components (the
// first byte picks one): an inventory with its items, a run of items, a mod set, and the
// full states of an object's visible equipment, area transition, magic properties and
// ground item. The
// only outcomes are the readers' own: state taken, short streams and unknown items
// changing nothing, unknown mods raised as errors.
#include "data/ModTables.h"
#include "data/ItemVisualTables.h"
#include "data/SkillTables.h"
#include "ObjectWorld.h"
#include "items/Item.h"
#include "items/ItemComponentRegistry.h"
#include "network/SocketStream.h"
#include "objects/AnimatedObjectType.h"
#include "objects/components/InventoryGrid.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace {

// The tables the readers look keys up in: one stat, one word (key 1), one mod (key 1 on
// stat 1), the visual identity 11 shown by "Ring.ao" and the visual effect 5.
void LoadTables(std::vector<Resource::ResourceHandle>& keep)
{
    using FuzzObjects::Empty;
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    FuzzObjects::LoadOneStat(keep);
    Empty<Data::MiscAnimated_Row>(keep, 8);
    Empty<Data::Tags_Row>(keep, 8);
    Empty<Data::BuffDefinitions_Row>(keep, 75);
    Empty<Data::GrantedEffects_Row>(keep, 29);
    Empty<Data::ActiveSkills_Row>(keep, 70);
    Empty<Data::GrantedEffectsPerLevel_Row>(keep, 124);
    Empty<Data::SoundEffects_Row>(keep, 8);
    Data::TableWriter words(28);
    const uint32_t word = words.AddRow();
    words.String(word, 4, L"Grim");
    words.U32(word, 24, 1);
    keep.emplace_back(Data::GetTableFromBytes<Data::Words_Row>(manager, words.Bytes()).Get());
    Data::TableWriter mods(140);
    const uint32_t mod = mods.AddRow();
    mods.String(mod, 0, L"Strength");
    mods.U32(mod, 4, 1);
    mods.Ref(mod, 48, 0);
    for (uint32_t offset : {56u, 64u, 72u, 112u, 132u}) mods.Ref(mod, offset, Data::NoRowIndex);
    keep.emplace_back(Data::GetTableFromBytes<Data::Mods_Row>(manager, mods.Bytes()).Get());
    Data::TableWriter identities(84);
    const uint32_t identity = identities.AddRow();
    identities.String(identity, 0, L"Ring");
    identities.String(identity, 8, L"Ring.ao");
    identities.Ref(identity, 12, Data::NoRowIndex);
    identities.U32(identity, 20, 11);
    keep.emplace_back(Data::GetTableFromBytes<Data::ItemVisualIdentity_Row>(manager, identities.Bytes()).Get());
    Data::TableWriter effects(56);
    const uint32_t effect = effects.AddRow();
    effects.String(effect, 0, L"Glow");
    effects.U32(effect, 32, 5);
    keep.emplace_back(Data::GetTableFromBytes<Data::ItemVisualEffect_Row>(manager, effects.Bytes()).Get());
}

struct Setup {
    Setup()
    {
        WriteText(scene.folder / "Ring.amd", L"version 1 1 \"drop\" once 400 0");
        WriteText(scene.folder / "Ring.ao",
                  L"version 2 extends \"nothing\" AnimationController { metadata = \"Ring.amd\" }");
        LoadTables(keep);
        using FuzzObjects::Empty;
        Empty<Data::FlavourText_Row>(keep, 12);
        Empty<Data::DropPool_Row>(keep, 8);
        Empty<Data::BaseItemTypes_Row>(keep, 128);
        Empty<Data::ItemisedVisualEffect_Row>(keep, 60);
        itemTypes = Data::GetItemTypeRegister();
        using K = Items::ItemComponentKind;
        const struct {
            const wchar_t* path;
            std::vector<K> kinds;
        } types[] = {
            {L"Metadata/Items/Plain", {K::Base}},
            {L"Metadata/Items/Stacked", {K::Base, K::Stack, K::Quest}},
            {L"Metadata/Items/Magic", {K::Base, K::LocalStats, K::Mods, K::Sockets}},
            // Every stateful component, so that socketed items nest in each other.
            {L"Metadata/Items/Every",
             {K::Base, K::Charges, K::Quality, K::SkillGem, K::Sockets, K::Stack, K::Quest, K::LocalStats, K::Mods}},
        };
        Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
        for (const auto& type : types) {
            itemTypes->Add(type.path, L"");
            auto built = Items::BuildItemObjectType(type.path, type.kinds);
            keep.emplace_back(manager.Add(std::make_unique<Items::ItemObjectTypeResource>(&manager, std::move(built))));
        }
        object = &scene.Create();
    }
    std::vector<Resource::ResourceHandle> keep;
    Resource::Handle<Data::ItemTypeRegister> itemTypes;
    Game::AnimatedObjectTypeRegistration animated;
    FuzzObjects::ObjectWorld scene{L"Holder",
                                   L"version 2 extends \"nothing\" Positioned { } Stats { } Animated { } Inventories { } "
                                   L"AreaTransition { } ObjectMagicProperties { } WorldItem { }"};
    Game::GameObject* object = nullptr;
};

template <class Read> void Run(std::span<const uint8_t> bytes, Read&& read)
{
    const auto in = Network::SocketStream::InMemory(bytes);
    try {
        read(*in);
    } catch (const std::runtime_error&) {
        // "Deserialised a mod that we don't recognise".
    }
}

// Made once, before the first input: its time is no input's (nor under -timeout).
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = TheSetup();
    if (size == 0) return 0;
    // The first byte picks the reader (a stream is costly to make), the rest is its input.
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    Game::GameObject& object = *setup.object;
    const char* components[] = {"Inventories", "AreaTransition", "ObjectMagicProperties", "WorldItem"};
    switch (data[0] % 7) {
        case 0: Run(bytes, [](Network::SocketStream& in) { (void)Items::ReadInventoryGrid(in); }); break;
        case 1:
            Run(bytes, [](Network::SocketStream& in) {
                while (Items::ReadItem(in)) {
                }
            });
            break;
        case 2:
            Run(bytes, [](Network::SocketStream& in) {
                Items::ModSet mods;
                mods.Read(in);
            });
            break;
        default: {
            const auto index = static_cast<uint32_t>(object.Type().FindComponentByText(components[data[0] % 7 - 3]));
            Run(bytes, [&](Network::SocketStream& in) { object.GetNetworkedComponent(index).ReadFull(in); });
        }
    }
    return 0;
}
