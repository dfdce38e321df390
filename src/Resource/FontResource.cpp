// Font resources.
#include "Resource/FontResource.h"

#include "Resource/D3DError.h"

namespace Resource {

namespace {

// Makes a D3DX font from a key that packs face, height and style, and keeps it in step with the
// device. The constructor only unpacks the key; OnDeviceEvent creates the font on event 0, and the
// font counts as valid from a successful event 1 until event 2 or 3.
const std::wstring kFontUnit = L"Resource\\FontResource";

}  // namespace

FontResource::FontResource(std::wstring key, ResourceManager* manager) : LoadedResource(key, manager)
{
    if (key.size() >= 2) {
        // The last two units are numbers, not text: a five-letter face with height 16 and bold
        // gives 7 units, with 16 at index 5 and 1 at index 6.
        height_ = static_cast<uint16_t>(key[key.size() - 2]);
        style_ = static_cast<uint16_t>(key[key.size() - 1]);
        face_ = key.substr(0, key.size() - 2);
    }
}

std::wstring FontResource::MakeKey(const std::wstring& face, uint16_t height, uint16_t style)
{
    return face + static_cast<wchar_t>(height) + static_cast<wchar_t>(style);
}

std::wstring FontResource::ProcessedName() const
{
    std::wstring name = L"Font: " + face_;
    if (style_ & 1) name += L", bold";
    if (style_ & 2) name += L", italic";
    return name;
}

void FontResource::CreateFont(Platform::Device& device)
{
    using namespace Platform;
    if (face_.empty() || height_ == 0) return;
    ComPtr<ID3DXFont> font;
    // The line numbers in the errors are counted back from __LINE__ below, so adding lines from
    // here on means adjusting those offsets.
    HRESULT result = D3DXCreateFontW(&device, height_, 0, (style_ & 1) ? FW_BOLD : FW_NORMAL, 1, (style_ & 2) != 0,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, face_, font.Receive());
    int line = __LINE__ - 3;
    if (!Failed(result)) {
        TEXTMETRICW metrics;
        if (GetTextMetricsW(font->GetDC(), &metrics)) {
            metricHeight_ = metrics.tmHeight;
            ascent_ = metrics.tmAscent;
            descent_ = metrics.tmDescent;
        } else {
            result = E_FAIL;
            line = __LINE__ - 7;
        }
    }
    if (Failed(result)) throw MakeD3DError(result, kFontUnit, line, ProcessedName());
    // Taken over only once creation and metrics have both succeeded, so a throw above leaves the
    // old font and metrics as they were.
    font_ = std::move(font);
}

bool FontResource::OnDeviceEvent(uint32_t event, Platform::Device* device)
{
    switch (event) {
    case 0:
        if (device) CreateFont(*device);
        return true;
    case 1:
        valid_ = font_ && !Platform::Failed(font_->OnResetDevice());
        return true;
    case 2:
        if (font_) font_->OnLostDevice();
        valid_ = false;
        return true;
    case 3:
        font_.Reset();
        metricHeight_ = ascent_ = descent_ = 0;
        valid_ = false;
        return true;
    default:
        return false;
    }
}

}  // namespace Resource
