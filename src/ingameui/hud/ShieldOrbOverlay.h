// ShieldOrbOverlay: the local player's energy shield over the life orb. One of four
// shield pictures, chosen by how large the maximum shield is against maximum life, is
// filled from the bottom in proportion to the current shield, with a bright trim line at
// the fill level that follows the orb's round edge; both are added onto the orb.
#pragma once

#include "objects/Life.h"
#include "ui/Frame.h"
#include "ui/Geometry.h"
#include "ui/ImageReference.h"

#include <array>
#include <cstdint>

namespace Network {
class InstanceSession;
}

namespace UI {

// The sizes and constants the geometry depends on: the four shield images' rectangles
// (x, y, width, height in texels), the trim image's size, the four trim width factors
// and the three overlaps.
struct ShieldArt {
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    };
    std::array<Rect, 4> images{};
    float trimWidth = 0, trimHeight = 0;
    std::array<float, 4> trimPercents{};
    float edgeOverlap = 0, trimEdgeOverlap = 0, trimTopOverlap = 0;
};

struct ShieldGeometry {
    int32_t image = -1;  // 0-3, or -1 before any shield
    RectF source;        // the drawn lower part of the image, in texels
    float shieldX = 0, shieldY = 0;
    float trimX = 0, trimY = 0, trimWidth = 0, trimHeight = 0;
};

// The geometry for the pools; false (and the geometry untouched) when the maximum shield
// is 0. A maximum life of 0 counts as the largest shield.
bool ComputeShieldGeometry(uint32_t current, uint32_t maximum, int32_t maximumLife, const ShieldArt& art,
                           ShieldGeometry& geometry);

class ShieldOrbOverlay : public Frame, public Game::LifeListener {
public:
    static constexpr float kOrbDiameter = 315.0f;
    static constexpr float kOrbRadius = 157.5f;

    // Loads the five images (a missing one throws Resource::Exception) and reads the
    // constants.
    ShieldOrbOverlay();
    ~ShieldOrbOverlay() override;

    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Moves the listener to the session's local player's life and refreshes at once;
    // null unbinds.
    void BindSession(Network::InstanceSession* session);
    void OnPoolsChanged(Game::Life& life) override;
    void DrawBorder(const DrawContext& context) override;

    const ShieldGeometry& Geometry() const { return geometry_; }
    const ShieldArt& Art() const { return art_; }
    uint32_t CurrentShield() const { return current_; }

private:
    Game::Life* BoundLife() const;

    uint32_t current_ = 0, maximum_ = 0;
    std::array<ImageReference, 4> shields_;
    ImageReference trim_;
    ShieldArt art_;
    ShieldGeometry geometry_;
    Network::InstanceSession* session_ = nullptr;
    Game::Life* life_ = nullptr;
};

}  // namespace UI
