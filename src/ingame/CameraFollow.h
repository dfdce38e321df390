// The in-game camera's follow step: the smoothed ground height under the followed
// object, the focus point (gliding while an action asks for it), the zoom that scales the
// fixed eye offset, and the audio listener placed at the followed object.
#pragma once

#include "platform/gfx/D3DXMath.h"

#include <span>

namespace Game {
class GameObject;
}
namespace Renderer {
class PerspectiveCamera;
}

namespace InGame {

// The in-game camera's eye offset from the point it looks at, at zoom 1 (render units);
// the camera is made with it.
inline const Platform::D3DXVECTOR3 kDefaultCameraOffset{-462.0f, -462.0f, -981.75f};

// How far the zoom moves a second, and the zoom keys' rate.
inline constexpr float kZoomSpeed = 1.4f;
inline constexpr float kZoomKeyRate = 0.75f;
// How far a gliding focus moves a second, in render units.
inline constexpr float kFocusGlideSpeed = 2000.0f;

// Where the listener stands and how it moves, in metres (100 render units a metre).
struct ListenerPlacement {
    Platform::D3DXVECTOR3 position;
    Platform::D3DXVECTOR3 velocity;
};

// The camera's follow state; it outlives areas and play sessions.
struct CameraFollow {
    Platform::D3DXVECTOR3 focus{0, 0, 0};
    float height = 0;          // smoothed render z of the ground under the target (up is -z)
    float zoom = 1;            // 0 closest, 1 farthest
    float targetZoom = 1;
    float zoomRate = 0;        // a second, set by the zoom keys
    Platform::D3DXVECTOR3 lastListener{0, 0, 0};

    // One frame: the target stands at scene (x, y) on ground of that height (positive up).
    // Moves the camera and answers where the listener goes.
    ListenerPlacement Step(Renderer::PerspectiveCamera& camera, float x, float y, float groundHeight, float seconds,
                           bool glide);
    // The zoom keys' share of a frame: target zoom moves by rate x seconds, within [0, 1].
    void ApplyZoomRate(float seconds);
    // A mouse wheel turn: 0.2 a line (lines are minus the notches), within [0, 1].
    void ApplyWheel(float lines);
};

// A body lies still: it has a life pool that is empty, and plays no animation.
bool LiesStill(const Game::GameObject& object);

// The object the camera follows: the local player; but where the dead watch on (a PvP
// area), while the player's body lies still, the first of the party's objects (in the
// party's order; null for a member not in the area) on the player's team whose body does
// not lie still, and the player when there is none.
Game::GameObject* ChooseFollowTarget(Game::GameObject& player, bool deadWatchOn,
                                     std::span<Game::GameObject* const> party);

// The eye's offset from the focus at a zoom: 60 to 100 percent of the default offset
// across, 30 to 100 percent down.
Platform::D3DXVECTOR3 ZoomedCameraOffset(float zoom);
// The focus at a zoom is lowered by up to 75 units as the camera comes closer.
float ZoomedFocusDrop(float zoom);

}  // namespace InGame
