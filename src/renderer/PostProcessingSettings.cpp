// Readers of the post-processing blocks.
#include "renderer/PostProcessingSettings.h"

#include "Resource/Exception.h"
#include "app/Strings.h"

namespace Renderer {

PostProcessingSettings ReadPostProcessingSettings(std::wistream& in, const std::wstring& path)
{
    std::wstring token;
    if (!(in >> token) || token != L"{") Resource::FailFile(path, L"Expected { to open PostProcessingSettings");
    PostProcessingSettings settings;
    in >> settings.blurMultiplier >> settings.blurDeviation >> settings.brightPassThreshold;
    if (!(in >> token) || token != L"}") Resource::FailFile(path, L"Failed to read PostProcessingSettings");
    return settings;
}

PostTransform ReadPostTransform(
    std::wistream& in, const std::wstring& path,
    const std::function<Resource::Handle<Resource::TextureResource>(const std::wstring&)>& getVolumeTexture)
{
    PostTransform transform;
    std::wstring token;
    if (!(in >> token) || token != L"{") return transform;
    // The switch is written as a number, whatever the surrounding file's booleans.
    const std::ios_base::fmtflags flags = in.flags();
    in >> std::noboolalpha >> transform.enable;
    in.flags(flags);
    std::wstring name;
    if (!in || !Utility::ReadQuotedString(in, name) || !(in >> token) || token != L"}")
        Resource::FailFile(path, L"Failed to read PostTransform settings");
    if (!name.empty() && getVolumeTexture) transform.texture = getVolumeTexture(name);
    return transform;
}

}  // namespace Renderer
