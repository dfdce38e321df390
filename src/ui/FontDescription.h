// FontDescription: the face, size, style and scale by which a control asks for a font,
// the key under which the graphics resource manager shares fonts, and the font held.
#pragma once

#include "Resource/FontResource.h"

#include <cstdint>
#include <string>

namespace UI {

class FontDescription {
public:
    static constexpr uint8_t kBold = 1;
    static constexpr uint8_t kItalic = 2;
    static constexpr float kMinimumScale = 0.01f;
    static constexpr uint16_t kMinimumScaledSize = 11;

    // No face, size 0, scale 1, nothing held.
    FontDescription() = default;
    FontDescription(std::wstring faceName, bool bold, bool italic, uint16_t pointSize, float scale, bool fixed);

    const std::wstring& FaceName() const { return faceName_; }
    uint8_t Style() const { return style_; }
    bool Bold() const { return (style_ & kBold) != 0; }
    bool Italic() const { return (style_ & kItalic) != 0; }
    uint16_t PointSize() const { return pointSize_; }
    uint16_t ScaledSize() const { return scaledSize_; }
    float Scale() const { return scale_; }
    bool Fixed() const { return fixed_; }

    // A face, a size and a scale: enough to ask for a font.
    bool IsUsable() const { return !faceName_.empty() && pointSize_ != 0 && scale_ != 0.0f; }

    // The face name followed by two code units: the scaled size and the style flags.
    std::wstring MakeKey() const;
    // The same key as the other's, without making either.
    bool SameKey(const FontDescription& other) const
    {
        return scaledSize_ == other.scaledSize_ && style_ == other.style_ && faceName_ == other.faceName_;
    }

    // Takes the font for the current key when the description is usable; otherwise
    // whatever was held stays.
    void Acquire();
    void Release() { font_.Release(); }
    bool HoldsFont() const { return static_cast<bool>(font_); }
    const Resource::Handle<Resource::FontResource>& Font() const { return font_; }
    // The font object when the font is loaded, else null.
    Platform::ID3DXFont* LoadedFont() const;

    // Rescales (the scale raised to the minimum first); an equal scale changes nothing.
    void SetScale(float scale);
    // Copies everything and shares the other's font.
    void CopyFrom(const FontDescription& other);
    // The same face, size, style, scale and held font: text laid out in one looks the
    // same in the other.
    bool SameAs(const FontDescription& other) const;
    // Lowers the point size one step at a time, taking the font of each size, until the
    // text measures no wider than `width` (units) or the size reaches the minimum. Unless
    // the size is fixed, the minimum is first raised so that it scales to at least 11
    // pixels. A size already at or below the minimum is left alone.
    void ShrinkToFit(uint16_t minimumSize, const std::wstring& text, float width);

private:
    void ComputeScaledSize();

    // What measuring and drawing read (the font and the scale) come first.
    Resource::Handle<Resource::FontResource> font_;
    float scale_ = 1.0f;
    uint8_t style_ = 0;
    bool fixed_ = false;
    uint16_t pointSize_ = 0;
    uint16_t scaledSize_ = 0;
    std::wstring faceName_;
};

}  // namespace UI
