// Named image regions: the registry of image definitions (from the image definition
// files the UI settings list and from layout files) and ImageReference, the value that
// controls hold for every picture: a region of a texture with its texture coordinates.
#pragma once

#include "Resource/ResourceManager.h"
#include "Resource/TextureResource.h"

#include <cstdint>
#include <istream>
#include <string>

namespace UI {

struct ImageDefinition {
    std::wstring name;
    std::wstring sheet;  // the path of the texture the region lies in
    uint16_t x = 0, y = 0, width = 0, height = 0;
};

// Adds a definition; a name already registered keeps its first definition.
void RegisterImageDefinition(const std::wstring& name, const std::wstring& sheet, uint16_t x, uint16_t y,
                             uint16_t width, uint16_t height);
// Exact, case-sensitive lookup; null when the name is not registered.
const ImageDefinition* FindImageDefinition(const std::wstring& name);
// Reads the UI manager's image definition files in order, once per process; later
// calls return at once. An error opening a file propagates (and the files are read
// again by the next call).
void LoadImageDefinitions();
// Reads one image definition file's entries from a wide stream: each entry is a quoted
// name, a quoted texture path (an entry without one keeps the previous entry's path) and
// four inclusive texel bounds left, top, right, bottom. Anything else ends the file.
void ReadImageDefinitions(std::wistream& in);
// Empties the registry and lets LoadImageDefinitions read the files again (tools and
// tests; the game never empties it).
void ClearImageDefinitions();
// Takes one definition out of the registry (tests of a missing image).
void RemoveImageDefinition(const std::wstring& name);

class ImageReference {
public:
    ImageReference() = default;
    // The definition's region in the texture of its sheet (loaded on first use).
    static ImageReference FromDefinition(const ImageDefinition& definition);
    // The whole of a texture (taken over): region (0, 0) and the texture's size, or a
    // zero size while the texture is not loaded.
    static ImageReference FromTexture(Resource::Handle<Resource::TextureResource> texture);

    uint16_t X() const { return x_; }
    uint16_t Y() const { return y_; }
    uint16_t Width() const { return width_; }
    uint16_t Height() const { return height_; }
    const Resource::Handle<Resource::TextureResource>& Texture() const { return texture_; }
    bool HasTexture() const { return static_cast<bool>(texture_); }
    // The device texture, or null (no texture, or not loaded).
    Platform::IDirect3DBaseTexture9* DeviceTexture() const;
    // No texture and a zero region.
    bool IsEmpty() const { return !texture_ && x_ == 0 && y_ == 0 && width_ == 0 && height_ == 0; }

    // u0, v0, u1, v1 of the region; zero without a texture size. Computed once.
    const float* GetTextureRect() const;
    // The texture's top level size; zero while there is no loaded texture. Read once.
    uint16_t TextureWidth() const;
    uint16_t TextureHeight() const;

    void Release() { texture_.Release(); }
    void Swap(ImageReference& other) noexcept;

private:
    void ReadTextureSize() const;

    uint16_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    Resource::Handle<Resource::TextureResource> texture_;
    mutable bool rectKnown_ = false;
    mutable bool sizeKnown_ = false;
    mutable float rect_[4] = {};
    mutable uint16_t textureWidth_ = 0, textureHeight_ = 0;
};

// The whole texture of a path (the paths data tables give) as an image: its texture
// shared by path in the graphics resource manager, its size the texture's once loaded.
// A missing file is handled as the texture getter handles it.
ImageReference ImageFromTexture(const std::wstring& path);

// The image registered under the name; Resource::Exception named after it with the
// detail "Image resource doesn't exist" when there is none.
ImageReference GetImageReference(const std::wstring& name);

}  // namespace UI
