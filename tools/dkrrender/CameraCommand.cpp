// dkrrender camera: the in-game camera's follow step run until it settles.
#include "CameraCommand.h"

#include "ingame/CameraFollow.h"
#include "renderer/Camera.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace DkrRender {

namespace {

// Accepts the text only if strtof consumes all of it and the result is finite: "1.5" passes, while
// "1.5x", "inf" and an empty text are bad usage.
float ParseFloat(const std::string& text)
{
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success.
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) throw CameraUsage{};
    return value;
}

}  // namespace

int Camera(const std::vector<std::string>& args)
{
    std::optional<float> zoom;
    std::optional<Platform::D3DXVECTOR3> player;
    // Each branch moves on by what it consumed. A repeated option or one short of values matches
    // neither branch and falls through to bad usage.
    for (size_t i = 1; i < args.size();) {
        if (args[i] == "--zoom" && !zoom && i + 1 < args.size()) {
            zoom = ParseFloat(args[i + 1]);
            if (!(*zoom >= 0 && *zoom <= 1)) throw CameraUsage{};
            i += 2;
        } else if (args[i] == "--player" && !player && i + 3 < args.size()) {
            player = Platform::D3DXVECTOR3{ParseFloat(args[i + 1]), ParseFloat(args[i + 2]), ParseFloat(args[i + 3])};
            i += 4;
        } else {
            throw CameraUsage{};
        }
    }
    if (!zoom || !player) throw CameraUsage{};

    Renderer::PerspectiveCamera camera(InGame::kDefaultCameraOffset);
    InGame::CameraFollow follow;
    // Current and target zoom start equal, leaving no zoom change to smooth.
    follow.zoom = follow.targetZoom = *zoom;
    follow.height = player->z;
    // A long step completes every smoothing at once, as after the player was set down.
    follow.Step(camera, player->x, player->y, -player->z, 20.0f, false);
    const Platform::D3DXVECTOR3& eye = camera.Eye();
    std::printf("eye %.6g %.6g %.6g target %.6g %.6g %.6g\n", eye.x, eye.y, eye.z, follow.focus.x, follow.focus.y,
                follow.focus.z);
    return 0;
}

}  // namespace DkrRender
