// The desktop of the SDL window: the clipboard other programs share, message boxes and
// the person's web browser, all through SDL.
#pragma once

#include "platform/Desktop.h"

#include <SDL2/SDL_video.h>

namespace Platform::Gl {

class SdlDesktop final : public Desktop {
public:
    // Message boxes belong to the window while it is shown.
    explicit SdlDesktop(SDL_Window* owner) : owner_(owner) {}

    std::optional<std::u16string> ClipboardText() override;
    bool SetClipboardText(const std::u16string& units) override;
    bool ShowMessageBox(const std::wstring& text, const std::wstring& caption) override;
    bool OpenUrl(const std::wstring& address, std::string& error) override;

private:
    SDL_Window* owner_;
};

}  // namespace Platform::Gl
