// Feeds arbitrary text to the effect pre-parser: each input must end in its error or
// in records, and the code it leaves must keep the text's length and line breaks.
#include "platform/gfx/EffectText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    Platform::EffectText text;
    std::string error;
    if (!Platform::ParseEffectText(source, text, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (text.code.size() != source.size()) std::abort();
    for (size_t i = 0; i < size; ++i)
        if ((source[i] == '\n') != (text.code[i] == '\n')) std::abort();
    return 0;
}
