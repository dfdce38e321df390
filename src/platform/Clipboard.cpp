// The clipboard: the desktop's when there is one, else a store of the process's own.
#include "platform/Clipboard.h"

#include "platform/Desktop.h"

#include <mutex>

namespace Platform {

namespace {

struct ClipboardStore {
    std::mutex lock;
    bool open = false;
    // Emptied while open and nothing put there since: the desktop's text goes when the
    // clipboard closes.
    bool emptied = false;
    std::optional<std::u16string> text;
};

ClipboardStore& Store()
{
    static ClipboardStore store;
    return store;
}

bool IsOpen()
{
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    return store.open;
}

}  // namespace

bool OpenClipboard(Window*)
{
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    if (store.open) return false;
    store.open = true;
    store.emptied = false;
    return true;
}

bool CloseClipboard()
{
    ClipboardStore& store = Store();
    bool wasOpen, emptied;
    {
        std::lock_guard guard(store.lock);
        wasOpen = store.open;
        emptied = store.emptied;
        store.open = store.emptied = false;
    }
    // The desktop is asked without the lock: its clipboard may wait on other programs.
    if (Desktop* desktop = GetDesktop(); desktop && emptied) desktop->SetClipboardText({});
    return wasOpen;
}

bool EmptyClipboard()
{
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    if (!store.open) return false;
    store.text.reset();
    store.emptied = true;
    return true;
}

bool SetClipboardText(const std::u16string& units)
{
    ClipboardStore& store = Store();
    const std::u16string text = units.substr(0, units.find(u'\0'));
    {
        std::lock_guard guard(store.lock);
        if (!store.open) return false;
        store.emptied = false;
        if (GetDesktop() == nullptr) {
            store.text = text;
            return true;
        }
    }
    Desktop* desktop = GetDesktop();
    return desktop ? desktop->SetClipboardText(text) : false;
}

std::optional<std::u16string> GetClipboardText()
{
    if (!IsOpen()) return std::nullopt;
    if (Desktop* desktop = GetDesktop()) return desktop->ClipboardText();
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    return store.text;
}

bool IsClipboardFormatAvailable(uint32_t format)
{
    if (format != CF_UNICODETEXT) return false;
    if (Desktop* desktop = GetDesktop()) return desktop->ClipboardText().has_value();
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    return store.text.has_value();
}

uint32_t GetCaretBlinkTime()
{
    return 530;
}

}  // namespace Platform
