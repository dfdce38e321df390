// An image paired with named point lists (where a blade, a handle ... sit on it), read
// from an image details text file.
#pragma once

#include "Resource/ResourceManager.h"
#include "Resource/TextureResource.h"

#include <array>
#include <functional>
#include <string_view>
#include <vector>

namespace Resource {

struct ImagePoint {
    float x = 0;
    float y = 0;
    bool operator==(const ImagePoint&) const = default;
};

// The location types, a type's number being its position.
constexpr std::array<std::wstring_view, 4> kImageLocationTypeNames{L"Point", L"Blade", L"Handle", L"Default"};
// The number of the type of that exact name, -1 for none.
int ImageLocationTypeFromName(std::wstring_view name);

class ImageDetails : public LoadedResource {
public:
    // Gives the image's texture resource (a plain 2D registration with the graphics
    // resource manager, which sits above this library).
    using ImageGetter = std::function<Handle<TextureResource>(const std::wstring& path)>;

    ImageDetails(std::wstring path, ResourceManager* manager, const ImageGetter& getImage);

    const std::vector<ImagePoint>& Points(size_t type) const { return lists_.at(type); }
    const Handle<TextureResource>& Image() const { return image_; }
    const std::wstring& ImagePath() const { return imagePath_; }

private:
    void Load(const ImageGetter& getImage);

    std::array<std::vector<ImagePoint>, 4> lists_;
    std::wstring imagePath_;
    Handle<TextureResource> image_;
};

}  // namespace Resource
