// Image definitions and image references.
#include "ui/ImageReference.h"

#include "Resource/Exception.h"
#include "animation/GraphicsResources.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "ui/UIManager.h"

#include <map>
#include <utility>

namespace UI {

namespace {

// Keeps one process-wide table of named texture regions and turns its entries, or whole textures,
// into image values. Definitions arrive through RegisterImageDefinition, either directly or from
// the parsed definition files, which GetImageReference has read before its first lookup. An image
// value holds a texture handle and a texel region, and it works out the texture size and
// coordinates only when asked. Both results are cached in mutable members, so const getters can
// fill them.
struct Registry {
    std::map<std::wstring, ImageDefinition> definitions;
    bool filesRead = false;
};

Registry& GetRegistry()
{
    // Built on the first call, so definitions can be registered even during the start-up of other
    // static objects.
    static Registry registry;
    return registry;
}

// The next character that is not blank, consumed; WEOF at the end or on an error.
std::wistream::int_type NextNonBlank(std::wistream& in)
{
    in >> std::ws;
    // At the end of input this get also sets the fail bit, which the caller's stream test relies
    // on.
    return in.get();
}

}  // namespace

void RegisterImageDefinition(const std::wstring& name, const std::wstring& sheet, uint16_t x, uint16_t y,
                             uint16_t width, uint16_t height)
{
    GetRegistry().definitions.emplace(name, ImageDefinition{name, sheet, x, y, width, height});
}

// Does not load the files itself. The pointer refers into the map: later registrations leave it
// valid, but removing the entry or clearing the registry ends its life.
const ImageDefinition* FindImageDefinition(const std::wstring& name)
{
    const auto& definitions = GetRegistry().definitions;
    const auto found = definitions.find(name);
    return found == definitions.end() ? nullptr : &found->second;
}

void ReadImageDefinitions(std::wistream& in)
{
    std::wstring path;
    while (in) {
        if (NextNonBlank(in) != L'"') return;
        std::wstring name;
        if (!std::getline(in, name, L'"')) return;
        const auto next = NextNonBlank(in);
        if (!in) return;
        if (next == L'"' && !std::getline(in, path, L'"')) return;
        unsigned short left = 0, top = 0, right = 0, bottom = 0;
        if (!(in >> left >> top >> right >> bottom)) return;
        // Bounds are inclusive, hence the + 1: left 10 and right 25 give a width of 16.
        RegisterImageDefinition(Utility::TrimWhitespace(name), Utility::TrimWhitespace(path), left, top,
                                static_cast<uint16_t>(right - left + 1), static_cast<uint16_t>(bottom - top + 1));
    }
}

void LoadImageDefinitions()
{
    Registry& registry = GetRegistry();
    if (registry.filesRead) return;
    for (const std::wstring& file : GetUIManager().ImageDefinitionFiles()) {
        const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(file);
        ReadImageDefinitions(*stream);
    }
    // Set only after the last file. If one throws, the next call starts from the first file again,
    // and names already registered are simply kept.
    registry.filesRead = true;
}

void ClearImageDefinitions()
{
    GetRegistry() = Registry{};
}

void RemoveImageDefinition(const std::wstring& name)
{
    // The files still count as read, so a later load does not bring the name back.
    GetRegistry().definitions.erase(name);
}

ImageReference ImageReference::FromDefinition(const ImageDefinition& definition)
{
    ImageReference image;
    image.x_ = definition.x;
    image.y_ = definition.y;
    image.width_ = definition.width;
    image.height_ = definition.height;
    image.texture_ = Animation::GetUiTexture(definition.sheet);
    return image;
}

ImageReference ImageFromTexture(const std::wstring& path)
{
    return ImageReference::FromTexture(Animation::GetUiTexture(path));
}

ImageReference ImageReference::FromTexture(Resource::Handle<Resource::TextureResource> texture)
{
    ImageReference image;
    // The texture must be in place first, because the two size getters below read from it.
    image.texture_ = std::move(texture);
    image.width_ = image.TextureWidth();
    image.height_ = image.TextureHeight();
    return image;
}

Platform::IDirect3DBaseTexture9* ImageReference::DeviceTexture() const
{
    return texture_ ? texture_->Texture() : nullptr;
}

void ImageReference::ReadTextureSize() const
{
    if (sizeKnown_) return;
    Platform::IDirect3DBaseTexture9* texture = DeviceTexture();
    // Only a plain 2D texture may be cast below; cube and volume textures have other interfaces.
    // Returning early leaves sizeKnown_ false, so the next call tries again.
    if (texture == nullptr || texture->GetType() != Platform::D3DRTYPE_TEXTURE) return;
    Platform::D3DSURFACE_DESC level;
    if (Platform::Failed(static_cast<Platform::IDirect3DTexture9*>(texture)->GetLevelDesc(0, &level))) return;
    textureWidth_ = static_cast<uint16_t>(level.Width);
    textureHeight_ = static_cast<uint16_t>(level.Height);
    sizeKnown_ = true;
}

uint16_t ImageReference::TextureWidth() const
{
    ReadTextureSize();
    return textureWidth_;
}

uint16_t ImageReference::TextureHeight() const
{
    ReadTextureSize();
    return textureHeight_;
}

// The pointer refers to this object's own array, so it must not outlive the image.
const float* ImageReference::GetTextureRect() const
{
    if (!rectKnown_ && texture_) {
        ReadTextureSize();
        // Without a size there is nothing to divide by yet: the rectangle stays zero
        // and is computed once the texture is there.
        if (textureWidth_ != 0 && textureHeight_ != 0) {
            const float w = textureWidth_, h = textureHeight_;
            // Texels become fractions of the texture: x 64 and width 32 in a 256 wide texture give
            // 0.25 and 0.375.
            rect_[0] = float(x_) / w;
            rect_[1] = float(y_) / h;
            rect_[2] = float(static_cast<uint16_t>(x_ + width_)) / w;
            rect_[3] = float(static_cast<uint16_t>(y_ + height_)) / h;
            rectKnown_ = true;
        }
    }
    return rect_;
}

// The cached size and rectangle must travel with the texture and region they were computed from,
// so a new member has to be swapped here too.
void ImageReference::Swap(ImageReference& other) noexcept
{
    std::swap(x_, other.x_);
    std::swap(y_, other.y_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(texture_, other.texture_);
    std::swap(rectKnown_, other.rectKnown_);
    std::swap(sizeKnown_, other.sizeKnown_);
    std::swap(rect_, other.rect_);
    std::swap(textureWidth_, other.textureWidth_);
    std::swap(textureHeight_, other.textureHeight_);
}

ImageReference GetImageReference(const std::wstring& name)
{
    LoadImageDefinitions();
    ImageReference image;
    if (const ImageDefinition* definition = FindImageDefinition(name)) image = ImageReference::FromDefinition(*definition);
    // Catches an unknown name, and also a definition with an all-zero region and no texture. A
    // nonzero region passes even without a texture.
    if (image.IsEmpty()) {
        Resource::Exception error(name);
        error << L"Image resource doesn't exist";
        throw error;
    }
    return image;
}

}  // namespace UI
