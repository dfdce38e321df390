// FontDescription: scaled sizes and font keys.
#include "ui/FontDescription.h"

#include "animation/GraphicsResources.h"
#include "app/MathHelpers.h"
#include "ui/Frame.h"

#include <utility>

namespace UI {

// A scale below the minimum is raised to it before anything is worked out. The scaled size has to
// be computed before the font is taken, because the key that Acquire asks for contains it.
FontDescription::FontDescription(std::wstring faceName, bool bold, bool italic, uint16_t pointSize, float scale,
                                 bool fixed)
    : scale_(scale < kMinimumScale ? kMinimumScale : scale),
      style_(static_cast<uint8_t>((bold ? kBold : 0) | (italic ? kItalic : 0))),
      fixed_(fixed),
      pointSize_(pointSize),
      faceName_(std::move(faceName))
{
    ComputeScaledSize();
    Acquire();
}

void FontDescription::ComputeScaledSize()
{
    // The product is kept in 16 bits as a plain conversion would; the checked
    // conversion first keeps a NaN scale from being undefined.
    const int64_t scaled = Utility::CheckedFloatToInt<int64_t>(static_cast<double>(pointSize_ * scale_));
    // Keeps the low 16 bits, so 40000 points at scale 2 gives 80000 - 65536 = 14464.
    scaledSize_ = static_cast<uint16_t>(static_cast<uint64_t>(scaled));
    // The floor applies unless the size is fixed: 12 points at scale 0.5 truncates to 6 and
    // becomes 11, while a fixed one stays at 6.
    if (!fixed_ && scaledSize_ < kMinimumScaledSize) scaledSize_ = kMinimumScaledSize;
}

std::wstring FontDescription::MakeKey() const
{
    return Resource::FontResource::MakeKey(faceName_, scaledSize_, style_);
}

void FontDescription::Acquire()
{
    if (IsUsable()) font_ = Animation::GetFont(MakeKey());
}

Platform::ID3DXFont* FontDescription::LoadedFont() const
{
    return font_ && font_->Valid() ? font_->Font() : nullptr;
}

void FontDescription::SetScale(float scale)
{
    if (scale < kMinimumScale) scale = kMinimumScale;
    if (scale == scale_) return;
    scale_ = scale;
    ComputeScaledSize();
    Acquire();
}

void FontDescription::CopyFrom(const FontDescription& other)
{
    if (this == &other) return;
    *this = other;
}

bool FontDescription::SameAs(const FontDescription& other) const
{
    // The held fonts are compared by identity, so two descriptions with equal settings still
    // differ when only one has taken its font.
    return faceName_ == other.faceName_ && style_ == other.style_ && pointSize_ == other.pointSize_ &&
           scaledSize_ == other.scaledSize_ && scale_ == other.scale_ && fixed_ == other.fixed_ &&
           font_.Get() == other.font_.Get();
}

void FontDescription::ShrinkToFit(uint16_t minimumSize, const std::wstring& text, float width)
{
    uint32_t minimum = minimumSize;
    if (!fixed_ && float(minimum) * scale_ < float(kMinimumScaledSize)) {
        // The scale is at least kMinimumScale, so the quotient is finite and small.
        minimum = Utility::CheckedFloatToInt<uint32_t>(float(kMinimumScaledSize) / scale_);
    }
    while (pointSize_ > minimum) {
        // Format 0 measures without wrapping, so the width compared is the natural one. A font
        // that is not loaded measures 0 wide, which ends the loop at once for any width from 0 up.
        if (MeasureText(0, *this, 0.0f, text).x <= width) return;
        --pointSize_;
        ComputeScaledSize();
        Acquire();
    }
}

}  // namespace UI
