// The desktop behind the window system, when there is one (an SDL window): the clipboard
// other programs share, message boxes a person reads and closes, and the person's web
// browser. Without one the clipboard is the process's own store, message boxes are only
// recorded and written out, and web addresses are only kept.
#pragma once

#include <optional>
#include <string>

namespace Platform {

class Desktop {
public:
    virtual ~Desktop() = default;
    // The clipboard's text as UTF-16 units; nothing when it holds none.
    virtual std::optional<std::u16string> ClipboardText() = 0;
    // Replaces the clipboard's text (empty: the clipboard holds none); false when the
    // desktop refused it.
    virtual bool SetClipboardText(const std::u16string& units) = 0;
    // Shows a modal box with one OK button and waits until the person closes it; false
    // when no box could be shown.
    virtual bool ShowMessageBox(const std::wstring& text, const std::wstring& caption) = 0;
    // Hands the address to the person's web browser; false (with the reason) when it
    // could not be handed over.
    virtual bool OpenUrl(const std::wstring& address, std::string& error) = 0;
};

// The desktop (null: none); the caller keeps it alive while set.
void SetDesktop(Desktop* desktop);
Desktop* GetDesktop();

}  // namespace Platform
