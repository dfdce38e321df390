// The enumeration's adapters.
#include "platform/DxutAdapters.h"

#include "platform/Device.h"
#include "platform/Text.h"

#include <map>

namespace Platform::Dxut {

// Lists the headless adapters under descriptions made unique by numbering repeats; the ordinal is
// the index that CreateDevice expects in its settings.
std::vector<AdapterInfo> Adapters()
{
    std::vector<AdapterInfo> adapters;
    std::map<std::wstring, uint32_t> seen;
    const std::vector<AdapterDescription>& devices = HeadlessAdapters();
    for (uint32_t ordinal = 0; ordinal < devices.size(); ++ordinal) {
        std::wstring description = WideFromUtf8(devices[ordinal].identifier.Description);
        // Counted under the plain description, before any suffix: three adapters named "Card"
        // become "Card", "Card (#2)" and "Card (#3)".
        const uint32_t count = ++seen[description];
        if (count > 1) description += L" (#" + std::to_wstring(count) + L")";
        adapters.push_back({ordinal, std::move(description), devices[ordinal].caps.MaxTextureWidth,
                            devices[ordinal].caps.MaxTextureHeight});
    }
    return adapters;
}

}  // namespace Platform::Dxut
