// The display adapters of the device framework's enumeration, as the settings file names
// them: ordinal and unique description. Headless there is one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Dxut {

struct AdapterInfo {
    uint32_t ordinal = 0;
    std::wstring description;
};
const std::vector<AdapterInfo>& Adapters();
// Replaces the list (tests of adapter matching).
void SetAdapters(std::vector<AdapterInfo> adapters);

}  // namespace Platform::Dxut
