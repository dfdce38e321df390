// Fonts shared by key: the face name followed by two code units, the height in pixels
// and the style (bit 0 bold, bit 1 italic).
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Device.h"
#include "platform/gfx/D3DXFont.h"

namespace Resource {

class FontResource : public LoadedResource {
public:
    // A key shorter than its two trailing units gives an empty face and height 0.
    FontResource(std::wstring key, ResourceManager* manager);

    static std::wstring MakeKey(const std::wstring& face, uint16_t height, uint16_t style);

    // Nothing for an empty face or height 0. A failing creation throws the D3DError
    // for "Resource\FontResource" named "Font: <face>[, bold][, italic]"; metrics
    // that cannot be read fail the same way with E_FAIL.
    void CreateFont(Platform::Device& device);
    // The four device events of the font's registration: 0 created, 1 reset, 2 lost,
    // 3 destroyed; false for any other code.
    bool OnDeviceEvent(uint32_t event, Platform::Device* device);

    const std::wstring& Face() const { return face_; }
    uint16_t Height() const { return height_; }
    uint16_t Style() const { return style_; }
    int32_t MetricHeight() const { return metricHeight_; }
    int32_t Ascent() const { return ascent_; }
    int32_t Descent() const { return descent_; }
    Platform::ID3DXFont* Font() const { return font_.Get(); }
    bool Valid() const { return valid_; }
    std::wstring ProcessedName() const;

private:
    std::wstring face_;
    uint16_t height_ = 0;
    uint16_t style_ = 0;
    int32_t metricHeight_ = 0, ascent_ = 0, descent_ = 0;
    Platform::ComPtr<Platform::ID3DXFont> font_;
    bool valid_ = false;
};

}  // namespace Resource
