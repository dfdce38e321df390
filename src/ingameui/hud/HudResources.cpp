// Interface textures from paths and the typed component lookups.
#include "ingameui/hud/HudResources.h"

#include "animation/GraphicsResources.h"
#include "items/Components.h"
#include "objects/Player.h"
#include "objects/components/Inventories.h"
#include "objects/types/ComponentLookup.h"

#include <utility>

namespace UI {

// The handle comes from the graphics resources' own lookup, so no texture is cached here.
Resource::Handle<HudTexture> GetHudTexture(const std::wstring& path)
{
    return Animation::GetUiTexture(path);
}

ImageReference MakeImageReferenceFromPath(const std::wstring& path)
{
    return ImageFromTexture(path);
}

ImageReference MakeImageReference(Resource::Handle<HudTexture> texture)
{
    return ImageReference::FromTexture(std::move(texture));
}

// Textures are compared by pointer, not by path or content, so two references without a texture
// are equal whenever their regions match.
bool ImageReferencesEqual(const ImageReference& a, const ImageReference& b)
{
    return a.Texture().Get() == b.Texture().Get() && a.X() == b.X() && a.Y() == b.Y() && a.Width() == b.Width() &&
           a.Height() == b.Height();
}

// The component type and the name that finds it are given separately, here and in the two lookups
// below; change both together or neither.
Items::SkillGem* GetSkillGemComponent(const Game::ObjectInstance& object)
{
    return Game::FindComponentAs<Items::SkillGem>(object, Items::ItemComponentName(Items::ItemComponentKind::SkillGem));
}

Game::Inventories* GetInventoriesComponent(const Game::ObjectInstance& object)
{
    return Game::FindComponentAs<Game::Inventories>(object, Game::InventoriesType::ComponentName);
}

Items::Sockets* GetSocketsComponent(const Game::ObjectInstance& object)
{
    return Game::FindComponentAs<Items::Sockets>(object, Items::ItemComponentName(Items::ItemComponentKind::Sockets));
}

// The lookup gives an index and 0 is a valid one, hence the comparison with >= 0. Only the
// object's type is asked.
bool HasPlayerComponent(const Game::ObjectInstance& object)
{
    return object.Type().FindComponentByText(Game::PlayerComponentType::ComponentName) >= 0;
}

}  // namespace UI
