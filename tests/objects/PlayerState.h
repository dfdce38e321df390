// A player's full state as the server sends it, read into a player component for a test.
#pragma once

#include "objects/Player.h"
#include "support/MemoryStream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TestObjects {

// The server's change of the player's current quest flag set: exactly these flags set.
inline void SetQuestFlags(Game::Player& player, const std::vector<uint32_t>& flags)
{
    auto out = TestSupport::WriteStream();
    out->WriteU8(2);
    std::array<uint8_t, Data::QuestFlagSetBytes> set{};
    for (const uint32_t flag : flags) set[(flag - 1) / 8] |= uint8_t(1u << ((flag - 1) % 8));
    for (const uint8_t byte : set) out->WriteU8(byte);
    auto in = TestSupport::StreamOf(TestSupport::Written(*out));
    player.ReadDelta(*in);
}

// Gives the player its name and state byte (no experience, quest flag set 1, no flags).
inline void ReadPlayerState(Game::Player& player, const std::wstring& name, uint8_t state = 7, int32_t flagSet = 1,
                            const std::vector<uint8_t>& questFlags = {})
{
    auto out = TestSupport::WriteStream();
    out->WriteWideString(name);
    out->WriteU8(state);
    out->WriteU32(0);
    out->WriteI32(flagSet);
    for (uint32_t i = 0; i < 3 * Data::QuestFlagSetBytes; ++i) out->WriteU8(i < questFlags.size() ? questFlags[i] : 0);
    out->WriteU8(0);
    out->WriteU32(0);
    auto in = TestSupport::StreamOf(TestSupport::Written(*out));
    player.ReadFull(*in);
}

}  // namespace TestObjects
