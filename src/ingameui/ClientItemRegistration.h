// The client components of item object types (the item controls' visuals): the item
// art resources, the "RenderItem" component that gives an item its art and sounds, and
// the registration that makes its registry the item register's "otc" file kind.
#pragma once

#include "Resource/ImageDetails.h"
#include "Resource/ResourceManager.h"
#include "app/Registration.h"
#include "audio/SoundResources.h"
#include "data/BaseItemTypes.h"
#include "items/Components.h"
#include "items/ItemComponent.h"
#include "items/ItemComponentTypes.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/types/ObjectType.h"
#include "scripting/ClientWorldItem.h"

#include <memory>
#include <string>
#include <vector>

namespace UI {

// The art of one item art file (an image details file: the picture and its named
// points), shared by everything that shows an item of that art. Named by the file it
// was loaded from.
class ItemVisualResource final : public Resource::LoadedResource {
public:
    // Loads the art details; a missing file raises File::FileNotFound, a malformed one
    // Resource::Exception.
    ItemVisualResource(const std::wstring& fileName, Resource::ResourceManager* manager);
    // The details go before the resource part.
    ~ItemVisualResource() override;

    const Resource::ImageDetails& Details() const { return *details_; }
    // The picture item controls draw.
    const Resource::Handle<Resource::TextureResource>& Image() const { return details_->Image(); }

private:
    std::unique_ptr<Resource::ImageDetails> details_;
};

// The manager's art of that file, else new art loaded and registered. A missing file is
// reported through the error callback; while the moved-file index is on the art of the
// moved path is taken instead, else File::FileNotFound passes on. Other failures are
// reported and passed on.
Resource::Handle<ItemVisualResource> LoadItemVisualResource(const std::wstring& path, Resource::ResourceManager& manager);

// The type-level data of the object type's "Base" component, or null when it has none.
const Items::BaseType* GetBaseComponentData(const Game::ObjectType& type);

// A new counted reference to the visual identity the base item type row names (null
// when it names none).
Data::RowRef<Data::ItemVisualIdentity_Row> CopyBaseItemTypeRow(const Data::BaseItemTypes_Row& row);

using SoundHandle = Resource::Handle<Audio::SoundResource>;
using ItemArtHandle = Resource::Handle<ItemVisualResource>;

// The "RenderItem" component type of one item type: the sound of its base item type's
// visual identity and the base item type's own sound, found once both of the type's
// files are read. It takes no keys and needs "Base".
class RenderItemType final : public Game::ComponentType {
public:
    static constexpr const char ComponentName[] = "RenderItem";

    explicit RenderItemType(Game::ObjectType& owner) : owner_(&owner) {}

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    // The two sounds from the type's base item type row; a row without a sound
    // reference leaves its handle as it is.
    void Finalise() override;

    Game::ObjectType& Owner() const { return *owner_; }
    // Played when an item of this type is placed into a container (until its identity
    // is set).
    const SoundHandle& VisualIdentitySound() const { return identitySound_; }
    // Played when a flask of this type is used.
    const SoundHandle& BaseItemSound() const { return baseSound_; }
    // Types carry no art: it comes with an item's identity.
    const ItemArtHandle& Art() const { return art_; }

private:
    Game::ObjectType* owner_;
    SoundHandle identitySound_;
    SoundHandle baseSound_;
    ItemArtHandle art_;
};

// An item's art and the sound of its visual identity, following the identity its
// "Base" component is given.
class RenderItem final : public Items::ItemComponent,
                         public Game::ItemHeldSound,
                         private Items::Base::VisualIdentityListener {
public:
    // Starts with the type's art and visual identity sound and listens to the item's
    // "Base" component (which the type requires, so it is made first).
    RenderItem(Game::ObjectInstance& owner, RenderItemType& type);
    ~RenderItem() override;

    ItemArtHandle GetArtHandle() const { return art_; }
    // Played when the item is placed into a container, and when it lands on the ground.
    const SoundHandle& Sound() const override { return sound_; }
    const RenderItemType& Type() const { return *type_; }

private:
    // The identity's art (none when it names no art file) and its sound (none without a
    // sound row). A missing art file passes File::FileNotFound on unless moved.
    void OnVisualIdentity(const Items::Base::IdentityRow& identity) override;

    Items::Base* base_ = nullptr;
    RenderItemType* type_;
    ItemArtHandle art_;
    SoundHandle sound_;
};

// The item types' "otc" registry: the one factory, "RenderItem".
class ClientItemRegistry final : public Game::ComponentRegistry {
public:
    ClientItemRegistry();
};

// Makes a client item registry the "otc" file kind of the item object types in force
// (std::logic_error when none is); its holder's destruction sets the register's client
// kind back to no extension and no registry, then deletes the registry.
std::unique_ptr<Utility::Registration> RegisterClientItemObjectTypes();

}  // namespace UI
