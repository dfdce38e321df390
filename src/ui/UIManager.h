// The UI manager: the UI base resolution, the screen size and the two scale factors
// that turn a control's units into pixels, the UI settings file and the sprite batch's
// device objects. Not built yet: the UI settings are only read, not interpreted (the
// base resolution stays 1920 x 1080 and no image definition files are listed); there is
// no sprite drawing.
#pragma once

#include "platform/Device.h"

#include <cstdint>
#include <string>

namespace UI {

class UIManager {
public:
    static constexpr uint32_t kDefaultBaseWidth = 1920;
    static constexpr uint32_t kDefaultBaseHeight = 1080;

    // True once the UI settings have been read.
    bool IsReady() const { return ready_; }
    // Reads the UI settings file (from the pack or the disk); false when it cannot.
    bool LoadUISettings(const std::wstring& path);

    // The resolution the layouts are written for, in units (the root frame's size).
    uint32_t BaseWidth() const { return baseWidth_; }
    uint32_t BaseHeight() const { return baseHeight_; }
    void SetBaseResolution(uint32_t width, uint32_t height);

    // The back buffer's size in pixels, stored at every device reset.
    void SetScreenSize(uint32_t width, uint32_t height);
    uint32_t ScreenWidth() const { return width_; }
    uint32_t ScreenHeight() const { return height_; }

    // The player's own UI size; multiplies both scale factors.
    float UserScale() const { return userScale_; }
    void SetUserScale(float scale) { userScale_ = scale; }

    // Screen size over base resolution per axis, times the user scale. Both are zero
    // until the first device reset.
    void UpdateScale();
    float ScaleX() const { return scaleX_; }
    float ScaleY() const { return scaleY_; }

    // The number-shape record of the user's locale, refreshed on WM_WININICHANGE.
    void RefreshDigitSubstitution() { ++digitRefreshes_; }
    int DigitRefreshes() const { return digitRefreshes_; }

    void Reset();

private:
    bool ready_ = false;
    uint32_t baseWidth_ = kDefaultBaseWidth;
    uint32_t baseHeight_ = kDefaultBaseHeight;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    float userScale_ = 1.0f;
    float scaleX_ = 0.0f;
    float scaleY_ = 0.0f;
    int digitRefreshes_ = 0;
};

UIManager& GetUIManager();

// The 2D sprite batch's device objects.
class SpriteBatch {
public:
    Platform::HRESULT OnCreateDevice(Platform::Device& device);
    Platform::HRESULT OnResetDevice(Platform::Device& device);
    void OnLostDevice();
    void OnDestroyDevice();
    bool HasDevice() const { return device_ != nullptr; }

private:
    Platform::Device* device_ = nullptr;
};

SpriteBatch& GetSpriteBatch();

}  // namespace UI
