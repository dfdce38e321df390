// The UI manager: the UI base resolution and the image definition files from the UI
// settings file, the screen size and the two scale factors that turn a control's units
// into pixels, the rendering switch and the one sprite batch.
#pragma once

#include "platform/Device.h"
#include "ui/SpriteBatch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI {

// LoadUISettings' results.
enum UISettingsResult : int {
    kSettingsLoaded = 0,
    kSettingsMissing = 1,
    kSettingsNotXml = 2,
    kSettingsNoRoot = 3,
    kSettingsNoBaseResolution = 4,
    kSettingsTwoBaseResolutions = 5,
    kSettingsImageListWithoutPath = 6,
    kSettingsNoDigitSubstitution = 7,
    kSettingsImageListUnreadable = 8,
    kSettingsOtherError = 9,
};

class UIManager {
public:
    // True once the UI settings have been read.
    bool IsReady() const { return ready_; }
    // Reads the settings file (from the pack or the disk) and returns 0 or one of the
    // error codes above; never throws. What was stored before a failure stays.
    int LoadUISettings(const std::wstring& path);

    // The resolution the layouts are written for, in units (the root frame's size);
    // zero until the settings are read.
    uint32_t BaseWidth() const { return baseWidth_; }
    uint32_t BaseHeight() const { return baseHeight_; }
    void SetBaseResolution(uint32_t width, uint32_t height);
    // The image definition files, in the settings file's order.
    const std::vector<std::wstring>& ImageDefinitionFiles() const { return imageFiles_; }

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

    // UIRoot::Render draws nothing while this is off.
    bool Rendering() const { return rendering_; }
    void SetRendering(bool rendering) { rendering_ = rendering; }

    SpriteBatch& GetSpriteBatch() { return batch_; }

    // The device events: creation and reset fail with E_FAIL until the settings are
    // read; lost and destroyed do nothing then. Reset stores the screen size, resets
    // the batch and updates the scales.
    Platform::HRESULT OnDeviceCreated(Platform::Device& device);
    Platform::HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
    void OnDeviceLost();
    void OnDeviceDestroyed();

    // The number-shape record of the user's locale, taken when the settings are read
    // and refreshed on WM_WININICHANGE, and applied to the text laid out from then on;
    // false (the record kept as it was) when the system cannot tell the locale's digits.
    bool RefreshDigitSubstitution();
    int DigitRefreshes() const { return digitRefreshes_; }

    // Back to a new manager's state (tools and tests).
    void Reset();

private:
    int ReadSettings(const std::wstring& path);

    bool ready_ = false;
    uint32_t baseWidth_ = 0;
    uint32_t baseHeight_ = 0;
    std::vector<std::wstring> imageFiles_;
    float userScale_ = 1.0f;
    bool rendering_ = true;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    float scaleX_ = 0.0f;
    float scaleY_ = 0.0f;
    SpriteBatch batch_;
    int digitRefreshes_ = 0;
};

// Created on first use, destroyed at process exit.
UIManager& GetUIManager();

}  // namespace UI
