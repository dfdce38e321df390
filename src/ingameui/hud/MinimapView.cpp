// The map view of the HUD.
#include "ingameui/hud/MinimapView.h"

#include "data/WorldAreas.h"
#include "ingameui/hud/PartyFrames.h"
#include "network/instance/InstanceSession.h"
#include "objects/Life.h"
#include "objects/NPC.h"
#include "objects/Player.h"
#include "objects/Positioned.h"
#include "objects/components/Portal.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Device.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"

#include <cmath>

namespace UI {

namespace {

// Animates the pan of the area map and draws the map with its markers inside a UI frame. Update
// moves the pan, either back to the centre or along a drift, and DrawBorder adds that pan to the
// view's own offset from the screen's centre. The markers are gathered afresh for each draw, and
// the local player's supplies the point the map is drawn around. As the map is drawn outside the
// sprite batch, the batch is flushed before it and restarted after it.
constexpr int32_t kLocalPlayerMarker = 0, kTeamMateMarker = 1, kOtherTeamMarker = 2, kNpcMarker = 3,
                  kPortalMarker = 4;

// The object's place on the ground where it is drawn, in render units (250 a tile, the
// minimap's own unit: world units would put the map's centre at a tenth of the player's
// distance from the area's corner), and its ground height.
Renderer::MinimapMarker MarkerOf(const Game::GameObject& object, int32_t kind)
{
    const auto& positioned = static_cast<const Game::Positioned&>(object.GetPositioned());
    const Utility::PointF at = positioned.Drawn();
    // The cached height is kept negated, as is the terrain's that stands in for it.
    return {at.x, at.y, -positioned.GetZ(), kind};
}

}  // namespace

MinimapView::MinimapView()
{
    SetPropagateProperties(false);
}

void MinimapView::ResetPan()
{
    // driftTimeLeft may keep its value: Update drifts only while panned is set, which is cleared
    // here.
    returnStartX = returnStartY = 0.0f;
    panX = panY = 0.0f;
    driftVelocityX = driftVelocityY = 0.0f;
    panned = false;
    returning = false;
}

void MinimapView::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (returning && IsVisible()) {
        // The first visible frame of a return still finds panned set: it takes the start time, so
        // t is 0, and clears the flag, which also stops the drift below.
        if (panned) {
            returnStartTime = now;
            panned = false;
        }
        const float t = now - returnStartTime;
        if (t < returnDuration) {
            if (panX * panX + panY * panY > 0.001f) {
                // Scales the pan at the start, not the current one, so the path does not depend on
                // the frame rate: 0.1 s into a return of 0.25 s, a start of 50 pixels has shrunk
                // to 30.
                const float left = 1.0f - t / returnDuration;
                panX = returnStartX * left;
                panY = returnStartY * left;
            }
        } else {
            // The return ends on the centre, not wherever the last frame before its end
            // left the pan.
            if (panX * panX + panY * panY > 0.001f) panX = panY = 0.0f;
            returnStartX = returnStartY = 0.0f;
            returning = false;
        }
    }
    if (panned && driftTimeLeft > 0.0f) {
        driftTimeLeft -= elapsed;
        panX += driftVelocityX * elapsed;
        panY += driftVelocityY * elapsed;
        // Keeps the start equal to the pan, so that a return can begin on any frame without a
        // jump.
        returnStartX = panX;
        returnStartY = panY;
    }
}

// Fills markers_ and sets the three outputs from the local player. Without one the list stays
// empty and the outputs keep the caller's values.
void MinimapView::CollectMarkers(float& x, float& y, float& height)
{
    markers_.clear();
    InGame::ClientWorld& world = session->World();
    const Game::GameObject* local = world.LocalPlayer();
    if (local == nullptr) return;
    markers_.push_back(MarkerOf(*local, kLocalPlayerMarker));
    x = markers_.front().x;
    y = markers_.front().y;
    height = markers_.front().height;
    const int32_t team = TeamNumber(*local);
    const Data::RowRef<Data::WorldAreas_Row> area = world.AreaRow();
    const bool partyOnly = area && area->PartyOnly;

    for (const Network::InstanceSession::AreaPlayer& entry : session->AreaPlayers()) {
        if (entry.player == nullptr || (partyOnly && !entry.inMyParty)) continue;
        const auto& object = static_cast<const Game::GameObject&>(entry.player->Owner());
        // The local player already stands first in the list and must not appear again as a team
        // mate.
        if (&object == local) continue;
        const Game::Life* life = Game::GetLifeComponent(object);
        if (life == nullptr || !life->IsAlive()) continue;
        markers_.push_back(MarkerOf(object, TeamNumber(object) == team ? kTeamMateMarker : kOtherTeamMarker));
    }
    for (const Game::NPC* npc : session->FlaggedNpcs())
        if (npc != nullptr) markers_.push_back(MarkerOf(static_cast<const Game::GameObject&>(npc->Owner()), kNpcMarker));
    for (const Game::GameObject* portal : session->AreaPortals()) {
        const auto* component =
            portal != nullptr ? Game::FindComponentAs<Game::Portal>(*portal, Game::PortalType::ComponentName) : nullptr;
        if (component != nullptr && component->IsActive()) markers_.push_back(MarkerOf(*portal, kPortalMarker));
    }
}

void MinimapView::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    if (minimap == nullptr || session == nullptr) return;
    // Draws what the batch has queued so far, so that it lies beneath the map and not over it.
    if (context.batch != nullptr) context.batch->Flush();
    minimap->SetAlpha(alpha);

    // Where the view's centre lies from the screen's, in pixels.
    const RectF rect = GetScreenRectUnits();
    const PointF units = GetScale();
    const UIManager& manager = GetUIManager();
    // The rectangle is in scaled units and the screen in pixels, so the screen is divided by the
    // scale and the result multiplied back: edges 100 and 300 at scale 2 on a 1000 pixel wide
    // screen give (200 - 250) * 2 = -100.
    const float offsetX = ((rect.left + rect.right) / 2.0f - float(manager.ScreenWidth()) / units.x / 2.0f) * units.x;
    const float offsetY = ((rect.top + rect.bottom) / 2.0f - float(manager.ScreenHeight()) / units.y / 2.0f) * units.y;

    float x = 0.0f, y = 0.0f, height = 0.0f;
    CollectMarkers(x, y, height);

    Platform::Device* device = context.batch != nullptr ? context.batch->GetDevice() : nullptr;
    const bool clipping = GetClip() && device != nullptr;
    uint32_t scissorWas = 0;
    Platform::RECT rectWas{};
    if (clipping) {
        const RectF pixels = GetScreenRect();
        // The casts drop the fraction: a left edge of 10.6 becomes 11 and a right edge of 50.6
        // becomes 50.
        const Platform::RECT scissor{int32_t(pixels.left + 0.5f), int32_t(pixels.top + 0.5f), int32_t(pixels.right - 0.5f),
                                     int32_t(pixels.bottom - 0.5f)};
        // The old state and rectangle are read before either is changed, so that an outer clip is
        // back in force after the map.
        device->GetRenderState(Platform::D3DRS_SCISSORTESTENABLE, &scissorWas);
        device->GetScissorRect(&rectWas);
        device->SetScissorRect(scissor);
        device->SetRenderState(Platform::D3DRS_SCISSORTESTENABLE, 1);
    }
    minimap->Draw(x, y, height, panX + offsetX, panY + offsetY, scale, markers_);
    if (clipping) {
        device->SetScissorRect(rectWas);
        device->SetRenderState(Platform::D3DRS_SCISSORTESTENABLE, scissorWas);
    }

    // The batch takes up again from its own states: one clear quad of one scaled unit at
    // the origin sets them before anything else of the UI is drawn.
    if (context.batch != nullptr && context.batch->HasDevice()) {
        context.batch->End();
        context.batch->Begin();
        // Rounds to a whole pixel, then steps back half a pixel, as Direct3D 9 has pixel centres
        // at whole coordinates: 10 at scale 1.5 gives 14.5.
        const auto snap = [](float v, float s) { return std::trunc(v * s + 0.5f) - 0.5f; };
        const float left = snap(context.origin.x, context.scale.x), top = snap(context.origin.y, context.scale.y);
        const float right = snap(context.origin.x + 1.0f, context.scale.x);
        const float bottom = snap(context.origin.y + 1.0f, context.scale.y);
        context.batch->SetTexture(nullptr);
        const BatchVertex a{left, top}, b{right, top}, c{right, bottom}, d{left, bottom};
        const uint32_t modulation = context.batch->ColourModulation();
        context.batch->SetColourModulation(0);
        context.batch->AddTriangle(a, b, c);
        context.batch->AddTriangle(a, c, d);
        // Without this the rest of the UI would be drawn with the quad's zero modulation.
        context.batch->SetColourModulation(modulation);
    }
}

}  // namespace UI
