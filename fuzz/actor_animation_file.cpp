// Feeds arbitrary UTF-16LE text to the actor animation file reader (with no animated
// objects behind the paths it names): it must either load or raise its own error,
// never crash, hang, recurse without end or read out of bounds.
#include "Resource/Exception.h"
#include "objects/ActorAnimationFile.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text = Platform::WideFromUtf16Le({data, size});
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
    std::wistringstream in(text);
    Game::ActorAnimationData actor(L"fuzz.act", nullptr);
    try {
        Game::ReadActorAnimationFile(in, actor, [](const std::wstring&) { return Game::AnimatedObjectTypeHandle(); });
    } catch (const Resource::Exception&) {
    }
    return 0;
}
