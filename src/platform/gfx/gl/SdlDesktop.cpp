// The SDL window's desktop.
#include "platform/gfx/gl/SdlDesktop.h"

#include "platform/Text.h"

#include <SDL2/SDL.h>

namespace Platform::Gl {

// Gives nothing, rather than an empty string, when the clipboard has no text or the text converts
// to nothing.
std::optional<std::u16string> SdlDesktop::ClipboardText()
{
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* utf8 = SDL_GetClipboardText();
    if (utf8 == nullptr) return std::nullopt;
    const std::wstring wide = WideFromUtf8(utf8);
    // SDL allocated the text and the caller has to free it; the converted copy is used from here
    // on.
    SDL_free(utf8);
    if (wide.empty()) return std::nullopt;
    std::u16string units;
    units.reserve(wide.size());
    // Each element is cut to 16 bits, so `wide` must already hold UTF-16 units.
    for (const wchar_t unit : wide) units.push_back(static_cast<char16_t>(unit));
    return units;
}

bool SdlDesktop::SetClipboardText(const std::u16string& units)
{
    const std::wstring wide(units.begin(), units.end());
    return SDL_SetClipboardText(Utf8FromWide(wide).c_str()) == 0;
}

bool SdlDesktop::ShowMessageBox(const std::wstring& text, const std::wstring& caption)
{
    // A hidden owner would place the box where nobody looks.
    SDL_Window* owner = owner_ && (SDL_GetWindowFlags(owner_) & SDL_WINDOW_SHOWN) ? owner_ : nullptr;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, Utf8FromWide(caption).c_str(), Utf8FromWide(text).c_str(),
                                    owner) == 0;
}

bool SdlDesktop::OpenUrl(const std::wstring& address, std::string& error)
{
    if (SDL_OpenURL(Utf8FromWide(address).c_str()) == 0) return true;
    // Read at once, because a later failing SDL call can replace the message.
    error = SDL_GetError();
    return false;
}

}  // namespace Platform::Gl
