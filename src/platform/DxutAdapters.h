// The display adapters of the device framework's enumeration, as the settings file names
// them: ordinal and unique description, taken from the device's adapters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Dxut {

struct AdapterInfo {
    uint32_t ordinal = 0;
    std::wstring description;
    // The largest surface the adapter makes: a back buffer past it cannot be created.
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
};
// One entry per adapter the device reports (Platform::HeadlessAdapters), in ordinal order;
// a description that an earlier adapter already has gains " (#n)", n counting from 2.
std::vector<AdapterInfo> Adapters();

}  // namespace Platform::Dxut
