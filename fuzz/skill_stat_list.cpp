// Feeds arbitrary UTF-16LE text to the skill pop-up stat filter reader: every failure
// must be the reader's error.
#include "Resource/Exception.h"
#include "platform/Text.h"
#include "stats/SkillStatList.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wistringstream in(Platform::WideFromUtf16Le(std::span(data, size)));
    try {
        Stats::SkillStatList list(L"fuzz.txt", nullptr, in);
        (void)list.ListFor(L"x");
    } catch (const Resource::Exception&) {
    }
    return 0;
}
