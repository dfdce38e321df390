// Feeds arbitrary UTF-16LE text to the animation metadata reader: it must either load
// or raise its own error, never crash, hang or read out of bounds.
#include "Resource/Exception.h"
#include "objects/AnimationMetadata.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text = Platform::WideFromUtf16Le({data, size});
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
    std::wistringstream in(text);
    try {
        Game::AnimationMetadata metadata(L"fuzz.amd", nullptr, in);
        for (const auto& animation : metadata.Animations())
            for (const auto* event = animation.events.empty() ? &animation.end : &animation.events.front();
                 event != &animation.end; event = event->next) {
            }
    } catch (const Resource::Exception&) {
    }
    return 0;
}
