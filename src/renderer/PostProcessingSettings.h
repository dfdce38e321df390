// The environment's two blocks for the post-processing pass: the bloom settings and
// the post transform (a switch and the volume texture through which the final image's
// colours are mapped), and their readers over a wide text stream of whitespace-
// separated tokens.
#pragma once

#include "Resource/TextureResource.h"

#include <functional>
#include <istream>
#include <string>

namespace Renderer {

struct PostProcessingSettings {
    float bloomMultiplier = 0.5f;   // the bloom blur's weight multiplier
    float bloomDeviation = 3.0f;
    float brightPassThreshold = 0.3f;
    friend bool operator==(const PostProcessingSettings&, const PostProcessingSettings&) = default;
};

struct PostTransform {
    bool enable = false;
    Resource::Handle<Resource::TextureResource> texture;   // a volume texture, empty without a file name
};

// Shares a volume texture by file name from the graphics resources (the animated
// objects' getter): reported and rethrown when it cannot be made.
using VolumeTextureGetter = std::function<Resource::Handle<Resource::TextureResource>(const std::wstring&)>;

// "{" three floats "}"; a Resource::Exception named `name` otherwise.
PostProcessingSettings ReadPostProcessingSettings(std::wistream& in, const std::wstring& name);
// "{" 0-or-1 "quoted file name" "}". A first token other than "{" (or none) gives the
// default and is consumed; a malformed block throws a Resource::Exception named `name`.
PostTransform ReadPostTransform(std::wistream& in, const std::wstring& name, const VolumeTextureGetter& acquire);

}  // namespace Renderer
