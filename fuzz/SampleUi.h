// What the fuzz targets over in-game windows build before their first input: the UI on a
// headless 1920 x 1080 device from the sample content of the source tree, started as the
// UI benchmarks start it, and an instance session of the local "Hero" over a stream that
// never connects.
#pragma once

#include "UiBench.h"
#include "ingame/ClientWorld.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"

#include <array>
#include <cstdlib>
#include <memory>

namespace FuzzSupport {

// The working folder moves to content/files; a fuzz target cannot run without its
// settings, so their absence aborts.
inline std::unique_ptr<UI::UIRoot> StartSampleUi(Platform::Device& device)
{
    std::unique_ptr<UI::UIRoot> root = Bench::StartUiScreen(device, DKR_SOURCE_DIR, 1920, 1080);
    if (!root) std::abort();
    return root;
}

inline std::unique_ptr<Network::InstanceSession> OfflineSession(InGame::ClientWorld& world)
{
    return std::make_unique<Network::InstanceSession>(world, Network::SocketStream::InMemory(), 1, L"Hero",
                                                      Network::SessionKeyBlock(std::array<uint8_t, 64>{}));
}

}  // namespace FuzzSupport
