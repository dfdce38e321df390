// MinimapView: the control that shows the area map of the current instance. The minimap
// draws the explored ground around the local player; the view tells it where the player
// stands, where on the screen the map is centred (with the player's own pan), the scale,
// and the markers of the local player, the other players, the map's NPCs and the open
// portals. The corner map makes two: the large overlay view and the clipped corner view.
#pragma once

#include "renderer/terrain/Minimap.h"
#include "ui/Frame.h"

#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class MinimapView : public Frame {
public:
    // How long the key-driven drift of the pan lasts after each key event.
    static constexpr float kDriftSeconds = 3.0f;
    // How long the return of a panned view to its centre takes.
    static constexpr float kReturnSeconds = 0.25f;

    MinimapView();
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void Update(float now, float elapsed) override;
    // The frame's own border, then the map (nothing until both the minimap and the
    // session are set).
    void DrawBorder(const DrawContext& context) override;
    // Back to the centre at once.
    void ResetPan();

    // Written by the owners (the corner map and the HUD).
    Renderer::MinimapDrawer* minimap = nullptr;  // not owned
    Network::InstanceSession* session = nullptr; // not owned
    float panX = 0.0f, panY = 0.0f;              // screen pixels added to the map's centre
    bool returning = false;
    float returnDuration = 0.0f;
    float driftTimeLeft = 0.0f;
    float driftVelocityX = 0.0f, driftVelocityY = 0.0f;  // pixels per second
    // The pan when the return began; kept equal to the pan while drifting.
    float returnStartX = 0.0f, returnStartY = 0.0f;
    float returnStartTime = 0.0f;
    bool panned = false;  // moved by the keys since the last return began
    float alpha = 1.0f;
    float scale = 1.0f;

    // The markers of the last draw: the local player first.
    const std::vector<Renderer::MinimapMarker>& Markers() const { return markers_; }

private:
    void CollectMarkers(float& x, float& y, float& height);

    // Kept between draws so that a frame does not allocate once it has grown.
    std::vector<Renderer::MinimapMarker> markers_;
};

}  // namespace UI
