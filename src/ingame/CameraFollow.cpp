// The in-game camera's follow step.
#include "ingame/CameraFollow.h"

#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "renderer/Camera.h"

#include <algorithm>
#include <cmath>

namespace InGame {

using Platform::D3DXVECTOR3;

// Each frame, Step eases ground height and zoom, sets or glides the focus to the target, moves the
// camera and returns the listener's placement. ChooseFollowTarget, resting on LiesStill, picks the
// object to follow. The two Apply methods change only targetZoom, which Step then approaches.
bool LiesStill(const Game::GameObject& object)
{
    Game::Life* life = Game::GetLifeComponent(object);
    const Game::AnimationController* controller = Game::GetShownAnimationController(object);
    // A body still playing an animation is not lying still yet; without a controller the empty
    // life pool decides alone.
    return life != nullptr && life->LifeOf().Current() <= 0 && (controller == nullptr || controller->CurrentIndex() == -1);
}

Game::GameObject* ChooseFollowTarget(Game::GameObject& player, bool deadWatchOn, std::span<Game::GameObject* const> party)
{
    if (!deadWatchOn || !LiesStill(player)) return &player;
    for (Game::GameObject* member : party)
        if (member != nullptr && member != &player && (member->Team() & 0x7F) == (player.Team() & 0x7F) &&
            !LiesStill(*member))
            return member;
    return &player;
}

D3DXVECTOR3 ZoomedCameraOffset(float zoom)
{
    // At zoom 0.5 the offset is 0.8 of the default across and 0.65 down, so coming closer also
    // flattens the view.
    const float across = 0.6f + 0.4f * zoom;
    const float down = 0.3f + 0.7f * zoom;
    return {kDefaultCameraOffset.x * across, kDefaultCameraOffset.y * across, kDefaultCameraOffset.z * down};
}

float ZoomedFocusDrop(float zoom)
{
    return (1 - zoom) * 75;
}

ListenerPlacement CameraFollow::Step(Renderer::PerspectiveCamera& camera, float x, float y, float groundHeight,
                                     float seconds, bool glide)
{
    const float h = -groundHeight;
    // Covers 16 percent of the gap in 0.016 s; the cap keeps frames over 0.1 s from overshooting.
    const float k = std::min(seconds * 10, 1.0f);
    height += (h - height) * k;

    const D3DXVECTOR3 wanted{x, y, height};
    if (glide) {
        const D3DXVECTOR3 d = wanted - focus;
        const float distance = Platform::D3DXVec3Length(&d);
        // Limited to the remaining distance, so the glide ends on the target.
        const float step = std::min(distance, seconds * kFocusGlideSpeed);
        if (distance != 0) focus = focus + d * (step / distance);
    } else {
        focus = wanted;
    }

    // A frame of 0.02 s moves zoom by at most 0.028.
    zoom += std::clamp(targetZoom - zoom, -kZoomSpeed * seconds, kZoomSpeed * seconds);
    focus.z -= ZoomedFocusDrop(zoom);
    camera.Update(focus, ZoomedCameraOffset(zoom), seconds);

    ListenerPlacement listener;
    listener.position = {x * 0.01f, y * 0.01f, groundHeight * 0.01f + 4.5f};
    // A frame of no time gives no velocity rather than a division by zero.
    if (seconds > 0) listener.velocity = (listener.position - lastListener) * (1 / seconds);
    else listener.velocity = {0, 0, 0};
    lastListener = listener.position;
    return listener;
}

void CameraFollow::ApplyZoomRate(float seconds)
{
    targetZoom = std::clamp(targetZoom + zoomRate * seconds, 0.0f, 1.0f);
}

void CameraFollow::ApplyWheel(float lines)
{
    targetZoom = std::clamp(targetZoom + 0.2f * lines, 0.0f, 1.0f);
}

}  // namespace InGame
