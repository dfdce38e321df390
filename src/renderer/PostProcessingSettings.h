// The two post-processing blocks of environment files: the bloom settings and the post
// transform (a switch and a volume texture through which the final colours are mapped).
#pragma once

#include "Resource/TextureResource.h"

#include <functional>
#include <istream>
#include <string>

namespace Renderer {

struct PostProcessingSettings {
    float blurMultiplier = 0.5f;
    float blurDeviation = 3.0f;
    float brightPassThreshold = 0.3f;
};

struct PostTransform {
    bool enable = false;
    Resource::Handle<Resource::TextureResource> texture;
};

// "{" three floats "}"; Resource::Exception named by `path` otherwise.
PostProcessingSettings ReadPostProcessingSettings(std::wistream& in, const std::wstring& path);
// A token other than "{" is consumed and gives the default; "{" bool "name" "}" loads a
// non-empty name through `getVolumeTexture`.
PostTransform ReadPostTransform(
    std::wistream& in, const std::wstring& path,
    const std::function<Resource::Handle<Resource::TextureResource>(const std::wstring&)>& getVolumeTexture);

}  // namespace Renderer
