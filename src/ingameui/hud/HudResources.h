// What the heads-up display's widgets share besides their numbers: interface textures
// taken straight from a texture path (the paths data tables give, where the rest of the
// interface names image definitions), typed component lookups on game objects and the
// mouse event the widgets make for themselves.
#pragma once

#include "Resource/TextureResource.h"
#include "ui/Geometry.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"

#include <string>

namespace Game {
class Inventories;
class ObjectInstance;
}  // namespace Game

namespace Items {
class SkillGem;
class Sockets;
}  // namespace Items

namespace UI {

// An interface texture: shared by path in the graphics resource manager, loaded when the
// device is created, released when it is destroyed, kept over a reset.
using HudTexture = Resource::TextureResource;

// The texture of the path, found or made. A missing file is reported through the error
// callback and, while the moved-file index is on, taken from its moved path; other
// failures are reported and propagate.
Resource::Handle<HudTexture> GetHudTexture(const std::wstring& path);

// The whole texture of the path as an image: region (0, 0) of the texture's size, or of
// size 0 while the texture is not loaded. Failures propagate as GetHudTexture's.
ImageReference MakeImageReferenceFromPath(const std::wstring& path);
// The same over a texture already held (taken over).
ImageReference MakeImageReference(Resource::Handle<HudTexture> texture);
// The same texture and the same region.
bool ImageReferencesEqual(const ImageReference& a, const ImageReference& b);

// The object's component of each kind, or null when its type has none (the stats
// component's lookup is Game::GetStatsComponent, the life's Game::GetLifeComponent).
Items::SkillGem* GetSkillGemComponent(const Game::ObjectInstance& object);
Game::Inventories* GetInventoriesComponent(const Game::ObjectInstance& object);
Items::Sockets* GetSocketsComponent(const Game::ObjectInstance& object);
bool HasPlayerComponent(const Game::ObjectInstance& object);

// A mouse event at the positions (units within the control, pixels on the screen), not
// handled, of no button and no wheel turn.
inline MouseEvent MakeMouseEvent(Utility::PointF local, Utility::PointF screen)
{
    MouseEvent event;
    event.local = local;
    event.window = screen;
    event.button = kMouseNone;
    return event;
}

}  // namespace UI
