// Client item object types: item art, the RenderItem component and its registration.
#include "ingameui/ClientItemRegistration.h"

#include "Resource/FileResource.h"
#include "animation/GraphicsResources.h"
#include "file/FileAccess.h"
#include "items/ItemRegistration.h"
#include "objects/registries/FileKindRegistration.h"
#include "objects/types/ComponentLookup.h"
#include "objects/types/ObjectInstance.h"

#include <stdexcept>

namespace UI {

// Loads item art through a resource manager, gives each item a component holding its art and
// sound, and adds that component's factory to the item type register in force. A type's sounds are
// settled in Finalise. An item made from the type starts with copies of the type's art and
// identity sound, then replaces both whenever its Base component reports a visual identity.
// Registration needs the item object types to exist first.
ItemVisualResource::ItemVisualResource(const std::wstring& fileName, Resource::ResourceManager* manager)
    : LoadedResource(fileName, manager)
{
    // The details reader calls a missing file malformed; the getters' moved-file
    // fallback needs to tell the two apart.
    File::OpenFileStream(fileName);
    details_ = std::make_unique<Resource::ImageDetails>(fileName, nullptr, Animation::GetUiTexture);
}

ItemVisualResource::~ItemVisualResource()
{
    details_.reset();
}

Resource::Handle<ItemVisualResource> LoadItemVisualResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    // The loader builds from the path it is handed, not from the captured one, so a retry at a
    // moved path opens the moved file.
    return Resource::GetOrLoadFile<ItemVisualResource>(
        manager, path, [&](const std::wstring& from) { return std::make_unique<ItemVisualResource>(from, &manager); },
        Resource::ReportEveryFailure{}, L"item art");
}

const Items::BaseType* GetBaseComponentData(const Game::ObjectType& type)
{
    return Game::FindComponentTypeAs<const Items::BaseType>(
        type, Items::ItemComponentName(Items::ItemComponentKind::Base));
}

Data::RowRef<Data::ItemVisualIdentity_Row> CopyBaseItemTypeRow(const Data::BaseItemTypes_Row& row)
{
    return row.ItemVisualIdentity;
}

namespace {

SoundHandle SoundOf(const Data::RowRef<Data::SoundEffects_Row>& row)
{
    return Audio::GetSoundResource(std::wstring(row->Path), Resource::GetDefaultResourceManager());
}

}  // namespace

std::unique_ptr<Game::Component> RenderItemType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<RenderItem>(owner, *this);
}

void RenderItemType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(Items::ItemComponentName(Items::ItemComponentKind::Base));
}

void RenderItemType::Finalise()
{
    const Items::BaseType* base = GetBaseComponentData(*owner_);
    // Without Base data or a base item type row there is nowhere to look, and both sounds stay as
    // they were.
    if (base == nullptr || !base->baseItemType) return;
    const Data::BaseItemTypes_Row& row = *base->baseItemType;
    // The two sounds are looked up independently: a row that names no identity, or an identity
    // without a sound, does not stop the row's own sound from being found.
    if (const auto identity = CopyBaseItemTypeRow(row))
        if (const auto sound = identity->SoundEffect) identitySound_ = SoundOf(sound);
    if (const auto sound = row.SoundEffect) baseSound_ = SoundOf(sound);
}

RenderItem::RenderItem(Game::ObjectInstance& owner, RenderItemType& type)
    : Items::ItemComponent(owner, Items::ItemComponentKind::RenderItem), type_(&type), art_(type.Art()),
      sound_(type.VisualIdentitySound())
{
    // With no Base component base_ stays null, no identity ever arrives, and the item keeps the
    // art and sound copied from its type.
    base_ = Game::FindComponentAs<Items::Base>(owner, Items::ItemComponentName(Items::ItemComponentKind::Base));
    if (base_ != nullptr) base_->AddVisualIdentityListener(this);
}

RenderItem::~RenderItem()
{
    // Base holds a plain pointer to this listener, so it must be taken off before the item goes.
    // Base must therefore still be alive at this point.
    if (base_ != nullptr) base_->RemoveVisualIdentityListener(this);
}

void RenderItem::OnVisualIdentity(const Items::Base::IdentityRow& identity)
{
    // An identity that names no art file (a plain look) has no art to load.
    const std::wstring artPath(identity->VisualFile);
    // The art is loaded before anything is assigned: if the load throws, the item keeps both its
    // previous art and its previous sound.
    art_ = artPath.empty() ? ItemArtHandle() : LoadItemVisualResource(artPath, Resource::GetDefaultResourceManager());
    if (const auto sound = identity->SoundEffect)
        sound_ = SoundOf(sound);
    else
        sound_.Release();
}

namespace {

class RenderItemFactory final : public Game::ComponentFactory {
public:
    // Calls Register while it is being constructed, so the registry's constructor has only to
    // emplace the factory.
    explicit RenderItemFactory(Game::ComponentRegistry& registry) : Game::ComponentFactory(registry) { Register(); }
    std::unique_ptr<Game::ComponentType> Create(Game::ObjectType& owner) const override
    {
        return std::make_unique<RenderItemType>(owner);
    }
    const char* Name() const override { return RenderItemType::ComponentName; }
    void Configure(Game::ComponentType&, const std::wstring&) const override {}
};

const Items::ItemObjectTypes& ItemTypesInForce()
{
    const Items::ItemObjectTypes* types = Items::CurrentItemObjectTypes();
    // This runs while the registration's members are being initialised, so throwing here means
    // that no file kind is registered and no half-made registration is left behind.
    if (types == nullptr)
        throw std::logic_error("The client item types are registered before the item object types");
    return *types;
}

class ClientItemRegistration final : public Utility::Registration {
public:
    ClientItemRegistration()
        : Utility::Registration(L"client item object types"),
          // The register lends itself to loaders read-only; start-up is its one writer.
          kind_(const_cast<Items::ItemTypeLoadRegister&>(ItemTypesInForce().Register()), Game::FileKindSlot::Secondary,
                L"otc")
    {
    }

private:
    Game::FileKindRegistration<ClientItemRegistry> kind_;
};

}  // namespace

ClientItemRegistry::ClientItemRegistry()
{
    Emplace<RenderItemFactory>();
}

std::unique_ptr<Utility::Registration> RegisterClientItemObjectTypes()
{
    return std::make_unique<ClientItemRegistration>();
}

}  // namespace UI
