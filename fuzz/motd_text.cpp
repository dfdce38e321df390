// Fuzz target: a message-of-the-day body of arbitrary bytes. The text shown is either
// the notice or exactly the body, one unit per byte, never more than the text cap; a
// failed download always shows the notice. A crash or any other text is a finding.
#include <cstdint>
#include <string>
#include <string_view>

#include "pregame/Motd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::wstring shown = States::MotdText(false, body);
    if (size > States::kMotdMaxUnits) {
        if (shown != States::kMotdUnavailable) __builtin_trap();
    } else {
        if (shown.size() != size) __builtin_trap();
        for (size_t i = 0; i < size; ++i)
            if (shown[i] != static_cast<wchar_t>(data[i])) __builtin_trap();
    }
    if (States::MotdText(true, body) != States::kMotdUnavailable) __builtin_trap();
    return 0;
}
