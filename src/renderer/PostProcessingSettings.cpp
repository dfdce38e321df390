// Readers of the bloom settings and the post transform.
#include "renderer/PostProcessingSettings.h"

#include "Resource/Exception.h"

namespace Renderer {

// The floats have no check of their own: one that fails to parse leaves the stream failed, so
// reading the closing brace fails too and throws.
PostProcessingSettings ReadPostProcessingSettings(std::wistream& in, const std::wstring& name)
{
    std::wstring token;
    if (!(in >> token) || token != L"{")
        throw Resource::Exception(name) << L"Expected { to open PostProcessingSettings";
    PostProcessingSettings settings;
    in >> settings.bloomMultiplier >> settings.bloomDeviation >> settings.brightPassThreshold;
    token.clear();
    if (!(in >> token) || token != L"}") throw Resource::Exception(name) << L"Failed to read PostProcessingSettings";
    return settings;
}

PostTransform ReadPostTransform(std::wistream& in, const std::wstring& name, const VolumeTextureGetter& acquire)
{
    PostTransform transform;
    std::wstring token;
    if (!(in >> token) || token != L"{") return transform;
    auto fail = [&] { return Resource::Exception(name) << L"Failed to read PostTransform settings"; };
    // The flag is 0 or 1 even where the caller reads words for its other flags.
    bool enable = false;
    // The caller's flags come back before any throw below. A number other than 0 or 1 fails the
    // stream, which the quote check then reports.
    const auto flags = in.flags();
    in >> std::noboolalpha >> enable;
    in.flags(flags);
    wchar_t quote = 0;
    if (!(in >> quote) || quote != L'"') throw fail();
    std::wstring file;
    // Spaces in the name are kept; reaching the end of the stream means the closing quote is
    // missing.
    if (!std::getline(in, file, L'"') || in.eof()) throw fail();
    token.clear();
    if (!(in >> token) || token != L"}") throw fail();
    transform.enable = enable;
    // Acquired last, so a malformed block never requests a texture.
    if (!file.empty()) transform.texture = acquire(file);
    return transform;
}

}  // namespace Renderer
