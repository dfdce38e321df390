// The animation metadata reader.
#include "objects/AnimationMetadata.h"

#include "app/Strings.h"
#include "file/FileAccess.h"

#include <algorithm>
#include <memory>

namespace Game {

namespace {

// A whole count: a negative or malformed number fails the stream.
bool ReadCount(std::wistream& in, uint32_t& out)
{
    std::wstring token;
    if (!Utility::ReadToken(in, token)) return false;
    // Digits are checked first because std::stoull accepts a minus sign and wraps the value. Ten
    // digits are enough for 4294967295 and can't overflow the 64-bit result.
    if (token.empty() || token.size() > 10 || !std::all_of(token.begin(), token.end(), [](wchar_t c) {
            return c >= L'0' && c <= L'9';
        })) {
        in.setstate(std::ios::failbit);
        return false;
    }
    const uint64_t value = std::stoull(token);
    // Ten digits can still be too many for 32 bits, as with 9999999999.
    if (value > 0xffffffffu) {
        in.setstate(std::ios::failbit);
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

AnimationMetadata::AnimationMetadata(const std::wstring& path, Resource::ResourceManager* manager)
    : LoadedResource(path, manager)
{
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(path);
    } catch (const std::exception&) {
        Resource::FailFile(path, L"Couldn't open file");
    }
    // Kept outside the try block, so errors about the contents keep their own messages and are not
    // reported as a failure to open.
    Read(*stream);
}

AnimationMetadata::AnimationMetadata(const std::wstring& path, Resource::ResourceManager* manager,
                                     std::wistream& stream)
    : LoadedResource(path, manager)
{
    Read(stream);
}

// Expects the word version and the number 1, then a count of animations. Each animation is a
// quoted name, a playback word, a length in milliseconds and an event count, followed by its
// events: a quoted name, a time in milliseconds and three numbers.
void AnimationMetadata::Read(std::wistream& in)
{
    const std::wstring& path = Name();
    if (!Utility::ExpectWord(in, L"version")) Resource::FailFile(path, L"Expected version");
    if (!Utility::ExpectWord(in, L"1")) Resource::FailFile(path, L"Expeced version number 1");
    uint32_t count = 0;
    if (!ReadCount(in, count)) Resource::FailFile(path, L"Unable to get a number of animations");
    // No reservation by the count: it is outside input, and each animation is only
    // kept once it was read.
    for (uint32_t a = 0; a < count; ++a) {
        AnimationInfo info;
        std::wstring playback;
        uint32_t eventCount = 0;
        if (!Utility::ReadQuotedString(in, info.name) || !Utility::ReadToken(in, playback) ||
            !ReadCount(in, info.length) || !ReadCount(in, eventCount))
            Resource::FailFile(path, L"Unable to get the number of events");
        // Other playback words are not rejected; they mean a clip that plays once.
        info.looping = playback == L"loop" || playback == L"loopnoint";
        for (uint32_t e = 0; e < eventCount; ++e) {
            AnimationEvent event;
            uint32_t time = 0;
            if (!Utility::ReadQuotedString(in, event.name) || !ReadCount(in, time) ||
                !(in >> event.values[0] >> event.values[1] >> event.values[2]))
                Resource::FailFile(path, L"Loading of animation metadata failed.");
            event.kind = 0;
            // Milliseconds become seconds here, so 1500 in the file is stored as 1.5.
            event.time = static_cast<float>(time) * 0.001f;
            event.id = EventNameId16(event.name);
            info.events.push_back(std::move(event));
        }
        // Stable, so events with equal times keep their order in the file. It must come before the
        // next pointers are set, since sorting moves the records.
        std::stable_sort(info.events.begin(), info.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        // The end record closes the chain of next pointers, so a reader following it from an event
        // reaches the clip's length instead of null.
        info.end.id = 0;
        info.end.time = info.LengthSeconds();
        info.end.name.clear();
        animations_.push_back(std::move(info));
        // The name is taken from the stored element because info has been moved from. A repeated
        // name overwrites the entry, and the earlier animation can then be reached only by its
        // index.
        index_[animations_.back().name] = static_cast<int32_t>(animations_.size() - 1);
    }
    // Reaching the end of the file alone doesn't set fail(), so a file may stop right after its
    // last value.
    if (in.fail()) Resource::FailFile(path, L"Loading of animation metadata failed.");
    // Links only once the vector no longer moves.
    for (auto& info : animations_)
        for (size_t i = 0; i < info.events.size(); ++i)
            info.events[i].next = i + 1 < info.events.size() ? &info.events[i + 1] : &info.end;
}

int32_t AnimationMetadata::FindAnimation(std::string_view name) const
{
    // The map's std::less<> compares a string_view directly, so no std::string is built for the
    // lookup.
    const auto found = index_.find(name);
    return found == index_.end() ? -1 : found->second;
}

AnimationMetadataHandle GetAnimationMetadata(const std::wstring& path)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    return Resource::GetOrLoad<AnimationMetadata>(
        manager, path, [&] { return std::make_unique<AnimationMetadata>(path, &manager); });
}

}  // namespace Game
