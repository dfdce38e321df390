// A player's full state as the server sends it, read into a player component for a test.
#pragma once

#include "objects/Player.h"
#include "support/MemoryStream.h"

#include <string>

namespace TestObjects {

// Gives the player its name and state byte (no experience, quest flag set 1, no flags).
inline void ReadPlayerState(Game::Player& player, const std::wstring& name, uint8_t state = 7, int32_t flagSet = 1)
{
    auto out = TestSupport::WriteStream();
    out->WriteWideString(name);
    out->WriteU8(state);
    out->WriteU32(0);
    out->WriteI32(flagSet);
    for (uint32_t i = 0; i < 3 * Data::QuestFlagSetBytes; ++i) out->WriteU8(0);
    out->WriteU8(0);
    out->WriteU32(0);
    auto in = TestSupport::StreamOf(TestSupport::Written(*out));
    player.ReadFull(*in);
}

}  // namespace TestObjects
