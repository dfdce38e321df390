// The UI manager: the screen size and scale factors, the UI settings file and the
// sprite batch's device objects. Not built yet: the UI settings are only read, not
// interpreted; there is no font manager, no sprite drawing and no control tree.
#pragma once

#include "platform/Device.h"

#include <cstdint>
#include <string>

namespace UI {

class UIManager {
public:
    // True once the UI settings have been read.
    bool IsReady() const { return ready_; }
    // Reads the UI settings file (from the pack or the disk); false when it cannot.
    bool LoadUISettings(const std::wstring& path);

    void SetScreenSize(uint32_t width, uint32_t height);
    uint32_t ScreenWidth() const { return width_; }
    uint32_t ScreenHeight() const { return height_; }
    // The screen height over the 1200 units the layouts are written for.
    float Scale() const { return scale_; }

    // The number-shape record of the user's locale, refreshed on WM_WININICHANGE.
    void RefreshDigitSubstitution() { ++digitRefreshes_; }
    int DigitRefreshes() const { return digitRefreshes_; }

    void Reset();

private:
    bool ready_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    float scale_ = 1.0f;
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
